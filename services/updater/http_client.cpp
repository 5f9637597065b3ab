/*
 * Runs one GET on a libcurl easy handle driven by a multi handle, and passes the answer to the
 * caller's sink as it arrives. The callbacks and the loop in http_get share a Transfer: on_body
 * and on_header note progress, on_body feeds the sink and records why it stopped, and the loop
 * watches for cancellation and stalls. When the loop ends, these records are read before libcurl's
 * own result code, because a stop made by on_body looks like a plain write error to libcurl.
 */
#include "services/updater/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>

#include "runtime/core/unique_handle.hpp"

namespace velumetra::services::updater {
namespace {

using Clock = std::chrono::steady_clock;
using EasyHandle = runtime::UniqueHandle<CURL, curl_easy_cleanup>;
using MultiHandle = runtime::UniqueHandle<CURLM, curl_multi_cleanup>;
using HeaderList = runtime::UniqueHandle<curl_slist, curl_slist_free_all>;

// How often a quiet transfer looks at its cancel and stall conditions.
constexpr int kPollMilliseconds = 100;

// A limit of 1048576 reads "1 MiB"; one of 1500000 is no whole number of MiB and reads "1500000
// bytes".
std::string too_large(const HttpClientSettings& settings) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const auto limit = settings.size_limit;
  const auto amount =
      limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB" : std::to_string(limit) + " bytes";
  return settings.answer_name + " is larger than the limit of " + amount;
}

// The static is initialised once, even when threads arrive together, and a failed start is
// remembered rather than tried again.
bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// Everything the callbacks share with the transfer loop.
struct Transfer {
  CURL* easy = nullptr;
  ResponseSink* sink = nullptr;
  const HttpClientSettings* settings = nullptr;
  // Body bytes handed to the sink. It never exceeds size_limit, so the subtraction in on_body
  // cannot wrap around.
  std::size_t received = 0;
  bool head_sent = false;
  bool stopped_by_sink = false;
  std::optional<std::string> error;
  // Starts at construction, so time spent connecting counts towards the stall limit as well.
  Clock::time_point last_progress = Clock::now();

  // False when the sink wants no body.
  bool send_head() {
    head_sent = true;
    ResponseHead head;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    // libcurl reports -1 for an unknown length, and content_length then stays empty.
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      head.content_length = static_cast<std::uint64_t>(length);
    }
    return sink->head(head);
  }
};

// Called by libcurl for each piece of the body. The head goes to the sink before the first piece,
// and returning CURL_WRITEFUNC_ERROR ends the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  transfer.last_progress = Clock::now();
  if (!transfer.head_sent && !transfer.send_head()) {
    transfer.stopped_by_sink = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // Counted as the bytes arrive: an answer without a length is cut off here.
  if (length > transfer.settings->size_limit - transfer.received) {
    // With a limit of 100 and 90 bytes received, a piece of 10 passes and one of 11 ends here,
    // with none of it given to the sink.
    transfer.error = too_large(*transfer.settings);
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.received += length;
  transfer.sink->chunk({data, length});
  return length;
}

// Headers count as progress too. The full length must be returned, or libcurl takes it as a
// failure and aborts.
std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->last_progress = Clock::now();
  return size * count;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : std::string(separator)) + part;
  return out;
}

std::string scheme_of(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

// Prefers the detail libcurl wrote to the error buffer; when that is empty, the general text for
// the code is used.
runtime::Error transfer_error(CURLcode code, const char* detail, const HttpRequest& request) {
  std::string text = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  // The first URL's scheme was checked before the transfer: only a redirect gets here.
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    text = "a redirect led to a scheme other than " + join(request.schemes, " or ") + ": " + text;
  }
  return runtime::fail(text);
}

// The options of one request; false when libcurl refused one.
bool configure(CURL* easy, const HttpClientSettings& settings, const HttpRequest& request,
               curl_slist* headers, Transfer& transfer, char* error_buffer) {
  // libcurl copies string options, so this local may end with the function. The header list, the
  // error buffer and the transfer are only pointed to and must outlive the request.
  const auto schemes = join(request.schemes, ",");
  bool ok = true;
  const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer));
  set(curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, schemes.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, schemes.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings.max_redirects));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!settings.ca_file.empty())
    set(curl_easy_setopt(easy, CURLOPT_CAINFO, settings.ca_file.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
  set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(settings.size_limit)));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
  return ok;
}

}  // namespace

runtime::Result<void> http_get(const HttpClientSettings& settings, const HttpRequest& request,
                               ResponseSink& sink, const std::function<bool()>& cancelled) {
  if (std::find(request.schemes.begin(), request.schemes.end(), scheme_of(request.url)) ==
      request.schemes.end()) {
    return runtime::fail("the URL `" + request.url + "` must use " + join(request.schemes, " or "));
  }
  if (!curl_ready()) return runtime::fail("the HTTP library could not start");
  EasyHandle easy(curl_easy_init());
  MultiHandle multi(curl_multi_init());
  if (!easy || !multi) return runtime::fail("the HTTP library could not start a request");

  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    const auto line = name + ": " + value;
    auto* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) return runtime::fail("out of memory");
    // Appending returns the head of the same list, so ownership is released before the reset;
    // otherwise the reset would free the nodes just extended. When appending fails, the old list
    // is still owned and is freed on return.
    static_cast<void>(headers.release());
    headers.reset(grown);
  }
  Transfer transfer;
  transfer.easy = easy.get();
  transfer.sink = &sink;
  transfer.settings = &settings;
  char error_buffer[CURL_ERROR_SIZE] = "";
  if (!configure(easy.get(), settings, request, headers.get(), transfer, error_buffer)) {
    return runtime::fail("the HTTP library refused an option of this request");
  }

  // The multi interface lets the loop look at cancellation and stalls even
  // while nothing arrives, so quitting never waits on the network.
  curl_multi_add_handle(multi.get(), easy.get());
  // The easy handle must leave the multi handle before either is cleaned up, so each way out from
  // here on calls this first.
  const auto detach = [&] { curl_multi_remove_handle(multi.get(), easy.get()); };
  int running = 1;
  while (running) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      detach();
      return runtime::fail("the HTTP library failed while transferring");
    }
    // Looked at before cancellation, so a transfer that has just finished is not reported as
    // cancelled.
    if (!running) break;
    if (cancelled && cancelled()) {
      detach();
      return runtime::fail("cancelled");
    }
    if (Clock::now() - transfer.last_progress > settings.stall_limit) {
      detach();
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(settings.stall_limit).count();
      return runtime::fail("no data arrived for " + std::to_string(seconds) +
                           " s; the transfer was abandoned");
    }
    // Returns early when the network has something to do, otherwise after the poll interval.
    curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
  }

  CURLcode code = CURLE_OK;
  int queued = 0;
  // curl_multi_perform reports only faults of the multi handle; the outcome of the transfer itself
  // arrives as a message.
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  detach();
  // A sink that declined the body counts as success, although libcurl reports an error for it.
  if (transfer.stopped_by_sink) return runtime::success();
  if (transfer.error) return runtime::fail(*transfer.error);
  if (code == CURLE_FILESIZE_EXCEEDED) {
    // Refused from its announced length: the answer came, its body was what failed.
    if (!transfer.head_sent) transfer.send_head();
    return runtime::fail(too_large(settings));
  }
  if (code != CURLE_OK) return transfer_error(code, error_buffer, request);
  // An empty body never reaches on_body, so the head is delivered here; the sink's answer no
  // longer matters, as nothing is left to stop.
  if (!transfer.head_sent) transfer.send_head();
  return runtime::success();
}

}  // namespace velumetra::services::updater
