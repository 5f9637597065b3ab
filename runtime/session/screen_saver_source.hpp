// A screensaver on the session bus that says when it starts and stops: its ActiveChanged
// signal, and GetActive when it appears. KDE, XFCE and others offer org.freedesktop.ScreenSaver
// (KDE at two object paths), GNOME org.gnome.ScreenSaver; both speak the same methods.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/glib/dbus_calls.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/session/lock_source.hpp"

namespace velumetra::runtime {

struct ScreenSaverService {
  std::string name;                // the bus name, which is also the interface's
  std::vector<std::string> paths;  // where GetActive is asked, in order, until one answers
};

const ScreenSaverService& freedesktop_screen_saver();
const ScreenSaverService& gnome_screen_saver();

class ScreenSaverSource final : public LockSource {
 public:
  ScreenSaverSource(GObjectPtr<GDBusConnection> bus, ScreenSaverService service, Changed changed);
  ~ScreenSaverSource() override;
  ScreenSaverSource(const ScreenSaverSource&) = delete;
  ScreenSaverSource& operator=(const ScreenSaverSource&) = delete;

  bool locked() const override { return active_; }

 private:
  void set_active(bool active);
  void ask_active(std::size_t path_index);
  static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_vanished(GDBusConnection*, const gchar*, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  ScreenSaverService service_;
  Changed changed_;
  GObjectPtr<GCancellable> pending_;
  std::unique_ptr<DBusSignal> active_changed_;
  guint name_watch_ = 0;
  bool active_ = false;
};

}  // namespace velumetra::runtime
