/*
 * Derives the instance name from the identifier and the display the platform chooses, then asks
 * under that name; both calls build it the same way.
 */
#include "runtime/core/one_instance.hpp"

#include "runtime/core/instance_name.hpp"

namespace velumetra::runtime {

bool show_running_instance(Platform& platform, std::string_view identifier) {
  return platform.ask_instance_to_show(instance_name(identifier, platform.choose_display()));
}

bool hand_to_running_instance(Platform& platform, std::string_view identifier,
                              const std::string& request) {
  return platform.ask_instance(instance_name(identifier, platform.choose_display()), request);
}

}  // namespace velumetra::runtime
