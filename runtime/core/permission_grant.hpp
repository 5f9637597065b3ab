// Which native operations which windows' pages may call. Checked on every call,
// before anything runs.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/command.hpp"

namespace velumetra::runtime {

// An operation whose address argument must match one of a list of patterns.
struct AddressScope {
  std::string operation;
  std::string argument;               // name of the address argument
  std::vector<std::string> patterns;  // '*' matches any run of characters
};

class PermissionGrant {
 public:
  PermissionGrant(std::vector<std::string> window_labels, std::vector<std::string> operations,
                  std::vector<AddressScope> scopes);

  // own_page: the call came from one of our own top-level documents.
  Result<void> check(std::string_view window_label, bool own_page, std::string_view operation,
                     const Json& args) const;

  bool grants(std::string_view operation) const;
  const std::set<std::string, std::less<>>& operations() const { return operations_; }

 private:
  Result<void> check_scope(std::string_view operation, const Json& args) const;

  std::set<std::string, std::less<>> labels_;
  std::set<std::string, std::less<>> operations_;
  std::vector<AddressScope> scopes_;
};

// Glob match where '*' stands for any run of characters (also an empty one).
bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace velumetra::runtime
