/*
 * Decides whether a package was signed by the holder of the configured minisign key.
 * verify_package runs the whole chain: it decodes key and signature from Base64 text, parses both
 * into fixed-size fields, compares key ids, settles the algorithm and then checks two Ed25519
 * signatures, one over the package and one over the signer's comment. Each stage relies on the
 * previous one having checked lengths and tags, and the first failure ends the run with its error
 * text. A VerifiedPackage comes out only when both signatures hold.
 */
#include "services/updater/minisign.hpp"

#include <glib.h>
#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace velumetra::services::updater {
namespace {

constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Padding is optional: the configured key is written without it, while key and
// signature files from other tool versions carry it.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Rounds up so that unpadded text fits too: 43 characters hold 32 bytes, and 43 / 4 * 3 + 3
  // gives room for 33.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // Each variant is strict about padding: the first demands it, the second rejects it, so text in
  // either form passes exactly one try unless its length needs no padding at all.
  for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    // No end pointer: any character outside the alphabet is a failure, not a stop.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, variant) == 0) {
      // Cuts the spare room off, since the parsers tell a valid record by its exact size.
      out.resize(length);
      return out;
    }
  }
  return std::nullopt;
}

// Splits on line feeds, each line without its ending (a carriage return too);
// one final line ending is allowed, nothing else after the last line.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\r\nb\n" gives "a" and "b";
  // a further blank line would add an empty third entry and fail the callers' line counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_utf8(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Reads exactly N bytes, N coming from the target array, so callers compare the record's length
// before they pass a pointer into it.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::uint8_t* source) {
  std::copy(source, source + N, target.begin());
}

std::string signature_not_decodable(std::string_view signature_base64) {
  return "The signature " + std::string(signature_base64) +
         " could not be decoded, please check if it is a valid base64 string. The signature "
         "must be the contents of the .sig file made when the package was built, as a string.";
}

bool verify_detached(const std::array<std::uint8_t, 64>& signature, const std::uint8_t* message,
                     std::size_t length, const MinisignPublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), message, length, key.key.data()) == 0;
}

// Takes every tag other than "ED" as the legacy form, which signs the package bytes directly;
// verify_package therefore rejects unknown tags before calling this.
bool signature_holds(const MinisignSignature& signature, std::string_view package,
                     const MinisignPublicKey& key) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(package.data());
  if (signature.algorithm == std::array<char, 2>{'E', 'D'}) {
    // The prehashed form signs the unkeyed 64-byte BLAKE2b hash. The output length enters the hash
    // itself, so a shorter digest would be a different value, not a prefix of this one.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes, package.size(), nullptr, 0);
    return verify_detached(signature.signature, digest.data(), digest.size(), key);
  }
  return verify_detached(signature.signature, bytes, package.size(), key);
}

// The signed message is the 64 raw signature bytes followed by the comment without label or line
// ending. This ties the comment to that one signature, so a comment taken from another release
// does not verify.
bool global_signature_holds(const MinisignSignature& signature, const MinisignPublicKey& key) {
  std::vector<std::uint8_t> message(signature.signature.begin(), signature.signature.end());
  message.insert(message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  return verify_detached(signature.global_signature, message.data(), message.size(), key);
}

}  // namespace

runtime::Result<MinisignPublicKey> parse_public_key(std::string_view key_file_text) {
  const auto lines = split_lines(key_file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return runtime::fail(std::string(kInvalidEncoding));
  }
  // Only the second line carries data; the first is free text checked for its label alone. The
  // record is 42 bytes, with the key id at offset 2 and the key at offset 10.
  const auto record = decode_base64(lines[1]);
  // Algorithm tag, key id, Ed25519 key.
  if (!record || record->size() != 2 + 8 + 32 || (*record)[0] != 'E' || (*record)[1] != 'd') {
    return runtime::fail(std::string(kInvalidEncoding));
  }
  MinisignPublicKey key;
  copy_into(key.key_id, record->data() + 2);
  copy_into(key.key, record->data() + 10);
  return key;
}

// Two layers of Base64 are undone: the outer one here yields the key file's text, and
// parse_public_key decodes the inner one on its second line.
runtime::Result<MinisignPublicKey> decode_public_key(std::string_view key_base64) {
  const auto text = decode_base64(key_base64);
  if (!text) return runtime::fail("The configured public key is not valid Base64");
  const std::string_view key_text(reinterpret_cast<const char*>(text->data()), text->size());
  if (!is_utf8(key_text)) return runtime::fail("The configured public key is not UTF-8 text");
  return parse_public_key(key_text);
}

runtime::Result<MinisignSignature> parse_signature(std::string_view signature_file_text) {
  const auto lines = split_lines(signature_file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return runtime::fail(std::string(kInvalidEncoding));
  }
  const auto record = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // Algorithm tag, key id, Ed25519 signature; then the global signature alone.
  if (!record || record->size() != 2 + 8 + 64 || !global || global->size() != 64) {
    return runtime::fail(std::string(kInvalidEncoding));
  }
  MinisignSignature signature;
  // The tag is stored unjudged; verify_package decides which ones it accepts.
  signature.algorithm = {static_cast<char>((*record)[0]), static_cast<char>((*record)[1])};
  copy_into(signature.key_id, record->data() + 2);
  copy_into(signature.signature, record->data() + 10);
  // The rest of the line is kept byte for byte, because the global signature covers it and any
  // trimming would make that check fail.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, global->data());
  return signature;
}

runtime::Result<VerifiedPackage> verify_package(std::string_view package,
                                                std::string_view public_key_base64,
                                                std::string_view signature_base64) {
  // Has to precede the other libsodium calls. A repeated call returns 1, which is why only
  // negative results count as failure.
  if (sodium_init() < 0) return runtime::fail("The signature library could not be started");
  auto key = decode_public_key(public_key_base64);
  if (!key) return key.error();

  const auto signature_bytes = decode_base64(signature_base64);
  if (!signature_bytes) return runtime::fail(signature_not_decodable(signature_base64));
  const std::string_view signature_text(reinterpret_cast<const char*>(signature_bytes->data()),
                                        signature_bytes->size());
  if (!is_utf8(signature_text)) return runtime::fail(signature_not_decodable(signature_base64));

  auto signature = parse_signature(signature_text);
  if (!signature) return signature.error();
  // The id is just a label that gives a mismatched key its own message; the proof lies in the
  // signature checks below.
  if (signature.value().key_id != key.value().key_id) {
    return runtime::fail("The signature was created with a different key than the one provided");
  }
  const auto& algorithm = signature.value().algorithm;
  if (algorithm != std::array<char, 2>{'E', 'D'} && algorithm != std::array<char, 2>{'E', 'd'}) {
    return runtime::fail("Unexpected signature algorithm");
  }
  if (!signature_holds(signature.value(), package, key.value()) ||
      !global_signature_holds(signature.value(), key.value())) {
    return runtime::fail("The signature verification failed");
  }
  return VerifiedPackage(package, std::move(signature.value().trusted_comment));
}

}  // namespace velumetra::services::updater
