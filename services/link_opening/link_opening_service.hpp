// Opens mail, telephone and web addresses with the desktop's default handler.
#pragma once

#include "runtime/core/service.hpp"

namespace velumetra::services {

class LinkOpeningService : public runtime::Service {
 public:
  void register_commands(runtime::CommandRegistry& registry) override;
  std::vector<std::string_view> page_scripts() const override;
};

}  // namespace velumetra::services
