/*
 * Starts a program with its standard output on a pipe and turns what it writes and how it exits
 * into a text or an error. The spawn is prepared first, the parent then gives up its write end,
 * and collection reads to the end of the output before polling for the exit. One deadline, set
 * before the spawn, covers both phases; when it passes, the child's process group is killed and
 * the child reaped.
 */
#include "services/updater/program_probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/core/file_descriptor.hpp"

extern char** environ;

namespace velumetra::services::updater {
namespace {

using Clock = std::chrono::steady_clock;

// A version line is short; anything beyond this is read and dropped, so the
// program never blocks on a full pipe.
constexpr std::size_t kAnswerLimit = 4096;
// How often a program that closed its output is looked at until it exits.
constexpr int kReapPollMilliseconds = 10;

// Ties both spawn objects to a scope, so every return path destroys them. Copying is deleted
// because two copies would destroy the same objects.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Its own process group, so that a time-out ends whatever it started too; no
// signal of ours blocked or caught in it.
bool prepare(SpawnSetup& setup, int output) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // File actions run in the child in this order: the pipe has to be duplicated onto 1 before
  // everything from 3 up is closed. The group, mask and default signals take effect only because
  // the flags at the end name them.
  return posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
         posix_spawn_file_actions_adddup2(&setup.actions, output, 1) == 0 &&
         posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
         posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) == 0 &&
         posix_spawnattr_setpgroup(&setup.attributes, 0) == 0 &&
         posix_spawnattr_setsigmask(&setup.attributes, &none) == 0 &&
         posix_spawnattr_setsigdefault(&setup.attributes, &all) == 0 &&
         posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP |
                                                         POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF) == 0;
}

// The negative id addresses the process group, which carries the child's own id because prepare()
// asked for group 0. Only the child itself is reaped; the wait is short, as SIGKILL cannot be
// caught or ignored.
void kill_and_reap(pid_t child) {
  ::kill(-child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Takes the raw status from waitpid; the exit code has a meaning only after WIFEXITED, the signal
// number only after WIFSIGNALED.
runtime::Result<void> ended_well(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return runtime::success();
  if (WIFEXITED(status)) {
    return runtime::fail("it ended with status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    return runtime::fail(std::string("it was ended by the signal ") +
                         ::strsignal(WTERMSIG(status)));
  }
  return runtime::fail("it ended in an unknown way");
}

// 2000 ms reads "2 s", 1500 ms reads "1500 ms".
std::string duration_text(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

// Never negative, which poll would take as waiting without end. With at_most 1000, 250 ms left
// gives 250, 4 s left gives 1000 and a passed deadline gives 0.
int milliseconds_until(Clock::time_point deadline, int at_most) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, at_most));
}

// Reads the program's output until it closes it, then waits for its exit; both
// within the deadline.
runtime::Result<std::string> collect(pid_t child, int output, Clock::time_point deadline,
                                     std::chrono::milliseconds time_limit) {
  std::string answer;
  bool output_open = true;
  while (true) {
    // Tested on every pass, so a program that keeps writing is stopped just like a silent one.
    if (Clock::now() >= deadline) {
      kill_and_reap(child);
      return runtime::fail("it gave no answer within " + duration_text(time_limit));
    }
    if (output_open) {
      pollfd ready{output, POLLIN, 0};
      if (::poll(&ready, 1, milliseconds_until(deadline, 1000)) <= 0) continue;
      char buffer[1024];
      const ssize_t got = ::read(output, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // Zero means that every copy of the write end is closed, including those held by processes
      // the program started. A read error is treated alike, leaving the verdict to the exit
      // status.
      if (got <= 0) {
        output_open = false;
        continue;
      }
      if (answer.size() < kAnswerLimit) {
        // With 4000 bytes held and 1024 read, only 96 more are kept.
        answer.append(buffer,
                      std::min(static_cast<std::size_t>(got), kAnswerLimit - answer.size()));
      }
      continue;
    }
    int status = 0;
    // WNOHANG keeps the deadline in force for a program that closed its output but runs on.
    const pid_t reaped = ::waitpid(child, &status, WNOHANG);
    if (reaped == child) {
      if (auto well = ended_well(status); !well) return well.error();
      if (answer.ends_with('\n')) answer.pop_back();
      return answer;
    }
    if (reaped < 0 && errno != EINTR) return runtime::fail_with_errno(errno);
    ::poll(nullptr, 0, milliseconds_until(deadline, kReapPollMilliseconds));
  }
}

}  // namespace

runtime::Result<std::string> version_answer(const std::filesystem::path& program,
                                            std::chrono::milliseconds time_limit) {
  int pipe_ends[2];
  // O_CLOEXEC keeps both ends out of other programs this process may start meanwhile.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return runtime::fail_with_errno(errno);
  runtime::FileDescriptor read_end(pipe_ends[0]);
  runtime::FileDescriptor write_end(pipe_ends[1]);
  SpawnSetup setup;
  if (!prepare(setup, write_end.get())) {
    return runtime::fail("the program could not be prepared to run");
  }
  // argv needs writable characters, hence local strings instead of literals.
  std::string path = program.string();
  std::string option = "--version";
  char* argv[] = {path.data(), option.data(), nullptr};
  pid_t child = 0;
  const auto deadline = Clock::now() + time_limit;
  // posix_spawn returns the error code itself, so errno is not consulted.
  if (const int error =
          ::posix_spawn(&child, path.c_str(), &setup.actions, &setup.attributes, argv, environ);
      error != 0) {
    return runtime::fail_with_errno(error);
  }
  // Has to happen before collect(): while this process held a write end, read would never report
  // the end of the output.
  write_end.reset();  // the program's end of the pipe now lives in the program alone
  return collect(child, read_end.get(), deadline, time_limit);
}

}  // namespace velumetra::services::updater
