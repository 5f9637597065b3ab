// The bridge injected into our pages, bound to this process's token.
#pragma once

#include <string>
#include <string_view>

namespace velumetra::runtime {

std::string bridge_script_for(std::string_view token);

}  // namespace velumetra::runtime
