#include "shell/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/localized.hpp"
#include "runtime/core/one_instance.hpp"
#include "runtime/gtk/platform_gtk.hpp"
#include "shell/app_config.hpp"
#include "shell/program_assembly.hpp"

namespace velumetra::shell {
namespace {

constexpr int kContextFailureStatus = 101;

[[noreturn]] void fatal(const std::string& message, int status = 1) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(status);
}

runtime::AppContext built_context() {
  auto context = generate_context();
  if (!context) {
    fatal(runtime::localized("the generated context failed during creation: ") +
              context.error().message,
          kContextFailureStatus);
  }
  return std::move(context.value());
}

// The platform is gone by the time the status is known.
runtime::Result<int> run_on_desktop(runtime::Builder& builder, runtime::AppContext context) {
  const auto platform = runtime::make_gtk_platform();
  return builder.run(*platform, std::move(context), permission_grant());
}

}  // namespace

bool show_running_program() {
  const auto platform = runtime::make_gtk_platform();
  return runtime::show_running_instance(*platform, kIdentifier);
}

int give_order(PowerOrder order) {
  if (order == PowerOrder::pause) {
    // Nothing flashes without a program: a pause has nothing to start.
    const auto platform = runtime::make_gtk_platform();
    (void)runtime::hand_to_running_instance(*platform, kIdentifier,
                                            std::string(power_order_name(order)));
    return 0;
  }
  // The start hands the order over as it claims the display (the bus connection that asking
  // first would open starts a thread, and the engine's settings must be set before any).
  run(order);
  return 0;
}

void run(std::optional<PowerOrder> start_order) {
  auto builder = assemble_program(updater_settings(), list_limits(), start_order, journal_today());
  auto context = built_context();
  auto status = run_on_desktop(builder, std::move(context));
  if (!status) fatal(status.error().message);
  std::exit(status.value());
}

}  // namespace velumetra::shell
