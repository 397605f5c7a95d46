#include "vector/track_plugin.h"

#include <memory>

#include "services/fichero.h"
#include "tracks/lectores_track.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "vector/lista_plugins.h"
#include "vector/plugin_abi.h"

namespace {

// What the receiver fills while the plug-in reads.
struct RecepcionTrackPlugIn {
  TVolGPS* track;
  long long bytes_fichero;
  bool primero = true;
  bool fallo = false;
};

DString Texto_Cabecera_PlugIn(const char* t) { return DString(t != nullptr ? t : ""); }

int32_t Recibe_Punto_Track_PlugIn(plugin_abi::TReceptorPlugIn* receptor, const void* cabecera, const void* punto) {
  auto& r = *static_cast<RecepcionTrackPlugIn*>(receptor->contexto);
  const auto* c = static_cast<const plugin_abi::TCabeceraTrackPlugIn*>(cabecera);
  const auto* p = static_cast<const plugin_abi::TPuntoTrackPlugIn*>(punto);
  // A record shorter than its fields is the plug-in's fault: the reading stops.
  if (p == nullptr || p->size < static_cast<int32_t>(sizeof(*p))) {
    r.fallo = true;
    return 0;
  }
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
  if (!nuevo->Pon_Datos_PlugIn(datos)) return 1;  // a position outside the datum's domain
  r.track->Inserta_Punto(nuevo.release(), -1, false);
  return 1;
}

bool Admite_Track_PlugIn(const char* fichero) { return ListaPlugIns().Admite_Track(fichero); }

}  // namespace

bool Lee_Track_PlugIn(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor) {
  TFicheroQJX f;
  RecepcionTrackPlugIn recepcion{&track, f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary) ? f.Size() : -1};
  f.Close();
  plugin_abi::TReceptorPlugIn receptor{sizeof(plugin_abi::TReceptorPlugIn), &recepcion, Recibe_Punto_Track_PlugIn};
  DString texto;
  try {
    if (!ListaPlugIns().Lee_Track(fichero, texto, error, &receptor)) {
      if (error.IsEmpty()) error = DString("The plug-in could not read the track: ") + fichero;
      return false;
    }
  } catch (...) {
    error = DString("The plug-in failed reading the track: ") + fichero;
    return false;
  }
  if (recepcion.fallo) {
    error = DString("The plug-in delivered a damaged point reading: ") + fichero;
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

void Instala_Lector_Track_PlugIn() { Registra_Lector_Track_Si(Admite_Track_PlugIn, Lee_Track_PlugIn); }
