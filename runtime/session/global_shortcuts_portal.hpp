// One global shortcut through the desktop portal's org.freedesktop.portal.GlobalShortcuts, where
// the desktop offers it (KDE Plasma 5.27, GNOME from 48): a session is made, the shortcut bound
// (the desktop lets the user choose its key) and each Activated signal of it handed on. The
// portal is never started on our behalf; one that starts later is asked then, and again after a
// restart. Where the portal or its interface is missing, nothing is asked.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/global_shortcut.hpp"
#include "runtime/core/platform.hpp"
#include "runtime/glib/dbus_calls.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

class GlobalShortcutsPortal final : public Watch {
 public:
  GlobalShortcutsPortal(GlobalShortcut shortcut, std::function<void()> activated);
  ~GlobalShortcutsPortal() override;
  GlobalShortcutsPortal(const GlobalShortcutsPortal&) = delete;
  GlobalShortcutsPortal& operator=(const GlobalShortcutsPortal&) = delete;

 private:
  using Response = std::function<void(guint32 code, GVariant* results)>;

  void ask_version();
  void create_session();
  void bind_shortcut();
  // Calls a portal method that answers through a Request object: `done` gets its Response.
  void request(const char* method, GVariant* parameters_before_options, Response done);
  void listen_for_activation();
  void forget_portal();
  static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_vanished(GDBusConnection*, const gchar*, gpointer self);

  GlobalShortcut shortcut_;
  std::function<void()> activated_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> pending_;
  guint name_watch_ = 0;
  unsigned next_token_ = 0;
  std::unique_ptr<DBusSignal> response_;
  std::unique_ptr<DBusSignal> activation_;
  std::string session_handle_;
};

}  // namespace velumetra::runtime
