// The journal of shown flashes is read back at every start, and a file on disk may hold
// anything. Whatever it holds is either a journal or none; a journal read is written back to a
// text that reads as the same journal, within the bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/journal/journal_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velumetra::services::journal;
  const JournalBounds bounds{.days = 30, .messages = 4};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = read_journal(text, bounds);
  if (!read) return 0;
  if (read->messages().size() > bounds.messages) std::abort();
  const auto again = read_journal(journal_text(*read), bounds);
  if (!again || again->days() != read->days() || again->messages() != read->messages()) {
    std::abort();
  }
  return 0;
}
