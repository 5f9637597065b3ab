/*
 * Asks the platform for the running program's path, then resolves it to an absolute path without
 * symbolic links.
 */
#include "services/common/running_executable.hpp"

#include <system_error>

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#include <string>
#endif

namespace velumetra::services {

namespace {

#if defined(__APPLE__)
runtime::Result<std::filesystem::path> reported_executable() {
  uint32_t size = 0;
  // With no room given, this call fails but stores the needed size, terminator included, for the
  // second call.
  _NSGetExecutablePath(nullptr, &size);
  std::string buffer(size, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
    return runtime::fail("cannot find the running program's path");
  }
  // Cuts the terminator and any padding, which would otherwise become part of the path.
  buffer.resize(buffer.find('\0'));
  return std::filesystem::path(buffer);
}
#else
runtime::Result<std::filesystem::path> reported_executable() {
  // This is a symbolic link kept by the kernel; `canonical` below follows it to the real file.
  return std::filesystem::path("/proc/self/exe");
}
#endif

}  // namespace

runtime::Result<std::filesystem::path> running_executable() {
  auto reported = reported_executable();
  if (!reported) return reported;
  std::error_code error;
  auto resolved = std::filesystem::canonical(reported.value(), error);
  if (error) return runtime::fail("cannot resolve the running program's path: " + error.message());
  return resolved;
}

}  // namespace velumetra::services
