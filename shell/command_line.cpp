/*
 * Turns the argument list into a CommandLineAnswer: run the application, perhaps with an order, or
 * print a text and leave with a status. The checks go from no argument, to one exact option, to an
 * order's name, and whatever falls through is refused with status 2. Texts are translated while
 * the answer is built, so the language has to be chosen before the call.
 */
#include "shell/command_line.hpp"

#include "runtime/core/localized.hpp"

namespace velumetra::shell {
namespace {

using runtime::localized;

// Only marked for translation here; read_command_line passes it through localized() when help is
// asked for.
constexpr const char* kHelp = runtime::for_translation(R"(Velumetra — messages subliminaux

Flashes affirmations that you write, for a few milliseconds, on a transparent
overlay that covers the primary screen, or every screen. It lives in the tray;
its control window holds the list of affirmations and the settings.

Usage: velumetra [--pause | --resume | --toggle | --test | --version | --help]

Started again on the same display, it shows the running program's control
window and leaves.

Orders for the program that runs on this display, to bind to keys in the
desktop's shortcut settings; each answers at once and exits with status 0:
  --pause                    stops the flashing
  --resume                   starts the flashing
  --toggle                   stops the flashing if it runs, else starts it
  --test                     flashes one message at once, as "Tester" does
With no program running, --resume and --toggle start it, flashing; --test
starts it and flashes once; --pause does nothing.

Environment:
  DISPLAY                    the X display to use
  WAYLAND_DISPLAY            the Wayland display, when it offers the layer shell
  XDG_DATA_HOME              where the list of affirmations is kept
                             (com.quarnsby.velumetra below it)
  XDG_CONFIG_HOME            where the launch-at-login entry is written
                             (autostart/Velumetra.desktop below it)
  https_proxy, http_proxy,   proxies for the update check and download,
  no_proxy                   as for other programs
  LANG, LC_ALL, LC_MESSAGES  the language of these messages (French or English)
  VELUMETRA_PAGE_CONSOLE=1   copies the pages' console lines to standard error
)");
constexpr const char* kUsage = runtime::for_translation(
    "Usage: velumetra [--pause | --resume | --toggle | --test | --version | --help]\n");

}  // namespace

CommandLineAnswer read_command_line(const std::vector<std::string_view>& arguments,
                                    std::string_view version) {
  // The default answer runs the application with no order.
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && arguments[0] == "--version") {
    return {false, "Velumetra " + std::string(version) + "\n", 0, std::nullopt};
  }
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    return {false, localized(kHelp), 0, std::nullopt};
  }
  // The dashes are required and then dropped: "--toggle" is looked up as "toggle", while a bare
  // "toggle" is refused. "--" alone leaves an empty name, which matches no order.
  if (arguments.size() == 1 && arguments[0].starts_with("--")) {
    if (const auto order = parse_power_order(arguments[0].substr(2))) {
      return {true, "", 0, order};
    }
  }
  // Two or more arguments end here whatever they are, and the message names the first.
  // arguments[0] exists because the empty list has already returned.
  return {
      false,
      runtime::localized_with("velumetra: unknown option %s\n", arguments[0]) + localized(kUsage),
      2, std::nullopt};
}

}  // namespace velumetra::shell
