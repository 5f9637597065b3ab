#include "shell/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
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

void run() {
  auto builder = assemble_program(updater_settings());
  auto context = built_context();
  auto status = run_on_desktop(builder, std::move(context));
  if (!status) fatal(status.error().message);
  std::exit(status.value());
}

}  // namespace velumetra::shell
