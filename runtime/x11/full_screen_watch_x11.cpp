/*
 * Tells a callback when the active window becomes or stops being full screen, by listening to X
 * property changes instead of polling. An event filter watches the root window for a change of
 * active window, and the active window for a change of its state list. Either one ends in a fresh
 * read of the state, and the callback hears only a value that differs from the last one reported.
 * The constructor takes a first reading itself, so the callback can run before construction ends.
 */
#include "runtime/x11/full_screen_watch_x11.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include "runtime/core/unique_handle.hpp"

namespace velumetra::runtime {
namespace {

int release_x_data(void* data) {
  return XFree(data);
}

// A window property of 32-bit items (windows, atoms); empty when it is missing, of another
// type, or the window has gone meanwhile.
std::vector<unsigned long> read_property(GdkDisplay* display, Display* xdisplay, ::Window window,
                                         Atom property, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  gdk_x11_display_error_trap_push(display);
  // The length counts 32-bit units, so at most 1024 items are read and a longer list is cut there.
  // The call waits for the server's reply, so an error for a vanished window arrives while the
  // trap is still set; untrapped, it could end the program.
  const int status = XGetWindowProperty(xdisplay, window, property, 0, 1024, False, type,
                                        &actual_type, &format, &count, &remaining, &raw);
  gdk_x11_display_error_trap_pop_ignored(display);
  UniqueHandle<void, release_x_data> data(raw);
  if (status != Success || actual_type != type || format != 32 || !data) return {};
  // Xlib hands 32-bit items as longs.
  const auto* items = static_cast<const unsigned long*>(data.get());
  return {items, items + count};
}

}  // namespace

FullScreenWatchX11::FullScreenWatchX11(GdkScreen* screen, std::function<void(bool)> changed)
    : display_(gdk_screen_get_display(screen)),
      xdisplay_(GDK_DISPLAY_XDISPLAY(display_)),
      root_(GDK_WINDOW_XID(gdk_screen_get_root_window(screen))),
      active_window_atom_(gdk_x11_get_xatom_by_name_for_display(display_, "_NET_ACTIVE_WINDOW")),
      state_atom_(gdk_x11_get_xatom_by_name_for_display(display_, "_NET_WM_STATE")),
      full_screen_atom_(
          gdk_x11_get_xatom_by_name_for_display(display_, "_NET_WM_STATE_FULLSCREEN")),
      changed_(std::move(changed)) {
  // Through GDK, which keeps its own record of the root window's event mask.
  auto* root = gdk_screen_get_root_window(screen);
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  // A null window makes the filter see every X event GDK receives, including those of other
  // programs' windows, which may have no GdkWindow to attach a filter to.
  gdk_window_add_filter(nullptr, on_event, this);
  follow_active_window();
  report();
}

FullScreenWatchX11::~FullScreenWatchX11() {
  gdk_window_remove_filter(nullptr, on_event, this);
  watch_foreign(active_, NoEventMask);
}

GdkFilterReturn FullScreenWatchX11::on_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* watch = static_cast<FullScreenWatchX11*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  const auto& property = event->xproperty;
  if (property.window == watch->root_ && property.atom == watch->active_window_atom_) {
    watch->follow_active_window();
    watch->report();
  } else if (property.window == watch->active_ && watch->active_ != None &&
             property.atom == watch->state_atom_) {
    watch->report();
  }
  // The event is only observed: GDK must still process it for its own windows.
  return GDK_FILTER_CONTINUE;
}

void FullScreenWatchX11::follow_active_window() {
  const auto active = read_property(display_, xdisplay_, root_, active_window_atom_, XA_WINDOW);
  const ::Window now = active.empty() ? None : static_cast<::Window>(active.front());
  if (now == active_) return;
  watch_foreign(active_, NoEventMask);
  active_ = now;
  // Selected before report() reads the state, so a change made after that read still arrives as an
  // event.
  watch_foreign(active_, PropertyChangeMask);
}

// Another program's window: our interest in its property changes is ours alone to set. Our own
// windows are left to GDK, which already hears their properties and owns their event masks.
void FullScreenWatchX11::watch_foreign(::Window window, long mask) {
  if (window == None || gdk_x11_window_lookup_for_display(display_, window)) return;
  gdk_x11_display_error_trap_push(display_);
  XSelectInput(xdisplay_, window, mask);
  gdk_x11_display_error_trap_pop_ignored(display_);
}

bool FullScreenWatchX11::active_is_full_screen() const {
  if (active_ == None) return false;
  const auto states = read_property(display_, xdisplay_, active_, state_atom_, XA_ATOM);
  return std::find(states.begin(), states.end(), full_screen_atom_) != states.end();
}

void FullScreenWatchX11::report() {
  const bool now = active_is_full_screen();
  // Moving from one full-screen window to another reads true twice, so the second is dropped.
  if (reported_ == now) return;
  reported_ = now;
  changed_(now);
}

}  // namespace velumetra::runtime
