// Whether a file the user picked may be kept as a picture, and in what form: PNG, JPEG and
// WebP as they are, an animation (any GIF, an animated PNG or WebP) as its first frame in PNG.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "services/images/decoded_image.hpp"

namespace velumetra::services::images {

enum class KeptKind { png, jpeg, webp };

// The word the page receives for a kind: "png", "jpeg" or "webp".
const char* kind_name(KeptKind kind);

// The word the page receives for a refusal ("not-an-image", "svg", "damaged", "too-large",
// "side-too-long"), and the sentence the user reads.
const char* refusal_name(Refusal refusal);
const char* refusal_message(Refusal refusal);

struct KeptImage {
  KeptKind kind;
  std::string bytes;  // what is kept: the file itself, or the PNG of its first frame
  int width = 0;      // as the pages show it
  int height = 0;
};

// Identifies the file by its content (never its name), decodes it with its format's library
// and says what is kept, or why nothing is.
std::variant<KeptImage, Refusal> check_image(std::string file);

}  // namespace velumetra::services::images
