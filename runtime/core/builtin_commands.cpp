/*
 * Registers the two event commands, which check a page's arguments, let the event bus work out the
 * deliveries and have the application send them. Both stop at the first bad argument, before the
 * bus is touched. The handlers keep a reference to the application, so it must outlive the
 * registry's use of them.
 */
#include "runtime/core/builtin_commands.hpp"

#include "runtime/core/application.hpp"

namespace velumetra::runtime {
namespace {

Result<std::string> event_name(const Json& args) {
  auto name = argument<std::string>(args, "event");
  if (!name) return name.error();
  if (!is_valid_event_name(name.value())) {
    return fail("invalid event name `" + name.value() + "`: use letters, digits and - / : _ only");
  }
  return name;
}

// A call without a payload still sends its event, with JSON null as the data.
Json payload_of(const Json& args) {
  const auto found = args.find("payload");
  return found == args.end() ? Json() : *found;
}

}  // namespace

void register_event_commands(CommandRegistry& registry, Application& app) {
  // These run on the UI thread: they touch the listener registry and the web views.
  registry.add(
      {"event.listen", CommandThread::ui,
       [&app](const Json& args, CallContext& caller) -> Result<Json> {
         auto name = event_name(args);
         if (!name) return name.error();
         auto callback = argument<std::uint32_t>(args, "callback");
         if (!callback) return callback.error();
         // Registration comes first because the state and the held events below are taken for this
         // listener's id. Whatever was kept is handed to the page's view before the command
         // returns the id.
         const auto id = app.events().listen(caller.window_label(), name.value(), callback.value());
         app.emit(app.events().take_replay(caller.window_label(), name.value()));
         if (auto state = app.events().take_state(caller.window_label(), name.value(), id)) {
           app.emit({*state});
         }
         app.emit(app.events().take_held(caller.window_label(), name.value(), id));
         return Json(id);
       }});
  registry.add(
      {"event.emit_to", CommandThread::ui, [&app](const Json& args, CallContext&) -> Result<Json> {
         auto name = event_name(args);
         if (!name) return name.error();
         auto target = argument<std::string>(args, "target");
         if (!target) return target.error();
         app.emit(app.events().emit_to(target.value(), name.value(), payload_of(args)));
         return Json();
       }});
}

}  // namespace velumetra::runtime
