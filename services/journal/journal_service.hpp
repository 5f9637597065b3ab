// The journal of what reached the screen, kept on this machine only, in the program's data
// folder (journal_file.hpp); nothing of it is ever sent anywhere.
//
//   journal.record {id, test, framesAsked, framesShown, whole}     the overlay, as a flash ends
//     → {counted, today: Day, message: {id, shown} | null (a flash of no entry)} and, when it could
//     not be written,
//       refused: "full" | "read-only" | "denied" | "failed" (it is held and written with the next)
//   journal.read {}
//     → {today: Day, days: [Day, …] (the kept days, oldest first, today last),
//        messages: {<id>: shown, …}, setAside: bool}
//   journal.empty {}
//     → {outcome: "kept"} | {outcome: "refused", reason}
//   Day: {date: "YYYY-MM-DD", shown, whole}
//
// `setAside`: the journal kept could not be read at this run's start; it was put aside and
// the journal started again empty (until it is emptied).
//
// The file is written at each flash counted while the journal is small. Once it holds the counts
// of many messages it is written at most every half minute and at quit: a long list flashed
// every second would otherwise rewrite hundreds of kilobytes a second, and a crash then costs
// at most half a minute of counts.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "runtime/core/service.hpp"
#include "services/journal/calendar_day.hpp"
#include "services/journal/journal_counts.hpp"
#include "services/journal/journal_file.hpp"

namespace velumetra::services {

class JournalService : public runtime::Service {
 public:
  // The folder comes from configure(): the user's data folder, named after the identifier.
  explicit JournalService(journal::Today today = journal::local_today,
                          journal::JournalBounds bounds = journal::kJournalBounds)
      : today_(std::move(today)), bounds_(bounds) {}
  JournalService(std::filesystem::path folder, journal::Today today,
                 journal::JournalBounds bounds = journal::kJournalBounds);

  ~JournalService() override;
  JournalService(const JournalService&) = delete;
  JournalService& operator=(const JournalService&) = delete;

  runtime::Result<void> configure(const runtime::ServiceConfig& config) override;
  // One queue for every command: the file is touched by one call at a time.
  void register_commands(runtime::CommandRegistry& registry) override;

 private:
  runtime::Result<journal::JournalCounts*> loaded();
  runtime::Result<runtime::Json> record(const runtime::Json& args);
  runtime::Result<runtime::Json> read();
  runtime::Result<runtime::Json> empty();
  // Writes what was counted now or, for a large journal, when its last write is old enough.
  runtime::Result<void> write_counted();

  journal::Today today_;
  journal::JournalBounds bounds_;
  std::optional<journal::JournalFile> file_;
  // Read at the first call; until then, and while the file cannot be looked at, nothing.
  std::optional<journal::JournalCounts> counts_;
  std::string set_aside_;
  std::optional<std::chrono::steady_clock::time_point> written_at_;
  bool unwritten_ = false;
};

}  // namespace velumetra::services
