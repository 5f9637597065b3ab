// The compiled-in configuration: identity, windows, page files, icon, grant.
#pragma once

#include "runtime/core/app_context.hpp"
#include "runtime/core/permission_grant.hpp"
#include "services/common/message_list_limits.hpp"
#include "services/journal/calendar_day.hpp"
#include "services/updater/updater_config.hpp"

namespace velumetra::shell {

inline constexpr const char* kIdentifier = "com.quarnsby.velumetra";
inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kOverlayLabel = "overlay";

// The generated context. Parses the version text, so it can fail.
runtime::Result<runtime::AppContext> generate_context();
runtime::PermissionGrant permission_grant();
// Where this build looks for updates, and the key they must be signed with.
services::updater::UpdaterSettings updater_settings();
// How large this build lets the list grow: the shipped limits, or a test program's own.
services::ListLimits list_limits();
// The day the journal counts a flash on: the local calendar's, or in a test program one a test
// may set (settable_date.hpp).
services::journal::Today journal_today();

}  // namespace velumetra::shell
