// The tray icon on the session bus: an org.kde.StatusNotifierItem object with its
// menu beside it, registered with whichever tray host (StatusNotifierWatcher)
// is running, again each time one starts. The watcher alone draws nothing: the
// icon shows once a host has registered with it.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/tray_icon.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/tray/dbus_menu.hpp"
#include "runtime/tray/icon_pixmap.hpp"

namespace velumetra::runtime {

inline constexpr const char* status_notifier_watcher_name = "org.kde.StatusNotifierWatcher";
inline constexpr const char* tray_menu_object_path = "/MenuBar";

// One per connection: the object path and the bus name are fixed.
class StatusNotifierItem final : public TrayIcon {
 public:
  // Fails when the description is unusable or the object cannot be exported.
  static Result<std::unique_ptr<TrayIcon>> create(GObjectPtr<GDBusConnection> connection,
                                                  TrayDescription description);
  ~StatusNotifierItem() override;
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  const std::string& id() const override { return description_.id; }
  void set_entry_label(const std::string& entry_id, const std::string& label) override {
    menu_->set_label(entry_id, label);
  }

 private:
  StatusNotifierItem(GObjectPtr<GDBusConnection> connection, TrayDescription description,
                     std::optional<IconPixmap> pixmap);

  Result<void> export_object();
  void own_name();
  void watch_host();
  void wait_for_menu();
  void register_with_host();
  void follow_host_registrations();
  void ask_whether_host_registered();
  void tell_host_shown(bool shown);
  GVariant* property(const gchar* name) const;
  void call_method(const gchar* method, GDBusMethodInvocation* invocation);

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);
  static void on_name_acquired(GDBusConnection*, const gchar* name, gpointer self);
  static void on_name_lost(GDBusConnection*, const gchar* name, gpointer self);
  static void on_host_appeared(GDBusConnection*, const gchar* name, const gchar* owner,
                               gpointer self);
  static void on_host_vanished(GDBusConnection*, const gchar* name, gpointer self);
  static void on_registered(GObject* connection, GAsyncResult* result, gpointer self);
  static void on_menu_introspected(GObject* connection, GAsyncResult* result, gpointer self);
  static void on_watcher_signal(GDBusConnection*, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* signal, GVariant* parameters,
                                gpointer self);
  static void on_host_registered_answer(GObject* connection, GAsyncResult* result, gpointer self);

  TrayDescription description_;
  GObjectPtr<GDBusConnection> connection_;
  GObjectPtr<GCancellable> pending_calls_;
  GVariantPtr icon_pixmap_;
  std::unique_ptr<DbusMenu> menu_;
  std::string bus_name_;
  guint object_registration_ = 0;
  guint name_ownership_ = 0;
  guint host_watch_ = 0;
  guint host_registrations_ = 0;
  bool name_settled_ = false;  // owned, or refused so the unique name stands in
  bool name_owned_ = false;
  bool host_present_ = false;
  bool first_host_report_ = true;
  bool menu_exported_ = false;
  std::optional<bool> host_shown_;  // as last told to on_host_changed
  guint menu_retry_ = 0;
};

}  // namespace velumetra::runtime
