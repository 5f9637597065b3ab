/*
 * Turns the counts into the journal's JSON text and back. Reading is all or nothing: each row
 * passes its own check, then the checks that span rows (dates in order, ids once), and one bad row
 * refuses the whole text. JournalCounts is therefore built only from lists that already meet its
 * constructor's conditions.
 */
#include "services/journal/journal_format.hpp"

#include <set>
#include <utility>
#include <vector>

#include "runtime/core/json.hpp"

namespace velumetra::services::journal {

namespace {

using runtime::Json;

constexpr int kFormat = 1;

// The parser stores a whole number as unsigned only when it has no minus sign, so -1 and 2.0 are
// both refused and the later get<std::uint64_t> cannot wrap or round.
bool is_count(const Json& value) {
  return value.is_number_unsigned();
}

std::optional<DayCounts> read_day_counts(const Json& value) {
  if (!value.is_array() || value.size() != 3 || !value[0].is_string() || !is_count(value[1]) ||
      !is_count(value[2])) {
    return std::nullopt;
  }
  const auto day = read_day(value[0].get_ref<const std::string&>());
  const auto shown = value[1].get<std::uint64_t>();
  const auto whole = value[2].get<std::uint64_t>();
  // Whole flashes are a part of those shown: 5 shown with 6 whole refuses the row.
  if (!day || whole > shown) return std::nullopt;
  return DayCounts{*day, shown, whole};
}

std::optional<MessageCount> read_message_count(const Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !is_count(value[1])) {
    return std::nullopt;
  }
  const auto& id = value[0].get_ref<const std::string&>();
  const auto shown = value[1].get<std::uint64_t>();
  if (id.empty() || id.size() > kMaxIdBytes || shown == 0) return std::nullopt;
  return MessageCount{id, shown};
}

std::optional<std::vector<DayCounts>> read_days(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<DayCounts> days;
  for (const auto& item : value) {
    auto counts = read_day_counts(item);
    // Strictly increasing, so a repeated date is refused as well as one out of order.
    if (!counts || (!days.empty() && counts->day <= days.back().day)) return std::nullopt;
    days.push_back(*counts);
  }
  return days;
}

std::optional<std::vector<MessageCount>> read_messages(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<MessageCount> messages;
  std::set<std::string, std::less<>> ids;
  for (const auto& item : value) {
    auto counted = read_message_count(item);
    if (!counted || !ids.insert(counted->id).second) return std::nullopt;
    messages.push_back(std::move(*counted));
  }
  return messages;
}

}  // namespace

std::string journal_text(const JournalCounts& counts) {
  Json days = Json::array();
  for (const auto& day : counts.days()) {
    days.push_back(Json::array({day_text(day.day), day.shown, day.whole}));
  }
  Json messages = Json::array();
  for (const auto& message : counts.messages()) {
    messages.push_back(Json::array({message.id, message.shown}));
  }
  const Json file{
      {"format", kFormat}, {"days", std::move(days)}, {"messages", std::move(messages)}};
  // With `replace`, bytes of an id that are not valid UTF-8 become the replacement character; the
  // default handler would throw instead.
  return file.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<JournalCounts> read_journal(std::string_view text, JournalBounds bounds) {
  // Without exceptions, text that is not JSON gives a discarded value, which fails the is_object
  // test below.
  const auto file = Json::parse(text, nullptr, false);
  if (!file.is_object() || file.size() != 3 || file.value("format", Json()) != Json(kFormat) ||
      !file.contains("days") || !file.contains("messages")) {
    return std::nullopt;
  }
  auto days = read_days(file.at("days"));
  auto messages = read_messages(file.at("messages"));
  if (!days || !messages) return std::nullopt;
  return JournalCounts(std::move(*days), std::move(*messages), bounds);
}

}  // namespace velumetra::services::journal
