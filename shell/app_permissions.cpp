// What the two pages may call. One grant covers both windows (and the overlay's copies on other
// screens, the same page); everything not listed is refused before it runs. The list holds
// exactly the operations this shell offers, no more: a page may call what exists and nothing
// else, so an operation added to the shell is granted here with it, and one taken away leaves.
#include <string>
#include <vector>

#include "shell/app_config.hpp"
#include "shell/overlay_copies.hpp"
#include "shell/page_protocol.hpp"
#include "shell/screen_choice_command.hpp"
#include "shell/tray.hpp"

namespace velumetra::shell {

runtime::PermissionGrant permission_grant() {
  std::vector<std::string> operations = {
      // The shell's own: a page listens to what is sent to its window, and sends to another.
      "event.emit_to", "event.listen",
      // The services'.
      "launch_at_login.enable", "launch_at_login.disable", "launch_at_login.is_enabled",
      "updater.check", "updater.download_and_install", "opener.open_url",
      // The page hands over or receives the list; the file is the one the user picks.
      "message_file.import", "message_file.export",
      // A picture the user picks, kept in the data folder; those no entry uses let go.
      "images.add", "images.forget",
      // The list and the settings kept between runs, in the program's own data folder.
      "kept_data.open", "kept_data.adopt_list", "kept_data.change_list", "kept_data.write_settings",
      // The overlay page's choice of screens, and its place on or off them around each flash;
      // the control page's word on its power switch.
      kCoverScreensCommand, kEnterScreensCommand, kLeaveScreensCommand, kPowerReportCommand,
      // The control window's way to quit where no tray host shows the tray's menu.
      kQuitCommand};
  // The link opener only hands mail, telephone and web addresses to the desktop.
  std::vector<runtime::AddressScope> scopes = {
      {"opener.open_url", "url", {"mailto:*", "tel:*", "http://*", "https://*"}}};
  std::vector<std::string> labels = {kMainLabel, kOverlayLabel};
  for (auto& copy : overlay_copy_labels()) labels.push_back(std::move(copy));
  return runtime::PermissionGrant(std::move(labels), std::move(operations), std::move(scopes));
}

}  // namespace velumetra::shell
