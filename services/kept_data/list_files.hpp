// The kept list's two files, in the program's data folder:
//
//   messages.json     {"format": 1, "generation": g, "entries": [[id, text, active], …]}
//   messages.journal  {"format": 1, "generation": g}, then one change a line (kept_list.hpp)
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
  // Nothing when the kept list could not be read at all (it was moved aside).
  std::optional<Entries> entries;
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

  // Keeps `entries` as the list, only while no list is kept (a list read elsewhere, or the
  // first one): false, and nothing written, once one is.
  runtime::Result<bool> adopt(const Entries& entries);

  // Writes one change (a form `read_change` accepts) down. A change that could not be written
  // whole is taken back out of the journal, so it was not made.
  runtime::Result<void> append(const runtime::Json& change);

  static constexpr const char* kListName = "messages.json";
  static constexpr const char* kJournalName = "messages.journal";

 private:
  runtime::Result<void> write_whole(const Entries& entries, std::uint64_t generation);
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
