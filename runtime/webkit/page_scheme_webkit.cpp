/*
 * Serves the program's pages and kept pictures to the engine under a URI scheme of their own.
 * register_page_scheme() installs serve(), which checks the origin and then splits by path:
 * pictures go to serve_image() and are streamed from a file, everything else is looked up among
 * the pages and streamed from memory. Either way the request ends once, in finish() with status
 * 200 or in finish_not_found().
 */
#include "runtime/webkit/page_scheme_webkit.hpp"

#include <gio/gunixinputstream.h>

#include <string>

#include "runtime/core/content_security_policy.hpp"
#include "runtime/core/image_files.hpp"
#include "runtime/core/page_navigation.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {
namespace {

void finish_not_found(WebKitURISchemeRequest* request, const std::string& path) {
  GErrorPtr error(
      g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page file at %s", path.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// A null policy leaves the Content-Security-Policy header out, as for pictures. The caller keeps
// its own reference to the stream and drops it afterwards.
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size,
            const std::string& media_type, const std::string* policy) {
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());
  // Also as a header, so the pages' own requests (fetch) see the type.
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", media_type.c_str());
  // Keeps the engine from guessing another type than the one declared.
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  // The response takes over the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A kept picture is streamed from its file: the engine reads it off the UI thread, so a
// large one does not hold up a flash.
void serve_image(WebKitURISchemeRequest* request, const std::filesystem::path& folder,
                 const std::string& path) {
  auto image = open_image_for_page(folder, path);
  if (!image) return finish_not_found(request, path);
  auto& kept = image.value();
  // release() gives up the descriptor and TRUE makes the stream close it, so it has one owner
  // throughout and is closed once.
  GObjectPtr<GInputStream> stream(g_unix_input_stream_new(kept.file.release(), TRUE));
  finish(request, stream.get(), static_cast<gint64>(kept.size), kept.media_type, nullptr);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& sources = *static_cast<const PageSchemeSources*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  // One host only, so both pages share one origin.
  if (!uri.starts_with(std::string(kPageOrigin) + "/")) return finish_not_found(request, uri);
  if (is_image_page_path(path)) return serve_image(request, sources.image_folder, path);
  auto file = sources.pages.serve(path);
  if (!file) return finish_not_found(request, path);

  // Taken before the move below, which leaves the string's contents unspecified.
  const auto size = static_cast<gint64>(file->bytes.size());
  // The engine may read the stream after serve() has returned, so the bytes move to a string on
  // the heap, without a copy; it is deleted when the last reference to the GBytes goes.
  auto* owner = new std::string(std::move(file->bytes));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owner->data(), owner->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owner));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto policy = content_security_policy(sources.pages.script_hashes());
  finish(request, stream.get(), size, file->mime_type, &policy);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const PageSchemeSources& sources) {
  const std::string scheme(kPageScheme);
  // The sources are passed by address with no destroy notify, so they have to live as long as the
  // context can still ask for pages. The cast only satisfies gpointer: serve() reads them as
  // const.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         const_cast<PageSchemeSources*>(&sources), nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  // Secure: the pages are secure contexts (random UUIDs, storage).
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  // Lets CORS requests go to this scheme; the engine refuses them for a scheme not registered so.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velumetra::runtime
