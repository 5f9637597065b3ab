// The program's own words in the user's language: the translation of an English message in the
// catalogue of the `velumetra` text domain (gettext, in the C library), or the message itself
// where the locale's language has none. The catalogue's folder is bound at start (shell/main.cpp).
#pragma once

#include <libintl.h>

#include <string>
#include <string_view>

namespace velumetra::runtime {

inline constexpr const char* kTextDomain = "velumetra";

// Its text lives as long as the process. A printf format keeps its conversions checked through
// it. The extraction of messages for translators knows this function's name (po/CMakeLists.txt).
[[gnu::format_arg(1)]] inline const char* localized(const char* english) {
  return dgettext(kTextDomain, english);
}

// Marks an English message for the catalogue where it is written, when it is localized later
// (a constant); the extraction knows this name too.
constexpr const char* for_translation(const char* english) {
  return english;
}

// The translation with `value` where its "%s" stands.
inline std::string localized_with(const char* english, std::string_view value) {
  std::string text = localized(english);
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace velumetra::runtime
