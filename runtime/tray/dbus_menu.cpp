#include "runtime/tray/dbus_menu.hpp"

namespace velumetra::runtime {

std::string dbusmenu_label(const std::string& text) {
  std::string label;
  label.reserve(text.size());
  for (char c : text) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

DbusMenu::DbusMenu(const std::string& object_path, const std::vector<TrayMenuEntry>& entries,
                   EntryHandler on_entry)
    : root_(dbusmenu_menuitem_new()), on_entry_(std::move(on_entry)) {
  entries_.reserve(entries.size());
  for (const auto& entry : entries) {
    GObjectPtr<DbusmenuMenuitem> item(dbusmenu_menuitem_new());
    dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                   dbusmenu_label(entry.label).c_str());
    dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
    g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(on_item_activated), this);
    dbusmenu_menuitem_child_append(root_.get(), item.get());
    entries_.push_back({entry.id, entry.enabled, std::move(item)});
  }
  server_.reset(dbusmenu_server_new(object_path.c_str()));
  dbusmenu_server_set_root(server_.get(), root_.get());
}

DbusMenu::~DbusMenu() {
  // The server hands clicks over from an idle callback that holds its own
  // reference to the item, so a click may still arrive after this object is gone.
  for (auto& entry : entries_) g_signal_handlers_disconnect_by_data(entry.item.get(), this);
  server_.reset();
}

void DbusMenu::set_label(const std::string& entry_id, const std::string& label) {
  for (const auto& entry : entries_) {
    if (entry.id != entry_id) continue;
    dbusmenu_menuitem_property_set(entry.item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                   dbusmenu_label(label).c_str());
  }
}

void DbusMenu::on_item_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  auto* menu = static_cast<DbusMenu*>(self);
  for (const auto& entry : menu->entries_) {
    if (entry.item.get() != item) continue;
    // A host may still send a click for an entry it drew greyed out.
    if (!entry.enabled || !menu->on_entry_) return;
    const std::string id = entry.id;  // the handler may end the menu's life
    menu->on_entry_(id);
    return;
  }
}

}  // namespace velumetra::runtime
