#include "runtime/webkit/bridge_script.hpp"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace velumetra::generated {
std::string_view bridge_script();
}

namespace velumetra::runtime {

std::string bridge_script_for(std::string_view token) {
  // The script is one function expression; the token goes in as a JSON string
  // argument, so nothing in it can change what the script does.
  std::string_view source = generated::bridge_script();
  while (!source.empty() && (source.back() == ';' || g_ascii_isspace(source.back()))) {
    source.remove_suffix(1);
  }
  return "(" + std::string(source) + ")(" + nlohmann::json(token).dump() + ");";
}

}  // namespace velumetra::runtime
