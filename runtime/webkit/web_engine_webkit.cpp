#include "runtime/webkit/web_engine_webkit.hpp"

#include <string>

#include "runtime/core/image_files.hpp"
#include "runtime/webkit/automation_webkit.hpp"

namespace velumetra::runtime {
namespace {

std::string data_folder(const char* base, const std::string& identifier) {
  GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

// Persistent web storage lives in a per-user folder named after the identifier.
GObjectPtr<WebKitWebContext> new_web_context(const Identity& identity) {
  const auto data = data_folder(g_get_user_data_dir(), identity.identifier);
  const auto cache = data_folder(g_get_user_cache_dir(), identity.identifier);
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> web_context(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Our two pages are loaded once and never navigate: the browser's caches of decoded
  // resources and of pages left behind keep nothing we show again (the tree 0.9 MiB smaller).
  webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return web_context;
}

// Every view the core hands back was made here.
WebKitWebView* native_view(const WebView* view) {
  return view ? static_cast<const WebViewWebKit*>(view)->view() : nullptr;
}

}  // namespace

WebEngineWebKit::WebEngineWebKit(const Identity& identity, const PageFileTable& page_files,
                                 std::function<const WebView*()> automation_view)
    : automation_view_([chosen = std::move(automation_view)] { return native_view(chosen()); }),
      // The same folder as the images service's, which asks GLib for the user's data folder too.
      scheme_sources_{page_files, image_folder(g_get_user_data_dir(), identity.identifier)},
      web_context_(new_web_context(identity)),
      automation_(automation_requested()) {
  register_page_scheme(web_context_.get(), scheme_sources_);
  if (automation_) allow_automation(web_context_.get(), identity, automation_view_);
}

std::unique_ptr<WebViewWebKit> WebEngineWebKit::create_view(const WebViewOptions& options,
                                                            PageEvents page,
                                                            const WebView* share_process_with) {
  return std::make_unique<WebViewWebKit>(web_context_.get(), native_view(share_process_with),
                                         options, automation_, std::move(page));
}

}  // namespace velumetra::runtime
