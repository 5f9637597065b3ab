// Services get the application configuration when they are registered, in
// order, and the first refusal ends the start-up with its own text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/application.hpp"

namespace velumetra::runtime {
namespace {

// Checks that configure_services hands the same configuration to the registered services in vector
// order and stops at the first failure. RecordingService appends a line to a Seen owned by the
// test, so that one vector shows both the order of the calls and what each call received. A
// service built with a refusal text records first and fails afterwards, so the refusing service
// still counts among those asked.
struct Seen {
  std::vector<std::string> configured;
};

class RecordingService : public Service {
 public:
  RecordingService(std::string name, Seen& seen, std::string refusal = {})
      : name_(std::move(name)), seen_(seen), refusal_(std::move(refusal)) {}

  Result<void> configure(const ServiceConfig& config) override {
    // The line reads name, product and first environment entry, with "-" for an empty environment:
    // "opener" gives "opener:Velumetra:JSC_useJIT".
    seen_.configured.push_back(name_ + ":" + config.identity.product_name + ":" +
                               (config.platform_environment.empty()
                                    ? std::string("-")
                                    : config.platform_environment.front()));
    if (!refusal_.empty()) return fail(refusal_);
    return success();
  }
  void register_commands(CommandRegistry&) override {}

 private:
  std::string name_;
  // Held by reference, so the Seen must outlive the service; the tests declare it before the
  // services vector, which is therefore destroyed first.
  Seen& seen_;
  std::string refusal_;
};

Identity identity_named(std::string product) {
  Identity identity;
  identity.product_name = std::move(product);
  return identity;
}

const std::vector<std::string> kPlatformEnvironment{"JSC_useJIT"};

TEST(ServiceConfiguration, EachServiceSeesTheConfigurationInOrder) {
  Seen seen;
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(std::make_unique<RecordingService>("opener", seen));
  services.push_back(std::make_unique<RecordingService>("login", seen));

  auto configured =
      configure_services(services, {identity_named("Velumetra"), kPlatformEnvironment});

  ASSERT_TRUE(configured) << configured.error().message;
  EXPECT_EQ(seen.configured, (std::vector<std::string>{"opener:Velumetra:JSC_useJIT",
                                                       "login:Velumetra:JSC_useJIT"}));
}

TEST(ServiceConfiguration, TheFirstRefusalStopsWithItsTextAndLaterServicesAreNotAsked) {
  Seen seen;
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(std::make_unique<RecordingService>("opener", seen));
  services.push_back(std::make_unique<RecordingService>(
      "updater", seen, "The configured updater endpoint must use a secure protocol like `https`."));
  services.push_back(std::make_unique<RecordingService>("later", seen));

  auto configured =
      configure_services(services, {identity_named("Velumetra"), kPlatformEnvironment});

  ASSERT_FALSE(configured);
  EXPECT_EQ(configured.error().message,
            "The configured updater endpoint must use a secure protocol like `https`.");
  // The two entries are opener and updater; a third would mean that "later" was asked after the
  // refusal.
  EXPECT_EQ(seen.configured.size(), 2u);
}

}  // namespace
}  // namespace velumetra::runtime
