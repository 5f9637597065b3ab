#include "runtime/session/screen_saver_source.hpp"

namespace velumetra::runtime {

const ScreenSaverService& freedesktop_screen_saver() {
  static const ScreenSaverService service{"org.freedesktop.ScreenSaver",
                                          {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}};
  return service;
}

const ScreenSaverService& gnome_screen_saver() {
  static const ScreenSaverService service{"org.gnome.ScreenSaver", {"/org/gnome/ScreenSaver"}};
  return service;
}

ScreenSaverSource::ScreenSaverSource(GObjectPtr<GDBusConnection> bus, ScreenSaverService service,
                                     Changed changed)
    : bus_(std::move(bus)),
      service_(std::move(service)),
      changed_(std::move(changed)),
      pending_(g_cancellable_new()) {
  // From any of its paths: KDE sends it from both.
  active_changed_ = std::make_unique<DBusSignal>(
      bus_.get(), service_.name.c_str(), service_.name.c_str(), "ActiveChanged", nullptr,
      [this](const char*, GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean active = FALSE;
        g_variant_get(parameters, "(b)", &active);
        set_active(active);
      });
  // Never started on our behalf: a desktop whose screensaver is only installed has none. One
  // that starts later is heard from then on.
  name_watch_ = g_bus_watch_name_on_connection(bus_.get(), service_.name.c_str(),
                                               G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared,
                                               on_vanished, this, nullptr);
}

ScreenSaverSource::~ScreenSaverSource() {
  g_cancellable_cancel(pending_.get());
  if (name_watch_) g_bus_unwatch_name(name_watch_);
}

void ScreenSaverSource::set_active(bool active) {
  if (active == active_) return;
  active_ = active;
  if (changed_) changed_();
}

void ScreenSaverSource::ask_active(std::size_t path_index) {
  if (path_index >= service_.paths.size()) return;
  call_dbus_method(bus_.get(), service_.name.c_str(), service_.paths[path_index].c_str(),
                   service_.name.c_str(), "GetActive", nullptr, G_VARIANT_TYPE("(b)"),
                   pending_.get(), [this, path_index](GVariant* reply, const GError*) {
                     if (!reply) {
                       ask_active(path_index + 1);
                       return;
                     }
                     gboolean active = FALSE;
                     g_variant_get(reply, "(b)", &active);
                     set_active(active);
                   });
}

void ScreenSaverSource::on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<ScreenSaverSource*>(self)->ask_active(0);
}

void ScreenSaverSource::on_vanished(GDBusConnection*, const gchar*, gpointer self) {
  // A screensaver that ends (or crashes) while it runs holds nothing back any more.
  static_cast<ScreenSaverSource*>(self)->set_active(false);
}

}  // namespace velumetra::runtime
