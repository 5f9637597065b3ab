// What the two pages may call. One grant covers both windows (and the overlay's copies on other
// screens, the same page); everything not listed is refused before it runs. Several operations are
// granted but not offered by this shell: they answer that they are not available.
#include <string>
#include <vector>

#include "shell/app_config.hpp"
#include "shell/overlay_copies.hpp"

namespace velumetra::shell {
namespace {

const char* const kEventOperations[] = {"event.emit", "event.emit_to", "event.listen",
                                        "event.unlisten"};
const char* const kLaunchAtLoginOperations[] = {"launch_at_login.enable", "launch_at_login.disable",
                                                "launch_at_login.is_enabled"};
const char* const kUpdaterOperations[] = {"updater.check", "updater.download", "updater.install",
                                          "updater.download_and_install"};
// The page hands over or receives the list; the file is the one the user picks.
const char* const kMessageFileOperations[] = {"message_file.import", "message_file.export"};
const char* const kOpenerOperations[] = {"opener.open_url", "opener.reveal_item_in_dir"};
const char* const kAppOperations[] = {"app.name",
                                      "app.version",
                                      "app.shell_version",
                                      "app.identifier",
                                      "app.bundle_type",
                                      "app.supports_multiple_windows",
                                      "app.register_listener",
                                      "app.remove_listener"};
const char* const kWindowQueryOperations[] = {"window.title",
                                              "window.theme",
                                              "window.scale_factor",
                                              "window.inner_position",
                                              "window.inner_size",
                                              "window.outer_position",
                                              "window.outer_size",
                                              "window.current_monitor",
                                              "window.primary_monitor",
                                              "window.available_monitors",
                                              "window.monitor_from_point",
                                              "window.cursor_position",
                                              "window.all_windows",
                                              "window.is_always_on_top",
                                              "window.is_closable",
                                              "window.is_decorated",
                                              "window.is_enabled",
                                              "window.is_focused",
                                              "window.is_fullscreen",
                                              "window.is_maximizable",
                                              "window.is_maximized",
                                              "window.is_minimizable",
                                              "window.is_minimized",
                                              "window.is_resizable",
                                              "window.is_visible",
                                              "window.activity_name",
                                              "window.scene_identifier",
                                              "window.toggle_maximize_from_drag_region"};
const char* const kWebViewQueryOperations[] = {"webview.all_webviews", "webview.position",
                                               "webview.size", "webview.toggle_devtools"};
const char* const kMenuOperations[] = {"menu.new",
                                       "menu.append",
                                       "menu.prepend",
                                       "menu.insert",
                                       "menu.remove",
                                       "menu.remove_at",
                                       "menu.items",
                                       "menu.get",
                                       "menu.popup",
                                       "menu.create_default",
                                       "menu.set_as_app_menu",
                                       "menu.set_as_window_menu",
                                       "menu.set_as_help_menu",
                                       "menu.set_as_windows_menu",
                                       "menu.text",
                                       "menu.set_text",
                                       "menu.is_enabled",
                                       "menu.set_enabled",
                                       "menu.is_checked",
                                       "menu.set_checked",
                                       "menu.set_accelerator",
                                       "menu.set_icon"};
const char* const kTrayOperations[] = {"tray.new",
                                       "tray.get_by_id",
                                       "tray.remove_by_id",
                                       "tray.set_icon",
                                       "tray.set_icon_as_template",
                                       "tray.set_icon_with_as_template",
                                       "tray.set_menu",
                                       "tray.set_show_menu_on_left_click",
                                       "tray.set_temp_dir_path",
                                       "tray.set_title",
                                       "tray.set_tooltip",
                                       "tray.set_visible"};
const char* const kImageOperations[] = {"image.new", "image.from_bytes", "image.from_path",
                                        "image.rgba", "image.size"};
const char* const kPathOperations[] = {
    "path.resolve_directory", "path.resolve", "path.normalize", "path.join",
    "path.dirname",           "path.extname", "path.basename",  "path.is_absolute"};
const char* const kResourceOperations[] = {"resources.close"};
const char* const kOverlayOperations[] = {"overlay.cover_screens"};

template <std::size_t N>
void add(std::vector<std::string>& out, const char* const (&operations)[N]) {
  out.insert(out.end(), operations, operations + N);
}

}  // namespace

runtime::PermissionGrant permission_grant() {
  std::vector<std::string> operations;
  add(operations, kEventOperations);
  add(operations, kLaunchAtLoginOperations);
  add(operations, kUpdaterOperations);
  add(operations, kMessageFileOperations);
  add(operations, kOpenerOperations);
  add(operations, kAppOperations);
  add(operations, kWindowQueryOperations);
  add(operations, kWebViewQueryOperations);
  add(operations, kMenuOperations);
  add(operations, kTrayOperations);
  add(operations, kImageOperations);
  add(operations, kPathOperations);
  add(operations, kResourceOperations);
  add(operations, kOverlayOperations);
  // The link opener only hands mail, telephone and web addresses to the desktop.
  std::vector<runtime::AddressScope> scopes = {
      {"opener.open_url", "url", {"mailto:*", "tel:*", "http://*", "https://*"}}};
  std::vector<std::string> labels = {kMainLabel, kOverlayLabel};
  for (auto& copy : overlay_copy_labels()) labels.push_back(std::move(copy));
  return runtime::PermissionGrant(std::move(labels), std::move(operations), std::move(scopes));
}

}  // namespace velumetra::shell
