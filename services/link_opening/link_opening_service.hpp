// Opens mail, telephone and web addresses with the desktop's default handler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/service.hpp"

namespace velumetra::services {

// Whether `url` is an address the opener hands to the desktop: mail, telephone or web. Checked
// whatever the grant allows, so a wider grant cannot make the desktop open files or programs.
bool is_openable_link(std::string_view url);

class LinkOpeningService : public runtime::Service {
 public:
  runtime::Result<void> configure(const runtime::ServiceConfig& config) override;
  void register_commands(runtime::CommandRegistry& registry) override;
  std::vector<std::string_view> page_scripts() const override;

 private:
  runtime::Result<runtime::Json> open_url(const runtime::Json& args) const;

  // What the handler of a link must not inherit from us.
  std::vector<std::string> platform_environment_;
};

}  // namespace velumetra::services
