#include "vector/track_plugin.h"

#include <memory>
#include <new>

#include "services/fichero.h"
#include "tracks/lectores_track.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "vector/lista_plugins.h"
#include "vector/plugin_abi.h"

namespace {

// What the receiver fills while the plug-in reads.
struct RecepcionTrackPlugIn {
  TVolGPS* track = nullptr;
  long long bytes_fichero = -1;
  bool primero = true;
  DString fallo;  // why the reading stopped; empty while it goes on
};

DString Texto_Cabecera_PlugIn(const char* t) { return DString(t != nullptr ? t : ""); }

// One point into the track; false when the record is damaged.
bool Anyade_Punto_Recibido(RecepcionTrackPlugIn& r, const plugin_abi::TCabeceraTrackPlugIn* c,
                           const plugin_abi::TPuntoTrackPlugIn* p) {
  if (p == nullptr || p->size < static_cast<int32_t>(sizeof(*p))) return false;
  if (r.primero && c != nullptr && c->size >= static_cast<int32_t>(sizeof(*c))) {
    // The announced count is the plug-in's word: the block stays within what the file can hold.
    if (c->puntos > 0 && r.bytes_fichero > 0) r.track->Reserva_Puntos(c->puntos, r.bytes_fichero);
    r.track->nombre_corto = Texto_Cabecera_PlugIn(c->nombre_corto);
    r.track->descripcion = Texto_Cabecera_PlugIn(c->descripcion);
    r.track->lugar = Texto_Cabecera_PlugIn(c->lugar);
  }
  r.primero = false;
  auto nuevo = std::make_unique<TPuntVol>();
  const TPuntoPlugIn datos{p->lon, p->lat, p->altitud_gps, p->altitud_baro, p->segundos};
  // A position outside the datum's domain is passed over.
  if (nuevo->Pon_Datos_PlugIn(datos)) r.track->Inserta_Punto(nuevo.release(), -1, false);
  return true;
}

// Called from the plug-in's code: nothing may be thrown back through it.
int32_t Recibe_Punto_Track_PlugIn(plugin_abi::TReceptorPlugIn* receptor, const void* cabecera, const void* punto) {
  auto& r = *static_cast<RecepcionTrackPlugIn*>(receptor->contexto);
  try {
    if (Anyade_Punto_Recibido(r, static_cast<const plugin_abi::TCabeceraTrackPlugIn*>(cabecera),
                              static_cast<const plugin_abi::TPuntoTrackPlugIn*>(punto)))
      return 1;
    r.fallo = "The plug-in delivered a damaged point reading: ";
  } catch (const std::bad_alloc&) {
    r.fallo = "Not enough memory to read the track: ";
  }
  return 0;
}

}  // namespace

bool Lee_Track_PlugIn(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor) {
  RecepcionTrackPlugIn recepcion;
  recepcion.track = &track;
  TFicheroQJX f;
  recepcion.bytes_fichero = f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary) ? f.Size() : -1;
  f.Close();
  plugin_abi::TReceptorPlugIn receptor{sizeof(plugin_abi::TReceptorPlugIn), &recepcion, Recibe_Punto_Track_PlugIn};
  DString texto;
  bool leido = false;
  try {
    leido = ListaPlugIns().Lee_Track(fichero, texto, error, &receptor);
  } catch (...) {
    error = DString("The plug-in failed reading the track: ") + fichero;
    return false;
  }
  // A point the receiver refused is the reason, whatever the plug-in said after it.
  if (!recepcion.fallo.IsEmpty()) {
    error = recepcion.fallo + fichero;
    return false;
  }
  if (!leido) {
    if (error.IsEmpty()) error = DString("The plug-in could not read the track: ") + fichero;
    return false;
  }
  // The text variant answers with an IGC file's text; the receiver variant with nothing.
  if (!texto.IsEmpty() && !track.Lee_IGC_Memoria(texto, error, monitor)) return false;
  if (track.puntos.Count() == 0) {
    error = DString("The plug-in found no point in: ") + fichero;
    return false;
  }
  return true;
}

void Instala_Lector_Track_PlugIn() {
  Registra_Formatos_PlugIn();
  Registra_Lector_Track(TFormato::kPlugInTrack, Lee_Track_PlugIn);
}
