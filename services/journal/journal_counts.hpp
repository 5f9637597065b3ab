// What the journal holds: per day, how many flashes were shown and how many of them were shown
// for all the frames they asked for; per message, how many times it was shown. Held to bounds,
// so that the file stays small whatever the list and however long the program runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/journal/calendar_day.hpp"

namespace velumetra::services::journal {

struct JournalBounds {
  // Today and the days before it that the journal keeps (and the chart shows); older ones go.
  std::size_t days = 30;
  // Messages with a count; past this, the one shown least recently loses its count. Above any
  // list a person reads through in a day of flashes, so a list's counts are kept whole.
  std::size_t messages = 10000;
};

inline constexpr JournalBounds kJournalBounds{};

struct DayCounts {
  Day day;
  std::uint64_t shown = 0;
  std::uint64_t whole = 0;
  bool operator==(const DayCounts&) const = default;
};

struct MessageCount {
  std::string id;
  std::uint64_t shown = 0;
  bool operator==(const MessageCount&) const = default;
};

// What the overlay says of a flash once it has hidden it. No id: a flash of no entry (the
// overlay's own texts before the control page has published its list). No frames: the overlay
// had not yet measured its screen's frame interval; the flash was drawn, but how long is unknown.
struct FlashReport {
  std::optional<std::string> id;
  bool test = false;
  std::optional<std::uint32_t> frames_asked;
  std::optional<std::uint32_t> frames_shown;
  bool whole = false;
};

class JournalCounts {
 public:
  explicit JournalCounts(JournalBounds bounds = kJournalBounds) : bounds_(bounds) {}
  // `days` in increasing order, each once; `messages` shown least recently first, each id once.
  JournalCounts(std::vector<DayCounts> days, std::vector<MessageCount> messages,
                JournalBounds bounds = kJournalBounds);

  // Counts a flash on `today`; answers whether it counted. A test flash (« Tester », the test
  // mode) is shown to be read and says nothing of what reached the screen below reading, and a
  // flash no frame drew was not shown: neither counts.
  bool record(const FlashReport& flash, Day today);
  // Lets go of the days before the kept ones.
  void keep_within(Day today);

  DayCounts on(Day day) const;
  // One entry per kept day, today last, days without flashes at zero.
  std::vector<DayCounts> last_days(Day today) const;
  std::uint64_t shown_of(std::string_view id) const;
  const std::vector<DayCounts>& days() const { return days_; }
  const std::vector<MessageCount>& messages() const { return messages_; }

 private:
  void count_day(Day today, bool whole);
  void count_message(const std::string& id);

  JournalBounds bounds_;
  std::vector<DayCounts> days_;
  std::vector<MessageCount> messages_;
};

}  // namespace velumetra::services::journal
