#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// Stretches the overlay over the whole primary monitor, lets the mouse through,
// keeps it above ordinary windows and shows it.
runtime::Result<void> place_overlay(runtime::Application& app);

// Stretches the overlay again over the primary monitor as it is now (the screens changed),
// still letting the mouse through.
void follow_primary_monitor(runtime::Application& app);

}  // namespace velumetra::shell
