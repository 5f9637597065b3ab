#include "shell/control_memory.hpp"

#include "shell/app_config.hpp"

namespace velumetra::shell {

void keep_control_state(runtime::Application& app) {
  app.keep_state(kMainLabel, kFrameRateEvent);
}

}  // namespace velumetra::shell
