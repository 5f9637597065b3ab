// Whether the active toplevel window of a Wayland compositor is full screen, followed from the
// compositor's list of toplevel windows (zwlr_foreign_toplevel_manager_v1, offered by sway and
// the other wlroots compositors). Compositors without that list keep other programs' windows
// to themselves: there, no watch can exist.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct wl_array;
struct wl_output;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace velumetra::runtime {

class FullScreenWatchWayland {
 public:
  // Reports the current state before it returns, then every change, on the UI thread. Empty
  // where the compositor offers no list of toplevels that carries the full-screen state.
  static std::unique_ptr<FullScreenWatchWayland> start(GdkDisplay* display,
                                                       std::function<void(bool)> changed);
  ~FullScreenWatchWayland();
  FullScreenWatchWayland(const FullScreenWatchWayland&) = delete;
  FullScreenWatchWayland& operator=(const FullScreenWatchWayland&) = delete;

 private:
  // One toplevel window as the compositor last described it.
  struct Toplevel {
    FullScreenWatchWayland* watch;
    zwlr_foreign_toplevel_handle_v1* handle;
    bool described_in_front = false;  // from the state event since the last done event
    bool in_front = false;            // activated and full screen, as of the last done event
  };

  FullScreenWatchWayland(zwlr_foreign_toplevel_manager_v1* manager,
                         std::function<void(bool)> changed);
  void move_to_default_queue();
  void forget(Toplevel* toplevel);
  void report();

  // The compositor's events.
  static void on_toplevel(void* self, zwlr_foreign_toplevel_manager_v1*,
                          zwlr_foreign_toplevel_handle_v1* handle);
  static void on_finished(void* self, zwlr_foreign_toplevel_manager_v1*);
  static void on_text(void*, zwlr_foreign_toplevel_handle_v1*, const char*);
  static void on_output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*);
  static void on_state(void* toplevel, zwlr_foreign_toplevel_handle_v1*, wl_array* states);
  static void on_done(void* toplevel, zwlr_foreign_toplevel_handle_v1*);
  static void on_closed(void* toplevel, zwlr_foreign_toplevel_handle_v1*);
  static void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*);

  zwlr_foreign_toplevel_manager_v1* manager_;
  std::function<void(bool)> changed_;
  std::vector<std::unique_ptr<Toplevel>> toplevels_;
  bool described_ = false;  // every toplevel open at start has been described
  std::optional<bool> reported_;
};

}  // namespace velumetra::runtime
