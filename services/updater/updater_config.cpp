/*
 * Stops at the first endpoint that does not parse or is not https. An empty list passes here and
 * is refused only when check_for_update runs.
 */
#include "services/updater/updater_config.hpp"

#include "services/updater/url.hpp"

namespace velumetra::services::updater {

runtime::Result<void> check_updater_config(const UpdaterConfig& config) {
  for (const auto& endpoint : config.endpoints) {
    const auto url = parse_absolute_url(endpoint);
    if (!url || url.value().scheme != "https") {
      return runtime::fail(
          "The configured updater endpoint must use a secure protocol like `https`.");
    }
  }
  return runtime::success();
}

}  // namespace velumetra::services::updater
