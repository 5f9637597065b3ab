// The secret every call from our pages carries, so that a frame or a page that was not given
// the bridge cannot call native operations.
#pragma once

#include <string>

namespace velumetra::runtime {

// A fresh random token for this process.
std::string new_bridge_token();

}  // namespace velumetra::runtime
