#include "runtime/wayland/full_screen_watch_wayland.hpp"

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "foreign_toplevel_management_client.h"
#include "runtime/core/unique_handle.hpp"

namespace velumetra::runtime {
namespace {

// The newest version our description holds, and the first whose toplevels tell full screen.
constexpr std::uint32_t kDescribedVersion = 3;
constexpr std::uint32_t kFullScreenSince =
    ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN_SINCE_VERSION;

struct Offer {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

void on_global(void* data, wl_registry*, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
    *static_cast<Offer*>(data) = {name, version};
  }
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{on_global, on_global_remove};

wl_proxy* as_proxy(void* object) {
  return static_cast<wl_proxy*>(object);
}

bool holds(const wl_array* states, std::uint32_t wanted) {
  const auto* first = static_cast<const std::uint32_t*>(states->data);
  const auto* last = first + states->size / sizeof(std::uint32_t);
  return std::find(first, last, wanted) != last;
}

}  // namespace

// The registry and the first description of every toplevel are read on a queue of our own, so
// that the state is known before start() returns without dispatching GDK's events out of turn;
// from then on the watch's objects are served by GDK's loop with every other Wayland object.
std::unique_ptr<FullScreenWatchWayland> FullScreenWatchWayland::start(
    GdkDisplay* display, std::function<void(bool)> changed) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  auto* connection = gdk_wayland_display_get_wl_display(display);
  UniqueHandle<wl_event_queue, wl_event_queue_destroy> queue(wl_display_create_queue(connection));
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(connection));
  wl_proxy_set_queue(as_proxy(wrapper), queue.get());
  UniqueHandle<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(wrapper));
  wl_proxy_wrapper_destroy(wrapper);
  Offer offer;
  wl_registry_add_listener(registry.get(), &kRegistryListener, &offer);
  if (wl_display_roundtrip_queue(connection, queue.get()) < 0) return nullptr;
  if (offer.name == 0 || offer.version < kFullScreenSince) return nullptr;

  auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
      wl_registry_bind(registry.get(), offer.name, &zwlr_foreign_toplevel_manager_v1_interface,
                       std::min(offer.version, kDescribedVersion)));
  std::unique_ptr<FullScreenWatchWayland> watch(
      new FullScreenWatchWayland(manager, std::move(changed)));
  // The compositor describes every open toplevel as it takes the bind.
  const bool described = wl_display_roundtrip_queue(connection, queue.get()) >= 0;
  watch->move_to_default_queue();
  if (!described) return nullptr;
  watch->described_ = true;
  watch->report();
  return watch;
}

FullScreenWatchWayland::FullScreenWatchWayland(zwlr_foreign_toplevel_manager_v1* manager,
                                               std::function<void(bool)> changed)
    : manager_(manager), changed_(std::move(changed)) {
  static const zwlr_foreign_toplevel_manager_v1_listener listener{on_toplevel, on_finished};
  zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
}

FullScreenWatchWayland::~FullScreenWatchWayland() {
  for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
  if (manager_) {
    // What the compositor still sends until it has heard the stop goes to a proxy that is gone:
    // libwayland drops it.
    zwlr_foreign_toplevel_manager_v1_stop(manager_);
    zwlr_foreign_toplevel_manager_v1_destroy(manager_);
  }
}

void FullScreenWatchWayland::move_to_default_queue() {
  if (manager_) wl_proxy_set_queue(as_proxy(manager_), nullptr);
  for (auto& toplevel : toplevels_) wl_proxy_set_queue(as_proxy(toplevel->handle), nullptr);
}

void FullScreenWatchWayland::forget(Toplevel* toplevel) {
  zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
  std::erase_if(toplevels_, [toplevel](const auto& held) { return held.get() == toplevel; });
}

// Not while the first description comes in: one toplevel after another would say a state that
// the next one may change.
void FullScreenWatchWayland::report() {
  if (!described_) return;
  const bool now = std::any_of(toplevels_.begin(), toplevels_.end(),
                               [](const auto& toplevel) { return toplevel->in_front; });
  if (reported_ == now) return;
  reported_ = now;
  changed_(now);
}

void FullScreenWatchWayland::on_toplevel(void* self, zwlr_foreign_toplevel_manager_v1*,
                                         zwlr_foreign_toplevel_handle_v1* handle) {
  static const zwlr_foreign_toplevel_handle_v1_listener listener{
      on_text, on_text, on_output, on_output, on_state, on_done, on_closed, on_parent};
  auto* watch = static_cast<FullScreenWatchWayland*>(self);
  auto& toplevel = watch->toplevels_.emplace_back(new Toplevel{watch, handle});
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, toplevel.get());
}

// The compositor has destroyed the manager; the toplevels it announced still tell their ends.
void FullScreenWatchWayland::on_finished(void* self, zwlr_foreign_toplevel_manager_v1* manager) {
  zwlr_foreign_toplevel_manager_v1_destroy(manager);
  static_cast<FullScreenWatchWayland*>(self)->manager_ = nullptr;
}

void FullScreenWatchWayland::on_text(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}

void FullScreenWatchWayland::on_output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void FullScreenWatchWayland::on_state(void* toplevel, zwlr_foreign_toplevel_handle_v1*,
                                      wl_array* states) {
  static_cast<Toplevel*>(toplevel)->described_in_front =
      holds(states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) &&
      holds(states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);
}

void FullScreenWatchWayland::on_done(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* toplevel = static_cast<Toplevel*>(data);
  toplevel->in_front = toplevel->described_in_front;
  toplevel->watch->report();
}

void FullScreenWatchWayland::on_closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* toplevel = static_cast<Toplevel*>(data);
  auto* watch = toplevel->watch;
  watch->forget(toplevel);
  watch->report();
}

void FullScreenWatchWayland::on_parent(void*, zwlr_foreign_toplevel_handle_v1*,
                                       zwlr_foreign_toplevel_handle_v1*) {}

}  // namespace velumetra::runtime
