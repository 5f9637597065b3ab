// The tray icon on a private session bus, seen from a stand-in tray host: the
// host's registrations, the item's properties and methods, and its exported menu.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/tray/tray_icon.hpp"

namespace velumetra::runtime {
namespace {

using namespace std::chrono_literals;

using Variant = GVariantPtr;
using ErrorPtr = GErrorPtr;

// Puts a tray icon on a private message bus and checks what a tray host would see of it. SetUp
// starts the bus and connects a StandInHost; create_tray_icon then finds the same bus through the
// session address in the environment. Item and host share one thread, so calls to the item go
// through call(), which runs the default main context until the answer is in. A test creates the
// item, waits with pump_until for the state it needs, and then reads properties, calls methods or
// walks the exported menu. The item's callbacks land in chosen_entries_ and tray_events_.
const std::string kItemName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// Compared with the whole captured stderr, so a second copy of the line or any other output fails
// the test.
constexpr const char* kNoHostLine =
    "[velumetra] no tray host on the session bus; the tray icon will appear when one starts\n";

// Runs the default main context until `done` holds or the time is up.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is checked before the deadline, so one that already holds returns true without
  // running the loop.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration must not block, or a quiet bus would hold it past the deadline. It returns
    // FALSE when nothing was dispatched, and the 1 ms sleep then keeps the wait from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// Long enough for anything the item would do in answer to have happened.
void settle() {
  // The condition never holds, so this runs the loop for the full 150 ms and the false result
  // means nothing.
  pump_until([] { return false; }, 150ms);
}

// A finished call sets one of the two: the reply on success, the error on failure.
struct CallOutcome {
  Variant reply;
  ErrorPtr error;
};

// The item answers on this same thread, so every call is asynchronous and the
// main context runs while the answer is awaited.
CallOutcome call(GDBusConnection* connection, const std::string& destination, const char* path,
                 const char* interface, const char* method, GVariant* parameters) {
  // The callback writes into this stack frame. The call's own timeout of 3000 ms is shorter than
  // the 5 s of pump_until, so an unanswered call ends with a timeout error while the frame still
  // exists; keep that order when changing either limit.
  struct Pending {
    bool done = false;
    CallOutcome outcome;
  } pending;
  // The call takes over a floating parameters variant, so callers can pass the result of
  // g_variant_new directly and must not release it or use it again.
  g_dbus_connection_call(
      connection, destination.c_str(), path, interface, method, parameters, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* state = static_cast<Pending*>(data);
        GError* error = nullptr;
        state->outcome.reply.reset(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
        state->outcome.error.reset(error);
        state->done = true;
      },
      &pending);
  pump_until([&] { return pending.done; });
  // A member of a local is not moved implicitly on return, hence the explicit move.
  return std::move(pending.outcome);
}

// A tray host as far as the item can tell: it owns the watcher's name and
// records every RegisterStatusNotifierItem it receives.
class StandInHost {
 public:
  struct Registration {
    std::string sender;
    std::string service;
  };

  // Only exports the watcher object; the name is claimed in start(). A test can thus create the
  // item before, during or after the time a host is present.
  explicit StandInHost(GDBusConnection* connection) : connection_(connection) {
    GError* error = nullptr;
    node_.reset(g_dbus_node_info_new_for_xml(R"xml(
      <node><interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
      </interface></node>)xml",
                                             &error));
    EXPECT_EQ(error, nullptr);
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    // `this` is the user data of every incoming call, so the host must stay at one address until
    // its destructor unregisters the object. Calls are delivered through the main context, which
    // means registrations only arrive while a test pumps it.
    registration_id_ =
        g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                          node_->interfaces[0], &vtable, this, nullptr, &error);
    EXPECT_NE(registration_id_, 0u) << (error ? error->message : "");
  }
  // Uses the borrowed connection, so the host has to be destroyed before the connection is
  // released.
  ~StandInHost() { g_dbus_connection_unregister_object(connection_, registration_id_); }

  void start() {
    // Flag 4 asks the bus not to queue the request, so a name that is already taken fails at once.
    // The answer 1 means the caller is now the primary owner.
    EXPECT_EQ(bus_request("RequestName", g_variant_new("(su)", kWatcherName, 4u)), 1u);
  }
  // Gives up the name but leaves the object and the recorded registrations in place, so counts run
  // on across a stop and a new start.
  void stop() { EXPECT_EQ(bus_request("ReleaseName", g_variant_new("(s)", kWatcherName)), 1u); }

  const std::vector<Registration>& registrations() const { return registrations_; }

 private:
  // The bus daemon answers on its own, so these calls may block.
  guint32 bus_request(const char* method, GVariant* parameters) {
    Variant reply(g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        method, parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr));
    // Stays 0 when the call fails, which neither start() nor stop() accepts, so a failed request
    // shows up in their expectations.
    guint32 answer = 0;
    if (reply) g_variant_get(reply.get(), "(u)", &answer);
    return answer;
  }

  // Keeps the sender next to the argument: the bus fills in the sender with the caller's unique
  // name, while the service string is whatever the item chose to announce.
  static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                      const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self) {
    const gchar* service = nullptr;
    // "&s" borrows the text from parameters; Registration copies it into a std::string before the
    // call ends.
    g_variant_get(parameters, "(&s)", &service);
    static_cast<StandInHost*>(self)->registrations_.push_back({sender, service});
    // The method declares no output, so a null value sends the empty reply. Without an answer the
    // item's call would stay open until it timed out.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Borrowed from the fixture, which owns the connection.
  GDBusConnection* connection_;
  GDBusNodeInfoPtr node_;
  guint registration_id_ = 0;
  std::vector<Registration> registrations_;
};

// 2x2 RGBA with every byte distinct per pixel, so a swapped channel, a wrong
// byte order or a reordered pixel all show.
constexpr std::array<std::uint8_t, 16> kRgbaFixture{
    0x11, 0x22, 0x33, 0x44,  // top left
    0xff, 0x00, 0x00, 0x80,  // top right
    0x00, 0xff, 0x00, 0xff,  // bottom left
    0x01, 0x02, 0xfe, 0x00,  // bottom right
};
// The same pixels in the same order, with the last byte of each moved to the front: 11 22 33 44
// becomes 44 11 22 33. Colour bytes are not scaled by alpha, so ff 00 00 at alpha 80 keeps its ff,
// and 01 02 fe survives alpha 00.
constexpr std::array<std::uint8_t, 16> kArgbFixture{
    0x44, 0x11, 0x22, 0x33,  //
    0x80, 0xff, 0x00, 0x00,  //
    0xff, 0x00, 0xff, 0x00,  //
    0x00, 0x01, 0x02, 0xfe,  //
};

// `label` goes into the tray description, `label_on_bus` is what a host must read back.
struct MenuEntryCase {
  std::string id;
  std::string label;
  bool enabled;
  std::string label_on_bus;  // an underscore would otherwise mark a mnemonic
};

// The last entry covers two rules at once: it is disabled, and its underscore must arrive doubled,
// "Plus tard_2" as "Plus tard__2". Labels have to stay distinct because menu_id_of finds entries
// by them.
const std::vector<MenuEntryCase> kMenu{
    {"show", "Afficher Velumetra", true, "Afficher Velumetra"},
    {"quit", "Quitter", true, "Quitter"},
    {"later", "Plus tard_2", false, "Plus tard__2"},
};

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_.reset(g_test_dbus_new(G_TEST_DBUS_NONE));
    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it, so this has to happen before
    // any test creates an icon.
    g_test_dbus_up(bus_.get());
    GError* error = nullptr;
    // The host gets a connection of its own instead of the shared session one, so its unique name
    // differs from the item's and calls between them really cross the bus. The message-bus flag
    // makes GLib say hello to the daemon, without which there would be no unique name.
    host_connection_.reset(g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_.get()),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    ASSERT_TRUE(host_connection_) << error->message;
    host_ = std::make_unique<StandInHost>(host_connection_.get());
  }

  void TearDown() override {
    // The order matters: the item goes while the bus can still carry its last messages, the host
    // before the connection it borrows, and the connection before the daemon stops.
    item_.reset();
    settle();  // lets the item's last calls finish, so the bus can be torn down
    host_.reset();
    g_dbus_connection_close_sync(host_connection_.get(), nullptr, nullptr);
    host_connection_.reset();
    g_test_dbus_down(bus_.get());
    bus_.reset();
  }

  TrayDescription description() {
    TrayDescription tray;
    tray.id = "main-tray";
    tray.tooltip = "Velumetra";
    for (const auto& entry : kMenu) tray.menu.push_back({entry.id, entry.label, entry.enabled});
    tray.icon = RgbaImage{kRgbaFixture, 2, 2};
    // Both callbacks capture the fixture; TearDown destroys the item first, so they cannot run on
    // a fixture that is gone.
    tray.on_menu_entry = [this](const std::string& id) { chosen_entries_.push_back(id); };
    tray.on_tray_event = [this](const TrayEvent& event) { tray_events_.push_back(event); };
    return tray;
  }

  // Returns void because ASSERT_TRUE needs that. The icon is kept in item_ since destroying it
  // takes it off the bus.
  void create_item() {
    auto created = create_tray_icon(description());
    ASSERT_TRUE(created.ok()) << created.error().message;
    item_ = std::move(created.value());
  }

  // Addresses the item by its well-known name, so an answer also shows that the item owns that
  // name.
  CallOutcome call_item(const char* interface, const char* method, GVariant* parameters) {
    return call(host_connection_.get(), kItemName, kItemPath, interface, method, parameters);
  }

  // Yields null after recording a failure; callers assert on the value before they use it where a
  // test depends on it.
  Variant item_property(const char* name) {
    auto outcome = call_item("org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", kItemInterface, name));
    if (!outcome.reply) {
      ADD_FAILURE() << name << ": " << outcome.error->message;
      return nullptr;
    }
    // Get answers with a variant inside a tuple. Unpacking "(v)" returns a new reference to the
    // inner value, which the returned Variant then owns.
    GVariant* value = nullptr;
    g_variant_get(outcome.reply.get(), "(v)", &value);
    return Variant(value);
  }

  CallOutcome call_menu(const char* method, GVariant* parameters) {
    // The path is read from the Menu property for each call instead of being fixed here, so the
    // menu tests also fail if the property names the wrong object. `path` has to live until call()
    // returns, as the string is borrowed from it.
    auto path = item_property("Menu");
    return call(host_connection_.get(), kItemName, g_variant_get_string(path.get(), nullptr),
                "com.canonical.dbusmenu", method, parameters);
  }

  std::string name_owner(const std::string& name) {
    auto outcome = call(host_connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", name.c_str()));
    // The bus answers with an error for a name nobody owns, so an empty string means no owner; any
    // other failed call gives the same result.
    if (!outcome.reply) return "";
    const gchar* owner = nullptr;
    g_variant_get(outcome.reply.get(), "(&s)", &owner);
    return owner;
  }

  // The root's children from GetLayout, as (dbusmenu id, properties).
  std::vector<std::pair<gint32, Variant>> menu_children() {
    // Asks for parent 0, the root, at depth -1, the whole tree; the empty name list requests all
    // properties.
    auto layout =
        call_menu("GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    EXPECT_TRUE(layout.reply) << (layout.error ? layout.error->message : "");
    std::vector<std::pair<gint32, Variant>> children;
    if (!layout.reply) return children;
    // The reply holds a revision and the root item, and an item is (id, properties, children).
    // Child 1 of the reply is therefore the root, and child 2 of the root is its list of entries.
    Variant root(g_variant_get_child_value(layout.reply.get(), 1));
    Variant items(g_variant_get_child_value(root.get(), 2));
    for (gsize at = 0; at < g_variant_n_children(items.get()); ++at) {
      // Entries come wrapped in a variant, so there is one step to fetch the wrapper and one to
      // open it.
      Variant boxed(g_variant_get_child_value(items.get(), at));
      Variant child(g_variant_get_variant(boxed.get()));
      gint32 id = 0;
      GVariant* properties = nullptr;
      // "@a{sv}" hands out a new reference that the Variant below takes over; the null pointer
      // skips the entry's own children.
      g_variant_get(child.get(), "(i@a{sv}@av)", &id, &properties, nullptr);
      children.emplace_back(id, Variant(properties));
    }
    return children;
  }

  // The exporter picks the numeric ids, so tests look them up by label. A missing label records a
  // failure and gives -1.
  gint32 menu_id_of(const std::string& label_on_bus) {
    for (auto& [id, properties] : menu_children()) {
      const gchar* label = nullptr;
      if (g_variant_lookup(properties.get(), "label", "&s", &label) && label_on_bus == label) {
        return id;
      }
    }
    ADD_FAILURE() << "no menu entry labelled " << label_on_bus;
    return -1;
  }

  GObjectPtr<GTestDBus> bus_;
  GObjectPtr<GDBusConnection> host_connection_;
  std::unique_ptr<StandInHost> host_;
  std::unique_ptr<TrayIcon> item_;
  std::vector<std::string> chosen_entries_;
  std::vector<TrayEvent> tray_events_;
};

// --- Registration with the tray host ---------------------------------------------------

TEST_F(TrayIconTest, RegistersItsOwnNameWithARunningHost) {
  // Started before the icon exists, so the item should find a host at once and print nothing.
  host_->start();
  testing::internal::CaptureStderr();
  create_item();
  ASSERT_TRUE(pump_until([&] { return !host_->registrations().empty(); }));
  // Leaves time for an unwanted second registration to arrive before the count is compared with 1.
  settle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ASSERT_EQ(host_->registrations().size(), 1u);
  const auto& registration = host_->registrations().front();
  EXPECT_EQ(registration.service, kItemName);
  // The announced name must belong to the connection that sent the registration; with process id
  // 4242 that name is "org.kde.StatusNotifierItem-4242-1".
  EXPECT_EQ(name_owner(kItemName), registration.sender);
  EXPECT_EQ(item_->id(), "main-tray");
}

TEST_F(TrayIconTest, WithoutAHostSaysSoOnceAndRegistersWheneverOneAppears) {
  testing::internal::CaptureStderr();
  create_item();
  // With no host on the bus, creation has to succeed all the same, and the item gets time to
  // notice and write its line.
  settle();
  EXPECT_TRUE(host_->registrations().empty());

  host_->start();
  ASSERT_TRUE(pump_until([&] { return host_->registrations().size() == 1; }));
  host_->stop();
  // Lets the item see the name lose its owner before it is taken again.
  settle();
  host_->start();
  // The count runs over both starts, so 2 means one registration for each appearance of the host.
  ASSERT_TRUE(pump_until([&] { return host_->registrations().size() == 2; }));
  settle();

  // No host was there before the first start nor between stop and the second start, yet the line
  // may appear just once.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoHostLine);
  for (const auto& registration : host_->registrations()) {
    EXPECT_EQ(registration.service, kItemName);
  }
  // Still exported the whole time: the host can reach it.
  EXPECT_TRUE(item_property("Id"));
}

TEST_F(TrayIconTest, DestroyingTheIconTakesItOffTheBus) {
  host_->start();
  create_item();
  ASSERT_TRUE(pump_until([&] { return !host_->registrations().empty(); }));
  // A copy of the unique name is needed, because the well-known name no longer leads anywhere once
  // the icon is destroyed.
  const auto unique_name = host_->registrations().front().sender;

  item_.reset();
  settle();

  EXPECT_EQ(name_owner(kItemName), "");
  // The connection itself stays (it is the process's session bus): the object is gone.
  auto activate = call(host_connection_.get(), unique_name, kItemPath, kItemInterface, "Activate",
                       g_variant_new("(ii)", 0, 0));
  // The connection can still be reached, so an error reply shows that the object was unexported,
  // and the empty event list that no callback ran.
  EXPECT_FALSE(activate.reply);
  EXPECT_TRUE(tray_events_.empty());
}

// --- Properties ----------------------------------------------------------------------------

TEST_F(TrayIconTest, PropertiesDescribeTheIcon) {
  host_->start();
  create_item();
  ASSERT_TRUE(pump_until([&] { return !host_->registrations().empty(); }));

  // Expected values in GVariant text form with type annotations, which is why the empty pixmap
  // list in ToolTip reads "@a(iiay) []". The tooltip text serves as Title as well as the tooltip's
  // own title.
  const std::vector<std::pair<const char*, std::string>> printed{
      {"Category", "'ApplicationStatus'"},
      {"Id", "'main-tray'"},
      {"Title", "'Velumetra'"},
      {"Status", "'Active'"},
      {"ItemIsMenu", "false"},
      {"ToolTip", "('', @a(iiay) [], 'Velumetra', '')"},
  };
  for (const auto& [name, expected] : printed) {
    auto value = item_property(name);
    ASSERT_TRUE(value) << name;
    GCharPtr text(g_variant_print(value.get(), TRUE));
    EXPECT_EQ(std::string(text.get()), expected) << name;
  }

  auto menu = item_property("Menu");
  ASSERT_TRUE(menu);
  // A plain string with the same text would not do: the type has to be an object path.
  EXPECT_TRUE(g_variant_is_of_type(menu.get(), G_VARIANT_TYPE_OBJECT_PATH));
  EXPECT_FALSE(menu_children().empty()) << "the Menu property names the exported menu";
}

TEST_F(TrayIconTest, IconPixmapIsArgbInNetworkByteOrder) {
  host_->start();
  create_item();
  ASSERT_TRUE(pump_until([&] { return !host_->registrations().empty(); }));

  auto pixmaps = item_property("IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  Variant pixmap(g_variant_get_child_value(pixmaps.get(), 0));
  gint32 width = 0;
  gint32 height = 0;
  GVariant* bytes = nullptr;
  g_variant_get(pixmap.get(), "(ii@ay)", &width, &height, &bytes);
  // Takes over the reference that "@ay" handed out; `data` below points into it.
  Variant owned_bytes(bytes);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  // Comparing whole vectors checks the length too: 2 x 2 pixels of 4 bytes make 16.
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size),
            std::vector<std::uint8_t>(kArgbFixture.begin(), kArgbFixture.end()));
}

TEST_F(TrayIconTest, WithoutAnImageThePixmapListIsEmpty) {
  auto tray = description();
  tray.icon.reset();
  auto created = create_tray_icon(std::move(tray));
  ASSERT_TRUE(created.ok()) << created.error().message;
  item_ = std::move(created.value());
  // No host is started here, so there is no registration to wait for; the name gaining an owner
  // shows that the item is up.
  ASSERT_TRUE(pump_until([&] { return !name_owner(kItemName).empty(); }));

  auto pixmaps = item_property("IconPixmap");
  ASSERT_TRUE(pixmaps);
  EXPECT_EQ(g_variant_n_children(pixmaps.get()), 0u);
}

TEST_F(TrayIconTest, AnImageWhoseBufferDoesNotMatchItsSizeIsRefused) {
  auto tray = description();
  // Twelve bytes where 2 x 2 x 4 = 16 are needed. The message must name the size that was given.
  tray.icon = RgbaImage{std::span(kRgbaFixture).first(12), 2, 2};
  auto created = create_tray_icon(std::move(tray));
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.error().message.find("12 bytes"), std::string::npos) << created.error().message;
}

// --- Methods ---------------------------------------------------------------------------

TEST_F(TrayIconTest, ActivateIsALeftClickReleaseAndNothingElseIsAnEvent) {
  host_->start();
  create_item();
  ASSERT_TRUE(pump_until([&] { return !host_->registrations().empty(); }));

  // Each of these must be answered without an error, yet none may reach on_tray_event. The
  // variants are floating and used once, by the single call made for each.
  const std::vector<std::pair<const char*, GVariant*>> quiet_methods{
      {"ContextMenu", g_variant_new("(ii)", 10, 20)},
      {"SecondaryActivate", g_variant_new("(ii)", 10, 20)},
      {"Scroll", g_variant_new("(is)", 120, "vertical")},
  };
  for (const auto& [method, parameters] : quiet_methods) {
    auto outcome = call_item(kItemInterface, method, parameters);
    // gtest evaluates the streamed text only when the check fails, so the null error of a
    // successful call is not dereferenced.
    EXPECT_TRUE(outcome.reply) << method << ": " << outcome.error->message;
  }
  settle();
  EXPECT_TRUE(tray_events_.empty());

  auto activated = call_item(kItemInterface, "Activate", g_variant_new("(ii)", 10, 20));
  ASSERT_TRUE(activated.reply) << activated.error->message;
  // There is no settle() before this: the event must have been delivered by the time the reply is
  // in.
  ASSERT_EQ(tray_events_.size(), 1u);
  EXPECT_EQ(tray_events_[0].kind, TrayEventKind::click);
  EXPECT_EQ(tray_events_[0].button, MouseButton::left);
  EXPECT_EQ(tray_events_[0].state, ButtonState::up);
}

// --- Menu ------------------------------------------------------------------------------

TEST_F(TrayIconTest, MenuLayoutHoldsExactlyTheEntriesInOrder) {
  host_->start();
  create_item();
  ASSERT_TRUE(pump_until([&] { return !host_->registrations().empty(); }));

  auto children = menu_children();
  // Fatal, so that children[at] stays in range below; it also rules out extra entries.
  ASSERT_EQ(children.size(), kMenu.size());
  for (std::size_t at = 0; at < kMenu.size(); ++at) {
    const auto& properties = children[at].second;
    const gchar* label = nullptr;
    ASSERT_TRUE(g_variant_lookup(properties.get(), "label", "&s", &label)) << kMenu[at].id;
    EXPECT_EQ(label, kMenu[at].label_on_bus);
    gboolean enabled = TRUE;  // dbusmenu leaves out a property at its default
    g_variant_lookup(properties.get(), "enabled", "b", &enabled);
    EXPECT_EQ(static_cast<bool>(enabled), kMenu[at].enabled) << kMenu[at].id;
    const gchar* type = nullptr;
    // An absent type is fine, and the lookup on the left keeps the null `type` from being turned
    // into a string.
    EXPECT_FALSE(g_variant_lookup(properties.get(), "type", "&s", &type) &&
                 std::string(type) == "separator");
  }
}

TEST_F(TrayIconTest, AClickedEventChoosesThatEntryOnlyWhenEnabled) {
  host_->start();
  create_item();
  ASSERT_TRUE(pump_until([&] { return !host_->registrations().empty(); }));

  for (const auto& entry : kMenu) {
    // Callbacks append across rounds, so each entry starts from an empty list.
    chosen_entries_.clear();
    const gint32 id = menu_id_of(entry.label_on_bus);
    // Event types other than a click must be accepted but choose nothing, even on an enabled
    // entry.
    for (const char* event : {"hovered", "opened", "closed"}) {
      auto outcome =
          call_menu("Event", g_variant_new("(isvu)", id, event, g_variant_new_int32(0), 0u));
      EXPECT_TRUE(outcome.reply) << event;
    }
    settle();
    EXPECT_TRUE(chosen_entries_.empty()) << entry.id;

    auto clicked =
        call_menu("Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_TRUE(clicked.reply) << clicked.error->message;
    settle();
    // A click on the disabled entry "later" still gets a normal reply; the only difference is that
    // on_menu_entry is not called.
    const auto expected =
        entry.enabled ? std::vector<std::string>{entry.id} : std::vector<std::string>{};
    EXPECT_EQ(chosen_entries_, expected) << entry.id;
  }
}

// --- Without a session bus ---------------------------------------------------------------

TEST(TrayIconWithoutBus, CreationFailsWithAReason) {
  // Overwrites the address with a socket that does not exist, so a real session bus on the machine
  // cannot make creation succeed. Fixture tests set the address again when they start their own
  // bus.
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velumetra-test-bus", TRUE);
  TrayDescription tray;
  tray.id = "main-tray";
  auto created = create_tray_icon(std::move(tray));
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.error().message.find("session bus"), std::string::npos)
      << created.error().message;
}

}  // namespace
}  // namespace velumetra::runtime
