#include "runtime/tray/status_notifier_item.hpp"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "runtime/core/localized.hpp"
#include "runtime/tray/status_notifier_item_interface.hpp"

namespace velumetra::runtime {
namespace {

void tell(const std::string& line) {
  std::fprintf(stderr, "[velumetra] %s\n", line.c_str());
  std::fflush(stderr);
}

GVariant* empty_pixmaps() {
  return pixmap_array(std::nullopt);
}

// The answer of a call made with the item's cancellable; none when it failed. `cancelled`: the
// item is gone, and nothing of it may be touched.
GVariantPtr call_answer(GObject* connection, GAsyncResult* result, bool& cancelled) {
  GErrorOut error;
  GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, error.out()));
  cancelled = !reply && g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
  return reply;
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> StatusNotifierItem::create(GObjectPtr<GDBusConnection> connection,
                                                             TrayDescription description) {
  std::optional<IconPixmap> pixmap;
  if (description.icon) {
    auto converted = to_icon_pixmap(*description.icon);
    if (!converted) return converted.error();
    pixmap = std::move(converted.value());
  }
  std::unique_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(std::move(connection), std::move(description), std::move(pixmap)));
  if (auto exported = item->export_object(); !exported) return exported.error();
  item->menu_ = std::make_unique<DbusMenu>(
      tray_menu_object_path, item->description_.menu,
      [on_entry = item->description_.on_menu_entry](const std::string& entry_id) {
        if (on_entry) on_entry(entry_id);
      });
  item->own_name();
  item->follow_host_registrations();
  item->watch_host();
  item->wait_for_menu();
  return std::unique_ptr<TrayIcon>(std::move(item));
}

// pixmap_array() returns a floating value; sinking it makes the item its owner, so the same value
// can be handed out at each property read. The process id keeps the bus name distinct between
// processes: process 4711 asks for org.kde.StatusNotifierItem-4711-1.
StatusNotifierItem::StatusNotifierItem(GObjectPtr<GDBusConnection> connection,
                                       TrayDescription description,
                                       std::optional<IconPixmap> pixmap)
    : description_(std::move(description)),
      connection_(std::move(connection)),
      pending_calls_(g_cancellable_new()),
      icon_pixmap_(g_variant_ref_sink(pixmap_array(pixmap))),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1") {}

StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(pending_calls_.get());
  if (menu_retry_) g_source_remove(menu_retry_);
  if (host_watch_) g_bus_unwatch_name(host_watch_);
  if (host_registrations_) {
    g_dbus_connection_signal_unsubscribe(connection_.get(), host_registrations_);
  }
  if (name_ownership_) g_bus_unown_name(name_ownership_);
  if (object_registration_) {
    g_dbus_connection_unregister_object(connection_.get(), object_registration_);
  }
  menu_.reset();
}

Result<void> StatusNotifierItem::export_object() {
  GErrorOut error;
  GDBusNodeInfoPtr node(
      g_dbus_node_info_new_for_xml(status_notifier_item_interface_xml, error.out()));
  if (!node) return fail(std::string("the tray interface does not parse: ") + error.message());
  auto* interface =
      g_dbus_node_info_lookup_interface(node.get(), status_notifier_item_interface_name);
  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  object_registration_ =
      g_dbus_connection_register_object(connection_.get(), status_notifier_item_object_path,
                                        interface, &vtable, this, nullptr, error.out());
  if (object_registration_ == 0) {
    return fail(std::string(localized("cannot export the tray icon: ")) + error.message());
  }
  return success();
}

// With DO_NOT_QUEUE a name that is already taken is refused at once, which arrives as
// on_name_lost(), instead of leaving the item waiting in line for it.
void StatusNotifierItem::own_name() {
  name_ownership_ = g_bus_own_name_on_connection(connection_.get(), bus_name_.c_str(),
                                                 G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                 on_name_acquired, on_name_lost, this, nullptr);
}

// GLib reports the current state once, as appeared or vanished, and then each change. That first
// report is what lets on_host_vanished() tell a missing host from one that quit.
void StatusNotifierItem::watch_host() {
  host_watch_ = g_bus_watch_name_on_connection(connection_.get(), status_notifier_watcher_name,
                                               G_BUS_NAME_WATCHER_FLAGS_NONE, on_host_appeared,
                                               on_host_vanished, this, nullptr);
}

// The menu library exports its object once it has the bus, some time after it is
// made. A host asks for the menu as soon as the item registers, so the item
// registers only once the menu answers on the bus.
void StatusNotifierItem::wait_for_menu() {
  // Addressed to our own unique name, so the request takes the same way over the bus as one from
  // the host would.
  g_dbus_connection_call(connection_.get(), g_dbus_connection_get_unique_name(connection_.get()),
                         tray_menu_object_path, "org.freedesktop.DBus.Introspectable", "Introspect",
                         nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         pending_calls_.get(), on_menu_introspected, this);
}

void StatusNotifierItem::on_menu_introspected(GObject* connection, GAsyncResult* result,
                                              gpointer self) {
  bool cancelled = false;
  const auto reply = call_answer(connection, result, cancelled);
  if (cancelled) return;
  auto* item = static_cast<StatusNotifierItem*>(self);
  const gchar* xml = nullptr;
  if (reply) g_variant_get(reply.get(), "(&s)", &xml);
  if (xml && std::string_view(xml).find("com.canonical.dbusmenu") != std::string_view::npos) {
    item->menu_exported_ = true;
    item->register_with_host();
    return;
  }
  constexpr guint kRetryMs = 20;
  item->menu_retry_ = g_timeout_add(
      kRetryMs,
      [](gpointer data) -> gboolean {
        auto* waiting = static_cast<StatusNotifierItem*>(data);
        waiting->menu_retry_ = 0;
        waiting->wait_for_menu();
        return G_SOURCE_REMOVE;
      },
      item);
}

// Called whenever one of the conditions may have become true; the last one to arrive sends the
// registration. If the menu answers first, then the name settles and then a host appears, only the
// third call gets past this check.
void StatusNotifierItem::register_with_host() {
  if (!host_present_ || !name_settled_ || !menu_exported_) return;
  // Without our own name the host still finds the item through the unique
  // name, at the standard object path.
  const char* service =
      name_owned_ ? bus_name_.c_str() : g_dbus_connection_get_unique_name(connection_.get());
  // The last argument is null because on_registered() needs nothing from the item, only the result
  // of the call.
  g_dbus_connection_call(connection_.get(), status_notifier_watcher_name, "/StatusNotifierWatcher",
                         status_notifier_watcher_name, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", service), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         pending_calls_.get(), on_registered, nullptr);
}

void StatusNotifierItem::on_registered(GObject* connection, GAsyncResult* result, gpointer) {
  GErrorOut error;
  GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, error.out()));
  if (reply) return;
  // Cancelled means the item is gone: nothing of it may be touched here.
  if (!g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    tell(std::string(localized("the tray host did not take the tray icon: ")) + error.message());
  }
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->name_settled_ = true;
  item->name_owned_ = true;
  item->register_with_host();
}

// Reached both when the name is refused at the start and when it is lost later. Either way the
// name counts as settled, and later registrations use the unique name.
void StatusNotifierItem::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const bool was_settled = item->name_settled_;
  item->name_settled_ = true;
  item->name_owned_ = false;
  // Only a refusal at the start still has a registration waiting on it. After a later loss nothing
  // is sent until a host next appears.
  if (!was_settled) item->register_with_host();
}

void StatusNotifierItem::on_host_appeared(GDBusConnection*, const gchar*, const gchar*,
                                          gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->first_host_report_ = false;
  item->host_present_ = true;
  item->register_with_host();
  item->ask_whether_host_registered();
}

void StatusNotifierItem::on_host_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  if (item->first_host_report_) {
    tell(localized("no tray host on the session bus; the tray icon will appear when one starts"));
  }
  item->first_host_report_ = false;
  item->host_present_ = false;
  item->tell_host_shown(false);
}

// A host that starts registers with the watcher, which says so; one that ends leaves the
// watcher to tell whether any is left (a signal KDE's watcher adds to the common interface).
void StatusNotifierItem::follow_host_registrations() {
  host_registrations_ = g_dbus_connection_signal_subscribe(
      connection_.get(), status_notifier_watcher_name, status_notifier_watcher_name, nullptr,
      "/StatusNotifierWatcher", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, this,
      nullptr);
}

void StatusNotifierItem::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar*, const gchar* signal, GVariant*,
                                           gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string_view which(signal);
  if (which == "StatusNotifierHostRegistered") {
    item->tell_host_shown(true);
  } else if (which == "StatusNotifierHostUnregistered") {
    item->ask_whether_host_registered();
  }
}

void StatusNotifierItem::ask_whether_host_registered() {
  g_dbus_connection_call(
      connection_.get(), status_notifier_watcher_name, "/StatusNotifierWatcher",
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", status_notifier_watcher_name, "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, pending_calls_.get(),
      on_host_registered_answer, this);
}

void StatusNotifierItem::on_host_registered_answer(GObject* connection, GAsyncResult* result,
                                                   gpointer self) {
  bool cancelled = false;
  const auto reply = call_answer(connection, result, cancelled);
  if (cancelled) return;
  auto* item = static_cast<StatusNotifierItem*>(self);
  // The watcher may have gone while the question travelled: its going has been told.
  if (!item->host_present_) return;
  // A watcher that cannot say is taken for its own host, as most are.
  bool registered = true;
  if (reply) {
    GVariant* raw = nullptr;
    g_variant_get(reply.get(), "(v)", &raw);
    GVariantPtr value(raw);
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) {
      registered = g_variant_get_boolean(value.get());
    }
  }
  item->tell_host_shown(registered);
}

void StatusNotifierItem::tell_host_shown(bool shown) {
  if (host_shown_ == shown) return;
  host_shown_ = shown;
  if (description_.on_host_changed) description_.on_host_changed(shown);
}

// Builds the value for one property read. A null result means the name is unknown, which
// on_get_property() turns into a D-Bus error.
GVariant* StatusNotifierItem::property(const gchar* name) const {
  const std::string_view which(name);
  if (which == "Category") return g_variant_new_string("ApplicationStatus");
  if (which == "Id") return g_variant_new_string(description_.id.c_str());
  if (which == "Title") return g_variant_new_string(description_.tooltip.c_str());
  if (which == "Status") return g_variant_new_string("Active");
  if (which == "WindowId") return g_variant_new_int32(0);
  // GDBus consumes the reference it is given. The other values are new and floating, but this one
  // is kept, so it needs an extra reference or the first read would use up the item's own.
  if (which == "IconPixmap") return g_variant_ref(icon_pixmap_.get());
  if (which == "OverlayIconPixmap" || which == "AttentionIconPixmap") return empty_pixmaps();
  if (which == "IconName" || which == "OverlayIconName" || which == "AttentionIconName" ||
      which == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (which == "ToolTip") {
    // The tooltip text fills the title field, the third of the four; the @ takes the empty image
    // array as a ready-made value.
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), description_.tooltip.c_str(), "");
  }
  if (which == "ItemIsMenu") return g_variant_new_boolean(description_.menu_on_left_click);
  if (which == "Menu") return g_variant_new_object_path(tray_menu_object_path);
  return nullptr;
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar* name, GError** error,
                                              gpointer self) {
  GVariant* value = static_cast<const StatusNotifierItem*>(self)->property(name);
  if (!value) {
    // GDBus requires an error to be set whenever the getter returns null.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  }
  return value;
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant*,
                                        GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<StatusNotifierItem*>(self)->call_method(method, invocation);
}

void StatusNotifierItem::call_method(const gchar* method, GDBusMethodInvocation* invocation) {
  // The host draws the exported menu itself, so ContextMenu, like the middle
  // click (SecondaryActivate) and the wheel (Scroll), asks nothing of us.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (std::string_view(method) == "Activate" && description_.on_tray_event) {
    // An activation carries no button details, so it is passed on as a completed left click.
    description_.on_tray_event(TrayEvent{TrayEventKind::click, MouseButton::left, ButtonState::up});
  }
}

}  // namespace velumetra::runtime
