/*
 * Carries the file opener's requests to the main viewer held in `visor_`, filling in captions and
 * fixed arguments and adding a few checks. Centra_En and Muestra_Extension leave the view alone
 * while `bloqueo_vista` is set; Zoom_Elemento and Coloca_Vista_Mapa pass on without that test.
 * Muestra_Elemento only works out the element's box and leaves the decision to Muestra_Extension.
 */
#include "app/vista_abridor_visor.h"

#include <vector>

#include "app/comandos_comunes.h"
#include "app/visor_base.h"
#include "elements/fitxcont.h"
#include "elements/tipos_fichero.h"
#include "geodesy/rect_proy.h"
#include "graphics/map_view.h"
#include "live/avisos_ruta.h"
#include "services/idioma.h"

int TVistaAbridorVisor::Mensaje(const DString& texto, int flags) {
  return visor_.Mensaje(texto, LanguageText("ZarerADE", 1), flags);
}

bool TVistaAbridorVisor::Pide_Fichero(DString& path) {
  std::vector<DString> rutas;
  // An accepted dialog with no paths counts as cancelled, since front() needs a non-empty vector;
  // `path` then stays unchanged.
  if (!visor_.Pide_Ficheros(kFicherosDatos, LanguageText("Menu", 138), false, rutas) || rutas.empty()) return false;
  path = rutas.front();
  return true;
}

bool TVistaAbridorVisor::Pide_Proyeccion(const DString& titulo, TProyeccion& proyeccion, int& datum) {
  return visor_.Pide_Proyeccion(titulo, proyeccion, datum);
}

IDCcoord* TVistaAbridorVisor::Vista_Mapas() { return visor_.Vista(); }

bool TVistaAbridorVisor::Extension_Visible(TRectProy& extension, double& escala) {
  // Must succeed before Vista() is dereferenced, as there may be no view yet.
  if (!visor_.Extension_Visible(extension, 1.0)) return false;
  escala = visor_.Vista()->MetresPerPixel();
  // A scale of 0 also means no usable view, though `escala` has been written by then.
  return escala > 0.0;
}

void TVistaAbridorVisor::Coloca_Vista_Mapa(bool mantener, const TRectProy& extension, double escala) {
  visor_.Coloca_Vista_Mapa(mantener, extension, escala);
}

void TVistaAbridorVisor::Zoom_Elemento(TElementoGPS* elemento) { visor_.Zoom_Elemento(elemento, 0.0); }

bool TVistaAbridorVisor::Guarda_Elemento(TElementoGPS* elemento, bool como) {
  visor_.Antes_De_Cambiar_Elemento(elemento);
  return visor_.Guarda_Elemento(elemento, como);
}

TElementoGPS* TVistaAbridorVisor::Carga_Relieve(const char* path, DString* error) {
  // Without an `error` to fill, the third argument is true and the user is told.
  return visor_.Carga_Relieve(path, true, error == nullptr, error);
}

int TVistaAbridorVisor::Carga_Perfil(const char* path, DString& error) { return visor_.Carga_Perfil(path, error); }

void TVistaAbridorVisor::Muestra_Imagen_Adjunta(TVecFitxCont* adjuntos, const TFitxCont& fichero, int flag,
                                                const DString& nombre) {
  visor_.Muestra_Imagen_Adjunta(adjuntos, fichero.Ruta(), flag, nombre);
}

void TVistaAbridorVisor::Reproduce_Sonido(const DString& path) {
  TListaSonidos lista;
  lista.Add(path);
  ReproductorAvisos().Anyade_Lista_Sonidos(lista);
}

void TVistaAbridorVisor::Centra_En(const TPuntoCoord& posicion) {
  if (!visor_.bloqueo_vista) visor_.Centra_En_Posicion(posicion);
}

void TVistaAbridorVisor::Muestra_Elemento(TElementoGPS* elemento) {
  TRectProy caja;
  if (elemento != nullptr && elemento->Anyade_Limites(caja, 0)) Muestra_Extension(caja);
}

void TVistaAbridorVisor::Muestra_Extension(const TRectProy& caja) {
  TRectProy visible;
  if (visor_.bloqueo_vista || caja.valida == 0) return;
  // Any overlap is enough to stay put; with nothing on view yet, the zoom goes ahead.
  if (visor_.Extension_Visible(visible, 1.0) && visible.Solapa(caja)) return;
  visor_.Proyeccion_Vista_Para(caja);
  visor_.Zoom_Caja(caja, 100.0);
}

void TVistaAbridorVisor::Con_GPS_Pausado(const std::function<void()>& transferencia) {
  // Needs its name: an unnamed temporary would end the pause before the transfer ran.
  TGPSPausado pausa(visor_);
  transferencia();
}
