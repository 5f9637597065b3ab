// The overlay's report of a flash it has hidden, as the page sends it:
//   {id, test, framesAsked, framesShown, whole}
// id: the entry's id (null: no entry's); test: « Tester » or the test mode; framesAsked: the
// frames its duration asks for on that screen; framesShown: the frames from the first that drew
// it to the one that hid it (both null before the screen's frame interval is measured); whole:
// shown for the frames asked, uncut.
#pragma once

#include "runtime/core/error.hpp"
#include "runtime/core/json.hpp"
#include "services/journal/journal_counts.hpp"

namespace velumetra::services::journal {

// Far above the frames of the longest flash on the fastest screen.
inline constexpr std::uint32_t kMaxFrames = 100000;

runtime::Result<FlashReport> read_flash_report(const runtime::Json& args);

}  // namespace velumetra::services::journal
