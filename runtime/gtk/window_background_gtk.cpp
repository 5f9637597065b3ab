/*
 * Gives one window a plain background colour by means of a small style sheet.
 */
#include "runtime/gtk/window_background_gtk.hpp"

#include <string>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {
namespace {

std::string css_rgb(Colour colour) {
  return "rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
         std::to_string(colour.blue) + ")";
}

}  // namespace

void paint_background(GtkWindow* window, Colour colour) {
  // The theme's window background (Adwaita's light grey) would show first otherwise.
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  const auto css = "window { background-color: " + css_rgb(colour) + "; }";
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  // Added to this window's own style context, so other windows keep the theme's colour. The
  // context keeps its own reference to the provider, which therefore outlives the local pointer.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace velumetra::runtime
