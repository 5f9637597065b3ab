/*
 * Names the running build in the manifest's words; the architecture is fixed by the preprocessor,
 * and an unlisted one stops the build.
 */
#include "services/updater/update_target.hpp"

namespace velumetra::services::updater {
namespace {

constexpr const char* build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "no release target word for this architecture"
#endif
}

}  // namespace

std::vector<std::string> UpdateTarget::keys() const {
  // For linux, x86_64 and folder: "linux-x86_64-folder", then "linux-x86_64".
  return {os + "-" + arch + "-" + bundle_type, os + "-" + arch};
}

UpdateTarget current_target() {
  return {"linux", build_arch(), "folder"};
}

}  // namespace velumetra::services::updater
