/*
 * Connects to the session bus and hands the connection and the description to StatusNotifierItem,
 * which makes the icon; without a bus the caller gets a localized error ending in the bus's own
 * message.
 */
#include "runtime/tray/tray_icon.hpp"

#include <gio/gio.h>

#include "runtime/core/localized.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/tray/status_notifier_item.hpp"

namespace velumetra::runtime {

Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayDescription description) {
  GErrorOut error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus)
    return fail(std::string(localized("the tray icon needs a session bus: ")) + error.message());
  return StatusNotifierItem::create(std::move(bus), std::move(description));
}

}  // namespace velumetra::runtime
