// How tall the part of an output is that windows may use: the output less the room bars and
// panels reserve (their exclusive zones). A Wayland client sees neither other clients' surfaces
// nor a work area, but the compositor lays out the client's own layer surfaces around those
// zones: a surface that reserves nothing, anchored to the top, bottom and left edges, is given
// exactly the usable height, and given it again whenever that changes (a bar starts, grows or
// goes, the output's mode changes). The probe is such a surface: one column of pixels, fully
// transparent, on the background layer beneath every window, taking no input.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

class UsableAreaProbe {
 public:
  // Null where the display is not Wayland or offers no layer shell. `changed` runs on the UI
  // thread with each height the compositor gives, the first one included.
  static std::unique_ptr<UsableAreaProbe> make(std::function<void()> changed);
  ~UsableAreaProbe();
  UsableAreaProbe(const UsableAreaProbe&) = delete;
  UsableAreaProbe& operator=(const UsableAreaProbe&) = delete;

  // The usable height of the output measured, in logical pixels, once the compositor has said.
  std::optional<int> height() const { return height_; }
  // Measures this output from now on (null: the one the compositor chooses, as for a new
  // window).
  void measure(GdkMonitor* monitor);

 private:
  explicit UsableAreaProbe(std::function<void()> changed);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_realize(GtkWidget* widget, gpointer);

  std::function<void()> changed_;
  GObjectPtr<GtkWindow> window_;
  std::optional<int> height_;
};

}  // namespace velumetra::runtime
