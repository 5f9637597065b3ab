// Preloaded into the program under test (LD_PRELOAD): reports on standard error, with the stack,
// every release of a script engine object or a script message reply on a thread other than the
// main one. Those objects belong to the main thread: a last reference dropped elsewhere disposes
// of the object there, beside the main thread's own use of the same engine, and that race shows
// as a crash only once in many thousands of calls. The release itself shows every time.
#include <dlfcn.h>
#include <glib-object.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kReport = "[engine-thread-check]";

bool on_main_thread() {
  static thread_local const bool main = syscall(SYS_gettid) == getpid();
  return main;
}

template <class Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void report(const char* what) {
  std::fprintf(stderr, "%s %s released on a thread other than the main one\n", kReport, what);
  // The sanitizer's own printer where the program has one: its stack names our frames.
  using Printer = void (*)();
  if (auto* print =
          reinterpret_cast<Printer>(dlsym(RTLD_DEFAULT, "__sanitizer_print_stack_trace"))) {
    print();
  }
}

}  // namespace

extern "C" void g_object_unref(gpointer object) {
  static auto* const next = next_definition<void (*)(gpointer)>("g_object_unref");
  if (object && !on_main_thread()) {
    const char* type = G_OBJECT_TYPE_NAME(object);
    if (type && std::strncmp(type, "JSC", 3) == 0) report(type);
  }
  next(object);
}

extern "C" void webkit_script_message_reply_unref(void* reply) {
  static auto* const next = next_definition<void (*)(void*)>("webkit_script_message_reply_unref");
  if (!on_main_thread()) report("WebKitScriptMessageReply");
  next(reply);
}
