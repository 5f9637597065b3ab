// The lists of messages as they are kept between runs, and the changes the control page makes to
// them.
//
// The page owns the lists while it runs and sends each change as it makes it; this side writes
// the change down and, at the next opening, plays the changes over the lists they were made to.
// Entry ids are unique across all lists, so a change to an entry does not name its list.
//
//   a list    {"id": id, "name": name, "active": bool, "entries": [entry, …]}
//   an entry  [id, text, active]                                              a text
//             [id, {"image": name, "width": w, "height": h}, active]          a picture
//
//   {"add": [entry, …], "list": id}    entries put at the end of the list, in order (without
//                                      "list", as earlier versions wrote it: the first list)
//   {"edit": id, "text": text}         the text entry's new text
//   {"switch": id, "active": bool}     the entry switched on or off
//   {"remove": id}                     the entry taken out
//   {"newList": id, "name": name, "active": bool}   an empty list put at the end
//   {"renameList": id, "name": name}
//   {"switchList": id, "active": bool}
//   {"removeList": id}                 the list taken out with its entries
//
// A picture's name is its content name (runtime/core/image_files.hpp), its sides in pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/json.hpp"

namespace velumetra::services::kept_data {

struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  bool operator==(const Picture&) const = default;
};

struct Entry {
  std::string id;
  std::string text;                // empty for a picture
  std::optional<Picture> picture;  // set for a picture
  bool active = false;
};

using Entries = std::vector<Entry>;

struct List {
  std::string id;
  std::string name;
  bool active = true;
  Entries entries;
};

using Lists = std::vector<List>;

// What the one list of earlier versions, which had no name, becomes.
inline constexpr const char* kFirstListId = "first";
inline constexpr const char* kFirstListName = "Mes affirmations";

struct AddEntries {
  Entries entries;
  std::optional<std::string> list;  // nothing: the first list
};
struct EditText {
  std::string id;
  std::string text;
};
struct SwitchEntry {
  std::string id;
  bool active = false;
};
struct RemoveEntry {
  std::string id;
};
struct NewList {
  std::string id;
  std::string name;
  bool active = true;
};
struct RenameList {
  std::string id;
  std::string name;
};
struct SwitchList {
  std::string id;
  bool active = false;
};
struct RemoveList {
  std::string id;
};

using Change = std::variant<AddEntries, EditText, SwitchEntry, RemoveEntry, NewList, RenameList,
                            SwitchList, RemoveList>;

// An entry read from its form above: nothing when it is of another form.
std::optional<Entry> read_entry(const runtime::Json& value);
runtime::Json entry_json(const Entry& entry);

// A list read from its form above. An entry of another form is left out, and says so in
// `second`; nothing when the list itself has no id, name and switch.
std::optional<std::pair<List, bool>> read_list(const runtime::Json& value);
runtime::Json list_json(const List& list);

// Lists as the page hands them over whole: fails, saying what is wrong, on any list or entry of
// another form and on an id used twice.
runtime::Result<Lists> read_lists(const runtime::Json& value);

// A change as the page sends it and as the journal holds it; fails, saying what is wrong, when
// it is of no known form.
runtime::Result<Change> read_change(const runtime::Json& value);

// The lists while changes are played over them: each change to an entry in constant time
// whatever the lists' length (a removed entry is only marked until `lists()`), and a change that
// does not fit the lists (an unknown id, an id added twice, a new text for a picture) left out,
// answered false.
class ListsInPlay {
 public:
  explicit ListsInPlay(Lists lists);
  bool apply(const Change& change);
  // The lists as the changes left them; the player is spent.
  Lists lists() &&;

 private:
  struct Place {
    std::size_t list;
    std::size_t entry;
  };
  struct InPlay {
    List list;
    std::vector<bool> removed;
    bool gone = false;
  };

  bool add(const AddEntries& add);
  bool remove_list(const std::string& id);
  Entry* find(const std::string& id);
  InPlay* find_list(const std::string& id);

  std::vector<InPlay> lists_;
  std::unordered_map<std::string, std::size_t> list_positions_;
  std::unordered_map<std::string, Place> positions_;
};

}  // namespace velumetra::services::kept_data
