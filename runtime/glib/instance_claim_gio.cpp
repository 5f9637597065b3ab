#include "runtime/glib/instance_claim_gio.hpp"

#include "runtime/core/localized.hpp"

namespace velumetra::runtime {
namespace {

bool has_owner(GDBusConnection* bus, const std::string& name) {
  GErrorOut error;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, error.out()));
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

// The request is sent without waiting for an answer: what is queued must leave before the
// process does.
void send_activate(GApplication* application) {
  g_application_activate(application);
  if (auto* bus = g_application_get_dbus_connection(application)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
}

}  // namespace

Result<std::unique_ptr<InstanceClaim>> InstanceClaimGio::take(const std::string& name) {
  GObjectPtr<GApplication> application(
      g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GErrorOut error;
  if (!g_application_register(application.get(), nullptr, error.out())) {
    return fail(localized("cannot tell whether Velumetra already runs on this display: ") +
                std::string(error.message()));
  }
  return std::unique_ptr<InstanceClaim>(new InstanceClaimGio(std::move(application)));
}

InstanceClaimGio::InstanceClaimGio(GObjectPtr<GApplication> application)
    : application_(std::move(application)) {}

InstanceClaimGio::~InstanceClaimGio() {
  // Dropping the application gives the name back at once, before the rest of the ending.
  g_signal_handlers_disconnect_by_data(application_.get(), this);
}

bool InstanceClaimGio::held_elsewhere() const {
  return g_application_get_is_remote(application_.get());
}

void InstanceClaimGio::ask_holder_to_show() {
  send_activate(application_.get());
}

void InstanceClaimGio::on_asked_to_show(std::function<void()> handler) {
  handler_ = std::move(handler);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
}

void InstanceClaimGio::on_activate(GApplication*, gpointer self) {
  auto* claim = static_cast<InstanceClaimGio*>(self);
  if (claim->handler_) claim->handler_();
}

bool ask_holder_of_name_to_show(const std::string& name) {
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus || !has_owner(bus.get(), name)) return false;
  // A launcher never takes the name, so a start that ends at once cannot stand in for the program.
  GObjectPtr<GApplication> launcher(g_application_new(name.c_str(), G_APPLICATION_IS_LAUNCHER));
  if (!g_application_register(launcher.get(), nullptr, nullptr)) return false;
  send_activate(launcher.get());
  return true;
}

}  // namespace velumetra::runtime
