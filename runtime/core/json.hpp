// The one JSON type of the page<->native traffic.
#pragma once

#include <nlohmann/json.hpp>

namespace velumetra::runtime {

using Json = nlohmann::json;

}  // namespace velumetra::runtime
