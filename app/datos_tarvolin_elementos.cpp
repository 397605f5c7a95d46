// The data model's reliefs, the elements of a restored workspace, what belongs
// to the model, the points of interest and the place description of a position.
#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "app/retencion_elementos.h"
#include "core/filenames.h"
#include "core/report.h"
#include "raster/relieve.h"
#include "services/file_finder.h"

namespace {

// The notice code of a failed place description.
constexpr int kCodigoGeocode = 12001;

}  // namespace

TChartBase* TDatos_Tarvolin::Abre_Relieve(const char* path, bool muestra_errores, DString* error) {
  // A file already open is answered with the relief in the collection: nothing is read again, and
  // neither the maps' layers nor the view are refreshed.
  if (TChartBase* abierto = Coleccion_Relieves.Busca_Relieve_Fichero(path)) return abierto;
  auto* relieve = new TRelieve(&Coleccion_Relieves);
  {
    WaitCursor espera;
    // Either flag sends the read through Carga_Nuevo, which accounts for a failure to the user or
    // in `error`. With neither, the reader's text goes to `no_dicho` and is dropped, so the caller
    // learns of the failure only from the null result.
    if (muestra_errores || error != nullptr) {
      if (!Carga_Nuevo(relieve, path, error)) return nullptr;
    } else if (DString no_dicho; !ficheros_->Lee(relieve, path, Lee_En_Thread(path), no_dicho)) {
      // Closed through the retention, not with a plain delete, because a worker may still be
      // reading into it.
      TRetencionElementos::Global().Cierra(relieve);
      return nullptr;
    }
  }
  // The relief joins the collection only once it is fully read. The maps then bring their relief
  // layers up to date, and the view is refreshed last so that it draws the new state.
  Coleccion_Relieves.Anyade_Relieve(relieve);
  Coleccion_Mapas.Actualiza_Relieves();
  Actualiza(0, nullptr);
  return relieve;
}

// On false the element stays with the caller. The cast backs up Tipo(), so an element whose type
// code and class disagree is refused too. The view is not refreshed here.
bool TDatos_Tarvolin::Anyade_Elemento(TElementoGPS* elemento) {
  switch (elemento->Tipo()) {
    case kTipoTrack:
      if (auto* track = dynamic_cast<TVolGPS*>(elemento)) {
        std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
        track->Pon_Padre(&Coleccion_Tracks);
        Coleccion_Tracks.Anyade_Track(track);
        return true;
      }
      return false;
    case kTipoRuta:
      if (auto* ruta = dynamic_cast<TRuta*>(elemento)) {
        ruta->Pon_Padre(&Coleccion_Rutas);
        Coleccion_Rutas.Anyade_Ruta(ruta);
        return true;
      }
      return false;
    case kTipoBalizas:
      if (auto* set = dynamic_cast<TBalizas*>(elemento)) {
        // Only the placeholder gives way: a file emptied by the user keeps its
        // change to save.
        Quita_Balizas_Provisional();
        // An unnamed set without waypoints would pass for the placeholder, and the next set added
        // would displace it.
        if (set->Nombre().IsEmpty()) set->Asigna_Nombre_Defecto();
        set->Pon_Padre(&Coleccion_Balizas);
        Coleccion_Balizas.Anyade_Balizas(set);
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool TDatos_Tarvolin::Contiene(const TElementoGPS* e) {
  if (e == nullptr) return false;
  if (e == &Coleccion_Mapas || e == &Coleccion_Balizas || e == &Coleccion_Relieves || e == &Coleccion_Rutas ||
      e == &Coleccion_Tracks)
    return true;
  // Goes through a copy of the list, so the tracks' lock is not held during the search.
  for (TVolGPS* track : Tracks_Abiertos())
    if (track->Contiene(e)) return true;
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (Coleccion_Balizas.Balizas(i)->Contiene(e)) return true;
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i)
    if (Coleccion_Rutas.Ruta(i)->Contiene(e)) return true;
  for (int i = 0; i < Coleccion_Relieves.Num_Relieves(); ++i) {
    TChartBase* r = Coleccion_Relieves.Relieve(i);
    if (r == e || r->Contiene(e)) return true;
  }
  for (const TControlFlota::Movil& m : Flota.Moviles())
    if (m.get() == e || m->baliza_posicion.get() == e) return true;
  return Coleccion_Mapas.Contiene(e) || Indice_Mapas->Contiene_Elemento(e);
}

void TDatos_Tarvolin::Carga_POIs() { Carga_POIs((ProgramDir() + "/POIS").Text()); }

void TDatos_Tarvolin::Carga_POIs(const char* carpeta) {
  if (!DirectoryExists(carpeta)) return;
  FileFinder ficheros((DString(carpeta) + "/*.*").Text());
  while (ficheros.Next()) {
    if (ficheros.IsFolder()) continue;
    // On the heap: a worker the progress dialog gave up on may still hold it.
    auto* temporal = new TBalizas;
    DString no_dicho;
    if (ficheros_->Lee(temporal, ficheros.Path().Text(), true, no_dicho)) {
      if (!POIs) {
        // Made at the first file that can be read, so POIs stays null when none can. The set keeps
        // that first file's name, and a later call adds to the same set.
        POIs = std::make_unique<TBalizas>();
        POIs->Pon_Nombre(ficheros.Path().Text());
      }
      POIs->Mueve_Balizas(*temporal);
    }
    // Reached whether the read succeeded or not; after a success the waypoints have already moved
    // to POIs.
    TRetencionElementos::Global().Cierra(temporal);
  }
  if (POIs) POIs->Marca_Modificado();
}

bool TDatos_Tarvolin::Geocodifica(const TPuntoCoord& posicion, TDireccion& direccion, bool esperar,
                                  const TVistaLugar& vista) {
  // Real-time threads come through here, and an exception escaping a thread would end the program;
  // each one becomes a report and false.
  try {
    return Coleccion_Mapas.Geocodifica_En(posicion, direccion, vista, 0, esperar);
  } catch (...) {
    ReportProgress(kCodigoGeocode, "TDatos_Tarvolin::Coords_a_Geocode", kReportError);
    return false;
  }
}
