/*
 * Builds the overlay page's enter and leave commands from one helper, which differ by name and by
 * the on_screens value captured. Both hold the same OverlayStage, so each sees what the other last
 * set.
 */
#include "shell/overlay_presence_command.hpp"

#include "shell/page_protocol.hpp"

namespace velumetra::shell {
namespace {

runtime::Command presence_command(runtime::Application& app, const char* name,
                                  std::shared_ptr<OverlayStage> stage, bool on_screens) {
  // On the UI thread: it moves the overlay.
  return {name, runtime::CommandThread::ui,
          [&app, stage, on_screens](const runtime::Json&,
                                    runtime::CallContext&) -> runtime::Result<runtime::Json> {
            // A repeated order ends here, without another monitor query or move.
            if (stage->on_screens == on_screens) return runtime::Json();
            // Set before the move, because move_overlay_for reads it from the stage.
            stage->on_screens = on_screens;
            move_overlay_for(app, *stage);
            return runtime::Json();
          }};
}

}  // namespace

void offer_overlay_presence(runtime::Application& app, std::shared_ptr<OverlayStage> stage) {
  app.add_command(presence_command(app, kEnterScreensCommand, stage, true));
  app.add_command(presence_command(app, kLeaveScreensCommand, std::move(stage), false));
}

}  // namespace velumetra::shell
