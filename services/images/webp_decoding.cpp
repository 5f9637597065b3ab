// WebP with libwebp: a still picture decoded whole from the complete file (the decoder of a
// whole buffer, unlike the incremental one, refuses one cut short); an animation through the
// demuxer, which takes only a complete container, and its first frame kept.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>

#include "runtime/core/unique_handle.hpp"
#include "services/images/decoded_image.hpp"

namespace velumetra::services::images {
namespace {

using AnimationDecoder = runtime::UniqueHandle<WebPAnimDecoder, WebPAnimDecoderDelete>;

const std::uint8_t* bytes_of(std::string_view bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

// Read to check, not to show: scaled to an eighth, every byte is still decoded.
bool still_reads_whole(std::string_view bytes, int width, int height) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  config.options.use_scaling = 1;
  config.options.scaled_width = std::max(1, width / 8);
  config.options.scaled_height = std::max(1, height / 8);
  config.output.colorspace = MODE_RGBA;
  const auto status = WebPDecode(bytes_of(bytes), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  return status == VP8_STATUS_OK;
}

std::optional<Pixels> first_frame(std::string_view bytes) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
  options.color_mode = MODE_RGBA;  // straight alpha, as a PNG keeps it
  const WebPData data{bytes_of(bytes), bytes.size()};
  AnimationDecoder decoder(WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) return std::nullopt;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) return std::nullopt;
  const auto size = std::size_t{info.canvas_width} * info.canvas_height * 4;
  return Pixels{static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height),
                std::vector<std::uint8_t>(canvas, canvas + size)};
}

}  // namespace

Decoding decode_webp(std::string_view bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes_of(bytes), bytes.size(), &features) != VP8_STATUS_OK) {
    return Refusal::damaged;
  }
  if (!within_sides(features.width, features.height)) return Refusal::side_too_long;
  Decoded decoded{features.width, features.height, {}};
  if (features.has_animation) {
    decoded.first_frame = first_frame(bytes);
    if (!decoded.first_frame) return Refusal::damaged;
  } else if (!still_reads_whole(bytes, features.width, features.height)) {
    return Refusal::damaged;
  }
  return decoded;
}

}  // namespace velumetra::services::images
