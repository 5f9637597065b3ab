#pragma once

#include "runtime/application.hpp"

namespace velumetra::shell {

// Stretches the overlay over the whole primary monitor, lets the mouse through,
// keeps it above ordinary windows and shows it.
runtime::Result<void> place_overlay(runtime::Application& app);

}  // namespace velumetra::shell
