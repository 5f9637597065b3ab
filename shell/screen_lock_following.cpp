#include "shell/screen_lock_following.hpp"

#include "shell/app_config.hpp"
#include "shell/page_protocol.hpp"

namespace velumetra::shell {

void follow_screen_lock(runtime::Application& app) {
  // A page that loads (or is reloaded) while the screen is locked must know it at once.
  app.watch_screen_lock([&app](bool locked) {
    app.emit_to(kOverlayLabel, kScreenLockedEvent, runtime::Json{{"locked", locked}});
  });
}

}  // namespace velumetra::shell
