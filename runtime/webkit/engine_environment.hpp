// Settings the engine's processes read from the environment they inherit from ours.
#pragma once

#include <string_view>
#include <vector>

namespace velumetra::runtime {

// The malloc trim threshold of this process and, through the environment, of the engine's.
inline constexpr int kMallocTrimThreshold = 128 * 1024;

// Sets each of our settings for the engine that the user has not set; the engine's processes read
// them when they start, so this comes before the first of them does, and before this process
// has any other thread (checked in debug builds).
void set_engine_environment();

// The names of our settings for the engine now in effect with our values. A program started on
// the user's behalf (the handler of a link) must not inherit them: a browser of the same engine
// would run without its compilers, and with our memory settings, for as long as it lives.
std::vector<std::string_view> engine_settings_in_effect();

}  // namespace velumetra::runtime
