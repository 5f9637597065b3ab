// The D-Bus description of the tray item: the one place that names its
// properties, methods and signals with their types.
#pragma once

namespace velumetra::runtime {

inline constexpr const char* status_notifier_item_interface_name = "org.kde.StatusNotifierItem";
inline constexpr const char* status_notifier_item_object_path = "/StatusNotifierItem";

// Introspection XML of org.kde.StatusNotifierItem.
extern const char* const status_notifier_item_interface_xml;

}  // namespace velumetra::runtime
