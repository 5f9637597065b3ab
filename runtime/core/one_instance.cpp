#include "runtime/core/one_instance.hpp"

#include "runtime/core/instance_name.hpp"

namespace velumetra::runtime {

bool show_running_instance(Platform& platform, std::string_view identifier) {
  return platform.ask_instance_to_show(instance_name(identifier, platform.choose_display()));
}

}  // namespace velumetra::runtime
