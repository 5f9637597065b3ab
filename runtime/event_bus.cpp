/*
 * Keeps one flat list of listeners and turns an emit into the calls to make, without making them.
 * Both emits go through route, which scans the list in listening order and returns copies, so
 * later changes to the list leave a result untouched. Nothing here locks, so callers must keep
 * changes and reads from overlapping across threads.
 */
#include "runtime/event_bus.hpp"

#include <algorithm>

namespace velumetra::runtime {

std::uint32_t EventBus::listen(std::string_view window_label, std::string_view event,
                               std::uint32_t callback) {
  // Ids are shared by all windows and events; listening twice with the same arguments makes two
  // entries, and both fire.
  const auto id = next_id_++;
  listeners_.push_back({id, std::string(window_label), std::string(event), callback});
  return id;
}

bool EventBus::unlisten(std::string_view window_label, std::string_view event, std::uint32_t id) {
  // The id alone is not enough: a known id given with another window's label removes nothing and
  // returns false.
  const auto removed = std::erase_if(listeners_, [&](const Listener& listener) {
    return listener.id == id && listener.window_label == window_label && listener.event == event;
  });
  return removed > 0;
}

void EventBus::forget_window(std::string_view window_label) {
  std::erase_if(listeners_,
                [&](const Listener& listener) { return listener.window_label == window_label; });
}

std::vector<Delivery> EventBus::emit(std::string_view event, const Json& payload) const {
  return route(event, payload, nullptr);
}

std::vector<Delivery> EventBus::emit_to(std::string_view target_label, std::string_view event,
                                        const Json& payload) const {
  return route(event, payload, &target_label);
}

std::vector<Delivery> EventBus::route(std::string_view event, const Json& payload,
                                      const std::string_view* target_label) const {
  std::vector<Delivery> deliveries;
  for (const auto& listener : listeners_) {
    if (listener.event != event) continue;
    // A null target means every window; an empty label still filters.
    if (target_label && listener.window_label != *target_label) continue;
    deliveries.push_back(
        {listener.window_label, listener.callback,
         Json{{"event", listener.event}, {"id", listener.id}, {"payload", payload}}});
  }
  return deliveries;
}

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

}  // namespace velumetra::runtime
