#pragma once

#include <optional>

#include "runtime/core/icon.hpp"

namespace velumetra::shell {

// The 32 by 32 image of the icon set, compiled in as raw RGBA.
std::optional<runtime::RgbaImage> default_window_icon();

}  // namespace velumetra::shell
