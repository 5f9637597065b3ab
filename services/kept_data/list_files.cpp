#include "services/kept_data/list_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "runtime/core/command.hpp"
#include "services/common/bounded_read.hpp"
#include "services/common/file_system.hpp"
#include "services/kept_data/moved_aside.hpp"

namespace velumetra::services::kept_data {

namespace {

using runtime::Json;
using runtime::Result;

// Format 1 held the one list of earlier versions, as "entries"; it is read as the first list and
// written again in this format.
constexpr int kFormat = 2;
constexpr int kOneListFormat = 1;
// Far above any list within the list's limits, written as JSON with ids; a larger file is not
// read into memory at all.
constexpr std::size_t kMaxFileBytes = 512 * 1024 * 1024;
// A journal shorter than this is played at each opening rather than folded into the list.
constexpr off_t kJournalFloor = 1024 * 1024;
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

Json header(std::uint64_t generation) {
  return Json{{"format", kFormat}, {"generation", generation}};
}

// The format and generation a list or journal header names: nothing when it is not one of ours.
struct Header {
  int format = kFormat;
  std::uint64_t generation = 0;
};

std::optional<Header> header_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto format = runtime::whole_number<int>(value.value("format", Json()));
  if (format != kFormat && format != kOneListFormat) return std::nullopt;
  const auto generation = value.find("generation");
  if (generation == value.end()) return std::nullopt;
  const auto number = runtime::whole_number<std::uint64_t>(*generation);
  if (!number) return std::nullopt;
  return Header{*format, *number};
}

std::string dumped(const Json& value) {
  // Texts came in as JSON, so they are UTF-8; a replaced byte is better than no list.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct ReadList {
  Header header;
  Lists lists;
  bool complete = true;
};

// The one list of format 1, {"entries": [...]}, as the first list.
std::optional<ReadList> parse_one_list(const Json& value, Header header) {
  const auto entries = value.find("entries");
  if (entries == value.end() || !entries->is_array()) return std::nullopt;
  ReadList read{header, {}, value.size() == 3};
  List& list = read.lists.emplace_back(List{kFirstListId, kFirstListName, true, {}});
  list.entries.reserve(entries->size());
  for (const auto& entry : *entries) {
    auto one = read_entry(entry);
    // Pictures came later than this format: an entry holds a text here.
    const bool text = one && !one->picture;
    if (text) list.entries.push_back(std::move(*one));
    read.complete = read.complete && text;
  }
  return read;
}

std::optional<ReadList> parse_list(const std::string& text) {
  const auto value = Json::parse(text, nullptr, false);
  const auto header = header_of(value);
  if (!header) return std::nullopt;
  if (header->format == kOneListFormat) return parse_one_list(value, *header);
  const auto lists = value.find("lists");
  if (lists == value.end() || !lists->is_array()) return std::nullopt;
  ReadList read{*header, {}, value.size() == 3};
  read.lists.reserve(lists->size());
  for (const auto& list : *lists) {
    auto one = read_list(list);
    read.complete = read.complete && one && one->second;
    if (one) read.lists.push_back(std::move(one->first));
  }
  return read;
}

struct PlayedJournal {
  bool belongs = false;    // it is the journal of this list's generation
  bool complete = true;    // every whole line was a change that fits the list
  bool cut_short = false;  // its last line has no end
  bool played_any = false;
};

PlayedJournal play_journal(std::string_view text, std::uint64_t generation, ListsInPlay& list) {
  PlayedJournal played;
  const auto first_end = text.find('\n');
  if (first_end == std::string_view::npos) return played;
  const auto first = Json::parse(text.substr(0, first_end), nullptr, false);
  const auto header = header_of(first);
  if (!header || header->generation != generation) return played;
  played.belongs = true;
  text.remove_prefix(first_end + 1);
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {
      played.cut_short = true;
      break;
    }
    const auto change = read_change(Json::parse(text.substr(0, end), nullptr, false));
    const bool applied = change && list.apply(change.value());
    played.complete = played.complete && applied;
    played.played_any = played.played_any || applied;
    text.remove_prefix(end + 1);
  }
  return played;
}

// The file's content, nothing when there is no file, or a failure to read one that is there.
Result<std::optional<std::string>> read_kept(const std::filesystem::path& path) {
  if (!entry_exists(path)) return std::optional<std::string>();
  auto read = read_at_most(path, kMaxFileBytes);
  if (!read) return read.error();
  // Too large to be ours: it is read as unreadable, and so moved aside.
  if (!read.value()) return std::optional<std::string>(std::string());
  return read;
}

Result<void> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return runtime::fail_with_errno(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fdatasync(descriptor) != 0) return runtime::fail_with_errno(errno);
  return runtime::success();
}

}  // namespace

ListFiles::ListFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

Result<std::optional<OpenedList>> ListFiles::open() {
  journal_.reset();
  auto list_text = read_kept(list_path());
  if (!list_text) return list_text.error();
  if (!list_text.value()) return std::optional<OpenedList>();

  OpenedList opened;
  auto list = parse_list(*list_text.value());
  if (!list) {
    // Nothing to play the journal over: both go aside, and no list is kept.
    for (const auto& path : {list_path(), journal_path()}) {
      if (!entry_exists(path)) continue;
      auto moved = move_aside(path);
      if (!moved) return moved.error();
      opened.set_aside.push_back(moved.value());
    }
    return std::optional<OpenedList>(std::move(opened));
  }
  list_size_ = list_text.value()->size();
  generation_ = list->header.generation;
  ListsInPlay play(std::move(list->lists));

  auto journal_text = read_kept(journal_path());
  if (!journal_text) return journal_text.error();
  const std::string journal_bytes = std::move(journal_text.value()).value_or(std::string());
  const auto journal = play_journal(journal_bytes, generation_, play);
  opened.lists = std::move(play).lists();

  // Copies first: the files themselves stay until the list is written whole again.
  if (!list->complete) {
    auto copied = copy_aside(list_path(), *list_text.value());
    if (!copied) return copied.error();
    opened.set_aside.push_back(copied.value());
  }
  if (journal.belongs && !journal.complete) {
    auto copied = copy_aside(journal_path(), journal_bytes);
    if (!copied) return copied.error();
    opened.set_aside.push_back(copied.value());
  }
  const bool sound_journal = journal.belongs && journal.complete && !journal.cut_short;
  const bool long_journal = static_cast<off_t>(journal_bytes.size()) >
                            std::max(kJournalFloor, static_cast<off_t>(list_size_ / 2));
  const bool this_format = list->header.format == kFormat;
  if (this_format && list->complete && sound_journal && !(journal.played_any && long_journal)) {
    if (auto reopened = open_journal(); !reopened) return reopened.error();
    return std::optional<OpenedList>(std::move(opened));
  }
  const auto read_generation = generation_;
  auto written = write_whole(*opened.lists, generation_ + 1);
  // The list read is answered even when it cannot be written again. While the list on disk is
  // still the one read and its journal is sound, changes go on into that journal; otherwise the
  // next change is refused, and says why.
  if (!written && generation_ == read_generation && sound_journal) {
    if (auto reopened = open_journal(); !reopened) return reopened.error();
  }
  return std::optional<OpenedList>(std::move(opened));
}

Result<bool> ListFiles::adopt(const Lists& lists) {
  if (entry_exists(list_path())) return false;
  // A journal without its list belongs to no list; it is kept aside rather than played.
  if (entry_exists(journal_path())) {
    auto moved = move_aside(journal_path());
    if (!moved) return moved.error();
  }
  if (auto written = write_whole(lists, generation_ + 1); !written) return written.error();
  return true;
}

Result<void> ListFiles::write_whole(const Lists& lists, std::uint64_t generation) {
  if (auto made = make_folder_with_parents(folder_, kFolderMode); !made) return made.error();
  Json list = header(generation);
  Json& kept = list["lists"] = Json::array();
  kept.get_ref<Json::array_t&>().reserve(lists.size());
  for (const auto& one : lists) kept.push_back(list_json(one));
  const auto text = dumped(list);
  if (auto written = write_file_atomically(list_path(), text, kFileMode); !written) {
    return written.error();
  }
  // From here the journal on disk belongs to the list before: nothing more goes into it.
  journal_.reset();
  generation_ = generation;
  list_size_ = text.size();
  if (auto written =
          write_file_atomically(journal_path(), dumped(header(generation)) + "\n", kFileMode);
      !written) {
    return written.error();
  }
  return open_journal();
}

Result<void> ListFiles::open_journal() {
  runtime::FileDescriptor journal(::open(journal_path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (!journal.valid()) return runtime::fail_with_errno(errno);
  struct stat status {};
  if (::fstat(journal.get(), &status) != 0) return runtime::fail_with_errno(errno);
  journal_size_ = status.st_size;
  journal_ = std::move(journal);
  return runtime::success();
}

Result<void> ListFiles::append(const Json& change) {
  if (!journal_.valid()) return runtime::fail("the kept list cannot take changes now");
  const auto line = dumped(change) + "\n";
  if (auto written = write_all(journal_.get(), line); !written) {
    // Half a line would join the next one: the journal goes back to where it was, or takes
    // nothing more until it is read again.
    if (::ftruncate(journal_.get(), journal_size_) != 0 || ::fdatasync(journal_.get()) != 0) {
      journal_.reset();
    }
    return written.error();
  }
  journal_size_ += static_cast<off_t>(line.size());
  if (journal_size_ > std::max(kJournalFloor, static_cast<off_t>(list_size_ / 2))) {
    // The change is written; folding the journal into the list only makes the next opening
    // quicker, so its failure is no failure of this change.
    auto reread = open();
    (void)reread;
  }
  return runtime::success();
}

}  // namespace velumetra::services::kept_data
