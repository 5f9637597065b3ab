// Keeps a fixed-size window inside the work area of its monitor (the screen less the panels):
// the window keeps its configured size where that fits, frame included, and otherwise takes
// the work area's height, centred in it. Its page then lays itself out in the smaller view.
#pragma once

#include <gtk/gtk.h>

#include "runtime/core/window_definition.hpp"

namespace velumetra::runtime {

class WorkAreaFit {
 public:
  // `content` carries the window's inner size as its size request.
  WorkAreaFit(GtkWindow* window, GtkWidget* content, Size wanted);
  ~WorkAreaFit();
  WorkAreaFit(const WorkAreaFit&) = delete;
  WorkAreaFit& operator=(const WorkAreaFit&) = delete;

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  void fit();

  GtkWindow* window_;
  GtkWidget* content_;
  Size wanted_;
  // Events the window manager sent before it saw the new size still tell the old one, and a
  // window manager may keep a fixed-size window's old size once: the size is asked for again
  // at each, a few times only.
  static constexpr int kAttempts = 10;
  int attempts_left_ = kAttempts;
};

}  // namespace velumetra::runtime
