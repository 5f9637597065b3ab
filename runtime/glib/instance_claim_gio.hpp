// One program per user and display through GApplication's name on the session bus: the first
// start holds the name, a later one finds it held, asks its holder to show itself and ends.
// The bus drops a name with the connection of the process that held it, a crashed one's too,
// so nothing stale is left to clean up. Without a session bus every start runs on its own.
// A later start may carry a request instead: the holder's action `request` (a string), which
// it runs instead of showing itself.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/platform.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

class InstanceClaimGio final : public InstanceClaim {
 public:
  // Takes `name` for this process, or finds the process that holds it. Fails when the bus
  // cannot tell (a holder that does not answer, among others).
  static Result<std::unique_ptr<InstanceClaim>> take(const std::string& name);
  ~InstanceClaimGio() override;
  InstanceClaimGio(const InstanceClaimGio&) = delete;
  InstanceClaimGio& operator=(const InstanceClaimGio&) = delete;

  bool held_elsewhere() const override;
  void ask_holder_to_show() override;
  void on_asked_to_show(std::function<void()> handler) override;
  void ask_holder(const std::string& request) override;
  void on_request(std::function<void(const std::string&)> handler) override;

 private:
  InstanceClaimGio(GObjectPtr<GApplication> application, GObjectPtr<GSimpleAction> request);
  static void on_activate(GApplication*, gpointer self);
  static void on_request_action(GSimpleAction*, GVariant* parameter, gpointer self);

  GObjectPtr<GApplication> application_;
  GObjectPtr<GSimpleAction> request_action_;
  std::function<void()> handler_;
  std::function<void(const std::string&)> request_handler_;
  std::vector<std::string> early_requests_;  // came before the program was set up
};

// Asks the process that holds `name`, if one does, to show itself; answers whether one was
// asked. Takes no name of its own.
bool ask_holder_of_name_to_show(const std::string& name);
// Hands `request` to the process that holds `name`, if one does; answers whether one did.
bool hand_request_to_holder_of_name(const std::string& name, const std::string& request);

}  // namespace velumetra::runtime
