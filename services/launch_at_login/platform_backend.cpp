/*
 * Chooses the backend at compile time, LaunchAgentBackend on Apple systems and
 * AutostartEntryBackend everywhere else, and hands it the entry name; a build includes only the
 * header it needs.
 */
#include "services/launch_at_login/platform_backend.hpp"

#include <utility>

#if defined(__APPLE__)
#include "services/launch_at_login/launch_agent_backend.hpp"
#else
#include "services/launch_at_login/autostart_entry_backend.hpp"
#endif

namespace velumetra::services {

std::unique_ptr<LaunchAtLoginBackend> make_platform_backend(std::string entry_name) {
#if defined(__APPLE__)
  return std::make_unique<LaunchAgentBackend>(std::move(entry_name));
#else
  return std::make_unique<AutostartEntryBackend>(std::move(entry_name));
#endif
}

}  // namespace velumetra::services
