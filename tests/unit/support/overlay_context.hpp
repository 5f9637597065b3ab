// A program of one window, the overlay, for the shell's overlay tests on the in-memory platform.
#pragma once

#include "runtime/core/app_context.hpp"
#include "shell/app_config.hpp"

namespace velumetra::test {

inline runtime::AppContext overlay_only() {
  runtime::AppContext context;
  context.identity.product_name = "Velumetra";
  context.identity.identifier = "org.example.flashes";
  context.identity.version = runtime::SemanticVersion::parse("1.0.0").value();
  runtime::WindowDefinition overlay;
  overlay.label = shell::kOverlayLabel;
  overlay.page = "overlay.html";
  overlay.transparent = true;
  overlay.desktop_overlay = true;
  overlay.visible = false;
  context.windows = {overlay};
  return context;
}

}  // namespace velumetra::test
