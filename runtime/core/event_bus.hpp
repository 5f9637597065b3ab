// Who listens to which event in which window, and where an event sent to a window must go.
// Pure bookkeeping: delivery into the pages happens elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/command.hpp"

namespace velumetra::runtime {

// One call to make in a page: fire its callback with `data` ({event, id, payload}).
struct Delivery {
  std::string window_label;
  std::uint32_t callback = 0;
  Json data;
};

class EventBus {
 public:
  std::uint32_t listen(std::string_view window_label, std::string_view event,
                       std::uint32_t callback);
  // A page that navigates away, reloads or crashes takes its listeners with it.
  void forget_window(std::string_view window_label);

  std::vector<Delivery> emit_to(std::string_view target_label, std::string_view event,
                                const Json& payload);

  // What a window's page holds only in memory and must get again when the page is replaced
  // (a crash, a reload), or did not get because it was not listening yet (a page still loading
  // at start): the last event of `group` addressed to the window is kept, and handed to the
  // page once it listens to that event (take_replay), unless it already had it.
  void retain(std::string_view window_label, std::vector<std::string> group);
  // The same for an event whose payloads are parts of one object: each part's members replace
  // those kept, and a page that listens late is handed the whole as it stands, so a sender need
  // only send what changed.
  void retain_in_parts(std::string_view window_label, std::string_view event);
  std::vector<Delivery> take_replay(std::string_view window_label, std::string_view event);

  // What the native side tells a window about the world outside it (the desktop going full
  // screen, say) is a state, not an order: the last one is handed to every listener that starts
  // listening afterwards, so a page that loads late or is replaced knows it at once.
  void keep_state(std::string_view window_label, std::string_view event);
  std::optional<Delivery> take_state(std::string_view window_label, std::string_view event,
                                     std::uint32_t listener_id) const;

  // An order to a window must not be lost while its page does not listen to it (a page still
  // loading at start, or one replaced after a crash): an emit of `event` that reaches no listener
  // of the window is held, the last kHeldOrders of them, and handed in order to the next
  // listener of it there (take_held). Unlike a retained event, one a page got is never given
  // again, so a page replaced later does not run it twice.
  static constexpr std::size_t kHeldOrders = 8;
  void hold_until_heard(std::string_view window_label, std::string_view event);
  std::vector<Delivery> take_held(std::string_view window_label, std::string_view event,
                                  std::uint32_t listener_id);

 private:
  struct Retained {
    std::string window_label;
    std::vector<std::string> group;
    std::optional<std::pair<std::string, Json>> last;  // event name and payload
    bool awaited = false;                              // the window's new page has not had it
    bool in_parts = false;
  };
  void remember(std::string_view target_label, std::string_view event, const Json& payload,
                const std::vector<Delivery>& deliveries);

  struct Listener {
    std::uint32_t id;
    std::string window_label;
    std::string event;
    std::uint32_t callback;
  };
  std::vector<Delivery> route(std::string_view event, const Json& payload,
                              std::string_view target_label) const;

  std::vector<Listener> listeners_;
  std::vector<Retained> retained_;
  struct State {
    std::string window_label;
    std::string event;
    std::optional<Json> last;
  };
  std::vector<State> states_;
  struct Held {
    std::string window_label;
    std::string event;
    std::vector<Json> payloads;  // oldest first
  };
  std::vector<Held> held_;
  std::uint32_t next_id_ = 1;
};

// Event names: letters, digits, '-', '/', ':', '_'; not empty.
bool is_valid_event_name(std::string_view name);

}  // namespace velumetra::runtime
