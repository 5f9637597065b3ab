#include "shell/program_context.hpp"

#include "shell/app_config.hpp"
#include "shell/window_icon.hpp"

namespace velumetra::generated {
runtime::EmbeddedPageFiles page_files();
}

namespace velumetra::shell {
namespace {

runtime::WindowDefinition control_window() {
  runtime::WindowDefinition window;
  window.label = kMainLabel;
  window.page = "index.html";
  window.title = "Velumetra";
  window.centred = true;
  window.inner_size = {500, 780};
  // On a small screen the view scrolls rather than its foot leaving the screen.
  window.fits_work_area = true;
  window.resizable = false;
  window.maximisable = false;
  window.focus_on_create = true;
  window.decorated = true;
  // The control page's own background (--bg in its style sheet).
  window.background = runtime::Colour{0x0d, 0x0c, 0x0a};
  // Painted in software: the page is static between clicks, and without a GL compositor the
  // shared web process holds no GL context and paints the page first sooner.
  window.accelerated_compositing = false;
  return window;
}

runtime::WindowDefinition overlay_window() {
  runtime::WindowDefinition window;
  window.label = kOverlayLabel;
  window.page = "overlay.html";
  window.title = "overlay";
  window.position = runtime::Point{0, 0};
  window.inner_size = {1440, 900};
  window.resizable = false;
  window.focus_on_create = false;
  // Shown once it lies where it belongs, with clicks let through: a window manager or
  // compositor judges a window by what it is when it maps.
  window.visible = false;
  // Never the focus: the keys the user meant for the control window (Alt+F4 above all)
  // must not reach the surface that flashes.
  window.focusable = false;
  window.decorated = false;
  window.transparent = true;
  window.always_on_top = true;
  window.skip_taskbar = true;
  // Kept: painted in software, a flash hidden by its opacity stays on the screen, since
  // nothing repaints the transparent window where the text was.
  window.accelerated_compositing = true;
  window.desktop_overlay = true;
  return window;
}

}  // namespace

runtime::AppContext program_context(runtime::SemanticVersion version) {
  runtime::AppContext context;
  context.identity = {"Velumetra", std::move(version),
                      kIdentifier, "Velumetra — messages subliminaux",
                      "velumetra", "Camille Arnaud"};
  context.windows = {control_window(), overlay_window()};
  context.page_files = generated::page_files();
  context.default_window_icon = default_window_icon();
  return context;
}

}  // namespace velumetra::shell
