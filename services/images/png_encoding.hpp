// The PNG file of a frame, for what is kept of an animation.
#pragma once

#include <optional>
#include <string>

#include "services/images/decoded_image.hpp"

namespace velumetra::services::images {

// The same pixels always give the same bytes, so the same animation is kept under one name.
// Nothing only when libpng cannot write them (out of memory).
std::optional<std::string> encode_png(const Pixels& pixels);

}  // namespace velumetra::services::images
