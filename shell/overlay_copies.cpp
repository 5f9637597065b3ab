#include "shell/overlay_copies.hpp"

#include <algorithm>

#include "shell/app_config.hpp"

namespace velumetra::shell {
namespace {

std::string copy_label(std::size_t index) {
  return std::string(kOverlayLabel) + "-" + std::to_string(index + 2);
}

// The overlay's own definition under the copy's label, made hidden, to be shown once it lies
// on its monitor.
std::optional<runtime::WindowDefinition> copy_definition(const runtime::Application& app,
                                                         std::string label) {
  const auto& windows = app.context().windows;
  const auto overlay = std::find_if(windows.begin(), windows.end(), [](const auto& definition) {
    return definition.label == kOverlayLabel;
  });
  if (overlay == windows.end()) return std::nullopt;
  auto definition = *overlay;
  definition.label = std::move(label);
  definition.create_at_start = false;
  definition.visible = false;
  return definition;
}

// After start-up a failed window operation is not worth a message: the next change of screens
// tries again.
void cover(runtime::Window& copy, std::size_t monitor) {
  (void)copy.cover_monitor(monitor);
  (void)copy.set_ignore_cursor_events(true);
  (void)copy.set_always_on_top(true);
  (void)copy.show();
}

}  // namespace

std::vector<std::string> overlay_copy_labels() {
  std::vector<std::string> labels;
  for (std::size_t index = 0; index < kMostOverlayCopies; ++index) {
    labels.push_back(copy_label(index));
  }
  return labels;
}

bool is_overlay_copy_label(std::string_view label) {
  const auto labels = overlay_copy_labels();
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

std::vector<std::string> keep_overlay_copies(runtime::Application& app, std::size_t count) {
  const std::size_t wanted = std::min(count, kMostOverlayCopies);
  std::vector<std::string> shown;
  for (std::size_t index = 0; index < wanted; ++index) {
    auto label = copy_label(index);
    if (!app.window(label)) {
      auto definition = copy_definition(app, label);
      if (!definition || !app.open_window(*definition)) break;
    }
    // The first monitor is the overlay's own.
    cover(*app.window(label), index + 1);
    shown.push_back(std::move(label));
  }
  for (std::size_t index = shown.size(); index < kMostOverlayCopies; ++index) {
    app.close_window(copy_label(index));
  }
  return shown;
}

}  // namespace velumetra::shell
