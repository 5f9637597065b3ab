/*
 * Carries std::function handlers through GDBus's C callbacks. For a call, the function travels as
 * a heap object in the user data, and on_reply takes it back and frees it whether or not it runs.
 * For a signal, the DBusSignal itself is the user data, so its address must stay fixed while
 * subscribed.
 */
#include "runtime/glib/dbus_calls.hpp"

#include <memory>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {
namespace {

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<DBusReply> done(static_cast<DBusReply*>(data));
  GErrorOut error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  // Cancelled means the one who asked is gone: nothing of it may be touched.
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  (*done)(reply.get(), error.get());
}

}  // namespace

void call_dbus_method(GDBusConnection* bus, const char* destination, const char* path,
                      const char* interface, const char* method, GVariant* parameters,
                      const GVariantType* reply_type, GCancellable* cancellable, DBusReply done) {
  constexpr int kTimeoutMs = 10000;
  // A floating `parameters` is consumed here. With no answer in ten seconds the call fails, and
  // `done` gets a null reply with the error.
  g_dbus_connection_call(bus, destination, path, interface, method, parameters, reply_type,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, cancellable, on_reply,
                         new DBusReply(std::move(done)));
}

DBusSignal::DBusSignal(GDBusConnection* bus, const char* sender, const char* interface,
                       const char* member, const char* path, Handler handler)
    : bus_(bus), handler_(std::move(handler)) {
  // The bus is kept as a plain pointer without a reference: it must outlive this object, whose
  // destructor unsubscribes through it.
  id_ = g_dbus_connection_signal_subscribe(bus_, sender, interface, member, path, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
}

DBusSignal::~DBusSignal() {
  if (id_) g_dbus_connection_signal_unsubscribe(bus_, id_);
}

void DBusSignal::on_signal(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                           const gchar*, GVariant* parameters, gpointer self) {
  // A copy runs, so that the handler may end the subscription that called it.
  const auto handler = static_cast<DBusSignal*>(self)->handler_;
  // Once the handler runs, `self` may be destroyed, so nothing after this may read it.
  handler(path, parameters);
}

}  // namespace velumetra::runtime
