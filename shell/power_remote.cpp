/*
 * Connects the native side to the control page's switch: orders leave as events, and the switch's
 * state returns through a command. No running state is stored here, so a toggle is sent as a
 * toggle and the page works out its effect.
 */
#include "shell/power_remote.hpp"

#include <string>

#include "shell/app_config.hpp"
#include "shell/page_protocol.hpp"

namespace velumetra::shell {

void send_power_order(runtime::Application& app, PowerOrder order) {
  app.emit_to(kMainLabel, kPowerOrderEvent,
              runtime::Json{{"order", std::string(power_order_name(order))}});
}

void offer_power_report(runtime::Application& app, std::function<void(bool running)> reported) {
  // On the UI thread: what follows the switch (the tray's menu) lives there.
  app.add_command(
      {kPowerReportCommand, runtime::CommandThread::ui,
       [reported = std::move(reported)](const runtime::Json& args,
                                        runtime::CallContext&) -> runtime::Result<runtime::Json> {
         auto running = runtime::argument<bool>(args, "running");
         // An argument that cannot be read is answered with its error, and reported() does not
         // run.
         if (!running) return running.error();
         reported(running.value());
         return runtime::Json();
       }});
}

void bind_power_shortcut(runtime::Application& app) {
  // The handler holds app by reference, so app must outlive it.
  app.add_global_shortcut({"toggle", "Basculer Velumetra"},
                          [&app] { send_power_order(app, PowerOrder::toggle); });
}

}  // namespace velumetra::shell
