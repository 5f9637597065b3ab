/*
 * Carries the program from its configuration to its exit status. The builder collects services and
 * hooks; its run configures the services, claims the instance, opens the display, builds the
 * application, runs the loop and then unwinds. Each window has a record that joins its view id,
 * its host window and its page keeper. A page's call goes through that record to the call engine,
 * while an event goes through the event bus, which answers with deliveries that are sent to
 * windows looked up by label. The order of steps matters both at start and at the end, because
 * hooks and handlers hold references to the application.
 */
#include "runtime/core/application.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "runtime/core/bridge_token.hpp"
#include "runtime/core/builtin_commands.hpp"
#include "runtime/core/instance_name.hpp"
#include "runtime/core/localized.hpp"
#include "runtime/core/page_navigation.hpp"

namespace velumetra::runtime {
namespace {

// Quit must not wait long on a call that is slow to notice its cancellation.
constexpr std::chrono::milliseconds kQuitGrace{700};

}  // namespace

// --- Builder --------------------------------------------------------------------------------

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setups_.push_back(std::move(hook));
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  window_event_ = std::move(hook);
  return *this;
}

Builder& Builder::on_another_start(AnotherStartHook hook) {
  another_start_ = std::move(hook);
  return *this;
}

Builder& Builder::hand_over(std::string request) {
  hand_over_ = std::move(request);
  return *this;
}

Builder& Builder::on_request(RequestHook hook) {
  request_ = std::move(hook);
  return *this;
}

Result<void> configure_services(const std::vector<std::unique_ptr<Service>>& services,
                                const ServiceConfig& config) {
  for (const auto& service : services) {
    if (auto accepted = service->configure(config); !accepted) return accepted;
  }
  return success();
}

Result<int> Builder::run(Platform& platform, AppContext context, PermissionGrant grant) {
  // Before any service may start a thread that could read the environment.
  const auto platform_environment = platform.prepare_process();
  if (auto configured =
          configure_services(services_, ServiceConfig{context.identity, platform_environment});
      !configured) {
    return fail(localized("error while running the application: ") + configured.error().message);
  }
  // Claimed before the display opens, so that a second start opens none.
  auto claim = platform.claim_instance(
      instance_name(context.identity.identifier, platform.choose_display()));
  if (!claim)
    return fail(localized("error while running the application: ") + claim.error().message);
  if (claim.value()->held_elsewhere()) {
    if (hand_over_) {
      claim.value()->ask_holder(*hand_over_);
    } else {
      claim.value()->ask_holder_to_show();
    }
    return 0;
  }
  if (auto opened = platform.open_display(context.identity); !opened) {
    return fail(localized("error while running the application: ") + opened.error().message);
  }
  // Moves the context, the services and the window hook out, so a builder is good for one run, and
  // `context` must not be read below this line. Declared after the claim, the application is
  // destroyed before it when a failure returns early.
  Application app(platform, std::move(context), std::move(grant), std::move(services_),
                  std::move(window_event_));
  if (auto created = app.create_windows(); !created) {
    return fail(localized("Failed to setup app: ") + created.error().message);
  }
  for (const auto& setup : setups_) {
    if (auto done = setup(app); !done)
      return fail(localized("Failed to setup app: ") + done.error().message);
  }
  // Set after the setup hooks, so that these hooks find what setup made. They hold `app` by
  // reference, which is why the claim has to be released before `app` is destroyed.
  if (another_start_) claim.value()->on_asked_to_show([&app, this] { another_start_(app); });
  if (request_) {
    claim.value()->on_request([&app, this](const std::string& request) { request_(app, request); });
  }
  const int status = app.run_loop();
  // Given back before the rest of the ending, so that a new start need not wait for it.
  claim.value().reset();
  if (!app.stop_calls()) {
    // A call still running would use what unwinding destroys: leave as we are.
    std::fflush(stdout);
    // `_exit` skips the flushing an ordinary exit does, so buffered output would be lost without
    // these two calls.
    std::fflush(stderr);
    _exit(status);
  }
  return status;
}

// --- Application ----------------------------------------------------------------------------

Application::Application(Platform& platform, AppContext context, PermissionGrant grant,
                         std::vector<std::unique_ptr<Service>> services,
                         WindowEventHook window_event)
    : platform_(platform),
      context_(std::move(context)),
      grant_(std::move(grant)),
      services_(std::move(services)),
      window_event_(std::move(window_event)),
      bridge_token_(new_bridge_token()),
      page_files_(context_.page_files),
      web_engine_(platform.start_web_engine(context_.identity, page_files_,
                                            [this] { return first_view(); })),
      ui_(platform.new_ui_thread()) {
  // Members are initialised in the order the header declares them, whatever the list above says.
  // `page_files_` is built from `context_` and then handed to the web engine, so these three must
  // stay declared in that order.
  register_commands();
  calls_ = std::make_unique<CallEngine>(commands_, grant_, bridge_token_, *ui_);
  // `exit` is the member function here, not the C library's: it ends the loop, so a request to end
  // still passes through the shutdown steps in run().
  end_requests_ = platform.on_end_request([this] { exit(0); });
}

// What still runs goes first (requests to end, the desktop, the tray, the views' calls), then
// the windows with their open file dialogs, then the calls' engine; the web engine and the
// services outlive them all.
Application::~Application() {
  end_requests_.reset();
  desktop_watches_.clear();
  trays_.clear();
  // The engine's delivery function for a view refers to the web view inside the window, so each
  // view is closed there before its window is destroyed.
  for (auto& record : windows_) calls_->close_view(record->view);
  windows_.clear();
  calls_.reset();
}

void Application::register_commands() {
  register_event_commands(commands_, *this);
  for (auto& service : services_) service->register_commands(commands_);
}

// Scripts keep the order of the services, then each service's own order. The result holds views,
// not copies, so the text they point at must stay valid for as long as they are used.
std::vector<std::string_view> Application::collect_page_scripts() const {
  std::vector<std::string_view> scripts;
  for (const auto& service : services_) {
    for (auto script : service->page_scripts()) scripts.push_back(script);
  }
  return scripts;
}

Result<void> Application::create_windows() {
  for (const auto& definition : context_.windows) {
    if (!definition.create_at_start) continue;
    // Windows made before a duplicate stay until the application is destroyed. With the labels
    // main, side, main, two windows are made and the third is refused while the first is alive.
    if (find(definition.label)) return fail("two windows are labelled " + definition.label);
    create_window(definition);
  }
  return success();
}

void Application::create_window(const WindowDefinition& definition) {
  // Ids count up from 1 and are not used again. If windows 1 and 2 exist and 2 is closed and
  // reopened under the same label, the new view is 3, so it cannot be mistaken for the old one.
  const ViewId view = next_view_++;
  const WebViewOptions options{view,
                               definition.label,
                               definition.transparent,
                               definition.accelerated_compositing,
                               bridge_token_,
                               collect_page_scripts()};
  // Held by pointer so that its address stays the same when `windows_` grows, since the handlers
  // from page_events() keep a reference to it. Its window is null until the engine returns one,
  // and those handlers use it unchecked.
  auto record =
      std::make_unique<PageWindow>(PageWindow{view, nullptr, PageKeeper(definition.label)});
  // Our pages share one origin and trust each other, so one web process serves every window:
  // each further process costs its own memory and its own start-up before a first paint.
  record->window = web_engine_->create_window(
      definition, options, page_events(*record),
      [this](Window& target, WindowEvent& event) {
        // The hook is optional, and calling an empty std::function throws.
        if (window_event_) window_event_(target, event);
      },
      first_view());
  auto& webview = record->window->webview();
  // The dialog belongs to the window of the page that asked, and stays above it.
  calls_->open_view(
      view,
      [&webview](std::uint32_t callback, const Json& data) { webview.deliver(callback, data); },
      record->window.get());
  // Loading comes after open_view(), so that the engine already knows the view when the page makes
  // its first call.
  record->page.load(webview, page_address(definition.page));
  if (context_.default_window_icon) record->window->set_icon(*context_.default_window_icon);
  record->window->open(definition.visible);
  // From here on find() can return this record. The first_view() passed above therefore never
  // names the window being made, and is null for the very first one.
  windows_.push_back(std::move(record));
}

// The view's events reach the record, which outlives the view: the view goes with its window.
PageEvents Application::page_events(PageWindow& record) {
  PageEvents events;
  events.call = [this, &record](std::string_view message, std::unique_ptr<CallReply> reply) {
    const auto& webview = record.window->webview();
    // The address is read at each call, not once at creation, because the view may have moved to
    // another page since.
    calls_->handle({record.view, record.window->label(), is_our_page(webview.uri())}, message,
                   std::move(reply));
  };
  events.new_document = [this, &record](const std::string& uri) {
    // Listeners carry callback numbers handed out by the old document, which mean nothing in the
    // new one. They and the old page's calls are dealt with before the keeper handles the new
    // document.
    events_.forget_window(record.window->label());
    calls_->page_changed(record.view);
    record.page.new_document(record.window->webview(), uri);
  };
  // Listeners and calls are left as they are here; new_document clears them when another page
  // takes this one's place.
  events.process_ended = [&record](const std::string& why) {
    record.page.process_ended(record.window->webview(), why);
  };
  return events;
}

// A record whose window is no longer alive counts as absent, which frees its label for
// open_window().
Application::PageWindow* Application::find(std::string_view label) {
  for (auto& record : windows_) {
    if (record->window->label() == label && record->window->alive()) return record.get();
  }
  return nullptr;
}

// Goes by the order of the configuration, not of creation: with A and B configured and A closed,
// the answer is B's view. A window whose label is not in the configuration is never chosen.
const WebView* Application::first_view() {
  for (const auto& definition : context_.windows) {
    if (auto* found = find(definition.label)) return &found->window->webview();
  }
  return nullptr;
}

int Application::run_loop() {
  platform_.run_loop();
  return exit_status_;
}

// False when a call outlasts the grace of 700 ms, which makes run() leave through `_exit` instead
// of unwinding.
bool Application::stop_calls() {
  return calls_->shutdown(kQuitGrace);
}

const AppContext& Application::context() const {
  return context_;
}

// The pointer is borrowed, and close_window() destroys what it points to.
Window* Application::window(std::string_view label) {
  auto* found = find(label);
  return found ? found->window.get() : nullptr;
}

Result<void> Application::add_tray(TrayDescription description) {
  auto created = platform_.create_tray(std::move(description));
  if (!created) return created.error();
  trays_.push_back(std::move(created.value()));
  return success();
}

// Ids are not compared when an icon is added; if two share one, the icon added first is found.
TrayIcon* Application::tray(std::string_view id) {
  for (auto& tray : trays_) {
    if (tray->id() == id) return tray.get();
  }
  return nullptr;
}

void Application::exit(int status) {
  // Stored before the loop is told to quit, because run_loop() reads it as soon as the loop
  // returns. It stays 0 if nothing calls exit().
  exit_status_ = status;
  platform_.quit_loop();
}

// Like the three functions below, this passes the label on without looking for a window, so a
// label no window has brings no error.
void Application::retain_events(std::string_view window_label, std::vector<std::string> group) {
  events_.retain(window_label, std::move(group));
}

void Application::retain_in_parts(std::string_view window_label, std::string_view event) {
  events_.retain_in_parts(window_label, event);
}

void Application::keep_state(std::string_view window_label, std::string_view event) {
  events_.keep_state(window_label, event);
}

void Application::hold_orders(std::string_view window_label, std::string_view event) {
  events_.hold_until_heard(window_label, event);
}

void Application::emit_to(std::string_view window_label, std::string_view event,
                          const Json& payload) {
  emit(events_.emit_to(window_label, event, payload));
}

Result<void> Application::open_window(const WindowDefinition& definition) {
  if (find(definition.label)) return fail("two windows are labelled " + definition.label);
  create_window(definition);
  return success();
}

void Application::close_window(std::string_view label) {
  // Compares labels itself instead of using find(), so that the record of a window no longer alive
  // can be removed too.
  const auto found = std::find_if(windows_.begin(), windows_.end(), [label](const auto& record) {
    return record->window->label() == label;
  });
  if (found == windows_.end()) return;
  calls_->close_view((*found)->view);
  events_.forget_window(label);
  // Erased last: the engine and the bus let go of the view first, and `label` may point into the
  // window being destroyed.
  windows_.erase(found);
}

void Application::add_command(Command command) {
  commands_.add(std::move(command));
}

std::vector<std::string> Application::offered_operations() const {
  return commands_.names();
}

void Application::watch_screen_lock(std::function<void(bool)> changed) {
  // The watch is kept until the destructor clears the list, which happens before the windows go.
  desktop_watches_.push_back(platform_.watch_screen_lock(std::move(changed)));
}

void Application::add_global_shortcut(GlobalShortcut shortcut, std::function<void()> activated) {
  desktop_watches_.push_back(
      platform_.bind_global_shortcut(std::move(shortcut), std::move(activated)));
}

Result<void> Application::watch_desktop(std::string_view window_label, DesktopHandlers handlers) {
  auto* target = find(window_label);
  if (!target) return fail("no window labelled " + std::string(window_label));
  desktop_watches_.push_back(target->window->watch_desktop(std::move(handlers)));
  return success();
}

EventBus& Application::events() {
  return events_;
}

void Application::emit(const std::vector<Delivery>& deliveries) {
  for (const auto& delivery : deliveries) {
    // Looked up for each delivery. If the window has gone, its delivery is dropped without an
    // error and the others still go out.
    if (auto* target = find(delivery.window_label)) {
      target->window->webview().deliver(delivery.callback, delivery.data);
    }
  }
}

}  // namespace velumetra::runtime
