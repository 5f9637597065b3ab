// Date-times in the form release manifests carry them (RFC 3339).
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  std::string fraction;  // digits after the decimal point, as written
  int offset_minutes = 0;

  // Written back with an upper-case "T", "Z" for a zero offset, "+hh:mm" otherwise.
  std::string to_string() const;
};

// Strictly "YYYY-MM-DDTHH:MM:SS[.frac](Z|+hh:mm|-hh:mm)"; "t", "z" and a space
// for "T" are accepted as RFC 3339 allows. The day must exist in its month;
// a second of 60 is allowed for leap seconds.
runtime::Result<DateTime> parse_rfc3339(std::string_view text);

}  // namespace velumetra::services::updater
