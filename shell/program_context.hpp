// The configuration the program runs with, but for what each build sets (its version): the
// identity, the two windows, the embedded pages, the icon.
#pragma once

#include "runtime/core/app_context.hpp"
#include "runtime/core/semantic_version.hpp"

namespace velumetra::shell {

runtime::AppContext program_context(runtime::SemanticVersion version);

}  // namespace velumetra::shell
