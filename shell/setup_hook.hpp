#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// Once the windows exist: place the overlay, build the tray, say we started.
runtime::Result<void> setup_hook(runtime::Application& app);

}  // namespace velumetra::shell
