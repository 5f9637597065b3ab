#include "services/kept_data/kept_list.hpp"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace velumetra::services::kept_data {

namespace {

using runtime::Json;

std::optional<std::string> string_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

runtime::Result<Change> read_add(const Json& list) {
  if (!list.is_array()) return runtime::fail("`add` must be a list of entries");
  AddEntries add;
  add.entries.reserve(list.size());
  std::unordered_set<std::string> ids;
  for (const auto& value : list) {
    auto entry = read_entry(value);
    if (!entry) return runtime::fail("an entry of `add` is not [id, text, active]");
    if (!ids.insert(entry->id).second) return runtime::fail("`add` holds an id twice");
    add.entries.push_back(std::move(*entry));
  }
  return Change(std::move(add));
}

}  // namespace

std::optional<Entry> read_entry(const Json& value) {
  if (!value.is_array() || value.size() != 3) return std::nullopt;
  if (!value[0].is_string() || !value[1].is_string() || !value[2].is_boolean()) return std::nullopt;
  auto id = value[0].get<std::string>();
  if (id.empty()) return std::nullopt;
  return Entry{std::move(id), value[1].get<std::string>(), value[2].get<bool>()};
}

Json entry_json(const Entry& entry) {
  return Json::array({entry.id, entry.text, entry.active});
}

runtime::Result<Change> read_change(const Json& value) {
  if (!value.is_object() || value.size() > 2) return runtime::fail("a change must be an object");
  if (value.size() == 1 && value.contains("add")) return read_add(value.at("add"));
  if (value.size() == 1) {
    if (auto id = string_member(value, "remove")) return Change(RemoveEntry{std::move(*id)});
  }
  if (auto id = string_member(value, "edit")) {
    if (auto text = string_member(value, "text")) {
      return Change(EditText{std::move(*id), std::move(*text)});
    }
  }
  if (auto id = string_member(value, "switch")) {
    const auto active = value.find("active");
    if (active != value.end() && active->is_boolean()) {
      return Change(SwitchEntry{std::move(*id), active->get<bool>()});
    }
  }
  return runtime::fail("a change must be one of add, edit, switch or remove");
}

ListInPlay::ListInPlay(Entries entries) {
  positions_.reserve(entries.size());
  // A list read from a file may repeat an id; the first one keeps it.
  Entries unique;
  unique.reserve(entries.size());
  for (auto& entry : entries) {
    if (positions_.emplace(entry.id, unique.size()).second) unique.push_back(std::move(entry));
  }
  entries_ = std::move(unique);
  removed_.assign(entries_.size(), false);
}

bool ListInPlay::add(const Entries& entries) {
  std::unordered_set<std::string_view> added;
  for (const auto& entry : entries) {
    if (positions_.contains(entry.id) || !added.insert(entry.id).second) return false;
  }
  for (const auto& entry : entries) {
    positions_.emplace(entry.id, entries_.size());
    entries_.push_back(entry);
    removed_.push_back(false);
  }
  return true;
}

Entry* ListInPlay::find(const std::string& id) {
  const auto found = positions_.find(id);
  return found == positions_.end() ? nullptr : &entries_[found->second];
}

bool ListInPlay::apply(const Change& change) {
  if (const auto* add_entries = std::get_if<AddEntries>(&change)) {
    return add(add_entries->entries);
  }
  if (const auto* edit = std::get_if<EditText>(&change)) {
    Entry* entry = find(edit->id);
    if (entry) entry->text = edit->text;
    return entry != nullptr;
  }
  if (const auto* switched = std::get_if<SwitchEntry>(&change)) {
    Entry* entry = find(switched->id);
    if (entry) entry->active = switched->active;
    return entry != nullptr;
  }
  const auto& remove = std::get<RemoveEntry>(change);
  const auto found = positions_.find(remove.id);
  if (found == positions_.end()) return false;
  removed_[found->second] = true;
  positions_.erase(found);
  return true;
}

Entries ListInPlay::entries() && {
  Entries kept;
  kept.reserve(positions_.size());
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    if (!removed_[at]) kept.push_back(std::move(entries_[at]));
  }
  return kept;
}

}  // namespace velumetra::services::kept_data
