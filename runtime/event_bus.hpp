// Who listens to which event in which window, and where an emit must go.
// Pure bookkeeping: delivery into the pages happens elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/command.hpp"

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
  bool unlisten(std::string_view window_label, std::string_view event, std::uint32_t id);
  // A page that navigates away takes its listeners with it.
  void forget_window(std::string_view window_label);

  std::vector<Delivery> emit(std::string_view event, const Json& payload) const;
  std::vector<Delivery> emit_to(std::string_view target_label, std::string_view event,
                                const Json& payload) const;

 private:
  struct Listener {
    std::uint32_t id;
    std::string window_label;
    std::string event;
    std::uint32_t callback;
  };
  std::vector<Delivery> route(std::string_view event, const Json& payload,
                              const std::string_view* target_label) const;

  std::vector<Listener> listeners_;
  std::uint32_t next_id_ = 1;
};

// Event names: letters, digits, '-', '/', ':', '_'; not empty.
bool is_valid_event_name(std::string_view name);

}  // namespace velumetra::runtime
