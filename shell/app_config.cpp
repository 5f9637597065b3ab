/*
 * Turns the build's VELUMETRA_* macros into the values the program starts with: version, update
 * settings, list limits and the journal's source of today's date.
 */
#include "shell/app_config.hpp"

#include "shell/program_context.hpp"
#include "shell/settable_date.hpp"

namespace velumetra::shell {

runtime::Result<runtime::AppContext> generate_context() {
  auto version = runtime::SemanticVersion::parse(VELUMETRA_VERSION_TEXT);
  if (!version) return runtime::fail("invalid application version: " + version.error().message);
  return program_context(std::move(version.value()));
}

services::updater::UpdaterSettings updater_settings() {
  // Filled by position: the list of endpoints, here a single one, then the public key, then the
  // test CA file.
  return {{VELUMETRA_UPDATE_ENDPOINT}, VELUMETRA_UPDATE_PUBLIC_KEY, VELUMETRA_UPDATE_TEST_CA};
}

services::ListLimits list_limits() {
  // 0: the build names none, and the shipped limits hold.
  services::ListLimits limits;
  // Each limit is overridden on its own, so a build may change one and keep the other's default.
  if (VELUMETRA_LIST_MESSAGES > 0) limits.messages = VELUMETRA_LIST_MESSAGES;
  if (VELUMETRA_LIST_BYTES > 0) limits.bytes = VELUMETRA_LIST_BYTES;
  return limits;
}

services::journal::Today journal_today() {
  if (VELUMETRA_SETTABLE_DATE) return settable_today;
  return services::journal::local_today;
}

}  // namespace velumetra::shell
