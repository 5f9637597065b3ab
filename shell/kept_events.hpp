#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// Each page holds its state only in memory, and either may listen late: at start while it
// still loads, or after its page process crashed and a new page replaced it. What such a page
// must still get is kept here, for both windows.
void keep_events_for_late_pages(runtime::Application& app);

}  // namespace velumetra::shell
