// The message list as it is kept between runs, and the changes the control page makes to it.
//
// The page owns the list while it runs and sends each change as it makes it; this side writes
// the change down and, at the next opening, plays the changes over the list they were made to.
// An entry is [id, text, active] in both the answers and the files.
//
//   {"add": [[id, text, active], …]}   entries put at the end, in order
//   {"edit": id, "text": text}         the entry's new text
//   {"switch": id, "active": bool}     the entry switched on or off
//   {"remove": id}                     the entry taken out
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/json.hpp"

namespace velumetra::services::kept_data {

struct Entry {
  std::string id;
  std::string text;
  bool active = false;
};

using Entries = std::vector<Entry>;

struct AddEntries {
  Entries entries;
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

using Change = std::variant<AddEntries, EditText, SwitchEntry, RemoveEntry>;

// An entry read from [id, text, active]: nothing when it is of another form.
std::optional<Entry> read_entry(const runtime::Json& value);
runtime::Json entry_json(const Entry& entry);

// A change as the page sends it and as the journal holds it; fails, saying what is wrong, when
// it is of no known form.
runtime::Result<Change> read_change(const runtime::Json& value);

// The list while changes are played over it: each change in constant time whatever the list's
// length (a removed entry is only marked until `entries()`), and a change that does not fit the
// list (an unknown id, an id added twice) left out, answered false.
class ListInPlay {
 public:
  explicit ListInPlay(Entries entries);
  bool apply(const Change& change);
  // The list as the changes left it; the player is spent.
  Entries entries() &&;

 private:
  bool add(const Entries& entries);
  Entry* find(const std::string& id);

  Entries entries_;
  std::vector<bool> removed_;
  std::unordered_map<std::string, std::size_t> positions_;
};

}  // namespace velumetra::services::kept_data
