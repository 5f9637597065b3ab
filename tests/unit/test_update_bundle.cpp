// Which folder an update may replace, what this build is called in a
// manifest, and which update settings let the program start at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "services/updater/bundle_location.hpp"
#include "services/updater/bundle_marker.hpp"
#include "services/updater/update_target.hpp"
#include "services/updater/updater_config.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velumetra::services::updater;

// The tests below write this id into a marker and also pass it to folder_bundle_path, which
// accepts a folder only when the two agree.
constexpr const char* kAppId = "com.quarnsby.velumetra";

// Owns one directory on disk for the length of a test. Paths built from path() point to nothing
// once the object is destroyed, so it is declared before them.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X characters inside the buffer it is given, so the pattern must be
    // a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "velumetra-bundle-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Calling it twice for the same folder is fine, because create_directories accepts one that
// already exists. The stream is a temporary, so it is flushed and closed at the end of its
// statement and the file is complete when the function returns.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(UpdateBundle, TheExecutablesFolderIsABundleOnlyWithOurMarker) {
  TempFolder root;
  const auto ours = root.path() / "ours";
  write(ours / "velumetra", "program");
  write(ours / kBundleMarkerFileName, R"({"id": "com.quarnsby.velumetra", "version": "1.0.0"})");
  const auto other = root.path() / "other";
  write(other / "velumetra", "program");
  write(other / kBundleMarkerFileName, R"({"id": "org.example.other", "version": "1.0.0"})");
  const auto bare = root.path() / "usr" / "bin";
  write(bare / "velumetra", "program");
  // This marker holds the right id, but as bare text and not as JSON, so finding the id somewhere
  // in the file is not enough.
  const auto garbled = root.path() / "garbled";
  write(garbled / "velumetra", "program");
  write(garbled / kBundleMarkerFileName, "com.quarnsby.velumetra\n");

  // The argument is the path of the program and the result is the folder around it. The other
  // three cases give nullopt: a foreign id, no marker, and an unreadable marker.
  EXPECT_EQ(folder_bundle_path(ours / "velumetra", kAppId), ours);
  EXPECT_EQ(folder_bundle_path(other / "velumetra", kAppId), std::nullopt);
  EXPECT_EQ(folder_bundle_path(bare / "velumetra", kAppId), std::nullopt);
  EXPECT_EQ(folder_bundle_path(garbled / "velumetra", kAppId), std::nullopt);
}

TEST(UpdateBundle, AnAppBundleLiesTwoLevelsAboveContentsMacOS) {
  // Only a path ending in Contents/MacOS is shortened, by two levels. The last two rows lack that
  // ending and come back unchanged, even the one that already lies inside an .app folder.
  const std::pair<const char*, const char*> cases[] = {
      {"/Applications/Velumetra.app/Contents/MacOS", "/Applications/Velumetra.app"},
      {"/Users/me/Apps/Velumetra.app/Contents/MacOS", "/Users/me/Apps/Velumetra.app"},
      {"/opt/velumetra", "/opt/velumetra"},
      {"/Applications/Velumetra.app/Contents", "/Applications/Velumetra.app/Contents"},
  };
  for (const auto& [folder, bundle] : cases) {
    EXPECT_EQ(app_bundle_path(folder), fs::path(bundle)) << folder;
  }
}

TEST(UpdateBundle, TargetKeysGoFromTheBundleTypeToTheFallback) {
  const UpdateTarget target{"linux", "aarch64", "folder"};
  EXPECT_EQ(target.keys(), (std::vector<std::string>{"linux-aarch64-folder", "linux-aarch64"}));
  // These two expectations tie the test to a Linux build. The architecture is left unchecked,
  // since it depends on the machine.
  EXPECT_EQ(current_target().os, "linux");
  EXPECT_EQ(current_target().bundle_type, "folder");
}

TEST(UpdateBundle, EndpointsMustBeHttps) {
  const std::string refusal =
      "The configured updater endpoint must use a secure protocol like `https`.";
  // A single endpoint without https refuses the whole list, as the row with a good first entry
  // shows. The scheme is compared without regard to case, and an address with no scheme is refused
  // too.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"https://updates.example/latest.json"}, true},
      {{"HTTPS://updates.example/{{target}}/latest.json"}, true},
      {{}, true},  // the check itself says there is no endpoint
      {{"http://updates.example/latest.json"}, false},
      {{"https://updates.example/latest.json", "http://mirror.example/latest.json"}, false},
      {{"file:///srv/latest.json"}, false},
      {{"updates.example/latest.json"}, false},
  };
  for (const auto& [endpoints, accepted] : cases) {
    const auto checked = check_updater_config({endpoints, "key"});
    // The label is the last endpoint of the row; the empty row needs its own text because back()
    // on an empty vector is undefined.
    EXPECT_EQ(checked.ok(), accepted) << (endpoints.empty() ? "none" : endpoints.back());
    if (!checked.ok()) {
      EXPECT_EQ(checked.error().message, refusal);
    }
  }
}

}  // namespace
