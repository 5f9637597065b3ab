#include "shell/user_language.hpp"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

#include "runtime/core/localized.hpp"
#include "services/common/running_executable.hpp"

namespace velumetra::shell {
namespace {

// The catalogues travel with the program: in `share/locale` inside a folder bundle, beside
// `bin` where it is installed (/usr, ~/.local), and beside `shell` in a build tree, which
// writes them where an install would put them.
std::filesystem::path catalogue_folder() {
  const auto program = services::running_executable();
  if (!program) return {};
  const auto folder = program.value().parent_path();
  for (const auto& candidate :
       {folder / "share" / "locale", folder.parent_path() / "share" / "locale"}) {
    std::error_code error;
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace

void speak_users_language() {
  std::setlocale(LC_ALL, "");
  if (const auto folder = catalogue_folder(); !folder.empty()) {
    bindtextdomain(runtime::kTextDomain, folder.c_str());
  }
  // The catalogue, like every other text of the program, is UTF-8 whatever the locale says.
  bind_textdomain_codeset(runtime::kTextDomain, "UTF-8");
}

}  // namespace velumetra::shell
