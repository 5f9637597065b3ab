#include "runtime/session/global_shortcuts_portal.hpp"

#include <cstdio>
#include <string_view>

namespace velumetra::runtime {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";

void tell(const std::string& line) {
  std::fprintf(stderr, "[velumetra] %s\n", line.c_str());
  std::fflush(stderr);
}

// Where the portal puts the Request object of a call with `token`: the caller's unique name
// without its colon, dots made underscores.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (auto& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

}  // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(GlobalShortcut shortcut,
                                             std::function<void()> activated)
    : shortcut_(std::move(shortcut)),
      activated_(std::move(activated)),
      bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)),
      pending_(g_cancellable_new()) {
  if (!bus_) return;
  name_watch_ = g_bus_watch_name_on_connection(bus_.get(), kPortal, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               on_appeared, on_vanished, this, nullptr);
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() {
  g_cancellable_cancel(pending_.get());
  if (name_watch_) g_bus_unwatch_name(name_watch_);
  response_.reset();
  activation_.reset();
  if (!session_handle_.empty()) {
    // Sent without waiting; the portal also ends the session when our connection goes.
    g_dbus_connection_call(bus_.get(), kPortal, session_handle_.c_str(), kSession, "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  }
}

void GlobalShortcutsPortal::on_appeared(GDBusConnection*, const gchar*, const gchar*,
                                        gpointer self) {
  static_cast<GlobalShortcutsPortal*>(self)->ask_version();
}

void GlobalShortcutsPortal::on_vanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<GlobalShortcutsPortal*>(self)->forget_portal();
}

// A portal that ended took its session along; what it still owed us never comes.
void GlobalShortcutsPortal::forget_portal() {
  g_cancellable_cancel(pending_.get());
  pending_.reset(g_cancellable_new());
  response_.reset();
  activation_.reset();
  session_handle_.clear();
}

// The interface is offered when its version can be read; a portal without it answers an error.
void GlobalShortcutsPortal::ask_version() {
  call_dbus_method(bus_.get(), kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                   g_variant_new("(ss)", kShortcuts, "version"), G_VARIANT_TYPE("(v)"),
                   pending_.get(), [this](GVariant* reply, const GError*) {
                     if (reply) create_session();
                   });
}

void GlobalShortcutsPortal::request(const char* method, GVariant* parameters_before_options,
                                    Response done) {
  const std::string token = "velumetra" + std::to_string(++next_token_);
  auto answer = [done = std::move(done)](const char*, GVariant* parameters) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    GVariantPtr owned(results);
    done(code, owned.get());
  };
  // Listened to before the call, so that a quick answer is not missed.
  response_ = std::make_unique<DBusSignal>(bus_.get(), kPortal, kRequest, "Response",
                                           request_path(bus_.get(), token).c_str(), answer);
  // The method's arguments, then its options with the token.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_TUPLE);
  if (parameters_before_options) {
    GVariantPtr before(g_variant_ref_sink(parameters_before_options));
    GVariantIter iter;
    g_variant_iter_init(&iter, before.get());
    while (GVariant* child = g_variant_iter_next_value(&iter)) {
      g_variant_builder_add_value(&arguments, child);
      g_variant_unref(child);
    }
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  if (std::string_view(method) == "CreateSession") {
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(token.c_str()));
  }
  g_variant_builder_add_value(&arguments, g_variant_builder_end(&options));
  call_dbus_method(
      bus_.get(), kPortal, kPortalPath, kShortcuts, method, g_variant_builder_end(&arguments),
      G_VARIANT_TYPE("(o)"), pending_.get(),
      [this, answer = std::move(answer), token](GVariant* reply, const GError* error) {
        if (!reply) {
          tell(std::string("the desktop's global shortcuts did not answer: ") + error->message);
          response_.reset();
          return;
        }
        // An older portal may put the request elsewhere; it says where.
        const gchar* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        if (handle != request_path(bus_.get(), token)) {
          response_ = std::make_unique<DBusSignal>(bus_.get(), kPortal, kRequest, "Response",
                                                   handle, answer);
        }
      });
}

void GlobalShortcutsPortal::create_session() {
  request("CreateSession", nullptr, [this](guint32 code, GVariant* results) {
    const gchar* handle = nullptr;
    if (code != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle)) {
      tell("the desktop gave no global shortcuts session (answer " + std::to_string(code) + ")");
      return;
    }
    session_handle_ = handle;
    listen_for_activation();
    bind_shortcut();
  });
}

void GlobalShortcutsPortal::bind_shortcut() {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "description",
                        g_variant_new_string(shortcut_.description.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(s@a{sv})", shortcut_.id.c_str(),
                        g_variant_builder_end(&properties));
  // No parent window: the portal's choice dialog then stands on its own.
  request("BindShortcuts",
          g_variant_new("(o@a(sa{sv})s)", session_handle_.c_str(),
                        g_variant_builder_end(&shortcuts), ""),
          [](guint32 code, GVariant*) {
            if (code != 0) {
              tell("the desktop did not bind the global shortcut (answer " + std::to_string(code) +
                   ")");
            }
          });
}

void GlobalShortcutsPortal::listen_for_activation() {
  activation_ = std::make_unique<DBusSignal>(
      bus_.get(), kPortal, kShortcuts, "Activated", kPortalPath,
      [this](const char*, GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
        const gchar* session = nullptr;
        const gchar* id = nullptr;
        g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        if (session_handle_ == session && shortcut_.id == id && activated_) activated_();
      });
}

}  // namespace velumetra::runtime
