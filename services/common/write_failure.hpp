// The kind of a failed write, as a page words it for the user: the system's own words go to no
// one who reads French.
#pragma once

#include "runtime/core/error.hpp"

namespace velumetra::services {

// "full", "read-only", "denied" or "failed".
const char* write_failure_kind(const runtime::Error& error);

}  // namespace velumetra::services
