// One program per user and display through GApplication's name on the session bus: the first
// start holds the name, a later one finds it held, asks its holder to show itself and ends.
// The bus drops a name with the connection of the process that held it, a crashed one's too,
// so nothing stale is left to clean up. Without a session bus every start runs on its own.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "runtime/error.hpp"
#include "runtime/gobject_ptr.hpp"
#include "runtime/instance_name.hpp"

namespace velumetra::runtime {

class InstanceClaim {
 public:
  // Takes `name` for this process, or finds the process that holds it. Fails when the bus
  // cannot tell (a holder that does not answer, among others).
  static Result<std::unique_ptr<InstanceClaim>> take(const std::string& name);
  ~InstanceClaim();
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;

  bool held_elsewhere() const;
  // Asks the holder to show itself; returns once the request has left.
  void ask_holder_to_show();
  // In the holder: `handler` runs on the main loop each time another start asks.
  void on_asked_to_show(std::function<void()> handler);

 private:
  explicit InstanceClaim(GObjectPtr<GApplication> application);
  static void on_activate(GApplication*, gpointer self);

  GObjectPtr<GApplication> application_;
  std::function<void()> handler_;
};

// The display GTK is about to open, as the environment names it.
DisplayName display_to_open(bool wayland);

}  // namespace velumetra::runtime
