// The main viewer's state and the closing of the work.
#include "app/visor_base.h"

#include <cmath>

#include "app/abridor_ficheros.h"
#include "app/espacio_trabajo.h"
#include "app/recuperacion.h"
#include "app/vista_abridor_visor.h"
#include "graphics/map_view.h"
#include "platform/files.h"
#include "services/config.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "services/registra.h"

namespace {

// Edit mode 4: the points of the current element edited on the map.
constexpr int kModoEditaElemento = 4;

}  // namespace

// The view is the derived viewer's member, not built yet: it is only stored.
TVisor_Tarvolin_Comun::TVisor_Tarvolin_Comun(IDC_Tarvolin* vista)
    : nombre_espacio_trabajo(Ruta_Espacio_Trabajo_Automatico()),
      vista_(vista),
      vista_abridor_(std::make_unique<TVistaAbridorVisor>(*this)),
      abridor_(std::make_unique<TAbridorFicheros>(*this, *vista_abridor_)) {
  Coleccion_Mapas.Pon_Padre(&elemento_visor);
  Suscribe_Antes_De_Quitar([this](const TElementoGPS* elemento) { Suelta_Elemento(elemento); });
}

bool TVisor_Tarvolin_Comun::Lugar_En_Vista(const TPuntoCoord& posicion, TDireccion& direccion) {
  TVistaLugar vista;
  if (vista_ != nullptr) {
    const double pixeles_metro = vista_->ScaleAtPosition(posicion);
    if (pixeles_metro > 0.0 && std::isfinite(pixeles_metro)) vista.metros_pixel = 1.0 / pixeles_metro;
    vista.proyeccion = vista_->GetProyeccion();
  }
  return Geocodifica(posicion, direccion, true, vista);
}

void TVisor_Tarvolin_Comun::Termina_Edicion_Puntos() {
  modo_edicion = 0;
  RedrawView(nullptr);
  Actualiza_Interfaz();
}

void TVisor_Tarvolin_Comun::Suelta_Elemento(const TElementoGPS* elemento) {
  const auto en = [elemento](const TElementoGPS* e) { return e != nullptr && e->Es_Parte_De(elemento); };
  // The route or track whose points are edited on the map went, or the vector
  // map whose polylines are: that editing ends, as its end command ends it.
  // The editing of a set goes on without one polyline that went.
  if (modo_edicion == kModoEditaElemento &&
      (polilineas_editadas != nullptr ? en(polilineas_editadas) : en(elemento_actual)))
    modo_edicion = 0;
  if (en(elemento_seleccionado)) {
    elemento_seleccionado = nullptr;
    indice_seleccionado = subindice_seleccionado = -1;
  }
  if (en(elemento_actual)) {
    elemento_actual = nullptr;
    punto_actual = subpunto_actual = -1;
  }
  if (en(elemento_arrastrado)) {
    elemento_arrastrado = nullptr;
    punto_arrastrado = -1;
  }
  if (en(ultima_baliza_proximidad)) ultima_baliza_proximidad = nullptr;
  if (en(polilineas_editadas)) polilineas_editadas = nullptr;
  Borra_Copias_Guardadas(elemento);
}

void TVisor_Tarvolin_Comun::Anota_Recuperado(TElementoGPS* elemento, const DString& copia) {
  recuperados_.push_back({elemento, copia});
}

// A recovered element is modified until it is saved, so not modified means saved.
void TVisor_Tarvolin_Comun::Borra_Copias_Guardadas(const TElementoGPS* se_va) {
  std::erase_if(recuperados_, [se_va](const TRecuperado& r) {
    const bool guardado = !r.elemento->Esta_Modificado();
    if (guardado && platform::DeleteFileNarrow(r.copia.Text()))
      LogGlobal((DString("Recovery copy deleted, its edits saved: ") + r.copia).Text());
    return guardado || r.elemento == se_va;
  });
}

// The map set outlives the viewer's own members.
TVisor_Tarvolin_Comun::~TVisor_Tarvolin_Comun() { Coleccion_Mapas.Pon_Padre(nullptr); }

bool TVisor_Tarvolin_Comun::Pregunta_Guardar_Todo(bool permite_no) {
  const bool hecho = Pregunta_Guardar_Elementos(permite_no);
  Borra_Copias_Guardadas();
  return hecho;
}

void TVisor_Tarvolin_Comun::Avisa_No_Se_Puede(const char* texto) {
  Mensaje(DString(texto), LanguageText("ZarerADE", 1), kMensajeInformacion);
}

void TVisor_Tarvolin_Comun::Guarda_Todo(bool permite_no) {
  if (Hay_Cambios_Sin_Guardar()) Pregunta_Guardar_Todo(permite_no);
  else Avisa_No_Se_Puede("Nothing to save: no open file has changed since it was opened or saved.");
}

void TVisor_Tarvolin_Comun::Termina_Sesion() {
  Flota.Para_Fuentes(-1);
  TRecuperacion recuperacion;
  // A new copy of an element recovered at this start holds its earlier copy's
  // edits too: the earlier one goes.
  const auto copia = [&](TElementoGPS& e) {
    if (!recuperacion.Guarda(e)) return;
    std::erase_if(recuperados_, [&e](const TRecuperado& r) {
      return r.elemento == &e && platform::DeleteFileNarrow(r.copia.Text());
    });
  };
  {
    std::lock_guard<std::recursive_mutex> tracks(Cerrojo_Tracks());
    for (int i = 0; i < Coleccion_Tracks.Num_Tracks(); ++i) {
      TVolGPS* track = Coleccion_Tracks.Track(i);
      if (!track->Esta_Modificado()) continue;
      DString error;
      const bool vivo = track->en_vivo != 0 && !track->Tiene_Flag(kFlagSinFichero);
      if (vivo && track->Guarda(error, nullptr)) continue;
      if (vivo) LogGlobal((DString("Live track not saved at the end of the session: ") + track->Nombre() + ": " + error).Text());
      copia(*track);
    }
  }
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (Coleccion_Balizas.Balizas(i)->Esta_Modificado()) copia(*Coleccion_Balizas.Balizas(i));
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i)
    if (Coleccion_Rutas.Ruta(i)->Esta_Modificado()) copia(*Coleccion_Rutas.Ruta(i));
  recuperacion.Cierra();
  Cierra_Tracks_Y_Espacio(true);
}

// The tracks go before the workspace is written, so the automatic workspace
// never lists a track.
void TVisor_Tarvolin_Comun::Cierra_Tracks_Y_Espacio(bool guarda_espacio) {
  Flota.Vacia_Flota();
  while (Coleccion_Tracks.Num_Tracks() > 0) Borra_Track(Coleccion_Tracks.Track(0));
  // The workspace is worth keeping only with a map to come back to.
  if (guarda_espacio && Config().Cargar_Ultimos_Objetos && !Coleccion_Mapas.Solo_Mapa_Vacio())
    Guarda_Espacio_Trabajo(nombre_espacio_trabajo);
}

// The order matters: the sources stop before the save question, so no fix
// changes a track while the user decides.
bool TVisor_Tarvolin_Comun::Cierra(bool guarda_espacio) {
  if (Flota.Hay_Moviles_Activos()) {
    if (Mensaje(LanguageText("Vuelos", 35), LanguageText("ZarerADE", 1), kMensajeYesNo | kMensajePregunta) ==
        platform::kIdNo)
      return false;
    Flota.Vacia_Flota();
  }
  Antes_De_Cerrar();
  elemento_seleccionado = nullptr;
  elemento_actual = nullptr;
  if (!Pregunta_Guardar_Todo(true)) return false;
  Cierra_Tracks_Y_Espacio(guarda_espacio);
  vista_->BorraProyeccion();
  polilineas_editadas = nullptr;
  Vacia_Colecciones();
  ApplyAction(0, nullptr);
  Vista_Reiniciada();
  vista_->ScaleChanged(-1.0);
  vista_->ClearScrollPosition(3);
  RedrawView(nullptr);
  return true;
}

// Every pointer into the collections goes with them, the last proximity
// waypoint too (a waypoint file opened later must be announced afresh).
void TVisor_Tarvolin_Comun::Vacia_Colecciones() {
  WaitCursor espera;
  elemento_arrastrado = nullptr;
  ultima_baliza_proximidad = nullptr;
  Borra_Todo();
}
