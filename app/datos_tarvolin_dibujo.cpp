// The data model's drawing: everything it holds, back to front, each element
// through its own drawing call; and the outlines of the map index.
#include <exception>

#include "app/datos_tarvolin.h"
#include "core/filenames.h"
#include "elements/pantalla.h"
#include "elements/thread_block_elem.h"
#include "graphics/idc_coord.h"
#include "raster/relieve.h"
#include "services/config.h"
#include "services/registra.h"

namespace {

// The maps' draw argument that draws their content.
constexpr int kDibujaContenido = 4;

}  // namespace

void TDatos_Tarvolin::Dibuja_Elementos(IDCcoord& vista, bool rapido) {
  const bool relieves = Config().Pintar_Grid_Todo__DEM.Value();
  if (relieves) Dibuja_Relieves(vista);
  Coleccion_Mapas.Dibuja_Mapas(&vista, !relieves, kDibujaContenido, rapido, false);
  Dibuja_Rutas(vista);
  {
    // The moving map's own track is drawn by its mobile, piece by piece. Asked before the
    // tracks' lock: the real-time thread takes the fleet's lock and then this one.
    const int primero = Flota.MovingMap_Activo() ? 1 : 0;
    // The real-time threads add tracks to the collection.
    std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
    TPantalla pantalla(vista);
    for (int i = primero; i < Coleccion_Tracks.Num_Tracks(); ++i) {
      TVolGPS& track = *Coleccion_Tracks.Track(i);
      int n = 0;
      {
        TThreadBlockElem cerrojo(&track, false);
        if (!cerrojo) continue;
        n = track.puntos.Count();
      }
      if (n == 0) continue;
      track.Dibuja_Coloreado(0, pantalla, 0, n - 1, nullptr, true);
      // A mobile's track goes on from here with its new points.
      track.estadisticas.ultimo_dibujado = n - 1;
    }
  }
  if (POIs) POIs->Dibuja_Balizas(vista, rapido, false);
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    Coleccion_Balizas.Balizas(i)->Dibuja_Balizas(vista, rapido, false);
  if (!rapido) Dibuja_Bordes_Indice(vista);
}

void TDatos_Tarvolin::Dibuja_Relieves(IDCcoord& vista) {
  vista.Clear(TCjtoCharts::Color_Fondo());
  for (int i = Coleccion_Relieves.Num_Relieves() - 1; i >= 0; --i)
    if (auto* relieve = dynamic_cast<TRelieve*>(Coleccion_Relieves.Relieve(i))) relieve->Dibuja_DEM(&vista, nullptr);
}

void TDatos_Tarvolin::Dibuja_Rutas(IDCcoord& vista) {
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i) Coleccion_Rutas.Ruta(i)->Dibuja(&vista, 0);
}

bool TDatos_Tarvolin::En_Carpeta_Marcos(TMapa& mapa) {
  const DString carpeta = Config().Dir_Mapas_Marcos.Get();
  int largo = 0;
  return carpeta.IsEmpty() || IsInDirectory(carpeta.Text(), mapa.Nombre().Text(), largo);
}

void TDatos_Tarvolin::Dibuja_Bordes_Indice(IDCcoord& vista) {
  if (vista.GetProyeccion() == nullptr || !Config().Pintar_RecuadrosMapas.Value()) return;
  for (int i = 0; i < Indice_Mapas->Num_Mapas(); ++i) {
    try {
      TMapa* mapa = Indice_Mapas->Mapa(i);
      if (En_Carpeta_Marcos(*mapa)) mapa->Dibuja_Borde(&vista, 0);
    } catch (const std::exception& e) {
      LogGlobal((DString("TDatos_Tarvolin::Dibuja_Bordes_Indice: ") + e.what()).Text());
    }
  }
}
