/*
 * Loads the journal from its one file and replaces that file whole. A missing file gives empty
 * counts, a text that read_journal accepts gives its counts, and everything else is moved aside
 * first.
 */
#include "services/journal/journal_file.hpp"

#include <utility>

#include "services/common/bounded_read.hpp"
#include "services/common/file_system.hpp"
#include "services/journal/journal_format.hpp"
#include "services/kept_data/moved_aside.hpp"

namespace velumetra::services::journal {

namespace {

// A full journal (the bounds' days and messages at the longest ids) is well under this.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

}  // namespace

JournalFile::JournalFile(std::filesystem::path folder, JournalBounds bounds)
    : folder_(std::move(folder)), bounds_(bounds) {}

runtime::Result<OpenedJournal> JournalFile::open() const {
  if (!entry_exists(path())) return OpenedJournal{JournalCounts(bounds_), {}};
  auto text = read_at_most(path(), kMaxFileBytes);
  // An error here is returned before anything is moved, so a file that could not be looked at
  // stays in place for a later call. Only a read that succeeds without yielding a journal leads to
  // move_aside.
  if (!text) return text.error();
  if (text.value()) {
    if (auto counts = read_journal(*text.value(), bounds_)) return OpenedJournal{*counts, {}};
  }
  auto moved = kept_data::move_aside(path());
  if (!moved) return moved.error();
  return OpenedJournal{JournalCounts(bounds_), moved.value()};
}

runtime::Result<void> JournalFile::write(const JournalCounts& counts) const {
  if (auto made = make_folder_with_parents(folder_, 0700); !made) return made.error();
  return write_file_atomically(path(), journal_text(counts), 0600);
}

}  // namespace velumetra::services::journal
