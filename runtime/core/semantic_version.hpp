// A semantic version, parsed strictly (major.minor.patch[-pre][+build]).
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/error.hpp"

namespace velumetra::runtime {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  static Result<SemanticVersion> parse(std::string_view text);
  std::string to_string() const;
};

// Release order: major, minor and patch numerically, then the pre-release part
// (a version without one ranks above the same version with one), then the build
// metadata (a version without it ranks below the same version with it). Unlike
// plain Semantic Versioning precedence, build metadata counts: a rebuild
// published as 1.0.0+5 must reach the users of 1.0.0.
std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
inline bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
  return (a <=> b) == std::strong_ordering::equal;
}

}  // namespace velumetra::runtime
