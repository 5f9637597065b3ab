/*
 * Registers the page's command that sets which screens the flashes cover: the text in the call is
 * parsed, the result kept in the shared stage, and follow_screens run on it.
 */
#include "shell/screen_choice_command.hpp"

#include <string>

#include "shell/overlay_placement.hpp"
#include "shell/page_protocol.hpp"

namespace velumetra::shell {

// The handler shares ownership of `stage` but holds `app` by reference, so `app` must outlive the
// command.
void offer_screen_choice(runtime::Application& app, std::shared_ptr<OverlayStage> stage) {
  // On the UI thread: it moves the overlay and sends its page an event.
  app.add_command({kCoverScreensCommand, runtime::CommandThread::ui,
                   [&app, stage](const runtime::Json& args,
                                 runtime::CallContext&) -> runtime::Result<runtime::Json> {
                     auto text = runtime::argument<std::string>(args, "screens");
                     if (!text) return text.error();
                     const auto chosen = parse_screen_choice(text.value());
                     if (!chosen) {
                       return runtime::fail("argument `screens` must be \"primary\" or \"all\"");
                     }
                     // Reached only once both checks have passed, so a refused call leaves the
                     // earlier choice standing.
                     stage->choice = *chosen;
                     follow_screens(app, *stage);
                     return runtime::Json();
                   }});
}

}  // namespace velumetra::shell
