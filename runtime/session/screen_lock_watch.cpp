#include "runtime/session/screen_lock_watch.hpp"

#include <algorithm>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/session/logind_lock_source.hpp"
#include "runtime/session/screen_saver_source.hpp"

namespace velumetra::runtime {

ScreenLockWatch::ScreenLockWatch(std::function<void(bool)> changed) : changed_(std::move(changed)) {
  auto source_changed = [this] { this->source_changed(); };
  GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (session) {
    for (const auto* service : {&freedesktop_screen_saver(), &gnome_screen_saver()}) {
      sources_.push_back(
          std::make_unique<ScreenSaverSource>(retain(session.get()), *service, source_changed));
    }
  }
  sources_.push_back(std::make_unique<LogindLockSource>(source_changed));
}

ScreenLockWatch::~ScreenLockWatch() = default;

void ScreenLockWatch::source_changed() {
  const bool locked = std::any_of(sources_.begin(), sources_.end(),
                                  [](const auto& source) { return source->locked(); });
  if (locked == locked_) return;
  locked_ = locked;
  if (changed_) changed_(locked);
}

}  // namespace velumetra::runtime
