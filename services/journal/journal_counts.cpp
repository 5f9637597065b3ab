/*
 * Counts flashes per day and per message within fixed bounds. record is the way in: it drops days
 * that are too old, adds to today's row, then to the message's count. days_ stays sorted by day
 * and messages_ runs from least to most recently shown, so in both the front is what goes first
 * when a bound is passed.
 */
#include "services/journal/journal_counts.hpp"

#include <algorithm>
#include <utility>

namespace velumetra::services::journal {

namespace {

// A clock set back keeps the days after it; they are dropped in their turn, but no more of them
// than this are ever held.
std::size_t most_days_held(const JournalBounds& bounds) {
  return 2 * bounds.days;
}

Day first_kept(Day today, const JournalBounds& bounds) {
  // Today is one of the days kept: with 7 days and today the 14th, the first is the 8th.
  return today - std::chrono::days(static_cast<int>(bounds.days) - 1);
}

}  // namespace

JournalCounts::JournalCounts(std::vector<DayCounts> days, std::vector<MessageCount> messages,
                             JournalBounds bounds)
    : bounds_(bounds), days_(std::move(days)), messages_(std::move(messages)) {
  // Drops from the front, so the caller must pass the messages least recent first.
  if (messages_.size() > bounds_.messages) {
    messages_.erase(
        messages_.begin(),
        messages_.begin() + static_cast<std::ptrdiff_t>(messages_.size() - bounds_.messages));
  }
}

bool JournalCounts::record(const FlashReport& flash, Day today) {
  // An unknown frame count (null) is not equal to 0, so that flash is still counted as shown,
  // though the line for count_day never lets it be whole.
  if (flash.test || flash.frames_shown == 0u) return false;
  keep_within(today);
  count_day(today, flash.whole && flash.frames_shown.has_value());
  if (flash.id) count_message(*flash.id);
  return true;
}

void JournalCounts::count_day(Day today, bool whole) {
  // The binary search needs days_ in ascending order; inserting at the place it finds keeps it so.
  auto at = std::lower_bound(days_.begin(), days_.end(), today,
                             [](const DayCounts& counts, Day day) { return counts.day < day; });
  if (at == days_.end() || at->day != today) at = days_.insert(at, DayCounts{today});
  at->shown += 1;
  if (whole) at->whole += 1;
  if (days_.size() > most_days_held(bounds_)) days_.erase(days_.begin());
}

// The message shown last goes to the end, so the front holds the one shown least recently.
void JournalCounts::count_message(const std::string& id) {
  auto at = std::find_if(messages_.begin(), messages_.end(),
                         [&](const MessageCount& message) { return message.id == id; });
  MessageCount counted{id, 1};
  if (at != messages_.end()) {
    // The old count is read before the erase, which invalidates `at`.
    counted.shown = at->shown + 1;
    messages_.erase(at);
  }
  messages_.push_back(std::move(counted));
  if (messages_.size() > bounds_.messages) messages_.erase(messages_.begin());
}

void JournalCounts::keep_within(Day today) {
  const Day first = first_kept(today, bounds_);
  std::erase_if(days_, [first](const DayCounts& counts) { return counts.day < first; });
}

DayCounts JournalCounts::on(Day day) const {
  for (const auto& counts : days_) {
    if (counts.day == day) return counts;
  }
  return DayCounts{day};
}

std::vector<DayCounts> JournalCounts::last_days(Day today) const {
  std::vector<DayCounts> days;
  days.reserve(bounds_.days);
  // Gives one row per day, oldest first, including days with no flash, so the result has
  // bounds_.days rows.
  for (Day day = first_kept(today, bounds_); day <= today; day += std::chrono::days(1)) {
    days.push_back(on(day));
  }
  return days;
}

std::uint64_t JournalCounts::shown_of(std::string_view id) const {
  for (const auto& message : messages_) {
    if (message.id == id) return message.shown;
  }
  // Also the answer for a message whose count was dropped to stay within the bound.
  return 0;
}

}  // namespace velumetra::services::journal
