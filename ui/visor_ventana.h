#pragma once
// TVisorVentana: the main viewer as the application window hosts it: the map
// view bound to the map window, drawing into whatever the window's paint hands
// it, message boxes through the dialog engine, maps opened into the model, the
// automatic workspace written through the workspace writer, and the interface
// refresh posted to the main window (6102). The stylus and zoom operations
// the map window and the main window call live here too.
//
// Threads: the UI thread only.
#include <cstdint>

#include "app/estado_comandos.h"
#include "app/visor_base.h"
#include "graphics/map_view_window.h"

class TVisorVentana : public TVisor_Tarvolin_Comun, public TViewerCallbacks {
 public:
  TVisorVentana();
  ~TVisorVentana() override;

  // Binds the map view to the map window and names the main window (the
  // receiver of the interface refresh).
  void Asigna_Ventanas(std::intptr_t mapa, std::intptr_t principal);
  IDC_VevuduRAD& Vista_Mapa() { return vista_; }

  // ---- TVisor_Tarvolin_Comun ----
  void Quita_Elemento(TElementoGPS* elemento) override;
  void Actualiza_Interfaz() override;
  // Draws the model into the map view's current canvas: the background, then
  // every element back to front.
  void Dibuja() override;
  int Mensaje(const DString& texto, const DString& titulo, int flags) override;
  TChartBase* Abre_Mapa(const char* ruta, int modo, bool muestra_errores, bool silencioso) override;
  bool Guarda_Espacio_Trabajo(const DString& fichero) override;

  // ---- TViewerCallbacks ----
  void Actualiza_Vista_General() override {}
  void Dibuja_Rectangulo_Seleccion() override {}

  // ---- The stylus on the map window (window coordinates) ----
  void Pulsa_Lapiz(const PointI& p);
  void Mueve_Lapiz(const PointI& p);
  void Suelta_Lapiz(const PointI& p);
  // One zoom step about the view's centre: in or out by `factor` (the share of
  // the view the new view shows; negative: the default step), redrawn when asked.
  void Zoom_Paso(bool entra, double factor, bool redibuja);

  // The view shows nothing: no map and no active mobile.
  bool Nada_Que_Mostrar() const;
  bool pantalla_completa = false;

 private:
  IDC_VevuduRAD vista_;
  std::intptr_t principal_ = 0;
  bool arrastrando_ = false;
};

// What the command-state rules ask of the hosted viewer.
class TEstadoVisorVentana : public TEstadoComandosVisor {
 public:
  explicit TEstadoVisorVentana(TVisorVentana& visor) : visor_(visor) {}
  bool Vista_Vacia() const override;
  int Modo_Interaccion() const override { return visor_.Vista_Mapa().mode; }
  bool Menu_Vista_Vacia() const override { return visor_.pantalla_completa; }
  bool Redibuja_Paneles() const override { return false; }
  bool Editando_Puntos() const override { return visor_.subestado_edicion != 0; }
  int Subestado_Edicion() const override { return visor_.subestado_edicion; }
  // No replay is set up: stopped.
  int Estado_Reproduccion() const override { return 3; }
  double Paso_Inclinacion() const override { return visor_.paso_inclinacion; }
  bool Vista_En_Perspectiva() const override { return visor_.Vista_Mapa().IsPerspective(); }
  const TElementoGPS* Elemento_Actual() const override { return visor_.elemento_actual; }
  TEdicionPolilineas Edicion_Polilineas() const override { return {}; }

 private:
  TVisorVentana& visor_;
};
