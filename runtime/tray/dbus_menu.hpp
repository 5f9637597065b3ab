// The tray menu exported over com.canonical.dbusmenu, for the tray host to draw
// and to report clicks on.
#pragma once

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/tray_icon.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

class DbusMenu {
 public:
  using EntryHandler = std::function<void(const std::string& entry_id)>;

  // Exported on the session bus at `object_path` as soon as the bus is at hand; its entries
  // stay, their labels may change.
  DbusMenu(const std::string& object_path, const std::vector<TrayMenuEntry>& entries,
           EntryHandler on_entry);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // The library tells the host with ItemsPropertiesUpdated, which makes it draw the new label.
  void set_label(const std::string& entry_id, const std::string& label);

 private:
  struct Entry {
    std::string id;
    bool enabled = true;
    GObjectPtr<DbusmenuMenuitem> item;
  };

  static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  GObjectPtr<DbusmenuMenuitem> root_;
  std::vector<Entry> entries_;
  EntryHandler on_entry_;
  GObjectPtr<DbusmenuServer> server_;
};

// The label as dbusmenu shows it: an underscore there marks a mnemonic, so a
// literal one is doubled.
std::string dbusmenu_label(const std::string& text);

}  // namespace velumetra::runtime
