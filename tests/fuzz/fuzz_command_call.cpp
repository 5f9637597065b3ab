// A page's call text, as the bridge would post it or as hostile page script could.
// A call that is accepted must survive being written out and read again unchanged:
// the command channel hands its arguments on and serialises answers built from them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/core/command_call.hpp"

namespace {

constexpr std::string_view kToken = "00112233445566778899aabbccddeeff";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velumetra::runtime::Json;
  using velumetra::runtime::parse_command_call;
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  auto call = parse_command_call(message, kToken);
  if (!call) {
    if (call.error().message.empty()) std::abort();
    return 0;
  }
  if (call.value().command.empty() || !call.value().args.is_object()) std::abort();

  const Json again = {
      {"token", kToken}, {"command", call.value().command}, {"args", call.value().args}};
  auto reread = parse_command_call(again.dump(), kToken);
  if (!reread || reread.value().command != call.value().command ||
      reread.value().args != call.value().args) {
    std::abort();
  }
  return 0;
}
