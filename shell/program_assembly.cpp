#include "shell/program_assembly.hpp"

#include <memory>

#include "services/kept_data/kept_data_service.hpp"
#include "services/launch_at_login/launch_at_login_service.hpp"
#include "services/link_opening/link_opening_service.hpp"
#include "services/message_file/message_file_service.hpp"
#include "services/updater/updater_service.hpp"
#include "shell/setup_hook.hpp"
#include "shell/tray.hpp"
#include "shell/window_event_hook.hpp"

namespace velumetra::shell {

runtime::Builder assemble_program(services::updater::UpdaterSettings updater,
                                  services::ListLimits list_limits) {
  runtime::Builder builder;
  builder.service(std::make_unique<services::LinkOpeningService>())
      .service(std::make_unique<services::LaunchAtLoginService>())
      .service(std::make_unique<services::updater::UpdaterService>(std::move(updater)))
      .service(std::make_unique<services::MessageFileService>(list_limits))
      .service(std::make_unique<services::KeptDataService>(list_limits))
      .setup(setup_hook)
      .on_window_event(window_event_hook)
      .on_another_start(show_main);
  return builder;
}

}  // namespace velumetra::shell
