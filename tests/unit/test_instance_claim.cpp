// The claim on the display's name on a private session bus, against a holder that goes away
// while it is being asked, as a program killed or crashed a moment before a new start does.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/instance_claim_gio.hpp"

namespace velumetra::runtime {
namespace {

constexpr const char* kName = "org.example.claim.x11_9";
constexpr const char* kPath = "/org/example/claim/x11_9";  // GApplication's path for that name

constexpr const char* kActionsXml = R"(
<node>
  <interface name="org.gtk.Actions">
    <method name="DescribeAll"><arg type="a{s(bgav)}" direction="out"/></method>
  </interface>
</node>)";

// Owns the name on a connection and a thread of its own; asked anything at the application's
// path, it leaves the bus without answering.
class VanishingHolder {
 public:
  explicit VanishingHolder(std::string address) {
    std::promise<void> ready;
    auto owned = ready.get_future();
    thread_ = std::thread([this, address = std::move(address), &ready] { run(address, ready); });
    owned.wait();
  }
  ~VanishingHolder() { thread_.join(); }
  VanishingHolder(const VanishingHolder&) = delete;
  VanishingHolder& operator=(const VanishingHolder&) = delete;

  bool asked() const { return asked_; }

 private:
  void run(const std::string& address, std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    GVariantPtr owned(g_dbus_connection_call_sync(
        connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kName, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kActionsXml, nullptr));
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    const auto registration = g_dbus_connection_register_object(
        connection.get(), kPath, node.get()->interfaces[0], &vtable, this, nullptr, nullptr);
    ready.set_value();
    while (!asked_) g_main_context_iteration(context, TRUE);
    g_dbus_connection_unregister_object(connection.get(), registration);
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    connection.reset();
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    // No answer: the connection closes with the call unanswered.
    g_object_unref(invocation);
    static_cast<VanishingHolder*>(self)->asked_ = true;
  }

  std::thread thread_;
  std::atomic<bool> asked_ = false;
};

TEST(InstanceClaim, AHolderThatGoesAwayWhileAskedLeavesTheNameToThisStart) {
  GObjectPtr<GTestDBus> bus(g_test_dbus_new(G_TEST_DBUS_NONE));
  g_test_dbus_up(bus.get());
  {
    VanishingHolder holder(g_test_dbus_get_bus_address(bus.get()));
    auto claim = InstanceClaimGio::take(kName);
    ASSERT_TRUE(claim.ok()) << claim.error().message;
    EXPECT_TRUE(holder.asked());
    EXPECT_FALSE(claim.value()->held_elsewhere());
  }
  g_test_dbus_down(bus.get());
}

}  // namespace
}  // namespace velumetra::runtime
