// The kept list's two files, in the program's data folder:
//
//   messages.json     {"format": 2, "generation": g, "lists": [list, …]}     (kept_list.hpp)
//   messages.journal  {"format": 2, "generation": g}, then one change a line (kept_list.hpp)
//
// Earlier versions wrote format 1, one list without a name: {"format": 1, "generation": g,
// "entries": [[id, text, active], …]}, and a journal of the same header whose changes are those
// of today without lists. Such a list is read as the first list, « Mes affirmations », its
// journal played over it, and both written again in today's format.
//
// The list is written whole only now and then; each change in between is one line appended to
// the journal, so a change costs the same whatever the list's length. Both whole writes are
// atomic replacements. A journal counts only over the list of its own generation: writing the
// list whole makes generation g + 1 and then a fresh journal for it, so a journal left from
// before is passed over, never played twice. A last line cut short by an interrupted write was
// never answered, so it is no change; a line that cannot be read, or does not fit the list, is
// left out and the journal moved aside first. Nothing the user had is ever deleted: what cannot
// be read is moved aside under a name of its own (messages.unreadable.json, …).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/file_descriptor.hpp"
#include "runtime/core/json.hpp"
#include "services/kept_data/kept_list.hpp"

namespace velumetra::services::kept_data {

struct OpenedList {
  // Nothing when the kept lists could not be read at all (they were moved aside).
  std::optional<Lists> lists;
  // The files moved aside because something in them could not be read.
  std::vector<std::string> set_aside;
};

class ListFiles {
 public:
  explicit ListFiles(std::filesystem::path folder);

  // Reads the kept list and plays its journal: nothing when no list is kept. When the journal
  // has grown long or needed a repair, the list is written whole again; when that fails the list
  // is still answered, and changes go on into the journal it was read from.
  runtime::Result<std::optional<OpenedList>> open();

  // Keeps `lists`, only while no list is kept (lists read elsewhere, or the first ones): false,
  // and nothing written, once one is.
  runtime::Result<bool> adopt(const Lists& lists);

  // Writes one change (a form `read_change` accepts) down. A change that could not be written
  // whole is taken back out of the journal, so it was not made.
  runtime::Result<void> append(const runtime::Json& change);

  static constexpr const char* kListName = "messages.json";
  static constexpr const char* kJournalName = "messages.journal";

 private:
  runtime::Result<void> write_whole(const Lists& lists, std::uint64_t generation);
  runtime::Result<void> open_journal();
  std::filesystem::path list_path() const { return folder_ / kListName; }
  std::filesystem::path journal_path() const { return folder_ / kJournalName; }

  std::filesystem::path folder_;
  std::uint64_t generation_ = 0;
  // Open for appending while the journal on disk belongs to the kept list.
  runtime::FileDescriptor journal_;
  off_t journal_size_ = 0;
  std::uintmax_t list_size_ = 0;
};

}  // namespace velumetra::services::kept_data
