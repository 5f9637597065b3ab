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
         const auto id = app.events().listen(caller.window_label(), name.value(), callback.value());
         app.emit(app.events().take_replay(caller.window_label(), name.value()));
         if (auto state = app.events().take_state(caller.window_label(), name.value(), id)) {
           app.emit({*state});
         }
         app.emit(app.events().take_held(caller.window_label(), name.value(), id));
         return Json(id);
       }});
  registry.add({"event.unlisten", CommandThread::ui,
                [&app](const Json& args, CallContext& caller) -> Result<Json> {
                  auto name = event_name(args);
                  if (!name) return name.error();
                  auto id = argument<std::uint32_t>(args, "id");
                  if (!id) return id.error();
                  app.events().unlisten(caller.window_label(), name.value(), id.value());
                  return Json();
                }});
  registry.add(
      {"event.emit", CommandThread::ui, [&app](const Json& args, CallContext&) -> Result<Json> {
         auto name = event_name(args);
         if (!name) return name.error();
         app.emit(app.events().emit(name.value(), payload_of(args)));
         return Json();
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

void register_app_info_commands(CommandRegistry& registry, const Identity& identity) {
  auto constant = [&registry](std::string name, Json value) {
    registry.add({std::move(name), CommandThread::ui,
                  [value](const Json&, CallContext&) -> Result<Json> { return value; }});
  };
  constant("app.name", identity.product_name);
  constant("app.version", identity.version.to_string());
  constant("app.identifier", identity.identifier);
  constant("app.shell_version", "1.0.0");
}

void register_resource_commands(CommandRegistry& registry) {
  // Closing an id that is already gone is not an error: the page's intent holds.
  registry.add({"resources.close", CommandThread::ui,
                [](const Json& args, CallContext& caller) -> Result<Json> {
                  auto id = argument<ResourceId>(args, "rid");
                  if (!id) return id.error();
                  caller.resources().close(id.value());
                  return Json();
                }});
}

}  // namespace velumetra::runtime
