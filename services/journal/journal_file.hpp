// The journal's one file in the program's data folder, replaced whole and atomically at each
// change. A file that is not a journal of ours is put aside (kept_data/moved_aside.hpp) and the
// journal starts again empty; the list and the settings beside it are never touched.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/core/error.hpp"
#include "services/journal/journal_counts.hpp"

namespace velumetra::services::journal {

struct OpenedJournal {
  JournalCounts counts;
  // The name a damaged file was put aside under; empty when none was.
  std::string set_aside;
};

class JournalFile {
 public:
  explicit JournalFile(std::filesystem::path folder, JournalBounds bounds = kJournalBounds);
  // What is kept; empty when nothing is. Fails only when the file could not be looked at.
  runtime::Result<OpenedJournal> open() const;
  runtime::Result<void> write(const JournalCounts& counts) const;

  // Beside `messages.json` and `settings.json`, and named apart from the list's own journal
  // of changes (`messages.journal`).
  static constexpr const char* kFileName = "shown_flashes.json";

 private:
  std::filesystem::path path() const { return folder_ / kFileName; }
  std::filesystem::path folder_;
  JournalBounds bounds_;
};

}  // namespace velumetra::services::journal
