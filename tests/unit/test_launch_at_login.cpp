// Launch at login, against real files in a scratch home folder: the behaviour
// both entry forms share, then each form read back by the parser its readers use
// (an XML parser for the launch agent, GLib's key-file and Exec handling for the
// autostart entry).
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/core/command.hpp"
#include "runtime/core/unique_handle.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "services/launch_at_login/autostart_entry_backend.hpp"
#include "services/launch_at_login/launch_agent_backend.hpp"
#include "services/launch_at_login/launch_at_login_service.hpp"

namespace velumetra::services {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Helpers

// libxml2's xmlFree is a variable, not a function a handle can name.
void free_xml_text(xmlChar* text) {
  xmlFree(text);
}
using XmlText = runtime::UniqueHandle<xmlChar, free_xml_text>;
using XmlDocument = runtime::UniqueHandle<xmlDoc, xmlFreeDoc>;

// A file that is missing or cannot be opened gives an empty string, not a failure. Callers that
// need the difference check for the file themselves.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Like any plain open, this writes through a symbolic link and needs the parent folder to exist.
// It prepares files around the service and is not a model of how the service writes.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Keeps the setuid, setgid and sticky bits along with the nine usual ones, so an unexpected
// special bit shows up in a comparison. If stat fails, the failure is recorded and 0 is returned.
mode_t permission_bits(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sets or removes an environment variable for the life of a test.
class ScopedEnvironment {
 public:
  // The value is copied into a string at once, because the pointer getenv returns may not survive
  // a later setenv of the same name.
  explicit ScopedEnvironment(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  // A copy would restore the variable a second time, at whatever moment it happened to be
  // destroyed.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  // Puts back exactly what was there: a variable that was unset is removed again, while one that
  // was set but empty becomes empty again.
  ~ScopedEnvironment() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
  void unset() { ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name has to outlive the object. The callers here pass string
  // literals.
  const char* name_;
  // Holds nothing when the variable was unset, which an empty string could not express.
  std::optional<std::string> saved_;
};

// The program the entries name: a script that writes the path it was started
// by into the file named by VELUMETRA_TEST_MARKER, so a launch can be checked.
constexpr std::string_view kProgramScript =
    "#!/bin/sh\nprintf '%s' \"$0\" > \"$VELUMETRA_TEST_MARKER\"\n";

// Paths that each break a naive writer of one of the two formats.
const std::vector<std::string> kAwkwardProgramFolders = {
    "Velumetra.app/Contents/MacOS",
    "My Apps",
    "R&D <tools> & more",
    "say \"hi\"/it's mine",
    "back\\slash/two\\\\",
    "$HOME `id` $(id)",
    "Éléments/vélumetra 日本語",
    "a=b;c|d*e?f#g~h!",
    " leading and trailing ",
    "tab\there",
    "line\nbreak",
};

// A scratch home folder with Library already there (as on any macOS account),
// HOME pointing at it, no XDG_CONFIG_HOME, and a known umask.
class ScratchHome : public ::testing::Test {
 protected:
  // Runs after the two environment members have saved the real values, so it can change the
  // variables freely. Everything a test writes by way of HOME then lands under the scratch root.
  void SetUp() override {
    // GLib creates the folder and returns a string the caller has to free, which the handle does.
    runtime::GCharPtr made(g_dir_make_tmp("velumetra-login-XXXXXX", nullptr));
    ASSERT_NE(made, nullptr);
    root_ = made.get();
    home_ = root_ / "home";
    fs::create_directories(home_ / "Library");
    home_variable_.set(home_.string());
    config_variable_.unset();
    // Set after the scratch folders exist, so it affects what the test and the service create from
    // here on: a file asked for with 0666 becomes 0640 and a folder asked for with 0777 becomes
    // 0750.
    previous_umask_ = ::umask(027);
  }

  void TearDown() override {
    ::umask(previous_umask_);
    // Clean-up errors are swallowed. HOME and XDG_CONFIG_HOME are restored later still, when the
    // fixture's members are destroyed.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // An executable program at `folder`/velumetra under the scratch root.
  fs::path make_program(const std::string& folder) const {
    // The folder may contain slashes and then becomes several levels. It must not start with one,
    // since joining an absolute path would discard the scratch root.
    fs::path program = root_ / "programs" / folder / "velumetra";
    fs::create_directories(program.parent_path());
    write_file(program, kProgramScript);
    // Sets mode 0700 whatever the umask is. Without the execute bit the launch tests could not
    // start the script.
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  fs::path root_;
  fs::path home_;
  // The two guards are built before SetUp runs and destroyed after TearDown, so the real
  // environment comes back even if a test stops early.
  ScopedEnvironment home_variable_{"HOME"};
  ScopedEnvironment config_variable_{"XDG_CONFIG_HOME"};
  mode_t previous_umask_ = 0;
};

// ---------------------------------------------------------------------------
// What both forms of the entry share: the file is the state.

struct EntryForm {
  // One row for each backend, holding what differs between the two. The shared tests take paths
  // and modes from here and contain nearly no knowledge of the format.
  const char* name;
  // A factory rather than an object, because a service takes ownership of its backend and one test
  // may build several.
  std::function<std::unique_ptr<LaunchAtLoginBackend>()> make_backend;
  fs::path entry_in_home;         // where the entry lands by default
  fs::path first_created_folder;  // the highest folder enable has to create
  mode_t folder_mode;             // what the folders are created with, before the umask
};

// GoogleTest finds this overload by argument type and uses it to show the parameter; without it
// the struct would be printed as raw bytes.
void PrintTo(const EntryForm& form, std::ostream* out) {
  *out << form.name;
}

// Library exists in the scratch home, so the launch agent's highest new folder is the one directly
// holding the entry. The autostart entry has to create two levels, .config and then autostart. Its
// folders are private from the start, while the launch agent's are left to the umask.
const EntryForm kEntryForms[] = {
    {"launch_agent", [] { return std::make_unique<LaunchAgentBackend>("Velumetra"); },
     "Library/LaunchAgents/Velumetra.plist", "Library/LaunchAgents", 0777},
    {"autostart_entry", [] { return std::make_unique<AutostartEntryBackend>("Velumetra"); },
     ".config/autostart/Velumetra.desktop", ".config", 0700},
};

// Runs each test below once for each form. The expected text comes from the backend itself, so
// these tests check where, when and how the entry is written; the exact text is checked separately
// for each form.
class EntrySemantics : public ScratchHome, public ::testing::WithParamInterface<EntryForm> {
 protected:
  LaunchAtLoginService service_for(const fs::path& program) const {
    return LaunchAtLoginService(GetParam().make_backend(), program);
  }
  // Correct as long as HOME is the scratch home and XDG_CONFIG_HOME is unset, which is how SetUp
  // leaves them.
  fs::path entry() const { return home_ / GetParam().entry_in_home; }
};

TEST_P(EntrySemantics, EnableCreatesTheFolderAndTheEntryWithTheUmaskApplied) {
  auto program = make_program("bin");
  auto service = service_for(program);
  // An empty mask shows the modes asked for; a restrictive one shows that it applies.
  for (mode_t mask : {00, 027}) {
    SCOPED_TRACE(mask);
    std::error_code ignored;
    // The folder from the previous round has to go, since its mode would otherwise still be that
    // of the earlier mask.
    fs::remove_all(home_ / GetParam().first_created_folder, ignored);
    ::umask(mask);
    ASSERT_FALSE(service.is_enabled());

    auto enabled = service.enable();
    ASSERT_TRUE(enabled) << enabled.error().message;

    EXPECT_TRUE(service.is_enabled());
    EXPECT_EQ(read_file(entry()), GetParam().make_backend()->entry_text(program).value());
    // With mask 027 the entry is 0640 and the launch agent's folder 0750, while the autostart
    // folder stays 0700 under both masks. With mask 0 the modes are exactly the ones asked for.
    EXPECT_EQ(permission_bits(entry()), 0666 & ~mask);
    EXPECT_EQ(permission_bits(home_ / GetParam().first_created_folder),
              GetParam().folder_mode & ~mask);
  }
}

TEST_P(EntrySemantics, EnableTwiceRewritesTheWholeEntry) {
  auto service = service_for(make_program("bin"));
  ASSERT_TRUE(service.enable());
  auto written = read_file(entry());
  // Far longer than a real entry, so a rewrite that did not replace the whole content would leave
  // a tail of x behind.
  write_file(entry(), std::string(10000, 'x'));

  auto again = service.enable();

  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(read_file(entry()), written);
}

TEST_P(EntrySemantics, DisableRemovesTheEntryAndSucceedsWhenThereIsNone) {
  auto service = service_for(make_program("bin"));
  // Neither the entry nor its folder exists yet. Having nothing to remove counts as success, since
  // the wanted state already holds.
  auto with_no_folder = service.disable();
  EXPECT_TRUE(with_no_folder) << with_no_folder.error().message;

  ASSERT_TRUE(service.enable());
  auto disabled = service.disable();
  ASSERT_TRUE(disabled) << disabled.error().message;
  // symlink_status looks at the name itself, so even a link pointing nowhere would be noticed
  // here.
  EXPECT_FALSE(fs::exists(fs::symlink_status(entry())));
  EXPECT_FALSE(service.is_enabled());

  auto again = service.disable();
  EXPECT_TRUE(again) << again.error().message;
}

// Changes the disk behind the service's back. Each answer has to follow, so the service cannot
// remember its last enable or disable.
TEST_P(EntrySemantics, IsEnabledFollowsWhatIsOnDiskNow) {
  auto service = service_for(make_program("bin"));
  fs::create_directories(entry().parent_path());

  // The content is not examined: a file under the entry's name is enough to count as enabled.
  write_file(entry(), "made by hand, not a valid entry");
  EXPECT_TRUE(service.is_enabled());
  fs::remove(entry());
  EXPECT_FALSE(service.is_enabled());
  // The target does not exist, so a check that followed the link would say disabled. The link
  // itself occupies the entry's name and counts.
  fs::create_symlink(root_ / "nowhere", entry());
  EXPECT_TRUE(service.is_enabled());
}

// The program is looked for before anything is created, so a failure leaves not even the entry's
// folder behind.
TEST_P(EntrySemantics, MissingProgramFailsWithItsPathAndWritesNothing) {
  fs::path program = root_ / "moved away" / "velumetra";
  auto service = service_for(program);

  auto enabled = service.enable();

  ASSERT_FALSE(enabled);
  EXPECT_EQ(enabled.error().message, "app path doesn't exist: " + program.string());
  EXPECT_FALSE(fs::exists(home_ / GetParam().first_created_folder));
}

TEST_P(EntrySemantics, EnableReplacesTheEntryWholeAndNeverWritesThroughALink) {
  auto program = make_program("bin");
  auto service = service_for(program);
  fs::create_directories(entry().parent_path());
  // A link to a device that refuses writes: written through, it would fail or
  // leave the old entry half replaced; the new entry must take its place instead.
  fs::create_symlink("/dev/full", entry());

  auto enabled = service.enable();

  ASSERT_TRUE(enabled) << enabled.error().message;
  // The name now holds a regular file, so the link was replaced and its target left alone.
  EXPECT_FALSE(fs::is_symlink(entry()));
  EXPECT_EQ(read_file(entry()), GetParam().make_backend()->entry_text(program).value());
  // Nothing is left beside the entry from writing it.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), {}), 1);
}

// A path that the entry's format cannot carry to a started program: enable says
// why and writes nothing, so the switch never claims a start that cannot come.
TEST_P(EntrySemantics, RefusesAProgramPathItsEntryCannotName) {
  // The two flags say which form has to refuse the folder. A form that does not refuse has to
  // enable successfully, so the test also catches a check that is too strict.
  struct Case {
    std::string folder;
    bool autostart_refuses;
    bool launch_agent_refuses;
  };
  // A percent sign is refused by the autostart entry alone and the two control characters by the
  // launch agent alone, while bytes that are not UTF-8 are refused by both. The last literal is in
  // two parts because a hexadecimal escape takes every hex digit that follows, and all the letters
  // of "feed" are hex digits.
  const Case cases[] = {
      {"latin1-\xe9t\xe9", true, true},  // not UTF-8
      {"100% sure", true, false},        // the launchers look it up before undoing "%%"
      {"bell\x07", false, true},         // no XML 1.0 document can hold it
      {"form\x0c"
       "feed",
       false, true},
  };
  const bool autostart = std::string_view(GetParam().name) == "autostart_entry";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto service = service_for(make_program(c.folder));

    auto enabled = service.enable();

    if (autostart ? c.autostart_refuses : c.launch_agent_refuses) {
      ASSERT_FALSE(enabled);
      EXPECT_FALSE(enabled.error().message.empty());
      // A refusal comes before the folder is made, so the path is judged before the disk is
      // touched.
      EXPECT_FALSE(fs::exists(home_ / GetParam().first_created_folder));
    } else {
      EXPECT_TRUE(enabled) << enabled.error().message;
      // Removes the folder so that a refusal in a later round can again be checked by its absence.
      fs::remove_all(home_ / GetParam().first_created_folder);
    }
  }
}

// A state of the disk that makes enable fail, with the error number expected from each operation.
// The number is also turned into the expected message.
struct FileSystemFailure {
  const char* name;
  std::function<void(const fs::path& entry)> arrange;
  int enable_error;
  int disable_error;  // 0: disable succeeds
};

TEST_P(EntrySemantics, FileSystemFailuresAnswerWithTheSystemsTextAndErrno) {
  // A file cannot take the place of a folder, which gives EISDIR, and a folder with content cannot
  // be removed, which gives ENOTEMPTY. When the entry's parent is a file, nothing can be created
  // below it, which gives ENOTDIR; but no entry can exist there either, so disable has nothing to
  // do and succeeds.
  const FileSystemFailure failures[] = {
      {"entry is a folder with content",
       [](const fs::path& entry) { fs::create_directories(entry / "inside"); }, EISDIR, ENOTEMPTY},
      {"entry folder is a file",
       [](const fs::path& entry) {
         // Creates the level above the entry's folder, Library or .config, so that the folder's
         // own name is free to be taken by an empty file.
         fs::create_directories(entry.parent_path().parent_path());
         write_file(entry.parent_path(), "");
       },
       ENOTDIR, 0},
  };
  auto program = make_program("bin");
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    std::error_code ignored;
    // Clears whatever the previous case left, be it a folder tree or a plain file.
    fs::remove_all(home_ / GetParam().first_created_folder, ignored);
    failure.arrange(entry());
    auto service = service_for(program);

    auto enabled = service.enable();
    ASSERT_FALSE(enabled);
    // The message is the system's own text with nothing added, and the number is carried
    // separately, so a caller can tell errors apart without reading the text.
    EXPECT_EQ(enabled.error().message, runtime::system_text(failure.enable_error));
    EXPECT_EQ(enabled.error().system_error, failure.enable_error);

    auto disabled = service.disable();
    if (failure.disable_error == 0) {
      EXPECT_TRUE(disabled) << disabled.error().message;
    } else {
      ASSERT_FALSE(disabled);
      EXPECT_EQ(disabled.error().message, runtime::system_text(failure.disable_error));
      EXPECT_EQ(disabled.error().system_error, failure.disable_error);
    }
  }
}

TEST_P(EntrySemantics, CommandsAnswerThePageWithJsonOrTheErrorText) {
  auto service = service_for(make_program("bin"));
  runtime::CommandRegistry registry;
  service.register_commands(registry);
  // Checks the registration and then runs the command directly on this thread. The queue is
  // therefore checked as a declared property, not by running anything on it.
  auto call = [&](const char* name) {
    const runtime::Command* command = registry.find(name);
    EXPECT_NE(command, nullptr) << name;
    // One queue for the three, so a quick on-then-off keeps its order.
    EXPECT_EQ(command->thread, runtime::CommandThread::queue) << name;
    EXPECT_EQ(runtime::queue_of(*command), "launch_at_login") << name;
    std::stop_source never;
    // The last argument is null: these commands are run here without any dialog links.
    runtime::CallContext context("main", 1, never.get_token(), nullptr);
    return command->run(runtime::Json::object(), context);
  };

  // Only is_enabled answers with a value; enable and disable answer null. Asking before and after
  // each one shows that the commands act on the same entry.
  EXPECT_EQ(call("launch_at_login.is_enabled").value(), runtime::Json(false));
  EXPECT_EQ(call("launch_at_login.enable").value(), runtime::Json(nullptr));
  EXPECT_EQ(call("launch_at_login.is_enabled").value(), runtime::Json(true));
  EXPECT_EQ(call("launch_at_login.disable").value(), runtime::Json(nullptr));
  EXPECT_EQ(call("launch_at_login.is_enabled").value(), runtime::Json(false));

  // Disable has just removed the entry, so its name is free for a folder with content, which the
  // next disable cannot remove.
  fs::create_directories(entry() / "inside");
  auto failed = call("launch_at_login.disable");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, runtime::system_text(ENOTEMPTY));
}

// The form's name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores; hence names such as launch_agent.
INSTANTIATE_TEST_SUITE_P(BothForms, EntrySemantics, ::testing::ValuesIn(kEntryForms),
                         [](const auto& form) { return std::string(form.param.name); });

// ---------------------------------------------------------------------------
// The launch agent

constexpr std::string_view kLaunchAgentTemplate =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
  <dict>
  <key>Label</key>
  <string>@LABEL@</string>
  <key>ProgramArguments</key>
  <array><string>@PROGRAM@</string></array>
  <key>RunAtLoad</key>
  <true/>
  </dict>
</plist>)";

// Replaces the first occurrence only. The marker has to be present: otherwise find returns npos
// and replace throws out_of_range.
std::string replaced(std::string text, std::string_view marker, std::string_view value) {
  text.replace(text.find(marker), marker.size(), value);
  return text;
}

// The launch agent as launchd would read it, through a real XML parser.
struct ReadLaunchAgent {
  // Holds what was found, without judging it. A string that stays empty or a flag that stays false
  // means that the key was absent or had a value of another type.
  std::string doctype_public_id;
  std::string doctype_system_id;
  // Keys in file order, repeats included, so comparing the vector also shows an extra, doubled or
  // misplaced key.
  std::vector<std::string> keys;
  std::string label;
  std::vector<std::string> program_arguments;
  bool run_at_load = false;
};

// Skips the text nodes that the indentation between elements produces, so that the children can be
// counted and paired.
std::vector<xmlNode*> child_elements(xmlNode* parent) {
  std::vector<xmlNode*> elements;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
  }
  return elements;
}

// A view into the node's own memory, valid for as long as the document is.
std::string_view name_of(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// libxml2 returns a newly allocated string with character references already resolved, so "&amp;"
// reads as "&". The handle frees it after it has been copied, and a null result gives an empty
// string.
std::string content_of(xmlNode* node) {
  XmlText text(xmlNodeGetContent(node));
  return text ? reinterpret_cast<const char*>(text.get()) : "";
}

// Returns nothing for text that is not well-formed XML or does not have the shape of a property
// list: a plist root with one dict made of key and value pairs.
std::optional<ReadLaunchAgent> read_launch_agent(const std::string& text) {
  // XML_PARSE_NONET keeps the parser off the network, since the document names a DTD by its web
  // address. The file name is passed only as the document's name; the text comes from memory.
  XmlDocument document(xmlReadMemory(text.data(), static_cast<int>(text.size()), "Velumetra.plist",
                                     nullptr, XML_PARSE_NONET));
  // The internal subset is where libxml2 records the DOCTYPE, so a document without one is
  // rejected here.
  if (!document || !document->intSubset) return std::nullopt;
  ReadLaunchAgent agent;
  const xmlDtd* doctype = document->intSubset;
  agent.doctype_public_id = reinterpret_cast<const char*>(doctype->ExternalID);
  agent.doctype_system_id = reinterpret_cast<const char*>(doctype->SystemID);

  xmlNode* root = xmlDocGetRootElement(document.get());
  if (name_of(root) != "plist" ||
      std::string_view(reinterpret_cast<const char*>(doctype->name)) != "plist")
    return std::nullopt;
  auto dicts = child_elements(root);
  if (dicts.size() != 1 || name_of(dicts[0]) != "dict") return std::nullopt;
  auto entries = child_elements(dicts[0]);
  // A dict is a flat run of alternating keys and values. An odd count would leave a key with no
  // value, and the loop below would read past the end.
  if (entries.size() % 2 != 0) return std::nullopt;
  for (size_t i = 0; i < entries.size(); i += 2) {
    if (name_of(entries[i]) != "key") return std::nullopt;
    std::string key = content_of(entries[i]);
    xmlNode* value = entries[i + 1];
    agent.keys.push_back(key);
    if (key == "Label" && name_of(value) == "string") agent.label = content_of(value);
    // In a property list a boolean is the element itself, so its name is compared, not its
    // content.
    if (key == "RunAtLoad") agent.run_at_load = name_of(value) == "true";
    // The order of the strings is the order of the arguments, the program coming first.
    if (key == "ProgramArguments" && name_of(value) == "array") {
      for (xmlNode* argument : child_elements(value)) {
        if (name_of(argument) != "string") return std::nullopt;
        agent.program_arguments.push_back(content_of(argument));
      }
    }
  }
  return agent;
}

using LaunchAgentTest = ScratchHome;

TEST_F(LaunchAgentTest, WritesExactlyTheTwelveLinesWithReservedCharactersEscaped) {
  struct Case {
    std::string entry_name;
    std::string program_folder;
    std::string label_in_file;
    std::string folder_in_file;
  };
  // The second case holds all five characters XML reserves, and each has to appear as its entity
  // in the file. It puts them in the label as well as the path, since both are inserted into the
  // same text.
  const Case cases[] = {
      {"Velumetra", "Velumetra.app/Contents/MacOS", "Velumetra", "Velumetra.app/Contents/MacOS"},
      {"Tom & Jerry's <agent>", "R&D <\"x\"> 'y'", "Tom &amp; Jerry&apos;s &lt;agent&gt;",
       "R&amp;D &lt;&quot;x&quot;&gt; &apos;y&apos;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program_folder);
    LaunchAtLoginService service(std::make_unique<LaunchAgentBackend>(c.entry_name),
                                 make_program(c.program_folder));
    auto enabled = service.enable();
    ASSERT_TRUE(enabled) << enabled.error().message;

    // Only the folder part is given in escaped form. The scratch root goes in as it is, which
    // works as long as the temporary folder's own path has no reserved character.
    std::string expected_program =
        (root_ / "programs").string() + "/" + c.folder_in_file + "/velumetra";
    // The file is named after the raw entry name, while the label inside it is escaped: escaping
    // belongs to the XML, not to the file system.
    EXPECT_EQ(read_file(home_ / "Library/LaunchAgents" / (c.entry_name + ".plist")),
              replaced(replaced(std::string(kLaunchAgentTemplate), "@LABEL@", c.label_in_file),
                       "@PROGRAM@", expected_program));
  }
}

TEST_F(LaunchAgentTest, AnyProgramPathReadsBackThroughAnXmlParser) {
  // A copy, so the paths added below are tried for this format only.
  auto folders = kAwkwardProgramFolders;
  // A parser reads a literal carriage return as a line feed; '%' means nothing here.
  folders.insert(folders.end(), {"carriage\rreturn", "100% sure/%f %U %%"});
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder);
    auto program = make_program(folder);
    LaunchAtLoginService service(std::make_unique<LaunchAgentBackend>("Velumetra"), program);
    ASSERT_TRUE(service.enable());

    auto agent = read_launch_agent(read_file(home_ / "Library/LaunchAgents/Velumetra.plist"));

    ASSERT_TRUE(agent.has_value()) << "not a well-formed property list";
    EXPECT_EQ(agent->doctype_public_id, "-//Apple//DTD PLIST 1.0//EN");
    EXPECT_EQ(agent->doctype_system_id, "http://www.apple.com/DTDs/PropertyList-1.0.dtd");
    // These three keys in this order and no others.
    EXPECT_EQ(agent->keys, (std::vector<std::string>{"Label", "ProgramArguments", "RunAtLoad"}));
    EXPECT_EQ(agent->label, "Velumetra");
    // Exactly one argument, equal to the real path byte for byte: spaces, quotes and line breaks
    // do not split it or change it.
    EXPECT_EQ(agent->program_arguments, std::vector<std::string>{program.string()});
    EXPECT_TRUE(agent->run_at_load);
  }
}

TEST_F(LaunchAgentTest, CreatesOnlyTheLaunchAgentsLevel) {
  // fs::remove deletes an empty folder only, and Library is still empty at this point.
  fs::remove(home_ / "Library");
  LaunchAtLoginService service(std::make_unique<LaunchAgentBackend>("Velumetra"),
                               make_program("bin"));

  auto enabled = service.enable();

  ASSERT_FALSE(enabled);
  // With Library gone, creating LaunchAgents fails with ENOENT. The backend reports that instead
  // of building the missing parent.
  EXPECT_EQ(enabled.error().message, runtime::system_text(ENOENT));
  EXPECT_FALSE(fs::exists(home_ / "Library"));
}

TEST_F(LaunchAgentTest, WithoutHomeTheAccountDatabaseGivesTheFolder) {
  // The database is asked directly: the process's own HOME is what is replaced.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  ASSERT_EQ(::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found), 0);
  // getpwuid_r returns 0 even when no account matches, so the result pointer has to be checked as
  // well.
  ASSERT_NE(found, nullptr);
  fs::path expected = fs::path(found->pw_dir) / "Library/LaunchAgents/Velumetra.plist";

  // Only the path is asked for and enable is not called, because without HOME the entry would land
  // in the real home folder. The same backend serves both rounds, so HOME cannot have been read
  // once and remembered.
  LaunchAgentBackend backend("Velumetra");
  for (bool set_but_empty : {true, false}) {
    SCOPED_TRACE(set_but_empty ? "HOME empty" : "HOME unset");
    if (set_but_empty) {
      // An empty HOME has to count as unset, otherwise the result would not start with the
      // account's folder.
      home_variable_.set("");
    } else {
      home_variable_.unset();
    }
    auto entry_file = backend.entry_file();
    ASSERT_TRUE(entry_file);
    EXPECT_EQ(entry_file.value(), expected);
  }
}

// ---------------------------------------------------------------------------
// The autostart entry

// The program and arguments a session would start for the entry, read the way
// GLib reads desktop entries: key-file unescaping, then '%%' to '%' (no other
// field code may appear), then the Exec quoting undone.
std::optional<std::vector<std::string>> command_of_autostart_entry(
    const fs::path& file, const std::string& expected_name = "Velumetra") {
  runtime::GKeyFilePtr entry(g_key_file_new());
  runtime::GErrorOut error;
  if (!g_key_file_load_from_file(entry.get(), file.c_str(), G_KEY_FILE_NONE, error.out())) {
    ADD_FAILURE() << "not a key file: " << error.message();
    return std::nullopt;
  }
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  // g_key_file_get_string undoes the key file's own escapes, so a doubled backslash becomes one
  // and backslash-n a line feed. It returns null when the key is missing.
  runtime::GCharPtr type(
      g_key_file_get_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr));
  runtime::GCharPtr name(
      g_key_file_get_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr));
  runtime::GCharPtr exec(
      g_key_file_get_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
  EXPECT_STREQ(type.get(), "Application");
  EXPECT_STREQ(name.get(), expected_name.c_str());
  // A missing Exec gives nothing to expand. Type and Name are only expectations, so a mismatch
  // there is recorded and the reading goes on.
  if (!exec) return std::nullopt;

  std::string expanded;
  // Two percent signs become one, and one followed by anything else fails. For a lone sign at the
  // very end, the inner step lands on the terminator, which is not a percent sign, so the function
  // returns before the loop could run past the string.
  for (const char* c = exec.get(); *c != '\0'; ++c) {
    if (*c == '%') {
      if (*++c != '%') {
        ADD_FAILURE() << "field code in Exec: " << exec.get();
        return std::nullopt;
      }
    }
    expanded += *c;
  }
  gchar** raw_argv = nullptr;
  // Splits the line by shell quoting rules and removes the quotes and their backslashes. This
  // comes last because it was the first layer applied when the entry was written.
  if (!g_shell_parse_argv(expanded.c_str(), nullptr, &raw_argv, nullptr)) {
    ADD_FAILURE() << "Exec does not parse: " << exec.get();
    return std::nullopt;
  }
  // The handle takes over the array and its strings, which are then copied into the returned
  // vector.
  runtime::GStrvPtr argv(raw_argv);
  return std::vector<std::string>(argv.get(), argv.get() + g_strv_length(argv.get()));
}

// The TryExec value as a desktop reads it (key-file unescaping only), or nothing.
std::optional<std::string> try_exec_of_autostart_entry(const fs::path& file) {
  runtime::GKeyFilePtr entry(g_key_file_new());
  if (!g_key_file_load_from_file(entry.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  // No percent handling and no unquoting here: TryExec holds a bare path, not a command line.
  runtime::GCharPtr value(g_key_file_get_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// Starts the entry through GIO's desktop-entry launcher and returns the path the
// program saw itself started by, or nothing if it did not start.
std::optional<std::string> launched_program(const fs::path& entry, const fs::path& marker) {
  // GIO also refuses an entry whose TryExec program cannot be found, so getting an object already
  // says something about that key.
  runtime::GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(entry.c_str()));
  if (!app) {
    ADD_FAILURE() << "GIO refuses the entry";
    return std::nullopt;
  }
  // The started script inherits this variable and writes to the path it names. The variable
  // therefore has to be set before the launch, and it is restored when this function returns.
  ScopedEnvironment marker_variable("VELUMETRA_TEST_MARKER");
  marker_variable.set(marker.string());
  runtime::GErrorOut error;
  if (!g_app_info_launch(G_APP_INFO(app.get()), nullptr, nullptr, error.out())) {
    ADD_FAILURE() << "launch failed: " << error.message();
    return std::nullopt;
  }
  // The launch does not wait for the program, so the marker is polled every 20 ms, for 1000 rounds
  // or about 20 seconds at most. The marker path has to be new for each launch, or an old file
  // would answer at once.
  for (auto waited = std::chrono::milliseconds(0); waited < std::chrono::seconds(20);
       waited += std::chrono::milliseconds(20)) {
    // The shell creates the file when it opens the redirection, before printf has written to it,
    // so an empty marker means that the program is not done yet.
    if (fs::exists(marker) && !read_file(marker).empty()) return read_file(marker);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

using AutostartEntryTest = ScratchHome;

// The quotes around the program belong to Exec alone; TryExec takes the path without them. The
// text ends with a line feed, as the closing delimiter stands on its own line.
constexpr std::string_view kAutostartEntryTemplate = R"([Desktop Entry]
Type=Application
Name=Velumetra
TryExec=@TRYEXEC@
Exec="@PROGRAM@"
X-GNOME-Autostart-enabled=true
)";

TEST_F(AutostartEntryTest, QuotesTheProgramForExecAndEscapesItForTheKeyFile) {
  // One folder as it is on disk and as each key must show it. A backslash becomes two inside
  // Exec's quotes and then four in the key file, but two in TryExec. A double quote becomes
  // backslash-quote and then two backslashes and a quote in Exec, and stays as it is in TryExec.
  struct Case {
    std::string program_folder;
    std::string folder_in_exec;
    std::string folder_in_try_exec;
  };
  // Inside Exec's quotes a double quote, backtick, dollar and backslash take a
  // backslash; then the key file doubles every backslash and writes a line feed
  // as backslash-n. TryExec is a plain string: the key file's escaping only.
  const Case cases[] = {
      {"bin", "bin", "bin"},
      {R"(a "b" `c` $d \e 'g' <h> & é)", R"(a \\"b\\" \\`c\\` \\$d \\\\e 'g' <h> & é)",
       R"(a "b" `c` $d \\e 'g' <h> & é)"},
      {"line\nbreak", R"(line\nbreak)", R"(line\nbreak)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program_folder);
    LaunchAtLoginService service(std::make_unique<AutostartEntryBackend>("Velumetra"),
                                 make_program(c.program_folder));
    auto enabled = service.enable();
    ASSERT_TRUE(enabled) << enabled.error().message;

    const auto programs = (root_ / "programs").string() + "/";
    // The whole file is compared, so the order of the keys and the final line feed count too. The
    // two markers are replaced separately because the same path is written differently in each
    // key.
    EXPECT_EQ(read_file(home_ / ".config/autostart/Velumetra.desktop"),
              replaced(replaced(std::string(kAutostartEntryTemplate), "@PROGRAM@",
                                programs + c.folder_in_exec + "/velumetra"),
                       "@TRYEXEC@", programs + c.folder_in_try_exec + "/velumetra"));
  }
}

// Checks each path twice over: by undoing the escaping step by step, and by having GIO start the
// entry and asking the program which path it was started by.
TEST_F(AutostartEntryTest, AnyProgramPathReadsBackAndStartsThatProgram) {
  fs::path entry = home_ / ".config/autostart/Velumetra.desktop";
  // Numbers the marker files, so that a launch cannot be confirmed by the marker of an earlier
  // one.
  int run = 0;
  for (const auto& folder : kAwkwardProgramFolders) {
    SCOPED_TRACE(folder);
    auto program = make_program(folder);
    LaunchAtLoginService service(std::make_unique<AutostartEntryBackend>("Velumetra"), program);
    ASSERT_TRUE(service.enable());

    // A single argument: a path with spaces, quotes or semicolons must not split into several.
    EXPECT_EQ(command_of_autostart_entry(entry), std::vector<std::string>{program.string()});
    EXPECT_EQ(try_exec_of_autostart_entry(entry), program.string());
    EXPECT_EQ(launched_program(entry, root_ / ("started-" + std::to_string(run++))),
              program.string());
  }
}

TEST_F(AutostartEntryTest, GoesToTheConfigurationFolderTheDesktopReads) {
  struct Case {
    const char* name;
    // Unset and empty are separate cases that have to lead to the same folder.
    std::optional<std::string> config_home;  // nothing: unset
    fs::path expected;                       // relative to the scratch root
  };
  // A relative value is ignored like an empty one, as the desktop's base directory rules ask. For
  // the absolute case no level below the scratch root exists yet, so enable has to create
  // elsewhere, config and autostart. @ROOT@ stands for the scratch root, which is known only at
  // run time.
  const Case cases[] = {
      {"unset", std::nullopt, "home/.config/autostart/Velumetra.desktop"},
      {"empty", "", "home/.config/autostart/Velumetra.desktop"},
      {"relative", "relative/config", "home/.config/autostart/Velumetra.desktop"},
      {"absolute and missing", "@ROOT@/elsewhere/config",
       "elsewhere/config/autostart/Velumetra.desktop"},
  };
  auto program = make_program("bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.config_home) {
      config_variable_.set(c.config_home->starts_with("@ROOT@")
                               ? replaced(*c.config_home, "@ROOT@", root_.string())
                               : *c.config_home);
    } else {
      config_variable_.unset();
    }
    LaunchAtLoginService service(std::make_unique<AutostartEntryBackend>("Velumetra"), program);

    auto enabled = service.enable();

    ASSERT_TRUE(enabled) << enabled.error().message;
    EXPECT_TRUE(fs::is_regular_file(root_ / c.expected));
    // is_enabled and disable have to work out the same folder as enable did, or the entry could be
    // made but not seen or removed.
    EXPECT_TRUE(service.is_enabled());
    ASSERT_TRUE(service.disable());
    EXPECT_FALSE(fs::exists(root_ / c.expected));
  }
}

#if !defined(__APPLE__)
// Goes through configure instead of passing a backend and a program, so it covers the choice of
// both. It is left out on Apple platforms, where this entry form and /proc/self/exe do not apply.
TEST_F(AutostartEntryTest, TheConfiguredServiceNamesItsEntryAfterTheProductAndThisProgram) {
  LaunchAtLoginService service;
  runtime::Identity identity;
  identity.product_name = "Velumetra Nightly";
  // A named variable, so that it outlives the configure call it is passed to.
  const std::vector<std::string> platform_environment;
  auto configured = service.configure({identity, platform_environment});
  ASSERT_TRUE(configured) << configured.error().message;

  ASSERT_TRUE(service.enable());

  // The product name, space included, gives both the file name and the Name key. The program is
  // the running test binary itself, found by resolving /proc/self/exe, since none was handed to
  // the service.
  EXPECT_EQ(command_of_autostart_entry(home_ / ".config/autostart/Velumetra Nightly.desktop",
                                       "Velumetra Nightly"),
            std::vector<std::string>{fs::canonical("/proc/self/exe").string()});
}
#endif

}  // namespace
}  // namespace velumetra::services
