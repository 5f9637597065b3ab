#include "runtime/core/instance_name.hpp"

#include <algorithm>

namespace velumetra::runtime {
namespace {

// Bus names allow letters, digits, '_' and '-'; '-' is discouraged, so it goes too.
std::string name_safe(std::string_view text) {
  std::string safe(text);
  std::replace_if(
      safe.begin(), safe.end(),
      [](char c) {
        return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
      },
      '_');
  return safe;
}

// "[host]:number[.screen]": the screen is a part of the same display, and "unix" is the local
// host by another name. Another host's display of that number is another display.
std::string x11_element(std::string_view display) {
  const auto colon = display.rfind(':');
  std::string_view host =
      colon == std::string_view::npos ? std::string_view() : display.substr(0, colon);
  std::string_view number = colon == std::string_view::npos ? display : display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (host == "unix") host = {};
  std::string element = "x11_" + name_safe(number);
  if (!host.empty()) element += "_on_" + name_safe(host);
  return element;
}

std::string wayland_element(std::string_view display) {
  return "wayland_" + name_safe(display.empty() ? std::string_view("wayland-0") : display);
}

// The bus's limit on a name's length.
constexpr std::size_t kMaxNameLength = 255;

}  // namespace

std::string instance_name(std::string_view identifier, const DisplayName& display) {
  auto name = std::string(identifier) + "." +
              (display.kind == DisplayKind::x11 ? x11_element(display.name)
                                                : wayland_element(display.name));
  name.resize(std::min(name.size(), kMaxNameLength));
  return name;
}

}  // namespace velumetra::runtime
