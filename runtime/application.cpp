/*
 * Gathers services and hooks by moving them into the builder, each call answering the builder so
 * that calls chain, then configures the services one by one; a service adds to a list, while a
 * hook replaces the one set before.
 */
#include "runtime/application.hpp"

namespace velumetra::runtime {

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  window_event_ = std::move(hook);
  return *this;
}

Builder& Builder::on_another_start(AnotherStartHook hook) {
  another_start_ = std::move(hook);
  return *this;
}

Result<void> configure_services(const std::vector<std::unique_ptr<Service>>& services,
                                const AppContext& context) {
  const ServiceConfig config{context.identity, context.services};
  for (const auto& service : services) {
    // Services configured before the refusal stay configured; those after it are not asked.
    if (auto accepted = service->configure(config); !accepted) return accepted;
  }
  return success();
}

}  // namespace velumetra::runtime
