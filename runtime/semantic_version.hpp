// A semantic version, parsed strictly (major.minor.patch[-pre][+build]).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/error.hpp"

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

}  // namespace velumetra::runtime
