#include "runtime/webkit/engine_environment.hpp"

#include <array>
#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velumetra::runtime {
namespace {

struct EngineSetting {
  std::string_view name;
  const char* value;
};

static_assert(kMallocTrimThreshold == 131072, "the environment's trim threshold below follows it");

// Each setting is read by the engine in its own processes; a value the user set wins.
constexpr std::array kEngineSettings{
    // Our pages paint little (a static panel, one line of text per flash), and without a GPU the
    // engine's GL painting of layers runs on a software GL: it cost the web process about 90 ms of
    // CPU per flash, against about 5 ms painted by the CPU. Compositing stays on GL, which the
    // overlay needs to erase a hidden flash.
    EngineSetting{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},
    // Layers painted on the CPU are painted by worker threads by default; a panel and one line of
    // text per flash need none, and without them (zero paints on the web process's main thread)
    // the tree was 1.2 MiB smaller: a worker keeps a stack and a malloc heap of its own.
    EngineSetting{"WEBKIT_SKIA_CPU_PAINTING_THREADS", "0"},
    // Every flash leaves a little script garbage (strings, frame callbacks) in the web process.
    // Until a heap has reached a floor of 32 MB the script engine does not collect it, and our
    // pages live in a few megabytes: at the fastest rhythm the web process grew by 1.6 kB a flash,
    // 28 MB in 20 minutes with no collection yet: memory held for nothing by a program meant to
    // run for weeks. With a 2 MB floor it is collected every thousand flashes or so; over 30
    // minutes the growth fell to 0.2 kB a flash, for no measurable CPU.
    EngineSetting{"JSC_largeHeapSize", "2097152"},
    // A collection of our few megabytes of script heap started a marking helper for every core
    // but one (up to seven) and a collector thread, which all ended again within seconds: with
    // collections every few flashes, starting and waking them was most of the web process's
    // wake-ups while it flashed. Marked by the page's own thread alone, a collection of a heap
    // this small takes no longer than the helpers took to start.
    EngineSetting{"JSC_numberOfGCMarkers", "1"},
    EngineSetting{"JSC_useConcurrentGC", "0"},
    // Each flash runs a few lines of script, which the engine's compilers speed up by little, and
    // with them on the web process kept growing by 0.3-0.4 kB a flash over its first quarter hour,
    // mostly in the engine's own allocator, where compiled code and its data live. Interpreted, the
    // growth fell to 0.05-0.2 kB a flash and the process started 1.2-2 MB smaller, side by side at
    // the fastest rhythm and in test mode; it costs 1.3-1.5 ms more CPU per flash (12-13 %), a
    // flash being mostly compositing.
    EngineSetting{"JSC_useJIT", "0"},
    // glibc keeps freed memory at the top of a heap until it passes the trim threshold, which it
    // raises to twice the largest block it ever gave back to the system: once the software GL has
    // freed one 4 MiB frame buffer, every thread heap may keep 8 MiB it no longer uses. A fixed
    // threshold gives memory back as it is freed; it took about 1.5 MiB off the UI process (the
    // web process keeps what it frees in the middle of its heaps, so it gained nothing measurable).
    EngineSetting{"MALLOC_TRIM_THRESHOLD_", "131072"},
};

[[maybe_unused]] std::size_t threads_in_process() {
  std::error_code failed;
  std::filesystem::directory_iterator tasks("/proc/self/task", failed);
  if (failed) return 0;
  return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

}  // namespace

void set_engine_environment() {
  // setenv races with any thread reading the environment, GLib's own among them.
  assert(threads_in_process() <= 1 && "the engine's settings are set while other threads run");
  for (const auto& setting : kEngineSettings) {
    setenv(std::string(setting.name).c_str(), setting.value, 0);
  }
}

std::vector<std::string_view> engine_settings_in_effect() {
  std::vector<std::string_view> names;
  for (const auto& setting : kEngineSettings) {
    const char* current = std::getenv(std::string(setting.name).c_str());
    if (current != nullptr && std::string_view(current) == setting.value) {
      names.push_back(setting.name);
    }
  }
  return names;
}

}  // namespace velumetra::runtime
