/*
 * Keeps the windows' listeners and turns an emitted event into a list of deliveries, which the
 * caller has to carry to the pages. emit_to first routes to the listeners registered now, then
 * passes the outcome to remember, which reads from it whether the target window heard. Three kinds
 * of memory, set up per window before the event is emitted, serve late listeners: take_replay,
 * take_state and take_held read them, each after listen has registered the listener.
 */
#include "runtime/core/event_bus.hpp"

#include <algorithm>

namespace velumetra::runtime {

std::uint32_t EventBus::listen(std::string_view window_label, std::string_view event,
                               std::uint32_t callback) {
  // Nothing is deduplicated: registering the same callback twice gives two ids and two deliveries
  // per matching event.
  const auto id = next_id_++;
  listeners_.push_back({id, std::string(window_label), std::string(event), callback});
  return id;
}

void EventBus::forget_window(std::string_view window_label) {
  std::erase_if(listeners_,
                [&](const Listener& listener) { return listener.window_label == window_label; });
  for (auto& retained : retained_) {
    // The window's next page starts without listeners, so whatever was last retained is owed
    // again, even if the old page heard it. States and held payloads stay as they are.
    if (retained.window_label == window_label) retained.awaited = retained.last.has_value();
  }
}

std::vector<Delivery> EventBus::emit_to(std::string_view target_label, std::string_view event,
                                        const Json& payload) {
  auto deliveries = route(event, payload, target_label);
  remember(target_label, event, payload, deliveries);
  return deliveries;
}

// Only the newest event of the whole group is kept: with a group of a and b, emitting a and then b
// leaves just b to replay.
void EventBus::retain(std::string_view window_label, std::vector<std::string> group) {
  retained_.push_back({std::string(window_label), std::move(group), std::nullopt, false, false});
}

void EventBus::retain_in_parts(std::string_view window_label, std::string_view event) {
  retained_.push_back({std::string(window_label), {std::string(event)}, std::nullopt, false, true});
}

void EventBus::keep_state(std::string_view window_label, std::string_view event) {
  states_.push_back({std::string(window_label), std::string(event), std::nullopt});
}

// Answers only the listener with this id, and only if its window and event match too. The state
// stays stored, so a later listener can take it again.
std::optional<Delivery> EventBus::take_state(std::string_view window_label, std::string_view event,
                                             std::uint32_t listener_id) const {
  const auto state = std::find_if(states_.begin(), states_.end(), [&](const State& candidate) {
    return candidate.window_label == window_label && candidate.event == event;
  });
  if (state == states_.end() || !state->last) return std::nullopt;
  const auto listener = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.id == listener_id && l.window_label == window_label && l.event == event;
  });
  if (listener == listeners_.end()) return std::nullopt;
  return Delivery{
      listener->window_label, listener->callback,
      Json{{"event", listener->event}, {"id", listener->id}, {"payload", *state->last}}};
}

void EventBus::hold_until_heard(std::string_view window_label, std::string_view event) {
  held_.push_back({std::string(window_label), std::string(event), {}});
}

// Hands the backlog, oldest first, to the one listener named, then empties it. An unknown id
// returns before that, so the payloads stay held.
std::vector<Delivery> EventBus::take_held(std::string_view window_label, std::string_view event,
                                          std::uint32_t listener_id) {
  const auto listener = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.id == listener_id && l.window_label == window_label && l.event == event;
  });
  std::vector<Delivery> deliveries;
  if (listener == listeners_.end()) return deliveries;
  for (auto& held : held_) {
    if (held.window_label != window_label || held.event != event) continue;
    for (auto& payload : held.payloads) {
      deliveries.push_back(
          {listener->window_label, listener->callback,
           Json{
               {"event", listener->event}, {"id", listener->id}, {"payload", std::move(payload)}}});
    }
    held.payloads.clear();
  }
  return deliveries;
}

void EventBus::remember(std::string_view target_label, std::string_view event, const Json& payload,
                        const std::vector<Delivery>& deliveries) {
  for (auto& held : held_) {
    if (held.window_label != target_label || held.event != event) continue;
    const bool heard = std::any_of(deliveries.begin(), deliveries.end(), [&](const Delivery& d) {
      return d.window_label == held.window_label;
    });
    if (heard) continue;
    // At the cap the oldest payload makes room for the new one.
    if (held.payloads.size() == kHeldOrders) held.payloads.erase(held.payloads.begin());
    held.payloads.push_back(payload);
  }
  for (auto& state : states_) {
    if (state.window_label == target_label && state.event == event) state.last = payload;
  }
  for (auto& retained : retained_) {
    if (retained.window_label != target_label) continue;
    if (std::find(retained.group.begin(), retained.group.end(), event) == retained.group.end()) {
      continue;
    }
    // Parts merge at the top level: {a: 1, b: 2} followed by {b: 3} is kept as {a: 1, b: 3}. A
    // first payload, or a pair that are not both objects, takes the other branch and replaces the
    // whole value.
    if (retained.in_parts && payload.is_object() && retained.last &&
        retained.last->second.is_object()) {
      for (const auto& [member, value] : payload.items()) retained.last->second[member] = value;
    } else {
      retained.last.emplace(std::string(event), payload);
    }
    // A page that does not listen yet (it is still loading, say) gets it once it does.
    retained.awaited = std::none_of(deliveries.begin(), deliveries.end(), [&](const Delivery& d) {
      return d.window_label == retained.window_label;
    });
  }
}

std::vector<Delivery> EventBus::take_replay(std::string_view window_label, std::string_view event) {
  std::vector<Delivery> deliveries;
  for (auto& retained : retained_) {
    if (!retained.awaited || retained.window_label != window_label) continue;
    // awaited is only set once last holds a value, so last is read here without a check.
    if (retained.last->first != event) continue;
    // The replay is used up even when route finds no listener, so the listener must be registered
    // before this call.
    retained.awaited = false;
    auto routed = route(event, retained.last->second, window_label);
    deliveries.insert(deliveries.end(), routed.begin(), routed.end());
  }
  return deliveries;
}

std::vector<Delivery> EventBus::route(std::string_view event, const Json& payload,
                                      std::string_view target_label) const {
  std::vector<Delivery> deliveries;
  for (const auto& listener : listeners_) {
    if (listener.event != event || listener.window_label != target_label) continue;
    deliveries.push_back(
        {listener.window_label, listener.callback,
         Json{{"event", listener.event}, {"id", listener.id}, {"payload", payload}}});
  }
  return deliveries;
}

bool is_valid_event_name(std::string_view name) {
  // Plain ASCII ranges keep the answer independent of the locale; a dot, a space or an empty name
  // is refused.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

}  // namespace velumetra::runtime
