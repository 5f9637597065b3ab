#pragma once

namespace velumetra::runtime {

// Whether the user's session is a Wayland one (a Wayland socket named, and the session not
// declared X11), whichever display this program ends up on.
bool wayland_session();

}  // namespace velumetra::runtime
