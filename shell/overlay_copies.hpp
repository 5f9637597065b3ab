// Where one overlay cannot span monitors (a Wayland layer surface lies on one output), every
// other monitor gets an overlay of its own: the same page in a window made from the overlay's
// definition. Such a copy never flashes by itself; the overlay's page sends it each flash it
// shows, addressed by its label, and it shows that flash on its own screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// More monitors than this take no more copies.
inline constexpr std::size_t kMostOverlayCopies = 7;

// The label of each possible copy ("overlay-2" for the second monitor, and on), for the grant.
std::vector<std::string> overlay_copy_labels();
bool is_overlay_copy_label(std::string_view label);

// `count` copies, one on each monitor after the overlay's (the first of the overlay's
// monitors()), in order, each covering its monitor, letting the mouse through and shown: missing
// copies are made, copies beyond them destroyed. Answers the labels of the copies now shown.
std::vector<std::string> keep_overlay_copies(runtime::Application& app, std::size_t count);

}  // namespace velumetra::shell
