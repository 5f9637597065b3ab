#include "shell/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "runtime/core/one_instance.hpp"
#include "runtime/gtk/platform_gtk.hpp"
#include "shell/app_config.hpp"
#include "shell/program_assembly.hpp"

namespace velumetra::shell {
namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr int kContextFailureStatus = 101;

[[noreturn]] void fatal(const std::string& message, int status = 1) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(status);
}

struct ContextJob {
  std::optional<runtime::Result<runtime::AppContext>> result;
};

void* build_context(void* data) {
  static_cast<ContextJob*>(data)->result = generate_context();
  return nullptr;
}

// The generated function holds the whole configuration and every page file, so
// it gets a thread with a generous stack of its own.
runtime::AppContext context_on_own_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(started));
  }
  pthread_setname_np(thread, "context-create");
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    const auto reason = job.result ? job.result->error().message : "no result";
    fatal("the generated context failed during creation: " + reason, kContextFailureStatus);
  }
  return std::move(job.result->value());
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
  auto builder = assemble_program(updater_settings(), list_limits());
  auto context = context_on_own_thread();
  auto status = run_on_desktop(builder, std::move(context));
  if (!status) fatal(status.error().message);
  std::exit(status.value());
}

}  // namespace velumetra::shell
