/*
 * Parses absolute URLs with libcurl's URL API and returns the text and scheme as libcurl writes
 * them back. A scheme check of its own runs first, and every failure is reported with the input
 * quoted and a reason.
 */
#include "services/updater/url.hpp"

#include <curl/curl.h>

#include "runtime/core/unique_handle.hpp"

namespace velumetra::services::updater {
namespace {

using UrlHandle = runtime::UniqueHandle<CURLU, curl_url_cleanup>;

// libcurl allocates the part it returns and wants it released with curl_free; `owned` does so
// after the text has been copied into the result.
runtime::Result<std::string> url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (const auto code = curl_url_get(url, part, &raw, 0); code != CURLUE_OK) {
    return runtime::fail(curl_url_strerror(code));
  }
  runtime::UniqueHandle<char, curl_free> owned(raw);
  return std::string(owned.get());
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
bool starts_with_scheme(std::string_view text) {
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !is_alpha(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return true;
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

runtime::Result<Url> parse_absolute_url(std::string_view text) {
  const auto invalid = [&text](const std::string& reason) {
    return runtime::fail("invalid URL `" + std::string(text) + "`: " + reason);
  };
  if (!starts_with_scheme(text)) return invalid("relative URL without a base");
  UrlHandle url(curl_url());
  if (!url) return invalid("out of memory");
  // Any scheme is an absolute URL here; which ones may be fetched is the
  // HTTP client's decision, so its refusal can say so.
  const std::string copy(text);
  const auto code = curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return invalid(curl_url_strerror(code));
  auto written = url_part(url.get(), CURLUPART_URL);
  if (!written) return invalid(written.error().message);
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  if (!scheme) return invalid(scheme.error().message);
  return Url{std::move(written.value()), std::move(scheme.value())};
}

}  // namespace velumetra::services::updater
