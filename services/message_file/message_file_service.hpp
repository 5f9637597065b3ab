// Import and export of the message list as a text file. The page never names
// a path: each command asks the user for a file in the desktop's own dialog,
// and reads or writes only the file picked there.
//
//   message_file.import {}             → {outcome: "read", lines: [text…]}
//                                        {outcome: "refused", reason: "too-large" | …}
//                                        {outcome: "cancelled"}
//   message_file.export {texts: [text…]} → {outcome: "written", altered: count}
//                                        {outcome: "cancelled"}
//
// `altered`: how many texts held a character no line can (a line end, a control character) and
// were written with a space in its place.
//
// A file that cannot be opened, read or written fails the call with the
// system's words; the page says so in its own.
#pragma once

#include "runtime/core/service.hpp"
#include "services/common/message_list_limits.hpp"

namespace velumetra::services {

class MessageFileService : public runtime::Service {
 public:
  // An import is read as far as a list within `limits` could reach.
  explicit MessageFileService(ListLimits limits = kListLimits) : limits_(limits) {}
  // Both commands share one queue: one dialog at a time.
  void register_commands(runtime::CommandRegistry& registry) override;

 private:
  ListLimits limits_;
};

}  // namespace velumetra::services
