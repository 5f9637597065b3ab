// Build-time tool: turns files into C++ byte tables that the executable serves
// or injects. Page files are stored Brotli-compressed; injected scripts as text.
//
//   embed_files pages  OUT.cpp DIR     every file below DIR, compressed, with the
//                                      content-security hashes of the three scripts
//   embed_files script OUT.cpp SYMBOL FILE
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string compress(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string csp_hash(const std::string& data) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(data.data()),
                     data.size());
  std::array<char,
             sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)>
      text{};
  sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(text.data()) + "'";
}

void write_bytes(std::ostream& out, const std::string& name, const std::string& data) {
  out << "alignas(8) const unsigned char " << name << "[] = {";
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 24 == 0) out << "\n  ";
    out << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
  }
  out << "\n};\n";
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// The script a page loads is named `<entry>-<hash>.js`; the hashes go in this order.
std::string script_named(const std::vector<fs::path>& files, const fs::path& root,
                         const std::string& prefix) {
  for (const auto& file : files) {
    const auto name = file.filename().string();
    if (file.parent_path() == root / "assets" && name.starts_with(prefix + "-") &&
        name.ends_with(".js")) {
      return csp_hash(read_file(file));
    }
  }
  throw std::runtime_error("no script named " + prefix + "-*.js in the page build");
}

int embed_pages(const fs::path& out_path, const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("the page build folder is empty");

  std::ostringstream out;
  out << "// Generated from the page build; do not edit.\n"
         "#include \"runtime/core/page_files.hpp\"\n\n"
         "namespace velumetra::generated {\nnamespace {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    write_bytes(out, "file" + std::to_string(i), compress(read_file(files[i])));
  }
  out << "const runtime::EmbeddedFile kFiles[] = {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    const auto path = "/" + fs::relative(files[i], root).generic_string();
    const auto size = fs::file_size(files[i]);
    out << "  {" << quoted(path) << ", {file" << i << ", sizeof file" << i << "}, " << size
        << "},\n";
  }
  out << "};\n";
  out << "const std::string_view kScriptHashes[] = {\n  "
      << quoted(script_named(files, root, "main")) << ",\n  "
      << quoted(script_named(files, root, "overlay")) << ",\n  "
      << quoted(script_named(files, root, "event")) << ",\n};\n";
  out << "}  // namespace\n\n"
         "runtime::EmbeddedPageFiles page_files() { return {kFiles, kScriptHashes}; }\n\n"
         "}  // namespace velumetra::generated\n";

  std::ofstream(out_path, std::ios::binary) << out.str();
  return 0;
}

int embed_script(const fs::path& out_path, const std::string& symbol, const fs::path& file) {
  std::ostringstream out;
  out << "// Generated from " << file.filename().string() << "; do not edit.\n"
      << "#include <string_view>\n\nnamespace velumetra::generated {\nnamespace {\n";
  write_bytes(out, "bytes", read_file(file));
  out << "}  // namespace\n\nstd::string_view " << symbol
      << "() {\n  return {reinterpret_cast<const char*>(bytes), sizeof bytes};\n}\n\n"
         "}  // namespace velumetra::generated\n";
  std::ofstream(out_path, std::ios::binary) << out.str();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "pages") return embed_pages(args[1], args[2]);
    if (args.size() == 4 && args[0] == "script") return embed_script(args[1], args[2], args[3]);
    std::cerr << "usage: embed_files pages OUT.cpp DIR | script OUT.cpp SYMBOL FILE\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "embed_files: " << error.what() << '\n';
    return 1;
  }
}
