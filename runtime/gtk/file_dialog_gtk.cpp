/*
 * Shows native GTK file choosers over a window and turns each answer into one call of its
 * FileDialogDone. show() puts the dialog and its callback in open_ and returns at once. GTK's
 * "response" signal later leads through on_response() to answer(), which takes the entry out again
 * and reports a path, an empty choice or an error. close_all() drops whatever is still in open_
 * without calling back.
 */
#include "runtime/gtk/file_dialog_gtk.hpp"

#include <algorithm>
#include <utility>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

struct FileDialogsGtk::Open {
  GObjectPtr<GtkFileChooserNative> dialog;
  FileDialogDone done;
};

namespace {

// An empty label becomes null, for which GTK puts in its own default button text.
const char* or_null(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

// A file passes a filter when one of its MIME types or patterns fits, so the two lists widen each
// other.
void add_filters(GtkFileChooser* chooser, const std::vector<FileTypeFilter>& filters) {
  for (const auto& wanted : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const auto& type : wanted.mime_types) gtk_file_filter_add_mime_type(filter, type.c_str());
    for (const auto& pattern : wanted.patterns)
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

Result<FileChoice> chosen_file(GtkFileChooser* chooser) {
  GObjectPtr<GFile> file(gtk_file_chooser_get_file(chooser));
  if (!file) return fail("the dialog gave no file");
  GCharPtr path(g_file_get_path(file.get()));
  // A place only GIO reaches (a remote share) has no path of its own.
  if (!path) return fail("the chosen file is not in a folder of this computer");
  return FileChoice(std::filesystem::path(path.get()));
}

}  // namespace

FileDialogsGtk::FileDialogsGtk() = default;

FileDialogsGtk::~FileDialogsGtk() {
  close_all();
}

void FileDialogsGtk::close_all() {
  for (auto& open : open_) {
    // Disconnected first, so that no response can reach answer() and change open_ while this loop
    // walks it.
    g_signal_handlers_disconnect_by_data(open->dialog.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(open->dialog.get()));
  }
  open_.clear();
}

void FileDialogsGtk::show(GtkWindow* parent, const FileDialogRequest& request,
                          FileDialogDone done) {
  const auto action = request.kind == FileDialogKind::save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
  auto open = std::make_unique<Open>();
  open->dialog.reset(gtk_file_chooser_native_new(request.title.c_str(), parent, action,
                                                 or_null(request.accept_label),
                                                 or_null(request.cancel_label)));
  open->done = std::move(done);
  auto* chooser = GTK_FILE_CHOOSER(open->dialog.get());
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (request.kind == FileDialogKind::save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    if (!request.suggested_name.empty()) {
      gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    }
  }
  add_filters(chooser, request.filters);
  auto* dialog = GTK_NATIVE_DIALOG(open->dialog.get());
  gtk_native_dialog_set_modal(dialog, TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  // Stored before the dialog shows, since answer() ignores a dialog it can't find in open_. The
  // raw pointer stays good: the entry still owns the dialog.
  open_.push_back(std::move(open));
  gtk_native_dialog_show(dialog);
}

void FileDialogsGtk::on_response(GtkNativeDialog* dialog, gint response, gpointer self) {
  static_cast<FileDialogsGtk*>(self)->answer(dialog, response);
}

void FileDialogsGtk::answer(GtkNativeDialog* dialog, gint response) {
  const auto found = std::find_if(open_.begin(), open_.end(), [dialog](const auto& open) {
    return GTK_NATIVE_DIALOG(open->dialog.get()) == dialog;
  });
  if (found == open_.end()) return;
  auto open = std::move(*found);
  // The entry leaves the list before the callback runs, which may call show() or close_all() and
  // so change open_. The local keeps the dialog alive until the end.
  open_.erase(found);
  g_signal_handlers_disconnect_by_data(dialog, this);
  // Any response but accept, such as cancel or closing the dialog, reports this empty choice as a
  // success, not as an error.
  Result<FileChoice> choice = FileChoice();
  if (response == GTK_RESPONSE_ACCEPT) choice = chosen_file(GTK_FILE_CHOOSER(dialog));
  open->done(std::move(choice));
}

}  // namespace velumetra::runtime
