// The compiled-in configuration: identity, windows, page files, icon, grant.
#pragma once

#include "runtime/app_context.hpp"
#include "runtime/permission_grant.hpp"

namespace velumetra::shell {

inline constexpr const char* kIdentifier = "com.quarnsby.velumetra";
inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kOverlayLabel = "overlay";

// The generated context. Parses the version text, so it can fail.
runtime::Result<runtime::AppContext> generate_context();
runtime::PermissionGrant permission_grant();

}  // namespace velumetra::shell
