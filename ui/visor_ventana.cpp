/*
 * Connects the shared viewer logic to a real map window. Asigna_Ventanas has to come first, since
 * it binds the view and sets the target of the status refresh. Opening a map sets up the
 * projection; until there is one, drawing stops at the background, and pen presses and zoom steps
 * do nothing.
 */
#include "ui/visor_ventana.h"

#include <memory>

#include "app/espacio_trabajo.h"
#include "elements/balizas.h"
#include "elements/cjto_charts.h"
#include "graphics/map_view_window.h"
#include "raster/abre_mapa.h"
#include "raster/mapa.h"
#include "services/registra.h"
#include "ui/mensajes.h"
#include "ui/ventana_principal.h"

// The base receives the address of vista_ before that member is constructed, so its constructor
// may store the pointer but must not use the view.
TVisorVentana::TVisorVentana() : TVisor_Tarvolin_Comun(&vista_) {}

TVisorVentana::~TVisorVentana() = default;

void TVisorVentana::Asigna_Ventanas(std::intptr_t mapa, std::intptr_t principal) {
  principal_ = principal;
  vista_.BindToWindow(mapa, this);
}

void TVisorVentana::Quita_Elemento(TElementoGPS* elemento) {
  if (TBalizas* balizas = Busca_Balizas(elemento)) Cierra_Balizas(balizas);
  else LogGlobal("TVisorVentana::Quita_Elemento: only waypoint files are taken out here");
}

void TVisorVentana::Actualiza_Interfaz() {
  if (principal_ != 0) vista_.PostToWindow(TVentanaPrincipal::kMsgRefrescaEstado, 0);
}

void TVisorVentana::Dibuja() {
  // Clearing comes before the projection test, so a view without a projection still shows a clean
  // background.
  vista_.Clear(TCjtoCharts::Color_Fondo());
  if (vista_.GetProyeccion() == nullptr) return;
  Dibuja_Elementos(vista_, false);
}

int TVisorVentana::Mensaje(const DString& texto, const DString& titulo, int flags) {
  return ::Muestra_Mensaje(ManejadorMensajes(), texto, titulo, static_cast<unsigned>(flags));
}

TChartBase* TVisorVentana::Abre_Mapa(const char* ruta, int modo, bool muestra_errores, bool silencioso) {
  DString error;
  std::unique_ptr<TMapa> mapa = ::Abre_Mapa(ruta, error);
  bool marca = false;
  // When the collection refuses the map, the unique_ptr still owns it and frees it on return.
  if (!mapa || !Coleccion_Mapas.Anyade_Mapa(mapa.get(), modo, nullptr, marca)) {
    if (muestra_errores && !silencioso) Mensaje(error, DString("Tarvolin"), kMensajeError);
    else LogGlobal((DString("Map not opened: ") + ruta + " " + error).Text());
    return nullptr;
  }
  // The collection owns the map from here on.
  TMapa* abierto = mapa.release();
  Proyeccion_Vista_Mapa();
  Muestra_Todo(1);
  RedrawView(nullptr);
  return abierto;
}

bool TVisorVentana::Guarda_Espacio_Trabajo(const DString& fichero) {
  TVistaEspacio vista;
  Extension_Visible(vista.extension, 1.0);
  DString error;
  if (::Guarda_Espacio_Trabajo(*this, vista, fichero.Text(), error)) return true;
  LogGlobal(error.Text());
  return false;
}

void TVisorVentana::Pulsa_Lapiz(const PointI& p) {
  if (vista_.GetProyeccion() == nullptr) return;
  arrastrando_ = true;
  vista_.BeginDrag(p);
}

void TVisorVentana::Mueve_Lapiz(const PointI& p) {
  // A move without a press is ignored, and the redraw happens only when DragMove reports true.
  if (arrastrando_ && vista_.DragMove(p, true)) RedrawView(nullptr);
}

void TVisorVentana::Suelta_Lapiz(const PointI& p) {
  // A press made without a projection never started a drag, so its release must not end one.
  if (!arrastrando_) return;
  arrastrando_ = false;
  vista_.EndDrag(p);
  RedrawView(nullptr);
}

void TVisorVentana::Zoom_Paso(bool entra, double factor, bool redibuja) {
  if (vista_.GetProyeccion() == nullptr) return;
  int ancho = 0, alto = 0;
  vista_.GetSize(ancho, alto);
  const PointI centro(ancho / 2, alto / 2);
  // Zooming in passes a negative factor on unchanged, while zooming out turns it into 0.0.
  if (entra) Zoom_Entra(centro, true, factor);
  else Zoom_Sale(centro, true, factor < 0.0 ? 0.0 : factor);
  if (redibuja) RedrawView(nullptr);
  else vista_.Invalidate(nullptr);
}

bool TVisorVentana::Nada_Que_Mostrar() const {
  return Coleccion_Mapas.Num_Mapas() == 0 && !Flota.Hay_Moviles_Activos();
}

bool TEstadoVisorVentana::Vista_Vacia() const {
  return visor_.Vista_Mapa().GetProyeccion() == nullptr || visor_.Nada_Que_Mostrar();
}
