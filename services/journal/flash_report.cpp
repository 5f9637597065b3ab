/*
 * Checks the page's report field by field and builds a FlashReport from it. Each helper passes on
 * the error of the one below, so the first bad field ends the reading and its message names the
 * argument. All five fields must be present, even those that may be null.
 */
#include "services/journal/flash_report.hpp"

#include <optional>
#include <string>
#include <utility>

#include "runtime/core/command.hpp"
#include "services/journal/journal_format.hpp"

namespace velumetra::services::journal {

namespace {

using runtime::Json;
using runtime::Result;

// The pointer leads into `args`, so it is good only while `args` lives. A member that is present
// but null is found, which lets callers tell null from missing.
Result<const Json*> member(const Json& args, const char* name) {
  const auto found = args.find(name);
  if (found == args.end()) return runtime::fail(std::string("missing argument `") + name + "`");
  return &*found;
}

Result<bool> flag(const Json& args, const char* name) {
  auto value = member(args, name);
  if (!value) return value.error();
  if (!value.value()->is_boolean()) {
    return runtime::fail(std::string("argument `") + name + "` must be true or false");
  }
  return value.value()->get<bool>();
}

// Null gives a successful result holding an empty optional, distinct from an error. With `least`
// 1, the values 1 and 100000 pass while 0 and 100001 fail.
Result<std::optional<std::uint32_t>> frames(const Json& args, const char* name,
                                            std::uint32_t least) {
  auto value = member(args, name);
  if (!value) return value.error();
  if (value.value()->is_null()) return std::optional<std::uint32_t>();
  const auto frames = runtime::whole_number<std::uint32_t>(*value.value());
  if (!frames || *frames < least || *frames > kMaxFrames) {
    return runtime::fail(std::string("argument `") + name +
                         "` must be null or a whole number from " + std::to_string(least) + " to " +
                         std::to_string(kMaxFrames));
  }
  return frames;
}

}  // namespace

Result<FlashReport> read_flash_report(const Json& args) {
  if (!args.is_object()) return runtime::fail("the report must be an object");
  auto id = member(args, "id");
  if (!id) return id.error();
  const Json& id_value = *id.value();
  std::optional<std::string> entry;
  // The limit counts bytes, not characters. An empty or overlong string fails here and, not being
  // null, ends in the error below.
  if (id_value.is_string() && !id_value.get_ref<const std::string&>().empty() &&
      id_value.get_ref<const std::string&>().size() <= kMaxIdBytes) {
    entry = id_value.get<std::string>();
  } else if (!id_value.is_null()) {
    return runtime::fail("argument `id` must be null or an entry id (a text of 1 to " +
                         std::to_string(kMaxIdBytes) + " bytes)");
  }
  auto test = flag(args, "test");
  if (!test) return test.error();
  auto whole = flag(args, "whole");
  if (!whole) return whole.error();
  auto asked = frames(args, "framesAsked", 1);
  if (!asked) return asked.error();
  auto shown = frames(args, "framesShown", 0);
  if (!shown) return shown.error();
  // Filled by position, so this order must follow the fields' declaration.
  return FlashReport{std::move(entry), test.value(), asked.value(), shown.value(), whole.value()};
}

}  // namespace velumetra::services::journal
