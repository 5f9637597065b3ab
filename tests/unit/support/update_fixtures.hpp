// Fixtures for the update tests: key pairs and signatures made by the real
// minisign tool, archives made by Python's tarfile, folders that clean up after
// themselves and a whole-tree snapshot to prove a bundle was left untouched.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/glib/gobject_ptr.hpp"
#include "services/updater/update_target.hpp"

namespace velumetra::test {

namespace fs = std::filesystem;

// Runs outside tools as child processes and turns their output into test inputs. run_command feeds
// a program and collects both its output streams; MinisignKeys uses it to make keys and signature
// files, make_package to build an archive from Entry values written out as JSON. When one of these
// tools fails, the two throw with the tool's own error text. TempFolder owns a directory for its
// lifetime and leaves the removal to remove_tree. snapshot turns a folder into a sorted list, so
// two states compare with ==.
struct CommandOutput {
  bool exited_cleanly = false;
  std::string out;
  std::string err;
};

// Runs a program with its arguments (no shell) and feeds it `input`.
inline CommandOutput run_command(const std::vector<std::string>& argv,
                                 const std::string& input = {}) {
  std::vector<const char*> args;
  for (const auto& argument : argv) args.push_back(argument.c_str());
  args.push_back(nullptr);
  runtime::GErrorOut error;
  runtime::GObjectPtr<GSubprocess> process(g_subprocess_newv(
      args.data(),
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                    G_SUBPROCESS_FLAGS_STDERR_PIPE),
      error.out()));
  if (!process) return {false, {}, error.message()};
  runtime::GBytesPtr stdin_bytes(g_bytes_new(input.data(), input.size()));
  GBytes* out = nullptr;
  GBytes* err = nullptr;
  const bool communicated =
      g_subprocess_communicate(process.get(), stdin_bytes.get(), nullptr, &out, &err, error.out());
  auto text = [](runtime::GBytesPtr bytes) {
    if (!bytes) return std::string();
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data ? data : "", size);
  };
  CommandOutput result{false, text(runtime::GBytesPtr(out)), text(runtime::GBytesPtr(err))};
  result.exited_cleanly = communicated && g_subprocess_get_if_exited(process.get()) &&
                          g_subprocess_get_exit_status(process.get()) == 0;
  return result;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of its statement, before the mode is set. A read-only
// mode such as 0444 therefore does not block the write, and the umask has no say in the final
// bits.
inline void write_file(const fs::path& path, const std::string& text, fs::perms mode) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

inline std::string base64(std::string_view bytes) {
  runtime::GCharPtr encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return encoded.get();
}

inline std::string unbase64(const std::string& text) {
  gsize length = 0;
  runtime::GMemoryPtr<guchar> decoded(g_base64_decode(text.c_str(), &length));
  return std::string(reinterpret_cast<const char*>(decoded.get()), length);
}

// Removes the tree even where tests made folders read-only.
inline void remove_tree(const fs::path& root) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // is_directory follows links, and so would the change of mode; without the second test a link
    // could alter a folder outside the tree. The iterator enters a folder only on the next
    // increment, after its permissions are back.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  // The walk does not yield the root itself, yet removing its entries needs write permission on
  // it.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(root, error);
}

// This build's release target, as the release tool names it ("linux-x86_64-folder").
inline std::string release_target() {
  return services::updater::current_target().keys().front();
}

// The trusted comment the release tool signs into a release's signature.
inline std::string release_comment(const std::string& version,
                                   const std::string& target = release_target()) {
  return "velumetra " + version + " " + target;
}

// The target word of an architecture other than this build's, and the start of
// an ELF program made for it: enough for the kernel to refuse to run it.
inline std::string other_arch() {
  return release_target().find("aarch64") != std::string::npos ? "x86_64" : "aarch64";
}

inline std::string elf_header_of_other_arch() {
  constexpr unsigned char kEmX86_64 = 62, kEmAarch64 = 183;
  std::string header(64, '\0');
  const std::string ident =
      "\x7f"
      "ELF\x02\x01\x01";  // 64-bit, little-endian, version 1
  header.replace(0, ident.size(), ident);
  header[16] = 2;  // an executable
  header[18] = static_cast<char>(other_arch() == "aarch64" ? kEmAarch64 : kEmX86_64);
  header[20] = 1;   // version
  header[52] = 64;  // the header's own size
  header[54] = 56;  // program header entry size
  header[58] = 64;  // section header entry size
  return header;
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the X characters in place, so it needs this writable string, which then
    // holds the real path.
    std::string name = (fs::temp_directory_path() / "velumetra-test-XXXXXX").string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  // Two copies would both remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { remove_tree(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A key pair made by the minisign tool, without a password.
class MinisignKeys {
 public:
  // `folder` must exist already and outlive this object, because sign reads the secret file on
  // each call. The file names are fixed, so each key pair needs a folder of its own.
  explicit MinisignKeys(const fs::path& folder)
      : public_file_(folder / "key.pub"), secret_file_(folder / "key.sec") {
    const auto made = run_command(
        {"minisign", "-G", "-W", "-p", public_file_.string(), "-s", secret_file_.string()});
    if (!made.exited_cleanly) throw std::runtime_error("minisign -G failed: " + made.err);
  }

  std::string public_key_file() const { return read_file(public_file_); }
  // Encodes the whole file, comment line included, not just the key line.
  std::string public_key_base64() const { return base64(public_key_file()); }

  // The text of the .sig file for `bytes`; `legacy` signs the bytes themselves
  // instead of their BLAKE2b-512 digest.
  std::string sign(const std::string& bytes, bool legacy,
                   const std::string& trusted_comment = release_comment("1.1.0")) const {
    TempFolder folder;
    const auto message = folder.path() / "package.tar.gz";
    write_file(message, bytes, fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> argv = {
        "minisign",       "-S", "-s",           secret_file_.string(), "-m",
        message.string(), "-t", trusted_comment};
    if (legacy) argv.push_back("-l");
    const auto signed_file = run_command(argv);
    if (!signed_file.exited_cleanly)
      throw std::runtime_error("minisign -S failed: " + signed_file.err);
    return read_file(message.string() + ".minisig");
  }

 private:
  fs::path public_file_;
  fs::path secret_file_;
};

// One archive entry for make_package; see tests/support/make_package.py.
struct Entry {
  std::string name;
  std::string type = "file";
  std::string data;
  std::string target;
  // A negative mode is left out of the JSON, so the script decides.
  int mode = -1;
  // From 0 up, only this size is sent and `data` is ignored; this describes a big file without
  // carrying its bytes.
  long long size = -1;
};

inline std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x80) {
      // Bytes above ASCII travel as surrogate escapes, so names need not be UTF-8.
      char escape[8];
      std::snprintf(escape, sizeof escape, c < 0x80 ? "\\u%04x" : "\\udc%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

inline std::string make_package(const std::vector<Entry>& entries) {
  std::string json = "[";
  for (const auto& entry : entries) {
    // Just the opening bracket is there before the first entry, so that one gets no comma.
    if (json.size() > 1) json += ",";
    json += "{\"name\":" + json_string(entry.name) + ",\"type\":" + json_string(entry.type) +
            ",\"target\":" + json_string(entry.target);
    if (entry.size >= 0) {
      json += ",\"size\":" + std::to_string(entry.size);
    } else {
      json += ",\"data\":" + json_string(entry.data);
    }
    if (entry.mode >= 0) json += ",\"mode\":" + std::to_string(entry.mode);
    json += "}";
  }
  json += "]";
  const auto made = run_command({VELUMETRA_TEST_PYTHON, VELUMETRA_MAKE_PACKAGE_SCRIPT}, json);
  if (!made.exited_cleanly) throw std::runtime_error("make_package.py failed: " + made.err);
  return made.out;
}

// Everything that would show a change: every entry's relative path, kind,
// permission bits, owner, content or link target, and the root folder's inode.
using TreeSnapshot = std::vector<std::tuple<std::string, unsigned, uid_t, std::string>>;

// lstat describes a link itself, not what it points to. The root's inode tells the same folder
// from a new one with equal content. Timestamps are not recorded.
inline TreeSnapshot snapshot(const fs::path& root) {
  TreeSnapshot tree;
  struct stat root_status {};
  ::lstat(root.c_str(), &root_status);
  tree.emplace_back(".", root_status.st_mode, root_status.st_uid,
                    std::to_string(root_status.st_ino));
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    std::string content;
    if (S_ISLNK(status.st_mode)) {
      content = fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      content = read_file(entry.path());
    }
    tree.emplace_back(fs::relative(entry.path(), root).string(), status.st_mode, status.st_uid,
                      content);
  }
  // Directory order is unspecified; without sorting, equal trees could compare as different.
  std::sort(tree.begin(), tree.end());
  return tree;
}

}  // namespace velumetra::test
