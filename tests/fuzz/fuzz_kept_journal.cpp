// The kept list's journal is read back at every start, and a file on disk may hold anything.
// Its lines, however damaged, are each a change or none: playing them never fails, and the lists
// they leave keep every list id and every entry id once, across all lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "services/kept_data/kept_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velumetra::services::kept_data;
  using velumetra::runtime::Json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ListsInPlay list({{kFirstListId, kFirstListName, true, {{"a", "Un", {}, true}}},
                    {"l2", "Deux", false, {{"b", "Deux", {}, false}}}});
  std::size_t played = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    auto change = read_change(Json::parse(line, nullptr, false));
    if (change) played += list.apply(change.value()) ? 1 : 0;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  const auto lists = std::move(list).lists();
  std::set<std::string> list_ids;
  std::set<std::string> ids;
  for (const auto& one : lists) {
    if (one.id.empty() || !list_ids.insert(one.id).second) std::abort();
    for (const auto& entry : one.entries) {
      if (entry.id.empty() || !ids.insert(entry.id).second) std::abort();
      if (entry.picture && !entry.text.empty()) std::abort();
    }
  }
  (void)played;
  return 0;
}
