#include "runtime/instance_claim_gio.hpp"

#include "runtime/one_instance.hpp"
#include "runtime/overlay_layer_shell.hpp"

namespace velumetra::runtime {
namespace {

bool has_owner(GDBusConnection* bus, const std::string& name) {
  GErrorOut error;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, error.out());
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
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

Result<std::unique_ptr<InstanceClaim>> InstanceClaim::take(const std::string& name) {
  GObjectPtr<GApplication> application(
      g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GErrorOut error;
  if (!g_application_register(application.get(), nullptr, error.out())) {
    return fail("cannot tell whether Velumetra already runs on this display: " +
                std::string(error.message()));
  }
  return std::unique_ptr<InstanceClaim>(new InstanceClaim(std::move(application)));
}

InstanceClaim::InstanceClaim(GObjectPtr<GApplication> application)
    : application_(std::move(application)) {}

InstanceClaim::~InstanceClaim() {
  // Dropping the application gives the name back at once, before the rest of the ending.
  g_signal_handlers_disconnect_by_data(application_.get(), this);
}

bool InstanceClaim::held_elsewhere() const {
  return g_application_get_is_remote(application_.get());
}

void InstanceClaim::ask_holder_to_show() {
  send_activate(application_.get());
}

void InstanceClaim::on_asked_to_show(std::function<void()> handler) {
  handler_ = std::move(handler);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
}

void InstanceClaim::on_activate(GApplication*, gpointer self) {
  auto* claim = static_cast<InstanceClaim*>(self);
  if (claim->handler_) claim->handler_();
}

DisplayName display_to_open(bool wayland) {
  const char* name = g_getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
  return {wayland ? DisplayKind::wayland : DisplayKind::x11, name ? name : ""};
}

bool show_running_instance(std::string_view identifier) {
  const auto name = instance_name(identifier, display_to_open(layer_shell_session()));
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus || !has_owner(bus.get(), name)) return false;
  // A launcher never takes the name, so a start that ends at once cannot stand in for the program.
  GObjectPtr<GApplication> launcher(g_application_new(name.c_str(), G_APPLICATION_IS_LAUNCHER));
  if (!g_application_register(launcher.get(), nullptr, nullptr)) return false;
  send_activate(launcher.get());
  return true;
}

}  // namespace velumetra::runtime
