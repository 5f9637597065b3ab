#include "runtime/webkit/webview_webkit.hpp"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/core/localized.hpp"
#include "runtime/core/page_navigation.hpp"
#include "runtime/core/unique_handle.hpp"
#include "runtime/webkit/bridge_script.hpp"

namespace velumetra::runtime {
namespace {

// Injected only into top-level documents of our own origin: a frame or a page
// from anywhere else never sees the bridge or its token.
const char* const kOwnPagePatterns[] = {"velumetra://app/*", nullptr};

// Only "1" asks: a variable left empty or set to 0 (a script's way to say no) does not.
bool page_console_asked() {
  const char* value = g_getenv("VELUMETRA_PAGE_CONSOLE");
  return value && std::string_view(value) == "1";
}

WebKitSettings* settings_for(const WebViewOptions& options) {
  auto* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Page console lines are useful when debugging or testing, never in normal use. Despite its
  // name, the setting has the page process write them to standard error.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, page_console_asked());
  if (!options.accelerated_compositing) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

void add_script(WebKitUserContentManager* content, std::string_view source) {
  const std::string text(source);
  UniqueHandle<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
      text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPagePatterns, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

// Frames live in the document; a document without any cannot be asking for one.
constexpr const char* kCountFrames =
    "document.querySelectorAll('iframe, frame, object, embed').length";
// A world of its own, so that page script cannot change what the count reads.
constexpr const char* kInspectionWorld = "velumetra-inspection";

void decide_blank_by_frames(GObject* view, GAsyncResult* result, gpointer data) {
  GObjectPtr<WebKitPolicyDecision> decision(WEBKIT_POLICY_DECISION(data));
  GErrorOut failure;  // an unanswered count refuses, like a count of none
  GObjectPtr<JSCValue> count(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, failure.out()));
  if (count && jsc_value_is_number(count.get()) && jsc_value_to_int32(count.get()) > 0) {
    webkit_policy_decision_use(decision.get());
  } else {
    webkit_policy_decision_ignore(decision.get());
  }
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return localized("its page process crashed");
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return localized("its page process used too much memory");
    default:
      return localized("its page process was ended");
  }
}

// Runs a function of the page's bridge with string arguments: data reaches the page as values,
// never as script text.
void call_bridge(WebKitWebView* view, const char* body,
                 std::initializer_list<std::pair<const char*, const std::string&>> arguments) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  for (const auto& [name, value] : arguments)
    g_variant_dict_insert(&dict, name, "s", value.c_str());
  webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_dict_end(&dict), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// The way from a call's answer to its view; gone with the view, so a late answer finds none.
struct CallAnswers {
  WebKitWebView* view;
};

namespace {

// Answers the page's promise. WebKit reads a reply's value through the script context it holds
// when the reply goes, and drops that context for a new one after some idle seconds: a value made
// earlier, in the message's context, may belong to one it no longer reads. So a value goes to the
// bridge as a string argument, under the call's key, and the reply is just let go, which WebKit
// settles itself in its own context; an error needs no script value and goes as the reply.
// The reply is let go in answer(), on the UI thread: a command's thread may hold the last
// reference to this object, and WebKit's and the script engine's objects are not released there.
class WebKitCallReply final : public CallReply {
 public:
  WebKitCallReply(WebKitScriptMessageReply* reply, std::string key,
                  std::weak_ptr<CallAnswers> answers)
      : reply_(webkit_script_message_reply_ref(reply)),
        key_(std::move(key)),
        answers_(std::move(answers)) {}
  WebKitCallReply(const WebKitCallReply&) = delete;
  WebKitCallReply& operator=(const WebKitCallReply&) = delete;
  // Left unanswered only once the UI thread has stopped for good: the reply waits for it in
  // the main context rather than be settled by WebKit on whatever thread this is.
  ~WebKitCallReply() override {
    if (reply_) g_idle_add(release_reply, reply_.release());
  }

  void answer(const Result<Json>& result) override {
    if (!result) {
      webkit_script_message_reply_return_error_message(reply_.get(),
                                                       result.error().message.c_str());
    } else if (const auto answers = answers_.lock(); answers && !key_.empty()) {
      call_bridge(answers->view,
                  "window.__VELUMETRA__ && window.__VELUMETRA__.answer(key, answer);",
                  {{"key", key_}, {"answer", result.value().dump()}});
    }
    reply_.reset();
  }

 private:
  static gboolean release_reply(gpointer reply) {
    webkit_script_message_reply_unref(static_cast<WebKitScriptMessageReply*>(reply));
    return G_SOURCE_REMOVE;
  }

  UniqueHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  const std::string key_;  // empty for a bare call text, whose value nobody waits for
  const std::weak_ptr<CallAnswers> answers_;
};

// What a page posted: the bridge's {call, answer} (the call's JSON text and the key its value
// comes back under), or a bare call text, which gets its refusals only. Read here, in the
// message's own context, on the UI thread, while WebKit still holds that context.
struct PostedCall {
  GObjectPtr<JSCValue> text;
  std::string key;
};

constexpr std::size_t kMaxKeyBytes = 64;

std::optional<PostedCall> read_posted(JSCValue* value) {
  if (jsc_value_is_string(value)) return PostedCall{retain(value), {}};
  if (!jsc_value_is_object(value)) return std::nullopt;
  GObjectPtr<JSCValue> text(jsc_value_object_get_property(value, "call"));
  GObjectPtr<JSCValue> key(jsc_value_object_get_property(value, "answer"));
  if (!text || !jsc_value_is_string(text.get()) || !key || !jsc_value_is_string(key.get())) {
    return std::nullopt;
  }
  GCharPtr key_text(jsc_value_to_string(key.get()));
  const std::string_view key_view(key_text ? key_text.get() : "");
  if (key_view.empty() || key_view.size() > kMaxKeyBytes) return std::nullopt;
  return PostedCall{std::move(text), std::string(key_view)};
}

bool well_formed(JSCValue* text) {
  auto* context = jsc_value_get_context(text);
  GObjectPtr<JSCValue> check(jsc_context_evaluate(context, "(text) => text.isWellFormed()", -1));
  GObjectPtr<JSCValue> result(
      jsc_value_function_call(check.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
  return jsc_value_is_boolean(result.get()) && jsc_value_to_boolean(result.get());
}

}  // namespace

WebViewWebKit::WebViewWebKit(WebKitWebContext* context, WebKitWebView* share_process_with,
                             const WebViewOptions& options, bool controlled_by_automation,
                             PageEvents events)
    : label_(options.window_label),
      content_(webkit_user_content_manager_new()),
      events_(std::move(events)),
      answers_(std::make_shared<CallAnswers>()) {
  install_scripts(options);
  GObjectPtr<WebKitSettings> settings(settings_for(options));
  // A related view takes its context, and whether automation drives it, from the view it is
  // related to; WebKit refuses either being given again.
  const char* const origin = share_process_with ? "related-view" : "web-context";
  const gpointer origin_value = share_process_with ? static_cast<gpointer>(share_process_with)
                                                   : static_cast<gpointer>(context);
  const gboolean automated = controlled_by_automation && !share_process_with;
  view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, origin, origin_value, "user-content-manager", content_.get(),
      "settings", settings.get(), "is-controlled-by-automation", automated, nullptr))));
  answers_->view = view_.get();
  if (options.transparent) {
    const GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(view_.get(), &clear);
  }
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   this);
}

WebViewWebKit::~WebViewWebKit() {
  if (message_handler_) g_signal_handler_disconnect(content_.get(), message_handler_);
  webkit_user_content_manager_unregister_script_message_handler(content_.get(), kBridgeHandlerName);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void WebViewWebKit::install_scripts(const WebViewOptions& options) {
  add_script(content_.get(), bridge_script_for(options.bridge_token));
  for (const auto& source : options.page_scripts) add_script(content_.get(), source);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_.get(), kBridgeHandlerName, nullptr);
  message_handler_ =
      g_signal_connect(content_.get(), "script-message-with-reply-received::velumetra",
                       G_CALLBACK(on_script_message), this);
}

gboolean WebViewWebKit::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer self) {
  auto* webview = static_cast<WebViewWebKit*>(self);
  auto posted = read_posted(value);
  auto answer =
      std::make_unique<WebKitCallReply>(reply, posted ? posted->key : "", webview->answers_);
  if (!posted) {
    answer->answer(fail("a call must be sent as JSON text"));
    return TRUE;
  }
  auto* text = posted->text.get();
  // On the way to UTF-8 an unpaired surrogate would silently become U+FFFD.
  if (!well_formed(text)) {
    answer->answer(fail("the call text holds an unpaired surrogate, so it is not Unicode text"));
    return TRUE;
  }
  // As bytes with their length: as a C string the text would end at its first NUL.
  GBytesPtr bytes(jsc_value_to_string_as_bytes(text));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  webview->events_.call(std::string_view(data ? data : "", size), std::move(answer));
  return TRUE;  // every call gets an answer, possibly later
}

void WebViewWebKit::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* webview = static_cast<WebViewWebKit*>(self);
  webview->events_.new_document(webview->uri());
}

gboolean WebViewWebKit::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
  auto* webview = static_cast<WebViewWebKit*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return webview->decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return webview->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    default:
      return FALSE;
  }
}

// The window keeps its own page so that nothing the page holds is lost and the overlay never
// shows the control page: a dropped file, a stray link or page script cannot replace it.
// WebKit does not say whether a navigation is for a frame, so our other pages are stopped at
// their response (which does say so), and about:blank, which has no response, by the frames
// the document holds.
bool WebViewWebKit::decide_navigation(WebKitNavigationPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (judge_navigation(own_page_, uri)) {
    case NavigationRule::allow:
    case NavigationRule::allow_in_frame_only:
      return FALSE;
    case NavigationRule::blank_in_frame_only:
      webkit_web_view_evaluate_javascript(view_.get(), kCountFrames, -1, kInspectionWorld, nullptr,
                                          nullptr, decide_blank_by_frames, g_object_ref(decision));
      return TRUE;
    case NavigationRule::refuse:
      break;
  }
  refuse(WEBKIT_POLICY_DECISION(decision), uri);
  return TRUE;
}

bool WebViewWebKit::decide_response(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  const std::string uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  if (is_own_page(own_page_, uri)) return FALSE;
  refuse(WEBKIT_POLICY_DECISION(decision), uri);
  return TRUE;
}

// Said on the standard error because a refused navigation is otherwise invisible: it is how one
// finds why a link did nothing, and the only sign that the refusal has happened. A data address
// can be megabytes long: its start is enough to recognise it.
void WebViewWebKit::refuse(WebKitPolicyDecision* decision, const std::string& uri) {
  webkit_policy_decision_ignore(decision);
  constexpr std::size_t kShown = 200;
  const bool cut = uri.size() > kShown;
  std::fprintf(
      stderr, localized("[velumetra] %s window: stayed on its page instead of going to %.*s%s\n"),
      label_.c_str(), static_cast<int>(cut ? kShown : uri.size()), uri.data(), cut ? "..." : "");
}

void WebViewWebKit::on_web_process_terminated(WebKitWebView*,
                                              WebKitWebProcessTerminationReason reason,
                                              gpointer self) {
  auto* webview = static_cast<WebViewWebKit*>(self);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  webview->events_.process_ended(termination_text(reason));
}

void WebViewWebKit::paint_background(Colour colour) {
  const GdkRGBA rgba{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(view_.get(), &rgba);
}

void WebViewWebKit::load_own_page(const std::string& uri) {
  own_page_ = uri;
  webkit_web_view_load_uri(view_.get(), uri.c_str());
}

std::string WebViewWebKit::uri() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  return uri ? uri : "";
}

void WebViewWebKit::deliver(std::uint32_t callback, const Json& data) {
  call_bridge(view_.get(), "window.__VELUMETRA__ && window.__VELUMETRA__.deliver(message);",
              {{"message", Json{{"callback", callback}, {"data", data}}.dump()}});
}

}  // namespace velumetra::runtime
