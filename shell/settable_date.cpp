/*
 * Takes the day from the file an environment variable names, falling back to the local day at each
 * step that fails, an unreadable file included.
 */
#include "shell/settable_date.hpp"

#include <cstdlib>
#include <string>

#include "services/common/bounded_read.hpp"

namespace velumetra::shell {

services::journal::Day settable_today() {
  const char* file = std::getenv(kTestDateFileVariable);
  if (file == nullptr || *file == '\0') return services::journal::local_today();
  auto text = services::read_at_most(file, 64);
  // The read can fail, or succeed and still hold no text.
  if (!text || !text.value()) return services::journal::local_today();
  std::string date = *text.value();
  while (!date.empty() && (date.back() == '\n' || date.back() == ' ')) date.pop_back();
  return services::journal::read_day(date).value_or(services::journal::local_today());
}

}  // namespace velumetra::shell
