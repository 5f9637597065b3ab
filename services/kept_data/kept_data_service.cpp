/*
 * Checks what the page sends, passes it to the list and settings files, and words their results as
 * answers. Two kinds of failure are kept apart: malformed arguments come back as an error of the
 * call, while a change that was well formed but could not be kept is an ordinary answer with the
 * outcome `refused`. No lists or settings are held here between calls; each one goes to the files.
 */
#include "services/kept_data/kept_data_service.hpp"

#include <utility>

#include "services/common/message_list_limits.hpp"
#include "services/common/user_folders.hpp"
#include "services/common/write_failure.hpp"

namespace velumetra::services {

namespace {

using runtime::Json;
using runtime::Result;

Json refused(const char* reason) {
  return Json{{"outcome", "refused"}, {"reason", reason}};
}

Json outcome_of(const Result<void>& written) {
  return written ? Json{{"outcome", "kept"}} : refused(write_failure_kind(written.error()));
}

// Two levels of absence: no OpenedList at all means nothing is kept, while one without lists means
// that something was there and could not be read.
Json list_answer(const std::optional<kept_data::OpenedList>& opened) {
  if (!opened) return Json{{"state", "none"}};
  const bool set_aside = !opened->set_aside.empty();
  if (!opened->lists) return Json{{"state", "unreadable"}, {"setAside", set_aside}};
  Json lists = Json::array();
  // The JSON type has no reserve of its own, so it is called on the array inside.
  lists.get_ref<Json::array_t&>().reserve(opened->lists->size());
  for (const auto& list : *opened->lists) lists.push_back(kept_data::list_json(list));
  return Json{{"state", "kept"}, {"lists", std::move(lists)}, {"setAside", set_aside}};
}

Json settings_answer(const std::optional<kept_data::OpenedSettings>& opened) {
  if (!opened) return Json{{"state", "none"}};
  if (!opened->settings) return Json{{"state", "unreadable"}, {"setAside", true}};
  return Json{{"state", "kept"}, {"value", *opened->settings}};
}

// The pointer leads into `args` and is good only as long as they are. Testing is_object first also
// lets callers use find on `args` afterwards.
Result<const Json*> member(const Json& args, const char* name) {
  if (!args.is_object() || !args.contains(name)) {
    return runtime::fail(std::string("missing argument `") + name + "`");
  }
  return &args.at(name);
}

}  // namespace

KeptDataService::KeptDataService(std::filesystem::path folder, ListLimits limits)
    : limits_(limits) {
  use_folder(folder);
}

// Both files are set together, so a test of list_ also answers for settings_.
void KeptDataService::use_folder(const std::filesystem::path& folder) {
  list_.emplace(folder);
  settings_.emplace(folder);
}

Result<void> KeptDataService::configure(const runtime::ServiceConfig& config) {
  // A folder given to the constructor wins over the user's data folder.
  if (list_) return runtime::success();
  // Without a home folder nothing can be kept; the page then hears it at each change.
  if (auto data = data_folder()) use_folder(*data / config.identity.identifier);
  return runtime::success();
}

Result<Json> KeptDataService::open() {
  if (!list_) return runtime::fail("no data folder: neither XDG_DATA_HOME nor HOME is set");
  auto list = list_->open();
  if (!list) return list.error();
  auto settings = settings_->open();
  if (!settings) return settings.error();
  return Json{
      {"limits",
       {{"messages", limits_.messages}, {"bytes", limits_.bytes}, {"lists", limits_.lists}}},
      {"list", list_answer(list.value())},
      {"settings", settings_answer(settings.value())}};
}

Result<Json> KeptDataService::adopt_list(const Json& args) {
  auto lists = member(args, "lists");
  if (!lists) return lists.error();
  auto read = kept_data::read_lists(*lists.value());
  if (!read) return read.error();
  // Tested after the arguments, so a malformed list is reported as such even when there is no
  // folder.
  if (!list_) return refused("failed");
  auto adopted = list_->adopt(read.value());
  if (!adopted) return outcome_of(adopted.error());
  // A value of false is not a failure to write: lists were already kept, and they are left as they
  // were.
  return adopted.value() ? outcome_of(runtime::success()) : refused("already-kept");
}

Result<Json> KeptDataService::change_list(const Json& args) {
  auto change = member(args, "change");
  if (!change) return change.error();
  // Read only to be checked; what is appended below is the JSON as it came. Whatever read_change
  // accepts is thus what the list file receives.
  if (auto read = kept_data::read_change(*change.value()); !read) return read.error();
  if (!list_) return refused("failed");
  return outcome_of(list_->append(*change.value()));
}

Result<Json> KeptDataService::write_settings(const Json& args) {
  auto settings = member(args, "settings");
  if (!settings) return settings.error();
  if (!settings.value()->is_object()) return runtime::fail("argument `settings` must be an object");
  // Settings past the bounds are an error of the call, and the kept ones are not touched.
  if (auto bounded = kept_data::bounded_settings(*settings.value()); !bounded) {
    return bounded.error();
  }
  const auto keep_copy = args.find("keepCopy");
  if (keep_copy != args.end() && !keep_copy->is_boolean()) {
    return runtime::fail("argument `keepCopy` must be true or false");
  }
  if (!settings_) return refused("failed");
  // Without `keepCopy` the answer is false; a value that is not a boolean was refused above.
  return outcome_of(
      settings_->write(*settings.value(), keep_copy != args.end() && keep_copy->get<bool>()));
}

void KeptDataService::register_commands(runtime::CommandRegistry& registry) {
  using runtime::CallContext;
  using runtime::CommandThread;
  registry.add({"kept_data.open", CommandThread::queue,
                [this](const Json&, CallContext&) { return open(); }});
  registry.add({"kept_data.adopt_list", CommandThread::queue,
                [this](const Json& args, CallContext&) { return adopt_list(args); }});
  registry.add({"kept_data.change_list", CommandThread::queue,
                [this](const Json& args, CallContext&) { return change_list(args); }});
  registry.add({"kept_data.write_settings", CommandThread::queue,
                [this](const Json& args, CallContext&) { return write_settings(args); }});
}

}  // namespace velumetra::services
