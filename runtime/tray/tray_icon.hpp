// The tray icon on the session bus: a StatusNotifierItem whose menu is exported over
// com.canonical.dbusmenu.
#pragma once

#include <memory>

#include "runtime/core/error.hpp"
#include "runtime/core/tray_icon.hpp"

namespace velumetra::runtime {

// Fails when the session bus cannot be reached. A missing tray host is not a
// failure: the item stays exported and registers when a host appears.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayDescription description);

}  // namespace velumetra::runtime
