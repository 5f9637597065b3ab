// The desktop's own file dialogs over one window, as GTK offers them: a GtkFileChooserNative, which
// goes through the desktop portal when the session has one and is GTK's own
// file chooser otherwise, in the desktop's language either way.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/file_dialog.hpp"

namespace velumetra::runtime {

class FileDialogsGtk {
 public:
  FileDialogsGtk();
  ~FileDialogsGtk();
  FileDialogsGtk(const FileDialogsGtk&) = delete;
  FileDialogsGtk& operator=(const FileDialogsGtk&) = delete;

  // UI thread. Shows a modal dialog over `parent` and calls `done` once, on the
  // UI thread, when the user accepts or dismisses it.
  void show(GtkWindow* parent, const FileDialogRequest& request, FileDialogDone done);
  // When their window goes: dialogs still open are closed unanswered (at quit,
  // their calls have been cancelled).
  void close_all();

 private:
  struct Open;
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);
  void answer(GtkNativeDialog* dialog, gint response);

  std::vector<std::unique_ptr<Open>> open_;
};

}  // namespace velumetra::runtime
