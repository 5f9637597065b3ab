/*
 * Decides whether a window's page may call a native operation. check goes from the caller to the
 * call: own page, window label, operation, then the address argument where a scope covers the
 * operation. The first refusal ends it with a text saying why.
 */
#include "runtime/core/permission_grant.hpp"

namespace velumetra::runtime {

PermissionGrant::PermissionGrant(std::vector<std::string> window_labels,
                                 std::vector<std::string> operations,
                                 std::vector<AddressScope> scopes)
    : labels_(window_labels.begin(), window_labels.end()),
      operations_(operations.begin(), operations.end()),
      scopes_(std::move(scopes)) {}

bool PermissionGrant::grants(std::string_view operation) const {
  return operations_.contains(operation);
}

Result<void> PermissionGrant::check(std::string_view window_label, bool own_page,
                                    std::string_view operation, const Json& args) const {
  if (!own_page) return fail("calls are only accepted from the application's own pages");
  if (!labels_.contains(window_label)) {
    return fail("window `" + std::string(window_label) + "` may not call native operations");
  }
  if (!grants(operation)) {
    return fail("operation `" + std::string(operation) + "` is not allowed");
  }
  return check_scope(operation, args);
}

Result<void> PermissionGrant::check_scope(std::string_view operation, const Json& args) const {
  for (const auto& scope : scopes_) {
    // The first scope for the operation decides alone, so its patterns must all stand in that
    // entry; an empty list refuses every address.
    if (scope.operation != operation) continue;
    auto address = argument<std::string>(args, scope.argument.c_str());
    if (!address) return address.error();
    for (const auto& pattern : scope.patterns) {
      if (matches_pattern(pattern, address.value())) return success();
    }
    return fail("address is not allowed: " + address.value());
  }
  // No scope names this operation, so the grant itself is enough.
  return success();
}

bool matches_pattern(std::string_view pattern, std::string_view text) {
  // Iterative glob with one backtrack point: linear in practice, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The latest star takes one more character and matching resumes after it. With "a*c" and
      // "abcc" it takes nothing, then "b", then "bc", and the last "c" ends both. A star crosses
      // slashes like any character.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace velumetra::runtime
