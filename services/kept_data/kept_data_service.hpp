// What the control page keeps between runs: the lists of messages and the settings, in files of
// the program's data folder (list_files.hpp, kept_settings.hpp). The page never names a path.
//
//   kept_data.open {}
//     → {limits: {messages, bytes, lists},
//        list: {state: "kept", lists: [{id, name, active, entries}, …], setAside} |
//              {state: "none"} | {state: "unreadable", setAside: true},
//        settings: {state: "kept", value: {…}} | {state: "none"} |
//                  {state: "unreadable", setAside: true}}
//     "none": nothing is kept here yet (a first start, or a list kept by an earlier version in
//     the web storage, which the page then hands over); "unreadable": what was kept could not be
//     read at all and was put aside; `setAside`: something that could not be read was put aside.
//   kept_data.adopt_list {lists}                keeps whole lists, only while none is kept
//   kept_data.change_list {change}              one change to the kept lists (kept_list.hpp)
//   kept_data.write_settings {settings, keepCopy}  replaces the kept settings
//     → {outcome: "kept"} | {outcome: "refused", reason: "full" | "read-only" | "denied" |
//                                                         "failed" | "already-kept"}
//
// A change that could not be written is refused with the kind of failure, and is not kept.
#pragma once

#include <filesystem>
#include <optional>

#include "runtime/core/service.hpp"
#include "services/common/message_list_limits.hpp"
#include "services/kept_data/kept_settings.hpp"
#include "services/kept_data/list_files.hpp"

namespace velumetra::services {

class KeptDataService : public runtime::Service {
 public:
  // The folder comes from configure(): the user's data folder, named after the identifier.
  // `limits` are the list's, told to the page.
  explicit KeptDataService(ListLimits limits = kListLimits) : limits_(limits) {}
  KeptDataService(std::filesystem::path folder, ListLimits limits = kListLimits);

  runtime::Result<void> configure(const runtime::ServiceConfig& config) override;
  // Every command runs on the service's one queue, so the files are only ever touched by one
  // call at a time, in the order the page made them.
  void register_commands(runtime::CommandRegistry& registry) override;

 private:
  runtime::Result<runtime::Json> open();
  runtime::Result<runtime::Json> adopt_list(const runtime::Json& args);
  runtime::Result<runtime::Json> change_list(const runtime::Json& args);
  runtime::Result<runtime::Json> write_settings(const runtime::Json& args);
  void use_folder(const std::filesystem::path& folder);

  ListLimits limits_;
  std::optional<kept_data::ListFiles> list_;
  std::optional<kept_data::SettingsFile> settings_;
};

}  // namespace velumetra::services
