#include "runtime/glib/instance_claim_gio.hpp"

#include <utility>

#include "runtime/core/localized.hpp"

namespace velumetra::runtime {
namespace {

constexpr const char* kRequestAction = "request";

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

// Sent the same way as Activate: the holder's action, activated over the bus.
void send_request(GApplication* application, const std::string& request) {
  g_action_group_activate_action(G_ACTION_GROUP(application), kRequestAction,
                                 g_variant_new_string(request.c_str()));
  if (auto* bus = g_application_get_dbus_connection(application)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
}

// A launcher never takes the name, so a start that ends at once cannot stand in for the program.
GObjectPtr<GApplication> launcher_for(const std::string& name) {
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus || !has_owner(bus.get(), name)) return {};
  GObjectPtr<GApplication> launcher(g_application_new(name.c_str(), G_APPLICATION_IS_LAUNCHER));
  if (!g_application_register(launcher.get(), nullptr, nullptr)) return {};
  return launcher;
}

// A holder that ends while it is being asked (it was killed, or crashed) answers nothing: the
// name is free once the bus has seen it go.
bool holder_went_away(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

}  // namespace

Result<std::unique_ptr<InstanceClaim>> InstanceClaimGio::take(const std::string& name) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    GObjectPtr<GApplication> application(
        g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    // Offered from the moment the name is held: a request that comes while the program is still
    // starting waits for it.
    GObjectPtr<GSimpleAction> request(g_simple_action_new(kRequestAction, G_VARIANT_TYPE_STRING));
    g_action_map_add_action(G_ACTION_MAP(application.get()), G_ACTION(request.get()));
    GErrorOut error;
    if (g_application_register(application.get(), nullptr, error.out())) {
      return std::unique_ptr<InstanceClaim>(
          new InstanceClaimGio(std::move(application), std::move(request)));
    }
    if (attempt == kAttempts || !holder_went_away(error.get())) {
      return fail(localized("cannot tell whether Velumetra already runs on this display: ") +
                  std::string(error.message()));
    }
  }
}

InstanceClaimGio::InstanceClaimGio(GObjectPtr<GApplication> application,
                                   GObjectPtr<GSimpleAction> request)
    : application_(std::move(application)), request_action_(std::move(request)) {
  g_signal_connect(request_action_.get(), "activate", G_CALLBACK(on_request_action), this);
}

InstanceClaimGio::~InstanceClaimGio() {
  // Dropping the application gives the name back at once, before the rest of the ending.
  g_signal_handlers_disconnect_by_data(application_.get(), this);
  g_signal_handlers_disconnect_by_data(request_action_.get(), this);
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

void InstanceClaimGio::ask_holder(const std::string& request) {
  send_request(application_.get(), request);
}

void InstanceClaimGio::on_request(std::function<void(const std::string&)> handler) {
  request_handler_ = std::move(handler);
  for (const auto& request : std::exchange(early_requests_, {})) request_handler_(request);
}

void InstanceClaimGio::on_request_action(GSimpleAction*, GVariant* parameter, gpointer self) {
  auto* claim = static_cast<InstanceClaimGio*>(self);
  std::string request = g_variant_get_string(parameter, nullptr);
  if (claim->request_handler_) {
    claim->request_handler_(request);
  } else {
    claim->early_requests_.push_back(std::move(request));
  }
}

bool ask_holder_of_name_to_show(const std::string& name) {
  auto launcher = launcher_for(name);
  if (!launcher) return false;
  send_activate(launcher.get());
  return true;
}

bool hand_request_to_holder_of_name(const std::string& name, const std::string& request) {
  auto launcher = launcher_for(name);
  if (!launcher) return false;
  send_request(launcher.get(), request);
  return true;
}

}  // namespace velumetra::runtime
