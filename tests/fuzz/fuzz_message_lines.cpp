// An import reads whatever file the user picks. Whatever it takes, it takes as lines that a list
// can hold (UTF-8, no line end, no control character but tab, something besides spaces in each),
// and those lines written out as an export read back as the very same lines.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "services/message_file/message_lines.hpp"

namespace {

using namespace velumetra::services;
using namespace velumetra::services::message_file;

// Small limits, so that the fuzzer reaches them.
constexpr ListLimits kLimits{64, 4096};

bool holdable(std::string_view line) {
  if (!g_utf8_validate_len(line.data(), line.size(), nullptr)) return false;
  if (line.find_first_not_of(" \t") == std::string_view::npos) return false;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto read = read_lines(content, kLimits);
  const auto* lines = std::get_if<Lines>(&read);
  if (!lines) return 0;
  if (lines->size() > kLimits.messages) std::abort();
  for (const auto& line : *lines) {
    if (!holdable(line)) std::abort();
  }
  const auto written = write_lines(*lines);
  if (written.altered != 0) std::abort();
  const auto again = read_lines(written.file, kLimits);
  const auto* same = std::get_if<Lines>(&again);
  if (!same || *same != *lines) std::abort();
  return 0;
}
