// What a command asks of the desktop's own file dialog, and what the user chose.
// The dialog itself is the platform's: a command only ever sees the path the
// user picked, never a window.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.hpp"

namespace velumetra::runtime {

enum class FileDialogKind { open, save };

// One entry of the dialog's file-type menu.
struct FileTypeFilter {
  std::string name;
  std::vector<std::string> mime_types;
  std::vector<std::string> patterns;  // shell patterns such as "*.txt"
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::open;
  std::string title;
  std::string accept_label;
  std::string cancel_label;
  std::string suggested_name;  // the name a save dialog proposes
  std::vector<FileTypeFilter> filters;
};

// The file the user picked, or nothing when they dismissed the dialog.
using FileChoice = std::optional<std::filesystem::path>;
using FileDialogDone = std::function<void(Result<FileChoice>)>;

// What a page's file dialog belongs to: the window of that page, above which it stays modal.
class FileDialogParent {
 public:
  // UI thread. `done` is called once, on the UI thread, with what the user chose.
  virtual void show_file_dialog(const FileDialogRequest& request, FileDialogDone done) = 0;

 protected:
  ~FileDialogParent() = default;
};

}  // namespace velumetra::runtime
