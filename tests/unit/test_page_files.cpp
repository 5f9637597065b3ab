// The embedded page table: every built file served byte for byte, the fallback
// order for other paths, and the script hashes.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/page_files.hpp"

namespace velumetra::generated {
// Only declared here, so the test binary must link with a definition of this name in this
// namespace.
runtime::EmbeddedPageFiles page_files();
}

namespace {

namespace fs = std::filesystem;
using velumetra::runtime::PageFileTable;

// Takes a table path such as "/index.html" and drops its slash before joining, since joining an
// absolute path would replace the pages directory. The path must not be empty: substr(1) throws on
// "". A file that cannot be opened reads as an empty string, not as an error.
std::string read_built(const std::string& path) {
  std::ifstream in(fs::path(VELUMETRA_PAGES_DIR) / path.substr(1), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Built on the first call and then shared, so the tests below look at one and the same table.
const PageFileTable& table() {
  static const PageFileTable instance(velumetra::generated::page_files());
  return instance;
}

// Finds a built asset whose name carries a changing middle part: "main" and ".js" match
// "/assets/main-", anything, ".js". The first match wins. With no match it returns "", which fails
// the comparison of the page set and makes read_built throw in the hash test.
std::string hashed_name(const std::string& prefix, const std::string& extension) {
  for (const auto& file : table().files()) {
    const std::string path(file.path);
    if (path.starts_with("/assets/" + prefix + "-") && path.ends_with(extension)) return path;
  }
  return "";
}

TEST(PageFiles, HoldsExactlyTheBuiltPageSet) {
  std::vector<std::string> paths;
  for (const auto& file : table().files()) paths.emplace_back(file.path);
  // Both lists are sorted, so the table's own order does not matter, but a missing, extra or
  // doubled path still fails.
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> expected = {hashed_name("event", ".js"),
                                       hashed_name("main", ".css"),
                                       hashed_name("main", ".js"),
                                       hashed_name("overlay", ".js"),
                                       "/fonts/fraunces-400-italic.woff2",
                                       "/fonts/fraunces-400.woff2",
                                       "/fonts/fraunces-500.woff2",
                                       "/fonts/fraunces-600.woff2",
                                       "/index.html",
                                       "/overlay.html"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
}

TEST(PageFiles, ServesEveryFileByteForByteWithItsType) {
  const std::map<std::string, std::string> types = {{".html", "text/html"},
                                                    {".js", "text/javascript"},
                                                    {".css", "text/css"},
                                                    {".woff2", "font/woff2"}};
  for (const auto& file : table().files()) {
    const std::string path(file.path);
    SCOPED_TRACE(path);
    const auto served = table().serve(path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->path, path);
    EXPECT_EQ(served->bytes, read_built(path));
    // The type is looked up from the last dot on, so "/fonts/fraunces-400.woff2" gives ".woff2".
    // An extension without a row in `types` makes at() throw: a new kind of page file needs its
    // row here.
    EXPECT_EQ(served->mime_type, types.at(path.substr(path.rfind('.'))));
  }
}

TEST(PageFiles, FallsBackInOrderForPathsOutsideTheTable) {
  struct Case {
    const char* requested;
    const char* answered_by;
  };
  const Case cases[] = {
      {"/overlay", "/overlay.html"},  // path + ".html"
      {"/index", "/index.html"},
      {"/", "/index.html"},  // path + "/index.html"
      {"", "/index.html"},
      {"/settings/deep/link", "/index.html"},  // finally the control page
      {"/assets/missing.js", "/index.html"},
      {"overlay.html", "/overlay.html"},  // without the leading slash
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    const auto served = table().serve(c.requested);
    ASSERT_TRUE(served.has_value());
    // The answer carries the path of the file that was found, not the one requested, which shows
    // where the fallback ended.
    EXPECT_EQ(served->path, c.answered_by);
    EXPECT_EQ(served->bytes, read_built(c.answered_by));
  }
}

TEST(PageFiles, AnswersNotFoundWhenNoFallbackExists) {
  const velumetra::runtime::EmbeddedFile only[] = {
      {"/fonts/a.woff2", {}, 0},
  };
  const PageFileTable without_documents({only, {}});
  EXPECT_FALSE(without_documents.serve("/missing").has_value());
}

// Builds the source expression a content security policy uses for a script: SHA-256 over the whole
// file, in padded base64, between single quotes. The 32 digest bytes become 44 characters, and the
// buffer's length also counts the closing zero that ends the string.
std::string csp_source_of(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char text[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(text) + "'";
}

TEST(PageFiles, CarriesTheScriptHashesInControlOverlaySharedOrder) {
  const auto hashes = table().script_hashes();
  // Stops the test here on a wrong count, before the fixed indexes below are read.
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_EQ(hashes[0], csp_source_of(read_built(hashed_name("main", ".js"))));
  EXPECT_EQ(hashes[1], csp_source_of(read_built(hashed_name("overlay", ".js"))));
  EXPECT_EQ(hashes[2], csp_source_of(read_built(hashed_name("event", ".js"))));
}

}  // namespace
