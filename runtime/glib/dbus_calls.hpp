// D-Bus calls and signal subscriptions whose answers may come after the one who asked is gone:
// a call made with a cancellable that is cancelled first never runs its `done`, and a
// subscription ends with its handle, so neither reaches an object that no longer lives.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace velumetra::runtime {

// `reply` is null on failure, `error` then says why. Neither outlives the call of `done`.
using DBusReply = std::function<void(GVariant* reply, const GError* error)>;

// Asynchronous; never starts the service: a desktop service that is not running is not there.
void call_dbus_method(GDBusConnection* bus, const char* destination, const char* path,
                      const char* interface, const char* method, GVariant* parameters,
                      const GVariantType* reply_type, GCancellable* cancellable, DBusReply done);

// One signal subscription for as long as the object lives; `handler` gets the signal's
// parameters and its object path, and may end the subscription. Any of the filters may be null.
class DBusSignal {
 public:
  using Handler = std::function<void(const char* path, GVariant* parameters)>;
  DBusSignal(GDBusConnection* bus, const char* sender, const char* interface, const char* member,
             const char* path, Handler handler);
  ~DBusSignal();
  DBusSignal(const DBusSignal&) = delete;
  DBusSignal& operator=(const DBusSignal&) = delete;

 private:
  static void on_signal(GDBusConnection*, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* member, GVariant* parameters,
                        gpointer self);

  GDBusConnection* bus_;
  Handler handler_;
  guint id_ = 0;
};

}  // namespace velumetra::runtime
