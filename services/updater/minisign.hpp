// Signatures in the minisign format, checked with libsodium. Key and signature
// files are read by their structure (lines and decoded lengths), not by fixed
// text lengths, since tool versions differ in comment wording and padding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  std::array<char, 2> algorithm{};  // "ED" (prehashed) or "Ed" (legacy)
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " label
  std::array<std::uint8_t, 64> global_signature{};
};

// Bytes whose signature held, with the trusted comment the signer wrote. Only
// verify_package makes one, so nothing unverified can be handed on as verified.
class VerifiedPackage {
 public:
  std::string_view bytes() const { return bytes_; }
  const std::string& trusted_comment() const { return trusted_comment_; }

 private:
  friend runtime::Result<VerifiedPackage> verify_package(std::string_view, std::string_view,
                                                         std::string_view);
  VerifiedPackage(std::string_view bytes, std::string trusted_comment)
      : bytes_(bytes), trusted_comment_(std::move(trusted_comment)) {}

  std::string_view bytes_;  // the caller's buffer: it must outlive this object
  std::string trusted_comment_;
};

// The text of a public-key file: an untrusted-comment line, then the Base64 line.
runtime::Result<MinisignPublicKey> parse_public_key(std::string_view key_file_text);

// The configured form: Base64 of the key file's text (padding optional).
runtime::Result<MinisignPublicKey> decode_public_key(std::string_view key_base64);

// The text of a signature file: untrusted comment, signature line, trusted
// comment, global signature line.
runtime::Result<MinisignSignature> parse_signature(std::string_view signature_file_text);

// Checks `package` against the configured public key (Base64 of the key file)
// and the signature text (Base64 of the .sig file), with the error texts the
// page receives. The package is neither copied nor written anywhere.
runtime::Result<VerifiedPackage> verify_package(std::string_view package,
                                                std::string_view public_key_base64,
                                                std::string_view signature_base64);

}  // namespace velumetra::services::updater
