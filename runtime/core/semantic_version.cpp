/*
 * Turns version text into numbers and identifier lists, puts two versions in order, and writes a
 * version back as text. Parsing works from the right: the build metadata is cut off first, then
 * the pre-release part, and what remains must be three numbers. The first part that breaks a rule
 * ends the parse with its error, so no half-filled version gets out. Comparison goes the other
 * way, from the major number to the build metadata, and stops at the first difference.
 */
#include "runtime/core/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace velumetra::runtime {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// The whole text must be digits: from_chars stops at the first other character, and a stop before
// the end is refused. A number too large for 64 bits fails through the status. "0" passes, "01"
// does not.
Result<std::uint64_t> parse_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, value);
  if (text.empty() || status != std::errc() || stop != end || (text.size() > 1 && text[0] == '0')) {
    return fail("invalid version number `" + std::string(text) + "`");
  }
  return value;
}

// Splits at the dots and checks each piece. Empty text fails in the first round, so "1.0.0-" and
// "1.0.0+" are refused, as is "a..b". With numeric_rules, "01" is refused but "0" and "01a" pass;
// build metadata is read without that rule.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool numeric_rules) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const auto part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty()) return fail("empty version identifier");
    for (char c : part) {
      if (!is_identifier_char(c)) return fail("invalid character in version identifier");
    }
    const bool numeric = part.find_first_not_of("0123456789") == std::string_view::npos;
    if (numeric_rules && numeric && part.size() > 1 && part[0] == '0') {
      return fail("leading zero in numeric version identifier");
    }
    out.emplace_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

bool is_numeric(const std::string& identifier) {
  return identifier.find_first_not_of("0123456789") == std::string::npos;
}

// Numeric identifiers may be longer than any integer type: compare them as
// digit strings without their leading zeros (build metadata may carry some).
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  // For a number of zeros only, the search finds nothing and min() falls back to the full length,
  // so "000" becomes empty and ranks below "1".
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  // Without leading zeros the longer number is the larger: "10" beats "9" by length, where
  // comparing the text would put "9" first.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    const auto order = compare_numbers(a, b);
    // "01" and "1" are the same number; keep the order total all the same.
    return order != 0 ? order : a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below one with letters or hyphens, so 1.0.0-1 comes before
  // 1.0.0-alpha.
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// Identifier by identifier; a list ranks above its own prefix.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // Reached when the shorter list equals the start of the other: "alpha" against "alpha.1"
  // compares 1 with 2 and ranks lower.
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order =
          std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0) {
    return order;
  }
  // Needs its own step because the list comparison would rank an empty pre-release lowest, putting
  // 1.0.0 before 1.0.0-rc.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0)
    return order;
  return compare_identifiers(a.build, b.build);
}

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  // The build metadata has to go first, since it may contain hyphens: in 1.0.0+a-b the hyphen
  // would otherwise be taken for the start of a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return build.error();
    version.build = std::move(build.value());
    text = text.substr(0, plus);
  }
  // Only the first hyphen separates; later ones belong to the identifiers, so 1.0.0-a-b has the
  // single identifier "a-b".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), true);
    if (!pre) return pre.error();
    version.pre_release = std::move(pre.value());
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) {
      return fail("a version needs exactly three numbers: major.minor.patch");
    }
    auto number = parse_number(text.substr(0, dot));
    if (!number) return number.error();
    *fields[i] = number.value();
    if (!last) text = text.substr(dot + 1);
  }
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  auto append = [&out](char separator, const std::vector<std::string>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // The separator stands before the first part only and an empty list adds nothing, giving
      // 1.0.0-rc.1+5 or plain 1.0.0.
      out += i == 0 ? separator : '.';
      out += parts[i];
    }
  };
  append('-', pre_release);
  append('+', build);
  return out;
}

}  // namespace velumetra::runtime
