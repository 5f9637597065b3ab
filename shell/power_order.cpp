/*
 * Converts power orders to names and back through a single table, so the two directions agree.
 */
#include "shell/power_order.hpp"

#include <array>
#include <utility>

namespace velumetra::shell {
namespace {

// An enumerator missing here would get an empty name and could not be parsed.
constexpr std::array<std::pair<PowerOrder, std::string_view>, 4> kNames{{
    {PowerOrder::pause, "pause"},
    {PowerOrder::resume, "resume"},
    {PowerOrder::toggle, "toggle"},
    {PowerOrder::test, "test"},
}};

}  // namespace

std::string_view power_order_name(PowerOrder order) {
  for (const auto& [known, name] : kNames) {
    if (known == order) return name;
  }
  return {};
}

std::optional<PowerOrder> parse_power_order(std::string_view name) {
  for (const auto& [order, known] : kNames) {
    if (known == name) return order;
  }
  return std::nullopt;
}

PowerOrder order_for_own_start(PowerOrder order) {
  // Only toggle changes, to resume; pause and test pass through.
  return order == PowerOrder::toggle ? PowerOrder::resume : order;
}

}  // namespace velumetra::shell
