// How large the lists of messages may grow, all lists together: one limit, the same for
// « Ajouter », « Ajouter une image… », an import and what is kept between runs, however the
// messages are shared out among lists. The page reads it from the kept lists' answer, and an
// import file is read only as far as a list within it could reach. A picture counts as one
// message and takes none of the bytes: « Exporter… » writes texts only.
#pragma once

#include <cstddef>

namespace velumetra::services {

struct ListLimits {
  // Far above any list a person writes or gathers, and above what the web storage of earlier
  // versions could hold (5 MB in all, which is fewer than 80,000 entries), so every list kept by
  // an earlier version fits.
  std::size_t messages = 100000;
  // The list's size as « Exporter… » writes it: each text in UTF-8 and its line end. It keeps one
  // very long text from taking the room of thousands, and an export within reach of an import.
  std::size_t bytes = 16 * 1024 * 1024;
  // More lists than anyone sorts messages into; each list name also takes its bytes.
  std::size_t lists = 100;
};

// The shipped program's limits; a test program may be built with smaller ones.
inline constexpr ListLimits kListLimits{};

}  // namespace velumetra::services
