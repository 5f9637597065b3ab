// What keeping one change to the list costs at each length of the list, on the disk of the run:
// a change is one journal line, written and synced (services/kept_data/list_files.cpp), against
// its peer in the same run, the list written whole and synced as every change would have been
// without the journal. Prints the medians and their ratios; exits with status 1 when a change at
// the longest list costs more than twice one at the shortest.
//
//   kept_list_writes [--changes 300] [--folder /tmp]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/json.hpp"
#include "services/kept_data/list_files.hpp"

namespace {

using velumetra::runtime::Json;
using velumetra::services::kept_data::Entries;
using velumetra::services::kept_data::Entry;
using velumetra::services::kept_data::ListFiles;
using velumetra::services::kept_data::Lists;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

Lists french_list(std::size_t count) {
  Entries entries;
  entries.reserve(count);
  for (std::size_t at = 0; at < count; ++at) {
    entries.push_back(
        {"00000000-0000-4000-8000-" + std::to_string(100000000000 + at),
         std::to_string(at) + " — Je m’épanouis à mon rythme, élan après élan, sérénité.",
         {},
         at % 2 == 0});
  }
  return {{"first", "Mes affirmations", true, std::move(entries)}};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Costs {
  double change_ms;
  double whole_ms;
};

Costs measure(const fs::path& root, std::size_t length, int changes) {
  const auto folder = root / ("list-" + std::to_string(length));
  fs::remove_all(folder);
  const auto lists = french_list(length);
  const auto& entries = lists.front().entries;
  ListFiles files(folder);
  if (!files.open() || !files.adopt(lists)) std::exit(2);

  std::vector<double> change_ms;
  for (int at = 0; at < changes; ++at) {
    const auto& entry = entries[static_cast<std::size_t>(at) % entries.size()];
    const Json change = {{"switch", entry.id}, {"active", at % 2 == 0}};
    const auto start = Clock::now();
    if (!files.append(change)) std::exit(2);
    change_ms.push_back(milliseconds_since(start));
  }

  // The peer: each change a whole list, written beside and renamed into place, synced.
  std::vector<double> whole_ms;
  for (int at = 0; at < std::max(5, changes / 20); ++at) {
    const auto peer = root / ("whole-" + std::to_string(length) + "-" + std::to_string(at));
    ListFiles whole(peer);
    if (!whole.open()) std::exit(2);
    const auto start = Clock::now();
    if (!whole.adopt(lists)) std::exit(2);
    whole_ms.push_back(milliseconds_since(start));
    fs::remove_all(peer);
  }
  fs::remove_all(folder);
  return {median(change_ms), median(whole_ms)};
}

}  // namespace

int main(int argc, char** argv) {
  int changes = 300;
  fs::path root = fs::temp_directory_path();
  for (int at = 1; at + 1 < argc; at += 2) {
    const std::string option = argv[at];
    if (option == "--changes") changes = std::max(1, std::atoi(argv[at + 1]));
    if (option == "--folder") root = argv[at + 1];
  }
  root /= "velumetra-kept-list-writes-" + std::to_string(::getpid());
  fs::create_directories(root);
  const std::size_t lengths[] = {10, 10000, 50000, 100000};
  std::vector<Costs> costs;
  std::printf("%10s %14s %16s %14s\n", "messages", "change (ms)", "whole list (ms)",
              "whole/change");
  for (const auto length : lengths) {
    costs.push_back(measure(root, length, changes));
    std::printf("%10zu %14.3f %16.3f %14.1f\n", length, costs.back().change_ms,
                costs.back().whole_ms, costs.back().whole_ms / costs.back().change_ms);
  }
  fs::remove_all(root);
  const double ratio = costs.back().change_ms / costs.front().change_ms;
  std::printf("a change at %zu messages / at %zu: %.2f\n", lengths[3], lengths[0], ratio);
  return ratio <= 2.0 ? 0 : 1;
}
