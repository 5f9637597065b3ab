// logind on the system bus: the LockedHint property of the session this program runs in, which
// desktops set while their lock screen is up. The session is $XDG_SESSION_ID's, or the one
// logind finds for this process.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "runtime/glib/dbus_calls.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/session/lock_source.hpp"

namespace velumetra::runtime {

class LogindLockSource final : public LockSource {
 public:
  explicit LogindLockSource(Changed changed);
  ~LogindLockSource() override;
  LogindLockSource(const LogindLockSource&) = delete;
  LogindLockSource& operator=(const LogindLockSource&) = delete;

  bool locked() const override { return locked_; }

 private:
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  void find_session(bool by_id);
  void follow_session(const std::string& path);
  void ask_locked_hint();
  void read_changes(GVariant* parameters);
  void set_locked(bool locked);

  Changed changed_;
  GObjectPtr<GCancellable> pending_;
  GObjectPtr<GDBusConnection> bus_;
  std::string session_path_;
  std::unique_ptr<DBusSignal> properties_changed_;
  bool locked_ = false;
};

}  // namespace velumetra::runtime
