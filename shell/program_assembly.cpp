/*
 * Puts the services and hooks on a runtime::Builder and returns it without running it. A start
 * order is added in two forms: a text to hand over, and a setup hook for this process. In the
 * program that receives it, run_request turns such a text back into an order for the control page.
 */
#include "shell/program_assembly.hpp"

#include <memory>
#include <utility>

#include "services/images/images_service.hpp"
#include "services/journal/journal_service.hpp"
#include "services/kept_data/kept_data_service.hpp"
#include "services/launch_at_login/launch_at_login_service.hpp"
#include "services/link_opening/link_opening_service.hpp"
#include "services/message_file/message_file_service.hpp"
#include "services/updater/updater_service.hpp"
#include "shell/power_remote.hpp"
#include "shell/setup_hook.hpp"
#include "shell/tray.hpp"
#include "shell/window_event_hook.hpp"

namespace velumetra::shell {
namespace {

// Another start's order, from its command line.
void run_request(runtime::Application& app, const std::string& request) {
  // A request that names no order is dropped without a message.
  if (const auto order = parse_power_order(request)) send_power_order(app, *order);
}

}  // namespace

runtime::Builder assemble_program(services::updater::UpdaterSettings updater,
                                  services::ListLimits list_limits,
                                  std::optional<PowerOrder> start_order,
                                  services::journal::Today today) {
  runtime::Builder builder;
  // list_limits goes to both the message file and the kept data services, so they work to the same
  // bounds; updater and today each have one user and are moved.
  builder.service(std::make_unique<services::LinkOpeningService>())
      .service(std::make_unique<services::LaunchAtLoginService>())
      .service(std::make_unique<services::updater::UpdaterService>(std::move(updater)))
      .service(std::make_unique<services::MessageFileService>(list_limits))
      .service(std::make_unique<services::ImagesService>())
      .service(std::make_unique<services::KeptDataService>(list_limits))
      .service(std::make_unique<services::JournalService>(std::move(today)))
      .setup(setup_hook)
      .on_window_event(window_event_hook)
      .on_another_start(show_main)
      .on_request(run_request);
  if (start_order) {
    // Both forms are set because it is not known here whether another program runs: for
    // PowerOrder::test, "test" is handed over, or start_order_hook gets the order itself.
    builder.hand_over(std::string(power_order_name(*start_order)))
        .setup(start_order_hook(*start_order));
  }
  return builder;
}

}  // namespace velumetra::shell
