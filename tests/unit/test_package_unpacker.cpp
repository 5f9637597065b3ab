// Unpacking update packages: what a bundle needs comes out with its kinds and
// permissions, and every entry that could reach outside the bundle folder, or
// make more than a bundle needs, fails the unpack with a clear text.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "services/updater/package_unpacker.hpp"
#include "support/update_fixtures.hpp"

namespace velumetra::services::updater {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::make_package;

// Builds small packages from lists of entries, unpacks them into a folder inside a temporary
// sandbox, and checks the disk as well as the returned result. The destination lies one level
// below the sandbox, so a file that escapes by one step is still found and is removed with the
// sandbox. Tables of hostile entries start each case with an empty destination and may pass their
// own limits. Modes are read with lstat, so a symbolic link reports itself and not its target.
mode_t mode_of(const fs::path& path) {
  // Zeroed first, so a path that does not exist gives mode 0, which equals none of the expected
  // modes.
  struct stat status {};
  ::lstat(path.c_str(), &status);
  // Includes the file type and the set-uid and set-gid bits, so one comparison checks kind,
  // permissions and the absence of special bits.
  return status.st_mode;
}

// A sandbox holding the destination folder, so anything written beside it shows.
class UnpackTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(destination_); }

  // Lists what lies in the sandbox outside the destination; an empty list means nothing escaped.
  // The iterator does not follow links to folders, so a link in the unpacked tree cannot lead the
  // search elsewhere.
  std::vector<std::string> sandbox_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox_.path())) {
      if (!entry.path().string().starts_with(destination_.string())) {
        names.push_back(entry.path().string());
      }
    }
    return names;
  }

  // Must be declared before destination_, whose initializer uses its path; members are initialized
  // in order of declaration.
  test::TempFolder sandbox_;
  fs::path destination_ = sandbox_.path() / "unpacked";
};

TEST_F(UnpackTest, BundleContentKeepsKindsAndPermissionsWithoutSpecialBits) {
  // "share/up" climbs one level, from share to the bundle folder, so its target is still inside
  // and the link is allowed. The folder with mode 0555 comes before the file in it, so applying
  // its mode at once would block writing that file for an ordinary user.
  const auto package = make_package({
      {.name = "Velumetra/", .type = "dir", .mode = 0755},
      {.name = "Velumetra/velumetra", .data = "program", .mode = 0755},
      {.name = "Velumetra/share/", .type = "dir", .mode = 0750},
      {.name = "Velumetra/share/notes.txt", .data = "notes", .mode = 0640},
      {.name = "Velumetra/share/up", .type = "symlink", .target = "../velumetra"},
      {.name = "Velumetra/data", .type = "symlink", .target = "share"},
      {.name = "Velumetra/set-uid", .data = "s", .mode = 04755},
      {.name = "Velumetra/set-gid", .data = "g", .mode = 02711},
      {.name = "Velumetra/read-only/", .type = "dir", .mode = 0555},
      {.name = "Velumetra/read-only/inside", .data = "kept", .mode = 0444},
  });
  auto unpacked = unpack_package(package, destination_);
  ASSERT_TRUE(unpacked) << unpacked.error().message;

  EXPECT_EQ(test::read_file(destination_ / "velumetra"), "program");
  EXPECT_EQ(mode_of(destination_ / "velumetra"), S_IFREG | 0755);
  EXPECT_EQ(mode_of(destination_ / "share"), S_IFDIR | 0750);
  EXPECT_EQ(test::read_file(destination_ / "share/notes.txt"), "notes");
  EXPECT_EQ(mode_of(destination_ / "share/notes.txt"), S_IFREG | 0640);
  // read_symlink returns the stored target text, so this shows that the link was kept as written
  // and not resolved.
  EXPECT_EQ(fs::read_symlink(destination_ / "share/up"), "../velumetra");
  EXPECT_EQ(fs::read_symlink(destination_ / "data"), "share");
  // 04755 must come out as 0755, and 02711 below as 0711: only the special bit is lost.
  EXPECT_EQ(mode_of(destination_ / "set-uid"), S_IFREG | 0755);
  EXPECT_EQ(mode_of(destination_ / "set-gid"), S_IFREG | 0711);
  // A folder's own mode is set after its content was written into it.
  EXPECT_EQ(mode_of(destination_ / "read-only"), S_IFDIR | 0555);
  EXPECT_EQ(test::read_file(destination_ / "read-only/inside"), "kept");
  EXPECT_TRUE(sandbox_entries().empty());
}

TEST_F(UnpackTest, FirstComponentIsDroppedWhateverItIsCalled) {
  // "./velumetra" loses "." and "any-name/sub/file" becomes "sub/file". No entry declares "sub",
  // so the unpacker has to create missing parent folders itself.
  const auto package = make_package({
      {.name = "./velumetra", .data = "dot"},
      {.name = "any-name/sub/file", .data = "deep"},
  });
  auto unpacked = unpack_package(package, destination_);
  ASSERT_TRUE(unpacked) << unpacked.error().message;
  EXPECT_EQ(test::read_file(destination_ / "velumetra"), "dot");
  EXPECT_EQ(test::read_file(destination_ / "sub/file"), "deep");
}

TEST_F(UnpackTest, HostileEntriesFailWithClearTexts) {
  // An absolute path within the sandbox: if the unpacker did write there, sandbox_entries would
  // show it.
  const std::string outside = (sandbox_.path() / "escaped").string();
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string expected;
    // Cases that name no limits run with the defaults of UnpackLimits.
    UnpackLimits limits = {};
  };
  // Paths are followed step by step: in "a/../../escaped" the first ".." returns to the bundle
  // folder and the second leaves it. "a/up/.." looks like "a" as text, but "up" leads to the
  // bundle folder, so the last ".." steps out; links already unpacked must therefore count when a
  // new target is judged. A file below a link is refused even if the link stays inside. For the
  // sizes, 600 and 600 each fit under 1000 but not together.
  const std::vector<Case> cases = {
      {"parent folder component",
       {{.name = "Velumetra/../escaped", .data = "x"}},
       "entry \"Velumetra/../escaped\" leads out of the bundle folder"},
      {"parent folder further down",
       {{.name = "Velumetra/a/../../escaped", .data = "x"}},
       "leads out of the bundle folder"},
      {"absolute path", {{.name = outside, .data = "x"}}, "has an absolute path"},
      {"absolute after the bundle folder",
       {{.name = "Velumetra/" + outside, .data = "x"}},
       "has an absolute path"},
      {"link to an absolute target",
       {{.name = "Velumetra/etc", .type = "symlink", .target = "/etc"}},
       "entry \"Velumetra/etc\" is a symbolic link pointing outside the bundle folder"},
      {"link climbing out",
       {{.name = "Velumetra/sub/out", .type = "symlink", .target = "../../escaped"}},
       "is a symbolic link pointing outside the bundle folder"},
      {"escaping link, then a file written through it",
       {{.name = "Velumetra/out", .type = "symlink", .target = ".."},
        {.name = "Velumetra/out/escaped", .data = "x"}},
       "is a symbolic link pointing outside the bundle folder"},
      {"file written through a link that stays inside",
       {{.name = "Velumetra/real/", .type = "dir"},
        {.name = "Velumetra/alias", .type = "symlink", .target = "real"},
        {.name = "Velumetra/alias/file", .data = "x"}},
       "entry \"Velumetra/alias/file\" would be written through a symbolic link"},
      {"links that escape only one after another",
       {{.name = "Velumetra/a/", .type = "dir"},
        {.name = "Velumetra/a/up", .type = "symlink", .target = ".."},
        {.name = "Velumetra/out", .type = "symlink", .target = "a/up/.."}},
       "\"out\" is a symbolic link pointing outside the bundle folder"},
      {"hard link",
       {{.name = "Velumetra/velumetra", .data = "x"},
        {.name = "Velumetra/copy", .type = "hardlink", .target = "Velumetra/velumetra"}},
       "entry \"Velumetra/copy\" is a hard link"},
      {"FIFO",
       {{.name = "Velumetra/pipe", .type = "fifo"}},
       "is a device, FIFO or socket, which a bundle may not hold"},
      {"device",
       {{.name = "Velumetra/null", .type = "chardev"}},
       "is a device, FIFO or socket, which a bundle may not hold"},
      {"file beside the bundle folder",
       {{.name = "README", .data = "x"}},
       "entry \"README\" lies beside the bundle folder instead of in it"},
      {"one file over the size cap",
       {{.name = "Velumetra/big", .size = 2000}},
       "The update package unpacks to more than 1000 bytes, the limit",
       {.max_content_bytes = 1000}},
      {"files together over the size cap",
       {{.name = "Velumetra/a", .size = 600}, {.name = "Velumetra/b", .size = 600}},
       "unpacks to more than 1000 bytes, the limit",
       {.max_content_bytes = 1000}},
      {"too many entries",
       {{.name = "Velumetra/a"}, {.name = "Velumetra/b"}, {.name = "Velumetra/c"}},
       "The update package holds more than 2 entries, the limit",
       {.max_entries = 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused package may leave entries behind, and these could change the outcome of the next
    // case, so each one gets a fresh folder.
    test::remove_tree(destination_);
    fs::create_directory(destination_);
    auto unpacked = unpack_package(make_package(c.entries), destination_, c.limits);
    ASSERT_FALSE(unpacked);
    // Many expected texts are only the part of the message after the entry's name, so this
    // searches for them instead of comparing the whole.
    EXPECT_NE(unpacked.error().message.find(c.expected), std::string::npos)
        << unpacked.error().message;
    // Comparing with an empty list, instead of calling empty(), makes a failure print the stray
    // paths.
    EXPECT_EQ(sandbox_entries(), std::vector<std::string>{});
  }
}

TEST_F(UnpackTest, LimitsAreCheckedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string expected;
    UnpackLimits limits;
  };
  // In both tables the first entries are within the limit and only the last breaks it: 400 bytes
  // fit, 400 + 700 = 1100 do not. An unpacker that wrote while counting would have left "a"
  // behind, so the empty folder shows that the whole package is counted first.
  const std::vector<Case> cases = {
      {"too many entries",
       {{.name = "Velumetra/a"}, {.name = "Velumetra/b"}, {.name = "Velumetra/c"}},
       "The update package holds more than 2 entries, the limit",
       {.max_entries = 2}},
      {"the last file over the size cap",
       {{.name = "Velumetra/a", .size = 400}, {.name = "Velumetra/b", .size = 700}},
       "The update package unpacks to more than 1000 bytes, the limit",
       {.max_content_bytes = 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::remove_tree(destination_);
    fs::create_directory(destination_);
    auto unpacked = unpack_package(make_package(c.entries), destination_, c.limits);
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error().message, c.expected);
    EXPECT_TRUE(fs::is_empty(destination_)) << "entries were written before the refusal";
  }
}

TEST_F(UnpackTest, NamesThatAreNotUtf8AreShownAsValidText) {
  // The broken component is a folder name like any other: the first ".." cancels it and the second
  // leaves the bundle folder. The refusal names the entry, so its invalid bytes must be replaced
  // before they go into the message.
  auto unpacked = unpack_package(
      make_package({{.name = "Velumetra/\xff\xfe/../../escaped", .data = "x"}}), destination_);
  ASSERT_FALSE(unpacked);
  const auto& message = unpacked.error().message;
  // The length is passed so that the whole message is checked and not just the part before a null
  // byte.
  EXPECT_TRUE(g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr));
  EXPECT_NE(message.find("leads out of the bundle folder"), std::string::npos) << message;
}

TEST_F(UnpackTest, DataThatIsNotAGzipTarArchiveIsRefused) {
  const auto tar_inside = make_package({{.name = "Velumetra/velumetra", .data = "x"}});
  // The gzip tool compresses plain text from its standard input, which gives a valid gzip stream
  // with no tar archive in it.
  const auto gzip_of_text = test::run_command({"gzip", "-c"}, "just some text, not a tar\n").out;
  struct Case {
    const char* name;
    std::string data;
    std::string expected;
  };
  // The first two fail the check for gzip. The last two begin as real gzip data, so they pass it
  // and fail only when the archive is read.
  const std::vector<Case> cases = {
      {"plain text", "not an archive", "The update package is not gzip-compressed"},
      {"empty", "", "The update package is not gzip-compressed"},
      {"gzip but not tar", gzip_of_text, "The update package could not be read: "},
      {"cut short", tar_inside.substr(0, tar_inside.size() / 2),
       "The update package could not be read: "},
  };
  for (const auto& c : cases) {
    auto unpacked = unpack_package(c.data, destination_);
    ASSERT_FALSE(unpacked) << c.name;
    // Only the start is compared, because the texts ending in a colon are followed by a detail of
    // the read error.
    EXPECT_TRUE(unpacked.error().message.starts_with(c.expected))
        << c.name << ": " << unpacked.error().message;
  }
}

}  // namespace
}  // namespace velumetra::services::updater
