// Installing verified packages over an installed bundle: a good release takes
// its place whole; every hostile or wrong package leaves the installed bundle
// byte-identical and nothing behind beside it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <sstream>
#include <utility>

#include "services/updater/bundle_installer.hpp"
#include "services/updater/bundle_swap.hpp"
#include "support/update_fixtures.hpp"

namespace velumetra::services::updater {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::make_package;

// Builds small signed packages in memory, installs them over a fake 1.0.0 bundle in a temporary
// folder, and compares the folder before and after. The usual path is release() to make_package(),
// a signature from one of two key pairs shared by the suite, then verify_package() and
// install_bundle() with the values request() fills in. SetUp() lays out a fresh bundle for each
// test. The privileged tests also make the bundle's parent read-only and, when the run is root,
// carry out the attempt in a forked child without root rights, which reports back through a pipe.
constexpr const char* kAppId = "com.quarnsby.velumetra";

std::string marker(const std::string& version, const std::string& id = kAppId) {
  // The pieces join into one JSON line: marker("1.1.0") gives {"id": "com.quarnsby.velumetra",
  // "version": "1.1.0"} and a newline. Tests compare the installed file with this text exactly, so
  // spacing counts.
  return R"({"id": ")" + id + R"(", "version": ")" + version + "\"}\n";
}

// A program that runs here and answers --version as the real one does.
std::string program(const std::string& version) {
  return "#!/bin/sh\necho 'Velumetra " + version + "'\n";
}

// The entries of an honest release of `version`, plus any others.
std::vector<Entry> release(const std::string& version, std::vector<Entry> extra = {}) {
  // Order matters: tests that spoil a single property edit entries[1], the marker, or entries[2],
  // the program, by index. A new entry must go after those two.
  std::vector<Entry> entries = {
      {.name = "Velumetra/", .type = "dir", .mode = 0755},
      {.name = "Velumetra/bundle.json", .data = marker(version), .mode = 0644},
      {.name = "Velumetra/velumetra", .data = program(version), .mode = 0755},
      {.name = "Velumetra/share/", .type = "dir", .mode = 0755},
      {.name = "Velumetra/share/new.txt", .data = "new", .mode = 0644},
  };
  // Extras go at the end, so the indices above hold and an added entry is met after the honest
  // ones.
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

bool newer_than_1_0_0(const runtime::SemanticVersion& version) {
  // Tuples compare left to right, so 1.0.1 and 1.1.0 pass, while 0.9.0 and 1.0.0 itself do not.
  // Anything beyond the three numbers is left out of the comparison.
  return std::tie(version.major, version.minor, version.patch) >
         std::make_tuple(std::uint64_t{1}, std::uint64_t{0}, std::uint64_t{0});
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator leaves out "." and ".." but returns other dot names, so a hidden leftover shows
  // up too.
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets callers compare with a fixed list. The order is
  // by byte, so capitals come before small letters.
  std::sort(names.begin(), names.end());
  return names;
}

class BundleInstallerTest : public ::testing::Test {
 protected:
  // Runs once per test suite, so the derived fixture's suite makes its own keys again after the
  // first suite has dropped its own. Two pairs are needed: the installer is given the public key
  // of `ours_`, and `other_` supplies signatures that must not verify against it.
  static void SetUpTestSuite() {
    keys_folder_ = std::make_unique<test::TempFolder>();
    fs::create_directory(keys_folder_->path() / "ours");
    fs::create_directory(keys_folder_->path() / "other");
    ours_ = std::make_unique<test::MinisignKeys>(keys_folder_->path() / "ours");
    other_ = std::make_unique<test::MinisignKeys>(keys_folder_->path() / "other");
  }
  // The keys go before the temporary folder whose subfolders they were created in.
  static void TearDownTestSuite() {
    ours_.reset();
    other_.reset();
    keys_folder_.reset();
  }

  void SetUp() override {
    // Reachable by the unprivileged user of the privileged-step tests.
    fs::permissions(sandbox_.path(), fs::perms(0755));
    make_installed_bundle(parent_ / "Velumetra");
  }

  // Version 1.0.0, with a read-only folder and a link, as a real install may hold.
  static void make_installed_bundle(const fs::path& bundle) {
    // Creates the bundle's parent as well when it is missing, which SetUp() relies on for `apps`.
    fs::create_directories(bundle / "share");
    test::write_file(bundle / "bundle.json", marker("1.0.0"), fs::perms(0644));
    test::write_file(bundle / "velumetra", "program 1.0.0", fs::perms(0755));
    test::write_file(bundle / "share/old.txt", "old", fs::perms(0644));
    // The target is relative, so the link still leads to the bundle's own `share` after the whole
    // folder is renamed.
    fs::create_symlink("share", bundle / "data");
    fs::create_directory(bundle / "locked");
    test::write_file(bundle / "locked/kept", "kept", fs::perms(0444));
    // Must come last: once the folder is 0555, a user other than root can no longer create `kept`
    // in it. The same mode makes removal harder, since deleting a file needs write permission on
    // its folder.
    fs::permissions(bundle / "locked", fs::perms(0555));
  }

  InstallRequest request(const std::string& announced, const fs::path& bundle) const {
    InstallRequest made;
    made.bundle = bundle;
    made.app_id = kAppId;
    made.program_name = "velumetra";
    // `announced` has to be a valid version, as value() is taken without a check. It stands for
    // what the update announcement promised, apart from what the package says of itself.
    made.announced_version = runtime::SemanticVersion::parse(announced).value();
    made.release_program = "velumetra";
    made.release_target = test::release_target();
    made.product_name = "Velumetra";
    // Fixed at 1.0.0 to agree with the marker make_installed_bundle() writes; change one and the
    // other must follow.
    made.newer_than_running = newer_than_1_0_0;
    made.privileged.authorisation_program = VELUMETRA_STAND_IN_PKEXEC;
    return made;
  }

  // The whole road after the download: verify against our key, then install.
  runtime::Result<void> update(
      const std::string& package, const std::string& signature_file,
      const std::string& announced = "1.1.0", const UnpackLimits& limits = {},
      std::chrono::milliseconds time_limit = std::chrono::seconds(10)) const {
    // The signature text is passed on in base64. When verification fails its error is returned as
    // it is and install_bundle() is not reached, so a test sees one message whichever half
    // refused.
    auto verified =
        verify_package(package, ours_->public_key_base64(), test::base64(signature_file));
    if (!verified) return verified.error();
    auto made = request(announced, bundle_);
    made.limits = limits;
    made.version_time_limit = time_limit;
    return install_bundle(verified.value(), made);
  }

  static inline std::unique_ptr<test::TempFolder> keys_folder_;
  static inline std::unique_ptr<test::MinisignKeys> ours_;
  static inline std::unique_ptr<test::MinisignKeys> other_;

  // These three initialise in declaration order, and each path is built from the member above it;
  // reordering them would read a member before it is constructed.
  test::TempFolder sandbox_;
  fs::path parent_ = sandbox_.path() / "apps";
  fs::path bundle_ = parent_ / "Velumetra";
};

TEST_F(BundleInstallerTest, ANewerReleaseTakesThePlaceOfTheBundleWhole) {
  // The package gives its top folder 0755, so finding 0750 afterwards shows the mode came from the
  // installed folder and not from the archive.
  fs::permissions(bundle_, fs::perms(0750));
  // A year back puts the old time far from the install, so the later comparison does not hang on
  // clock resolution.
  fs::last_write_time(bundle_, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  // Read back instead of reusing the computed value, since a file system may store times more
  // coarsely than the clock gives them.
  const auto before = fs::last_write_time(bundle_);
  const auto package = make_package(release("1.1.0"));

  auto installed = update(package, ours_->sign(package, false));
  ASSERT_TRUE(installed) << installed.error().message;

  EXPECT_EQ(test::read_file(bundle_ / "bundle.json"), marker("1.1.0"));
  EXPECT_EQ(test::read_file(bundle_ / "velumetra"), program("1.1.0"));
  EXPECT_EQ(test::read_file(bundle_ / "share/new.txt"), "new");
  EXPECT_FALSE(fs::exists(bundle_ / "share/old.txt")) << "no file of the old bundle stays";
  EXPECT_FALSE(fs::exists(bundle_ / "locked"));
  EXPECT_EQ(fs::status(bundle_).permissions(), fs::perms(0750)) << "the folder's mode is kept";
  EXPECT_GT(fs::last_write_time(bundle_), before);
  // The bundle alone in its parent means that neither the unpacking folder nor the old bundle,
  // read-only folder included, was left there.
  EXPECT_EQ(names_in(parent_), std::vector<std::string>{"Velumetra"});
}

TEST_F(BundleInstallerTest, HostilePackagesLeaveTheBundleByteIdentical) {
  const auto honest = make_package(release("1.1.0"));
  std::string flipped = honest;
  // One bit changes in the middle byte. The case pairs this with the signature of the unflipped
  // package, so the key is right and the content is not.
  flipped[flipped.size() / 2] ^= 0x01;
  const auto not_gzip = std::string("this is not an archive");
  const auto gzip_not_tar = test::run_command({"gzip", "-c"}, "neither is this\n").out;
  // After `Velumetra`, the first `..` returns to the unpacking root and the second leaves it.
  const auto climbing =
      make_package(release("1.1.0", {{.name = "Velumetra/../../x", .data = "x"}}));
  // The path points into the sandbox, so a file written there would appear in the listing of the
  // sandbox folder.
  const auto absolute =
      make_package(release("1.1.0", {{.name = (sandbox_.path() / "x").string(), .data = "x"}}));
  // From inside `Velumetra`, `../..` leads above the unpacking root. The expected message names
  // `Velumetra/out`, so the link itself must be refused, not just the file behind it.
  const auto escaping = make_package(
      release("1.1.0", {{.name = "Velumetra/out", .type = "symlink", .target = "../.."},
                        {.name = "Velumetra/out/x", .data = "x"}}));
  const auto no_marker = make_package({{.name = "Velumetra/velumetra", .data = "p", .mode = 0755}});
  auto other_app_entries = release("1.1.0");
  // Just the id changes; the version still matches, so the refusal can come from nothing but the
  // application check.
  other_app_entries[1].data = marker("1.1.0", "org.example.other");
  const auto other_app = make_package(other_app_entries);
  auto not_executable_entries = release("1.1.0");
  not_executable_entries[2].mode = 0644;
  const auto not_executable = make_package(not_executable_entries);
  // A 5000-byte entry against the 4096-byte limit set in its case; the entry alone is over,
  // whatever the other files add.
  const auto large = make_package(release("1.1.0", {{.name = "Velumetra/big", .size = 5000}}));
  const auto older = make_package(release("0.9.0"));
  const auto same = make_package(release("1.0.0"));
  // Changes the program's content but leaves marker and mode honest, so these packages pass the
  // static checks and fail when the program is run.
  const auto with_program = [](const std::string& content) {
    auto entries = release("1.1.0");
    entries[2].data = content;
    return make_package(entries);
  };
  const auto other_arch = with_program(test::elf_header_of_other_arch());
  const auto other_answer = with_program(program("1.2.0"));
  const auto failing = with_program("#!/bin/sh\nexit 3\n");
  // Its child keeps the output open after the shell is gone: the whole group must go.
  const auto silent = with_program("#!/bin/sh\nsleep 600 &\nexec sleep 600\n");
  // Differs from this machine's target in the architecture part, so a package signed for it must
  // be refused although its content would run here.
  const auto other_target = "linux-" + test::other_arch() + "-folder";

  // The trailing members have defaults, so most rows stop after `expected`. Initialisation is by
  // position: a row that sets `time_limit` must also spell out `announced` and `limits`.
  struct Case {
    const char* name;
    std::string package;
    std::string signature_file;
    // Matched as a part of the message, which ties each refusal to its own reason. The "gzip but
    // not tar" row ends at the colon, leaving the detail after it unchecked.
    std::string expected;
    std::string announced = "1.1.0";
    UnpackLimits limits = {};
    std::chrono::milliseconds time_limit = std::chrono::seconds(10);
  };
  // Each row spoils one thing and keeps the rest consistent. "Running release again", for
  // instance, announces 1.0.0 and is signed as 1.0.0, so the version checks agree and only the
  // comparison with the running version can refuse it.
  const std::vector<Case> cases = {
      {"signed with another key", honest, other_->sign(honest, false),
       "The signature was created with a different key than the one provided"},
      {"one flipped byte", flipped, ours_->sign(honest, false),
       "The signature verification failed"},
      {"not gzip", not_gzip, ours_->sign(not_gzip, false),
       "The update package is not gzip-compressed"},
      {"gzip but not tar", gzip_not_tar, ours_->sign(gzip_not_tar, true),
       "The update package could not be read: "},
      {"entry with ../", climbing, ours_->sign(climbing, false), "leads out of the bundle folder"},
      {"absolute entry", absolute, ours_->sign(absolute, false), "has an absolute path"},
      {"escaping link and a file written through it", escaping, ours_->sign(escaping, false),
       "entry \"Velumetra/out\" is a symbolic link pointing outside the bundle folder"},
      {"no marker", no_marker, ours_->sign(no_marker, false),
       "The bundle has no valid bundle.json marker"},
      {"marker of another application", other_app, ours_->sign(other_app, false),
       "The new bundle belongs to another application: org.example.other"},
      {"program not executable", not_executable, ours_->sign(not_executable, false),
       "The new bundle holds no executable program file \"velumetra\""},
      {"over the size cap",
       large,
       ours_->sign(large, false),
       "The update package unpacks to more than 4096 bytes, the limit",
       "1.1.0",
       {.max_content_bytes = 4096}},
      {"older release announced as newer", older, ours_->sign(older, false),
       "The new bundle records version 0.9.0, not the announced 1.1.0"},
      {"running release again", same, ours_->sign(same, false, test::release_comment("1.0.0")),
       "The new bundle's version 1.0.0 is not newer than the running one", "1.0.0"},
      {"signed for another target", honest,
       ours_->sign(honest, false, test::release_comment("1.1.0", other_target)),
       "The package was signed for " + other_target + ", not for this machine's " +
           test::release_target()},
      {"signed as another version", honest,
       ours_->sign(honest, false, test::release_comment("1.2.0")),
       "The package was signed as version 1.2.0, not the announced 1.1.0"},
      {"signed for another program", honest,
       ours_->sign(honest, false, "otherapp 1.1.0 " + test::release_target()),
       "The package was signed for another program: \"otherapp 1.1.0 " + test::release_target() +
           "\""},
      {"signed without naming a release", honest,
       ours_->sign(honest, false, "timestamp:1767225600\tfile:package.tar.gz"),
       "The package's signed comment \"timestamp:1767225600\tfile:package.tar.gz\" names no "
       "release; expected \"" +
           test::release_comment("1.1.0") + "\""},
      {"program of another architecture", other_arch, ours_->sign(other_arch, false),
       "The new program does not run on this machine: Exec format error"},
      {"program answering another version", other_answer, ours_->sign(other_answer, false),
       "The new program answers \"Velumetra 1.2.0\" to --version, not \"Velumetra 1.1.0\""},
      {"program that fails to start", failing, ours_->sign(failing, false),
       "The new program does not run on this machine: it ended with status 3"},
      {"program that never answers",
       silent,
       ours_->sign(silent, false),
       "The new program does not run on this machine: it gave no answer within 500 ms",
       "1.1.0",
       {},
       std::chrono::milliseconds(500)},
  };
  // Taken once for the whole loop, so damage from an earlier package would still show in later
  // rows.
  const auto before = test::snapshot(bundle_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installed = update(c.package, c.signature_file, c.announced, c.limits, c.time_limit);
    // Stops the test at the first package accepted, because the bundle would then have been
    // replaced and the remaining comparisons would mean nothing.
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().message.find(c.expected), std::string::npos)
        << installed.error().message;
    EXPECT_EQ(test::snapshot(bundle_), before);
    // Also looks one level above the bundle's parent, where a path that climbs out could leave a
    // file.
    EXPECT_EQ(names_in(sandbox_.path()), std::vector<std::string>{"apps"});
    EXPECT_EQ(names_in(parent_), std::vector<std::string>{"Velumetra"});
  }
}

TEST_F(BundleInstallerTest, AnExecutableOutsideABundleIsNeverReplaced) {
  const auto package = make_package(release("1.1.0"));
  auto verified = verify_package(package, ours_->public_key_base64(),
                                 test::base64(ours_->sign(package, false)));
  ASSERT_TRUE(verified);
  // Three ways of not being a bundle folder: a relative path, a path that does not exist, and a
  // regular file. The package is valid, so the location must be what is refused.
  for (const fs::path& bundle :
       {fs::path("relative/Velumetra"), parent_ / "missing", bundle_ / "velumetra"}) {
    auto installed = install_bundle(verified.value(), request("1.1.0", bundle));
    ASSERT_FALSE(installed) << bundle;
    EXPECT_EQ(installed.error().message, "Failed to determine updater package extract path.");
  }
}

TEST_F(BundleInstallerTest, TwoRenamesPutThePreviousBundleBackWhenTheSecondFails) {
  const auto before = test::snapshot(bundle_);
  // The source does not exist, so moving the old bundle aside can succeed and moving the new one
  // in must fail with ENOENT. An unchanged snapshot then shows the first rename was undone.
  auto swapped = replace_by_two_renames(parent_ / "vanished", bundle_);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().system_error, ENOENT);
  EXPECT_EQ(test::snapshot(bundle_), before);
  EXPECT_EQ(names_in(parent_), std::vector<std::string>{"Velumetra"});

  fs::create_directory(parent_ / "incoming");
  test::write_file(parent_ / "incoming/velumetra", "new", fs::perms(0755));
  swapped = replace_by_two_renames(parent_ / "incoming", bundle_);
  ASSERT_TRUE(swapped) << swapped.error().message;
  EXPECT_EQ(test::read_file(bundle_ / "velumetra"), "new");
  // On success the result is a folder holding the old bundle as `current_app`, so the previous
  // version is still there for the caller to deal with.
  EXPECT_EQ(test::read_file(swapped.value() / "current_app/velumetra"), "program 1.0.0");
}

// The privileged step, seen from a user who may not write the bundle's parent.
class PrivilegedInstallTest : public BundleInstallerTest {
 protected:
  void SetUp() override {
    BundleInstallerTest::SetUp();
    // Renaming an entry needs write permission on the folder that holds it, so 0555 blocks the
    // swap even for the owner. It comes after the base SetUp(), which has to create the bundle in
    // there first.
    fs::permissions(parent_, fs::perms(0555));
  }
  // Runs before the fixture's members are destroyed, so the temporary folder can be emptied again
  // by a user other than root.
  void TearDown() override { fs::permissions(parent_, fs::perms(0755)); }

  // Plain values that can be written to a pipe as text, because the attempt may run in another
  // process. Returning {"text"} sets the error and leaves both numbers at 0.
  struct Outcome {
    std::string error;  // empty on success
    int ui_thread_calls = 0;
    int system_error = 0;
  };

  // Root may write anywhere, so as root `attempt` runs in a child process that
  // has become an unprivileged user; otherwise it runs here.
  template <class Attempt>
  static Outcome as_user(Attempt attempt) {
    // `attempt` should return what it saw and not assert: a failure recorded in a forked child
    // would not reach the parent's test result.
    if (::getuid() != 0) return attempt();
    return in_unprivileged_child(attempt);
  }

  Outcome install_as_user(const std::string& package, const fs::path& bundle, const char* answer) {
    // Verified before the possible fork; the child works on its copy of the result.
    auto verified = verify_package(package, ours_->public_key_base64(),
                                   test::base64(ours_->sign(package, false)));
    if (!verified) return {verified.error().message};
    auto attempt = [&] {
      Outcome outcome;
      auto made = request("1.1.0", bundle);
      // Runs the work at once on the calling thread and counts it, so tests can check that the
      // prompt was asked for exactly once. In a child the counter is a copy, and its value returns
      // through the report.
      made.privileged.run_on_ui_thread = [&](const std::function<void()>& work) {
        ++outcome.ui_thread_calls;
        work();
      };
      ::setenv("VELUMETRA_STAND_IN_AUTH", answer, 1);
      auto installed = install_bundle(verified.value(), made);
      ::unsetenv("VELUMETRA_STAND_IN_AUTH");
      if (!installed) outcome.error = installed.error().message;
      return outcome;
    };
    return as_user(attempt);
  }

  // The child sends "<ui calls> <errno>\n<error>" through the pipe; a dismissed prompt gives "1
  // 0\nFailed to move the new app into place". The error comes last, so it may hold newlines
  // itself.
  template <class Attempt>
  static Outcome in_unprivileged_child(Attempt attempt) {
    int channel[2];
    if (::pipe(channel) != 0) return {"pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      constexpr uid_t kNobody = 65534;
      // Groups first, user last: once the user id is no longer root, the process may not change
      // its groups. Setting the real, effective and saved ids together leaves no root id to switch
      // back to. If a step fails, the child ends with status 2 instead of testing as root.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(2);
      }
      const auto outcome = attempt();
      const std::string report = std::to_string(outcome.ui_thread_calls) + " " +
                                 std::to_string(outcome.system_error) + "\n" + outcome.error;
      // _exit() follows in place of a normal return, so the child runs no destructors and cannot
      // delete the sandbox or keys the parent still uses.
      ssize_t ignored = ::write(channel[1], report.data(), report.size());
      (void)ignored;
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    // Ends when the last write end is closed, which is why the parent closed its own copy first;
    // otherwise read() would wait for ever. Reading comes before waitpid() so that a long report
    // cannot leave the child stuck on a full pipe.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
      report.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Covers a crash as well as the status 2 of a failed change of user, so neither can pass for
    // an empty error, which means success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the child failed"};
    // Splits at the first newline: numbers before it, the whole error text after it.
    const auto newline = report.find('\n');
    Outcome outcome{report.substr(newline + 1)};
    std::istringstream(report.substr(0, newline)) >> outcome.ui_thread_calls >>
        outcome.system_error;
    return outcome;
  }
};

TEST_F(PrivilegedInstallTest, DismissedPromptLeavesTheBundleByteIdentical) {
  const auto before = test::snapshot(bundle_);
  const auto outcome = install_as_user(make_package(release("1.1.0")), bundle_, "dismiss");
  EXPECT_EQ(outcome.error, "Failed to move the new app into place");
  // One call shows the installer did reach the prompt and did not ask again after the refusal.
  EXPECT_EQ(outcome.ui_thread_calls, 1);
  EXPECT_EQ(test::snapshot(bundle_), before);
  EXPECT_EQ(names_in(parent_), std::vector<std::string>{"Velumetra"});
}

// The installer turns to the prompt on the errno of the refused step, so that
// errno must come back with the error, in both ways of swapping.
TEST_F(PrivilegedInstallTest, ARefusedSwapAnswersThePermissionErrno) {
  // Opened for a moment to create `incoming`, then closed again so that the swap itself meets the
  // refusal.
  fs::permissions(parent_, fs::perms(0755));
  fs::create_directory(parent_ / "incoming");
  test::write_file(parent_ / "incoming/velumetra", "new", fs::perms(0755));
  fs::permissions(parent_, fs::perms(0555));
  const auto before = test::snapshot(bundle_);
  using Swap = runtime::Result<fs::path> (*)(const fs::path&, const fs::path&);
  // Both functions have the same signature, so one body tests them. As nothing may move, the
  // second can use the same folders and the same snapshot.
  for (const auto& [name, swap] : {std::pair<const char*, Swap>{"exchange", &swap_folders},
                                   {"two renames", &replace_by_two_renames}}) {
    SCOPED_TRACE(name);
    // Message and errno are copied into the Outcome because the result object may exist only in
    // the child.
    const auto outcome = as_user([&] {
      Outcome seen;
      auto swapped = swap(parent_ / "incoming", bundle_);
      if (!swapped) seen = {swapped.error().message, 0, swapped.error().system_error};
      return seen;
    });
    EXPECT_EQ(outcome.error, runtime::system_text(EACCES));
    EXPECT_EQ(outcome.system_error, EACCES);
    EXPECT_EQ(test::snapshot(bundle_), before);
    EXPECT_EQ(names_in(parent_), (std::vector<std::string>{"Velumetra", "incoming"}));
  }
}

TEST_F(PrivilegedInstallTest, AllowedPromptInstallsRootOwnedFilesWhateverThePathHolds) {
  struct stat stand_in {};
  if (::stat(VELUMETRA_STAND_IN_PKEXEC, &stand_in) != 0 || stand_in.st_uid != 0 ||
      (stand_in.st_mode & S_ISUID) == 0) {
    GTEST_SKIP() << "the stand-in authorisation program is not set-uid root (build as root)";
  }
  // Quotes, a command substitution and a leading dash: none of it may act as shell text.
  const fs::path odd_parent = sandbox_.path() / "-apps $(touch pwned) 'q\" ;";
  fs::create_directory(odd_parent);
  const fs::path bundle = odd_parent / "Velumetra";
  make_installed_bundle(bundle);
  fs::permissions(odd_parent, fs::perms(0555));

  // The extra entries cover what a copy can lose: a link that must stay a link, and a 0555 folder
  // that can take its mode only after the file inside is written, unless root does the writing.
  const auto package = make_package(
      release("1.1.0", {{.name = "Velumetra/data", .type = "symlink", .target = "share"},
                        {.name = "Velumetra/sealed/", .type = "dir", .mode = 0555},
                        {.name = "Velumetra/sealed/inside", .data = "sealed", .mode = 0444}}));
  const auto outcome = install_as_user(package, bundle, "allow");
  // Restored before the assertions, since a failed ASSERT leaves the test at once and TearDown()
  // reopens only `parent_`.
  fs::permissions(odd_parent, fs::perms(0755));
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.ui_thread_calls, 1);
  EXPECT_EQ(test::read_file(bundle / "velumetra"), program("1.1.0"));
  EXPECT_FALSE(fs::exists(bundle / "share/old.txt"));
  // Reads the link's own text, so a copied folder or a rewritten target would fail here.
  EXPECT_EQ(fs::read_symlink(bundle / "data"), "share");
  EXPECT_EQ(test::read_file(bundle / "sealed/inside"), "sealed");
  EXPECT_EQ(fs::status(bundle / "sealed").permissions(), fs::perms(0555));
  for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
    // lstat() looks at the link itself; stat() would report the owner of its target. The unpacking
    // ran as an ordinary user, so owner 0 shows the files were put there by the privileged step.
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    EXPECT_EQ(status.st_uid, 0u) << entry.path();
  }
  EXPECT_EQ(names_in(odd_parent), std::vector<std::string>{"Velumetra"});
  // A relative `touch` writes to the working directory of whichever process ran it, so both the
  // test's own directory and the bundle's parent are checked.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(odd_parent / "pwned"));
}

}  // namespace
}  // namespace velumetra::services::updater
