/*
 * Reads a date-time strictly from left to right and writes it back in one normal form.
 * parse_rfc3339 moves a Reader over the text field by field, checks each range as soon as its
 * digits are in, and refuses anything left over at the end. The result keeps the local time and
 * its offset side by side; nothing is converted to UTC.
 */
#include "services/updater/rfc3339.hpp"

#include <cstdio>
#include <cstdlib>

namespace velumetra::services::updater {
namespace {

// A cursor that only moves forward. A failed digits() may already have consumed some characters,
// so the caller has to give up rather than try another form.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ == text_.size(); }
  // The end of the text reads as '\0', which is no digit, so the digit loops stop there without a
  // bounds check of their own.
  char peek() const { return at_end() ? '\0' : text_[position_]; }

  // Exactly `count` digits.
  bool digits(int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = peek();
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
      ++position_;
    }
    return true;
  }
  // `choices` is a set, not a sequence: one character is taken if it is among them. A mismatch
  // consumes nothing, which is what allows testing for an optional part.
  bool literal(std::string_view choices) {
    if (at_end() || choices.find(peek()) == std::string_view::npos) return false;
    ++position_;
    return true;
  }
  std::string_view digit_run() {
    const auto start = position_;
    while (peek() >= '0' && peek() <= '9') ++position_;
    return text_.substr(start, position_ - start);
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

bool is_leap_year(int year) {
  // Century years need the second test: 1900 is no leap year, 2000 is one.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12, as it indexes the table; parse_rfc3339 checks the month before it
  // asks for the day limit.
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

runtime::Error invalid(std::string_view reason) {
  return runtime::fail("not an RFC 3339 date-time: " + std::string(reason));
}

}  // namespace

runtime::Result<DateTime> parse_rfc3339(std::string_view text) {
  Reader in(text);
  DateTime out;
  if (!in.digits(4, out.year) || !in.literal("-") || !in.digits(2, out.month) || !in.literal("-") ||
      !in.digits(2, out.day)) {
    return invalid("the date must read YYYY-MM-DD");
  }
  if (out.month < 1 || out.month > 12) return invalid("the month is out of range");
  if (out.day < 1 || out.day > days_in_month(out.year, out.month)) {
    return invalid("the day is out of range");
  }
  if (!in.literal("Tt ")) return invalid("a time must follow the date after \"T\"");
  if (!in.digits(2, out.hour) || !in.literal(":") || !in.digits(2, out.minute) ||
      !in.literal(":") || !in.digits(2, out.second)) {
    return invalid("the time must read hh:mm:ss");
  }
  if (out.hour > 23 || out.minute > 59 || out.second > 60) {
    return invalid("the time is out of range");
  }
  if (in.literal(".")) {
    out.fraction = in.digit_run();
    if (out.fraction.empty()) return invalid("digits must follow the decimal point");
  }
  if (in.literal("Zz")) {
    out.offset_minutes = 0;
  } else {
    // Looked at before literal() steps past it, since literal() does not tell which sign it took.
    const char sign = in.peek();
    int hours = 0;
    int minutes = 0;
    if (!in.literal("+-") || !in.digits(2, hours) || !in.literal(":") || !in.digits(2, minutes)) {
      return invalid("the time must end with \"Z\" or an offset +hh:mm");
    }
    if (hours > 23 || minutes > 59) return invalid("the offset is out of range");
    // The sign covers hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
    out.offset_minutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  if (!in.at_end()) return invalid("unexpected text after the offset");
  return out;
}

std::string DateTime::to_string() const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour,
                minute, second);
  std::string out = buffer;
  if (!fraction.empty()) out += "." + fraction;
  if (offset_minutes == 0) {
    out += "Z";
  } else {
    // Split without the sign, as division would carry it into both parts: -330 becomes 330, then 5
    // and 30, written "-05:30".
    const int magnitude = std::abs(offset_minutes);
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    out += buffer;
  }
  return out;
}

}  // namespace velumetra::services::updater
