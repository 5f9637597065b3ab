// The journal as it is written in its file:
//
//   {"format": 1,
//    "days": [["2025-03-14", shown, whole], …],      increasing dates, each once
//    "messages": [["<entry id>", shown], …]}          shown least recently first, each id once
//
// Anything else, however little differs, is not a journal of ours.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "services/journal/journal_counts.hpp"

namespace velumetra::services::journal {

// Far longer than the list's entry ids; a longer one is not the id of an entry.
inline constexpr std::size_t kMaxIdBytes = 128;

std::string journal_text(const JournalCounts& counts);
std::optional<JournalCounts> read_journal(std::string_view text,
                                          JournalBounds bounds = kJournalBounds);

}  // namespace velumetra::services::journal
