#include "shell/tray.hpp"

#include <memory>

#include "shell/app_config.hpp"
#include "shell/page_protocol.hpp"
#include "shell/power_remote.hpp"

namespace velumetra::shell {
namespace {

constexpr const char* kTrayId = "main-tray";
constexpr const char* kPowerEntry = "power";
// These ids link the entries made in build_tray to the branches of on_menu_entry; an id without a
// branch does nothing.
constexpr const char* kShowEntry = "show";
constexpr const char* kQuitEntry = "quit";

// The entry names what it will do, as the control page's switch last said it stands.
const char* power_entry_label(bool running) {
  return running ? "Mettre en pause" : "Reprendre";
}

void on_menu_entry(runtime::Application& app, const std::string& entry_id, bool running) {
  if (entry_id == kPowerEntry) {
    // What the entry said when it was chosen, not the other way from whatever the page shows by
    // the time the order arrives.
    send_power_order(app, running ? PowerOrder::pause : PowerOrder::resume);
  } else if (entry_id == kShowEntry) {
    show_main(app);
  } else if (entry_id == kQuitEntry) {
    app.exit(0);
  }
}

void offer_quit(runtime::Application& app) {
  app.add_command(
      {kQuitCommand, runtime::CommandThread::ui,
       [&app](const runtime::Json&, runtime::CallContext&) -> runtime::Result<runtime::Json> {
         app.exit(0);
         return runtime::Json();
       }});
}

// Only the release counts; if the press did too, one click could toggle twice.
bool is_left_release(const runtime::TrayEvent& event) {
  return event.kind == runtime::TrayEventKind::click &&
         event.button == runtime::MouseButton::left && event.state == runtime::ButtonState::up;
}

}  // namespace

runtime::Result<void> build_tray(runtime::Application& app) {
  offer_quit(app);
  // A page that loads (or is reloaded) after the host came or went must not wait for the next.
  runtime::TrayDescription tray;
  tray.id = kTrayId;
  tray.tooltip = "Velumetra";
  // The pause first: the quick action the menu is opened for, and never beside « Quitter »,
  // where a slip would end the program instead of pausing it.
  tray.menu = {{kPowerEntry, power_entry_label(false), true},
               {kShowEntry, "Afficher Velumetra", true},
               {kQuitEntry, "Quitter", true}};
  tray.menu_on_left_click = false;
  tray.icon = app.context().default_window_icon;
  // The page starts with its switch off unless it resumes, which it then reports.
  auto running = std::make_shared<bool>(false);
  tray.on_menu_entry = [&app, running](const std::string& entry_id) {
    on_menu_entry(app, entry_id, *running);
  };
  tray.on_tray_event = [&app](const runtime::TrayEvent& event) {
    if (is_left_release(event)) toggle_main(app);
  };
  tray.on_host_changed = [&app](bool shown) {
    app.emit_to(kMainLabel, kTrayHostEvent, runtime::Json{{"shown", shown}});
  };
  if (auto added = app.add_tray(std::move(tray)); !added) return added;
  offer_power_report(app, [&app, running](bool now) {
    if (*running == now) return;
    *running = now;
    if (auto* icon = app.tray(kTrayId)) icon->set_entry_label(kPowerEntry, power_entry_label(now));
  });
  return runtime::success();
}

void show_main(runtime::Application& app) {
  auto* main = app.window(kMainLabel);
  if (!main) return;
  // Each step is worth trying even when the one before it failed.
  (void)main->unminimize();
  (void)main->show();
  (void)main->set_focus();
}

void toggle_main(runtime::Application& app) {
  auto* main = app.window(kMainLabel);
  if (!main) return;
  const auto visible = main->is_visible();
  // A failed query counts as hidden, so the window is brought up.
  if (visible.ok() && visible.value()) {
    (void)main->hide();
  } else {
    show_main(app);
  }
}

}  // namespace velumetra::shell
