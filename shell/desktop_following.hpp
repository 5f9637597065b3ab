#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// From now on the overlay keeps covering the screens its page chose (the primary one, or every
// one) when the screens change, its page learns where they lie and when a full-screen window
// comes to the front or leaves it (the page decides whether that pauses the flashes); the
// control window's page learns which full-screen windows this desktop lets it see.
runtime::Result<void> follow_desktop(runtime::Application& app);

}  // namespace velumetra::shell
