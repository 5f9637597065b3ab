/*
 * Reads entries, lists and changes from JSON, writes entries and lists back, and applies changes
 * to lists in memory. Readers answer nothing or an error for a form they do not know, so what
 * reaches ListsInPlay is already typed. ListsInPlay finds entries and lists by id through two maps
 * of positions. Removing only marks a slot and drops its id from the map, which keeps the other
 * positions true; lists() leaves the marked slots out at the end. One id space covers the entries
 * of all lists.
 */
#include "services/kept_data/kept_list.hpp"

#include <string_view>
#include <unordered_set>

#include "runtime/core/command.hpp"
#include "runtime/core/image_files.hpp"
#include "services/images/decoded_image.hpp"

namespace velumetra::services::kept_data {

namespace {

using runtime::Json;

// A member that is absent and one of another type give the same answer, so callers need one test
// for both.
std::optional<std::string> string_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<bool> bool_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

std::optional<std::string> id_member(const Json& object, const char* name) {
  auto id = string_member(object, name);
  if (!id || id->empty()) return std::nullopt;
  return id;
}

std::optional<Picture> read_picture(const Json& value) {
  // Exactly three members, so that an object with something more is refused rather than stripped
  // of it.
  if (!value.is_object() || value.size() != 3) return std::nullopt;
  auto name = string_member(value, "image");
  if (!name || !runtime::is_image_name(*name)) return std::nullopt;
  const auto width = value.find("width");
  const auto height = value.find("height");
  if (width == value.end() || height == value.end()) return std::nullopt;
  const auto w = runtime::whole_number<int>(*width);
  const auto h = runtime::whole_number<int>(*height);
  // The sides must be whole numbers that fit an int and lie within the limits set for images.
  if (!w || !h || !images::within_sides(*w, *h)) return std::nullopt;
  return Picture{std::move(*name), *w, *h};
}

// Expects `add` to be there, as read_change has made sure; at() would throw otherwise.
runtime::Result<Change> read_add(const Json& change) {
  const auto& list = change.at("add");
  if (!list.is_array()) return runtime::fail("`add` must be a list of entries");
  AddEntries add;
  if (change.contains("list")) {
    add.list = id_member(change, "list");
    // A `list` that is present but unusable must not pass for an absent one, since a change
    // without it goes to the first list.
    if (!add.list) return runtime::fail("`list` must be a list's id");
  }
  add.entries.reserve(list.size());
  std::unordered_set<std::string> ids;
  for (const auto& value : list) {
    auto entry = read_entry(value);
    if (!entry) return runtime::fail("an entry of `add` is of no known form");
    // Catches repeats inside this change only; ids already in the lists are tested by
    // ListsInPlay::add.
    if (!ids.insert(entry->id).second) return runtime::fail("`add` holds an id twice");
    add.entries.push_back(std::move(*entry));
  }
  return Change(std::move(add));
}

// The changes to lists, each an object of exactly the members named.
std::optional<Change> read_list_change(const Json& value) {
  if (auto id = id_member(value, "newList")) {
    auto name = string_member(value, "name");
    auto active = bool_member(value, "active");
    // The size is tested with the members: `newList`, `name` and `active` make 3, so a fourth
    // member of whatever name refuses the change. The id is moved only once everything fits.
    if (value.size() == 3 && name && active) return NewList{std::move(*id), *name, *active};
  }
  if (auto id = id_member(value, "renameList")) {
    auto name = string_member(value, "name");
    if (value.size() == 2 && name) return RenameList{std::move(*id), std::move(*name)};
  }
  if (auto id = id_member(value, "switchList")) {
    auto active = bool_member(value, "active");
    if (value.size() == 2 && active) return SwitchList{std::move(*id), *active};
  }
  if (auto id = id_member(value, "removeList")) {
    if (value.size() == 1) return RemoveList{std::move(*id)};
  }
  return std::nullopt;
}

}  // namespace

// An entry is [id, content, active], where a string as content makes a text entry and an object a
// picture. An empty text is allowed, an empty id is not.
std::optional<Entry> read_entry(const Json& value) {
  if (!value.is_array() || value.size() != 3) return std::nullopt;
  if (!value[0].is_string() || !value[2].is_boolean()) return std::nullopt;
  auto id = value[0].get<std::string>();
  if (id.empty()) return std::nullopt;
  const bool active = value[2].get<bool>();
  if (value[1].is_string()) return Entry{std::move(id), value[1].get<std::string>(), {}, active};
  auto picture = read_picture(value[1]);
  if (!picture) return std::nullopt;
  return Entry{std::move(id), {}, std::move(*picture), active};
}

Json entry_json(const Entry& entry) {
  if (!entry.picture) return Json::array({entry.id, entry.text, entry.active});
  const auto& picture = *entry.picture;
  return Json::array(
      {entry.id,
       Json{{"image", picture.name}, {"width", picture.width}, {"height", picture.height}},
       entry.active});
}

// The flag beside the list tells whether all of it was understood. Three entries of which one is
// unreadable give a list of two and false, as does a fifth member. The caller chooses between
// keeping what could be read and refusing it; read_lists refuses.
std::optional<std::pair<List, bool>> read_list(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = id_member(value, "id");
  auto name = string_member(value, "name");
  auto active = bool_member(value, "active");
  const auto entries = value.find("entries");
  if (!id || !name || !active || entries == value.end() || !entries->is_array()) {
    return std::nullopt;
  }
  std::pair<List, bool> read{List{std::move(*id), std::move(*name), *active, {}},
                             value.size() == 4};
  read.first.entries.reserve(entries->size());
  for (const auto& entry : *entries) {
    auto one = read_entry(entry);
    if (one) read.first.entries.push_back(std::move(*one));
    read.second = read.second && one.has_value();
  }
  return read;
}

// Writes exactly the four members that read_list expects, so a list written here reads back with
// its flag true.
Json list_json(const List& list) {
  Json entries = Json::array();
  entries.get_ref<Json::array_t&>().reserve(list.entries.size());
  for (const auto& entry : list.entries) entries.push_back(entry_json(entry));
  return Json{{"id", list.id},
              {"name", list.name},
              {"active", list.active},
              {"entries", std::move(entries)}};
}

runtime::Result<Lists> read_lists(const Json& value) {
  if (!value.is_array()) return runtime::fail("`lists` must be a list of lists");
  Lists lists;
  lists.reserve(value.size());
  std::unordered_set<std::string> list_ids;
  // Declared outside the loop, so an entry id used in two different lists is refused too.
  std::unordered_set<std::string> entry_ids;
  for (const auto& one : value) {
    auto read = read_list(one);
    if (!read || !read->second)
      return runtime::fail("a list or one of its entries is of no known form");
    if (!list_ids.insert(read->first.id).second) return runtime::fail("a list's id is used twice");
    for (const auto& entry : read->first.entries) {
      if (!entry_ids.insert(entry.id).second) return runtime::fail("an entry's id is used twice");
    }
    lists.push_back(std::move(read->first));
  }
  return lists;
}

runtime::Result<Change> read_change(const Json& value) {
  // Three is the size of the largest change, `newList` with its name and active state.
  if (!value.is_object() || value.empty() || value.size() > 3) {
    return runtime::fail("a change must be an object");
  }
  if (value.contains("add") &&
      (value.size() == 1 || (value.size() == 2 && value.contains("list")))) {
    return read_add(value);
  }
  if (value.size() == 1) {
    if (auto id = string_member(value, "remove")) return Change(RemoveEntry{std::move(*id)});
  }
  if (value.size() == 2) {
    // If `edit` or `switch` is there without its partner, the reading falls through to the list
    // changes and ends in the common error.
    if (auto id = string_member(value, "edit")) {
      if (auto text = string_member(value, "text")) {
        return Change(EditText{std::move(*id), std::move(*text)});
      }
    }
    if (auto id = string_member(value, "switch")) {
      if (auto active = bool_member(value, "active")) {
        return Change(SwitchEntry{std::move(*id), *active});
      }
    }
  }
  if (auto change = read_list_change(value)) return std::move(*change);
  return runtime::fail(
      "a change must be one of add, edit, switch, remove, newList, renameList, switchList or "
      "removeList");
}

ListsInPlay::ListsInPlay(Lists lists) {
  // Lists read from a file may repeat an id; the first one keeps it.
  for (auto& list : lists) {
    // The position is taken before the slot is appended, so it is the index the slot will get. A
    // list that repeats an id is dropped with all its entries.
    if (!list_positions_.emplace(list.id, lists_.size()).second) continue;
    InPlay& slot = lists_.emplace_back(
        InPlay{List{std::move(list.id), std::move(list.name), list.active, {}}, {}, false});
    slot.list.entries.reserve(list.entries.size());
    for (auto& entry : list.entries) {
      const Place place{lists_.size() - 1, slot.list.entries.size()};
      // The map copies the id before the entry is moved. With ids a, b, a the first two get places
      // 0 and 1 and the last is dropped, whichever list it stands in.
      if (positions_.emplace(entry.id, place).second) slot.list.entries.push_back(std::move(entry));
    }
    // One mark per entry: `removed` must stay as long as `entries`, because both are read with the
    // same index.
    slot.removed.assign(slot.list.entries.size(), false);
  }
}

ListsInPlay::InPlay* ListsInPlay::find_list(const std::string& id) {
  const auto found = list_positions_.find(id);
  return found == list_positions_.end() ? nullptr : &lists_[found->second];
}

// Removed entries have left positions_, so a pointer from here is to an entry still in play. An
// entry that is a picture is found as well.
Entry* ListsInPlay::find(const std::string& id) {
  const auto found = positions_.find(id);
  if (found == positions_.end()) return nullptr;
  return &lists_[found->second.list].list.entries[found->second.entry];
}

bool ListsInPlay::add(const AddEntries& add) {
  // The number of lists stands for \"none found\", being one past the last index.
  std::size_t at = lists_.size();
  if (add.list) {
    const auto found = list_positions_.find(*add.list);
    if (found != list_positions_.end()) at = found->second;
  } else {
    for (std::size_t index = 0; index < lists_.size() && at == lists_.size(); ++index) {
      // Without a named list the entries go to the first one not removed. If all are gone, or the
      // named one is unknown, the add is refused.
      if (!lists_[index].gone) at = index;
    }
  }
  if (at == lists_.size()) return false;
  std::unordered_set<std::string_view> added;
  for (const auto& entry : add.entries) {
    // All ids are tested before the first entry goes in, so a refused add changes nothing. The id
    // of a removed entry is free again and may come back in a new slot.
    if (positions_.contains(entry.id) || !added.insert(entry.id).second) return false;
  }
  InPlay& slot = lists_[at];
  for (const auto& entry : add.entries) {
    positions_.emplace(entry.id, Place{at, slot.list.entries.size()});
    slot.list.entries.push_back(entry);
    slot.removed.push_back(false);
  }
  return true;
}

bool ListsInPlay::remove_list(const std::string& id) {
  const auto found = list_positions_.find(id);
  if (found == list_positions_.end()) return false;
  InPlay& slot = lists_[found->second];
  for (std::size_t at = 0; at < slot.list.entries.size(); ++at) {
    // Skipping removed entries matters: if x was removed here and then added to another list,
    // positions_ now leads to that other x, which must stay.
    if (!slot.removed[at]) positions_.erase(slot.list.entries[at].id);
  }
  // The slot stays where it is, since erasing it would shift the indexes that both maps hold for
  // later lists.
  slot.gone = true;
  list_positions_.erase(found);
  return true;
}

// Answers false when the change does not fit the lists, such as an unknown id or one already in
// use, and then leaves them as they were.
bool ListsInPlay::apply(const Change& change) {
  if (const auto* add_entries = std::get_if<AddEntries>(&change)) return add(*add_entries);
  if (const auto* edit = std::get_if<EditText>(&change)) {
    Entry* entry = find(edit->id);
    // A picture has no text to edit: entry_json would write the picture and leave the text out.
    if (!entry || entry->picture) return false;
    entry->text = edit->text;
    return true;
  }
  if (const auto* switched = std::get_if<SwitchEntry>(&change)) {
    Entry* entry = find(switched->id);
    if (entry) entry->active = switched->active;
    return entry != nullptr;
  }
  if (const auto* remove = std::get_if<RemoveEntry>(&change)) {
    const auto found = positions_.find(remove->id);
    if (found == positions_.end()) return false;
    // Marked rather than erased: with a, b and c, removing a leaves b at 1 and c at 2, as
    // positions_ has them.
    lists_[found->second.list].removed[found->second.entry] = true;
    positions_.erase(found);
    return true;
  }
  if (const auto* made = std::get_if<NewList>(&change)) {
    // The emplace both tests the id and notes the index of the slot appended next; nothing may be
    // appended in between. A removed list's id can be used again, for a new slot at the end.
    if (!list_positions_.emplace(made->id, lists_.size()).second) return false;
    lists_.push_back(InPlay{List{made->id, made->name, made->active, {}}, {}, false});
    return true;
  }
  if (const auto* renamed = std::get_if<RenameList>(&change)) {
    InPlay* slot = find_list(renamed->id);
    if (slot) slot->list.name = renamed->name;
    return slot != nullptr;
  }
  if (const auto* switched = std::get_if<SwitchList>(&change)) {
    InPlay* slot = find_list(switched->id);
    if (slot) slot->list.active = switched->active;
    return slot != nullptr;
  }
  // The last kind needs no test. A kind added to Change without a branch above would make std::get
  // throw here.
  return remove_list(std::get<RemoveList>(change).id);
}

// Called on an object that is being given up, as ids, names and entries are moved out of it. Lists
// keep the order of their slots, and so do the entries within each.
Lists ListsInPlay::lists() && {
  Lists kept;
  kept.reserve(list_positions_.size());
  for (auto& slot : lists_) {
    if (slot.gone) continue;
    List& list = kept.emplace_back(
        List{std::move(slot.list.id), std::move(slot.list.name), slot.list.active, {}});
    list.entries.reserve(slot.list.entries.size());
    for (std::size_t at = 0; at < slot.list.entries.size(); ++at) {
      if (!slot.removed[at]) list.entries.push_back(std::move(slot.list.entries[at]));
    }
  }
  return kept;
}

}  // namespace velumetra::services::kept_data
