/*
 * Answers the three journal commands from counts held in memory, read from the file at the first
 * call that needs them. Recording changes the memory first and the file second, so a failed or
 * postponed write loses nothing while the program runs. Emptying goes the other way round, file
 * first. The folder is given to the constructor or found by configure, which must run before the
 * first command in the second case.
 */
#include "services/journal/journal_service.hpp"

#include <utility>

#include "services/common/user_folders.hpp"
#include "services/common/write_failure.hpp"
#include "services/journal/flash_report.hpp"

namespace velumetra::services {

namespace {

using runtime::Json;
using runtime::Result;

// Up to this many messages with a count the file is a few tens of kilobytes, written at each flash.
constexpr std::size_t kMessagesWrittenAtOnce = 500;
constexpr auto kLargeJournalWriteEvery = std::chrono::seconds(30);

Json day_json(const journal::DayCounts& counts) {
  return Json{
      {"date", journal::day_text(counts.day)}, {"shown", counts.shown}, {"whole", counts.whole}};
}

}  // namespace

// Filling file_ here makes configure return at once, so the folder given is kept.
JournalService::JournalService(std::filesystem::path folder, journal::Today today,
                               journal::JournalBounds bounds)
    : today_(std::move(today)), bounds_(bounds) {
  file_.emplace(std::move(folder), bounds_);
}

JournalService::~JournalService() {
  // At quit, what a large journal held back; a failure has no one left to be told.
  if (unwritten_ && counts_ && file_) (void)file_->write(*counts_);
}

Result<void> JournalService::write_counted() {
  const auto now = std::chrono::steady_clock::now();
  const bool large = counts_->messages().size() > kMessagesWrittenAtOnce;
  // With 501 messages, a flash 10 seconds after the last write is held and one at 30 seconds is
  // written; with 500, each is written. The first write of a run is never held, as written_at_ is
  // still empty.
  if (large && written_at_ && now - *written_at_ < kLargeJournalWriteEvery) {
    unwritten_ = true;
    return runtime::success();
  }
  auto written = file_->write(*counts_);
  unwritten_ = !written;
  // A failure leaves the old time in place, so the next counted flash tries again without waiting.
  if (written) written_at_ = now;
  return written;
}

Result<void> JournalService::configure(const runtime::ServiceConfig& config) {
  if (file_) return runtime::success();
  // Without a home folder nothing can be kept; each call then says so.
  if (auto data = data_folder()) file_.emplace(*data / config.identity.identifier, bounds_);
  return runtime::success();
}

// The pointer leads into counts_ itself, so changes made through it are what later calls and the
// destructor see. If opening fails counts_ stays empty, and the next call opens the file again.
Result<journal::JournalCounts*> JournalService::loaded() {
  if (counts_) return &*counts_;
  if (!file_) return runtime::fail("no data folder: neither XDG_DATA_HOME nor HOME is set");
  auto opened = file_->open();
  if (!opened) return opened.error();
  counts_.emplace(std::move(opened.value().counts));
  set_aside_ = std::move(opened.value().set_aside);
  return &*counts_;
}

Result<Json> JournalService::record(const Json& args) {
  auto report = journal::read_flash_report(args);
  if (!report) return report.error();
  auto counts = loaded();
  if (!counts) return counts.error();
  // Asked once, so the count and the answer speak of the same day even across midnight.
  const auto today = today_();
  const bool counted = counts.value()->record(report.value(), today);
  const auto& id = report.value().id;
  Json answer{{"counted", counted}, {"today", day_json(counts.value()->on(today))}};
  answer["message"] =
      id ? Json{{"id", *id}, {"shown", counts.value()->shown_of(*id)}} : Json(nullptr);
  if (counted) {
    // What could not be written stays counted here and goes with the next write.
    if (auto written = write_counted(); !written) {
      answer["refused"] = write_failure_kind(written.error());
    }
  }
  return answer;
}

Result<Json> JournalService::read() {
  auto counts = loaded();
  if (!counts) return counts.error();
  const auto today = today_();
  counts.value()->keep_within(today);
  Json days = Json::array();
  for (const auto& day : counts.value()->last_days(today)) days.push_back(day_json(day));
  Json messages = Json::object();
  for (const auto& message : counts.value()->messages()) messages[message.id] = message.shown;
  return Json{{"today", day_json(counts.value()->on(today))},
              {"days", std::move(days)},
              {"messages", std::move(messages)},
              {"setAside", !set_aside_.empty()}};
}

Result<Json> JournalService::empty() {
  auto counts = loaded();
  if (!counts) return counts.error();
  const journal::JournalCounts emptied(bounds_);
  // Written before the memory is cleared: when refused, the counts remain whole in both places.
  if (auto written = file_->write(emptied); !written) {
    return Json{{"outcome", "refused"}, {"reason", write_failure_kind(written.error())}};
  }
  *counts.value() = emptied;
  set_aside_.clear();
  // The counts that were held back are gone too, so the destructor has nothing to write.
  unwritten_ = false;
  return Json{{"outcome", "kept"}};
}

void JournalService::register_commands(runtime::CommandRegistry& registry) {
  using runtime::CallContext;
  using runtime::CommandThread;
  registry.add({"journal.record", CommandThread::queue,
                [this](const Json& args, CallContext&) { return record(args); }});
  registry.add(
      {"journal.read", CommandThread::queue, [this](const Json&, CallContext&) { return read(); }});
  registry.add({"journal.empty", CommandThread::queue,
                [this](const Json&, CallContext&) { return empty(); }});
}

}  // namespace velumetra::services
