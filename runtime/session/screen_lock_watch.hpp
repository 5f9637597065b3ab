// Whether the user's session is locked or its screensaver runs, from whichever of the desktop's
// services that tell it are there: org.freedesktop.ScreenSaver, org.gnome.ScreenSaver and
// logind's LockedHint. Locked while any of them says so.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "runtime/core/platform.hpp"
#include "runtime/session/lock_source.hpp"

namespace velumetra::runtime {

class ScreenLockWatch final : public Watch {
 public:
  // `changed` runs with each change of the whole. Fails quietly: without a session bus only
  // logind is asked, without a system bus only the screensavers.
  explicit ScreenLockWatch(std::function<void(bool)> changed);
  ~ScreenLockWatch() override;
  ScreenLockWatch(const ScreenLockWatch&) = delete;
  ScreenLockWatch& operator=(const ScreenLockWatch&) = delete;

 private:
  void source_changed();

  std::function<void(bool)> changed_;
  std::vector<std::unique_ptr<LockSource>> sources_;
  bool locked_ = false;
};

}  // namespace velumetra::runtime
