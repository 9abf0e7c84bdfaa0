// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the visualization as Audacious's GTK interface lists it,
// "Vortiga" (file vortiga-gtk.so in its Visualization folder), with a GTK 2
// drawing area for its widget: a timer at kTickRate ticks the session, and
// each new frame is painted with cairo scaled into the area with its aspect
// ratio kept, centred on black; with a problem (no module, no tap) the area
// says it instead.
#include <libaudcore/i18n.h>

#include <gtk/gtk.h>

#include "audacious/vis_plugin_base.h"
#include "audacious/picture_fit.h"

namespace vortiga {

struct GtkPicture {
  GtkWidget* area = nullptr;
  guint timer = 0;
};

GtkPicture& Picture() {
  static GtkPicture picture;
  return picture;
}

gboolean Tick(gpointer) {
  VisSession* session = ActiveSession();
  if (session != nullptr && session->Tick() && Picture().area != nullptr) gtk_widget_queue_draw(Picture().area);
  return G_SOURCE_CONTINUE;
}

gboolean Expose(GtkWidget* area, GdkEventExpose*, gpointer) {
  VisSession* session = ActiveSession();
  GtkAllocation box;
  gtk_widget_get_allocation(area, &box);
  GdkWindow* window = gtk_widget_get_window(area);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  cairo_t* cr = gdk_cairo_create(window);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  if (session != nullptr) session->Placed(x, y, box.width, box.height);
  const FramePipeline* picture = session ? session->Picture() : nullptr;
  if (picture == nullptr || !session->Problem().empty()) {
    if (session != nullptr) {
      PangoLayout* text = gtk_widget_create_pango_layout(area, session->Problem().c_str());
      pango_layout_set_width(text, (box.width - 16) * PANGO_SCALE);
      pango_layout_set_wrap(text, PANGO_WRAP_WORD);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_move_to(cr, 8, 8);
      pango_cairo_show_layout(cr, text);
      g_object_unref(text);
    }
    cairo_destroy(cr);
    return TRUE;
  }
  // cairo's RGB24 is a native-endian 0x??RRGGBB word, the module's own.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture->pixels.data())), CAIRO_FORMAT_RGB24,
      picture->size.width, picture->size.height, picture->size.width * 4);
  const FitRect fit = FitPicture(picture->size, {box.width, box.height});
  cairo_translate(cr, fit.x, fit.y);
  cairo_scale(cr, double(fit.width) / picture->size.width, double(fit.height) / picture->size.height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_surface_destroy(surface);
  cairo_destroy(cr);
  return TRUE;
}

void Destroyed(GtkWidget*, gpointer) {
  if (Picture().timer) g_source_remove(Picture().timer);
  Picture() = GtkPicture{};
}

// Not in an unnamed namespace: the one object Audacious looks up must keep
// external linkage.
class VisPluginGtk final : public VortigaVisPlugin {
 public:
  static constexpr PluginInfo info = {
      N_("Vortiga"), PACKAGE,
      N_("Vortiga draws the music with its module file, frame for frame the picture `vortiga render` makes "
         "of the sound you hear."),
      &kVisPreferences, PluginGLibOnly};

  constexpr VisPluginGtk() : VortigaVisPlugin(info) {}

  void* get_gtk_widget() override {
    if (ActiveSession() == nullptr) return nullptr;
    if (Picture().area == nullptr) {
      GtkWidget* area = gtk_drawing_area_new();
      gtk_widget_set_size_request(area, 320, 240);
      g_signal_connect(area, "expose-event", G_CALLBACK(Expose), nullptr);
      g_signal_connect(area, "destroy", G_CALLBACK(Destroyed), nullptr);
      Picture().area = area;
      Picture().timer = g_timeout_add(guint(1000 * kTickRate.den / kTickRate.num), Tick, nullptr);
    }
    return Picture().area;
  }

  void Repaint() override {
    if (Picture().area != nullptr) gtk_widget_queue_draw(Picture().area);
  }

  void DropWidget() override {
    if (Picture().area != nullptr) gtk_widget_destroy(Picture().area);
  }
};

}  // namespace vortiga

// The one symbol Audacious looks up in the file.
[[gnu::visibility("default")]] vortiga::VisPluginGtk aud_plugin_instance;
