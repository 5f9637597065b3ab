#include "runtime/session/logind_lock_source.hpp"

#include <unistd.h>

#include <cstring>

namespace velumetra::runtime {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kLockedHint = "LockedHint";

}  // namespace

LogindLockSource::LogindLockSource(Changed changed)
    : changed_(std::move(changed)), pending_(g_cancellable_new()) {
  // Asynchronous, since a system bus that is slow to answer must not hold the start back; a
  // machine without one (a container, say) has nothing to say here.
  g_bus_get(G_BUS_TYPE_SYSTEM, pending_.get(), on_bus, this);
}

LogindLockSource::~LogindLockSource() {
  g_cancellable_cancel(pending_.get());
  properties_changed_.reset();
}

void LogindLockSource::on_bus(GObject*, GAsyncResult* result, gpointer self) {
  GErrorOut error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, error.out()));
  if (!bus) return;  // cancelled (the source is gone) or no system bus: either way, nothing
  auto* source = static_cast<LogindLockSource*>(self);
  source->bus_ = std::move(bus);
  const char* session_id = g_getenv("XDG_SESSION_ID");
  source->find_session(session_id != nullptr && *session_id != '\0');
}

void LogindLockSource::find_session(bool by_id) {
  GVariant* parameters = by_id ? g_variant_new("(s)", g_getenv("XDG_SESSION_ID"))
                               : g_variant_new("(u)", static_cast<guint32>(getpid()));
  call_dbus_method(bus_.get(), kLogind, kManagerPath, kManager,
                   by_id ? "GetSession" : "GetSessionByPID", parameters, G_VARIANT_TYPE("(o)"),
                   pending_.get(), [this, by_id](GVariant* reply, const GError*) {
                     if (!reply) {
                       // A session id logind no longer knows: the process's own may still be.
                       if (by_id) find_session(false);
                       return;
                     }
                     const gchar* path = nullptr;
                     g_variant_get(reply, "(&o)", &path);
                     follow_session(path);
                   });
}

void LogindLockSource::follow_session(const std::string& path) {
  session_path_ = path;
  properties_changed_ = std::make_unique<DBusSignal>(
      bus_.get(), kLogind, kProperties, "PropertiesChanged", session_path_.c_str(),
      [this](const char*, GVariant* parameters) { read_changes(parameters); });
  ask_locked_hint();
}

void LogindLockSource::ask_locked_hint() {
  call_dbus_method(bus_.get(), kLogind, session_path_.c_str(), kProperties, "Get",
                   g_variant_new("(ss)", kSession, kLockedHint), G_VARIANT_TYPE("(v)"),
                   pending_.get(), [this](GVariant* reply, const GError*) {
                     if (!reply) return;
                     GVariantPtr value;
                     GVariant* boxed = nullptr;
                     g_variant_get(reply, "(v)", &boxed);
                     value.reset(boxed);
                     if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) {
                       set_locked(g_variant_get_boolean(value.get()));
                     }
                   });
}

// PropertiesChanged (interface, changed, invalidated): the hint's new value, or only its name
// when the service sends names alone.
void LogindLockSource::read_changes(GVariant* parameters) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  const gchar* interface = nullptr;
  GVariant* changed_raw = nullptr;
  GVariant* invalidated_raw = nullptr;
  g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed_raw, &invalidated_raw);
  GVariantPtr changed(changed_raw);
  GVariantPtr invalidated(invalidated_raw);
  if (std::strcmp(interface, kSession) != 0) return;
  gboolean locked = FALSE;
  if (g_variant_lookup(changed.get(), kLockedHint, "b", &locked)) {
    set_locked(locked);
    return;
  }
  GVariantIter names;
  g_variant_iter_init(&names, invalidated.get());
  const gchar* name = nullptr;
  while (g_variant_iter_next(&names, "&s", &name)) {
    if (std::strcmp(name, kLockedHint) == 0) {
      ask_locked_hint();
      return;
    }
  }
}

void LogindLockSource::set_locked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  if (changed_) changed_();
}

}  // namespace velumetra::runtime
