// The bus name of the one program per display: one name per display, whatever its spelling,
// and always a name the bus and GApplication take.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/instance_name.hpp"

namespace {

using velumetra::runtime::DisplayKind;
using velumetra::runtime::DisplayName;
using velumetra::runtime::instance_name;

constexpr const char* kIdentifier = "com.quarnsby.velumetra";

std::string x11(const char* display) {
  return instance_name(kIdentifier, {DisplayKind::x11, display});
}

std::string wayland(const char* display) {
  return instance_name(kIdentifier, {DisplayKind::wayland, display});
}

TEST(InstanceName, SpellingsOfOneDisplayShareOneName) {
  // The literal pins the exact form; the comparisons below are relative and would still pass if
  // every spelling changed alike.
  EXPECT_EQ(x11(":0"), "com.quarnsby.velumetra.x11_0");
  // The screen after the dot is not part of the name, and "unix" as host means the local display,
  // so ":0.1" and "unix:0.0" both end in x11_0.
  for (const char* same : {":0.0", ":0.1", "unix:0", "unix:0.0"})
    EXPECT_EQ(x11(same), x11(":0")) << same;
  EXPECT_EQ(wayland(""), wayland("wayland-0")) << "GTK's default socket";
}

TEST(InstanceName, OtherDisplaysHaveOtherNames) {
  // Near misses: ":1" is a prefix of ":10", "localhost:10" differs from ":10" by its host alone,
  // and the last socket path ends in "wayland-0".
  const std::string names[] = {
      x11(":0"),
      x11(":1"),
      x11(":10"),
      x11("localhost:10"),
      x11("host.example:0"),
      x11("other.example:0"),
      wayland("wayland-0"),
      wayland("wayland-1"),
      wayland("/run/user/1000/wayland-0"),
  };
  // Starting at i + 1 compares each pair once and no name with itself: 36 pairs for nine names.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    for (std::size_t j = i + 1; j < std::size(names); ++j) EXPECT_NE(names[i], names[j]);
  }
}

TEST(InstanceName, EveryDisplayGivesAValidName) {
  // Bus names stop at 255 bytes, so a host of 400 cannot be carried over whole.
  const std::string long_host(400, 'h');
  const DisplayName displays[] = {
      {DisplayKind::x11, ":0"},
      {DisplayKind::x11, ""},
      {DisplayKind::x11, "[::1]:3.0"},
      {DisplayKind::x11, "/tmp/launch-AbC/org.x:0"},
      {DisplayKind::x11, long_host + ":0"},
      {DisplayKind::x11, "0"},
      {DisplayKind::wayland, "wayland-0"},
      {DisplayKind::wayland, "/run/user/1000/wayland-0"},
      {DisplayKind::wayland, "ünïcode ☃"},
  };
  for (const auto& display : displays) {
    const auto name = instance_name(kIdentifier, display);
    EXPECT_TRUE(g_application_id_is_valid(name.c_str())) << display.name << " -> " << name;
    EXPECT_TRUE(g_dbus_is_name(name.c_str())) << display.name << " -> " << name;
    // Searching back from position 0 can match only at the start, so this is a prefix test, dot
    // included.
    EXPECT_EQ(name.rfind(std::string(kIdentifier) + ".", 0), 0u) << name;
  }
}

}  // namespace
