#include "app/abridor_ficheros.h"

#include <cstring>
#include <exception>
#include <memory>

#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "app/registro_formatos.h"
#include "app/retencion_elementos.h"
#include "app/vista_abridor.h"
#include "core/filenames.h"
#include "core/report.h"
#include "elements/balizas.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "geodesy/rect_proy.h"
#include "live/proceso_lento.h"
#include "platform/dialog.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tracks/lector_gpx_kml.h"
#include "tracks/vol_gps.h"
#include "vector/mapa_vectorial.h"

namespace {

// The notice code of what the opener refused or failed to open without a window.
constexpr int kCodigoApertura = 12003;

// A GPX, KML or KMZ file read on the slow-task runner; kept alive by the run.
struct TLecturaVarios {
  DString fichero;
  TListaElementos lista;  // not owning: what is left at the end is deleted here
  ~TLecturaVarios() {
    for (int i = 0; i < lista.Count(); ++i) delete lista.At(i);
  }
};

bool Tarea_Lee_Varios(void* datos, DString& error, TMonitorProc* monitor) {
  auto* l = static_cast<TLecturaVarios*>(datos);
  return Lee_GPX_KML(l->fichero.Text(), l->lista, error, monitor);
}

// A path in double quotes loses them; what follows the closing quote (an
// argument text, when programs were started from here) is dropped.
DString Sin_Comillas(const char* path) {
  if (path[0] != '"') return DString(path);
  const char* cierre = std::strchr(path + 1, '"');
  if (cierre == nullptr || cierre - path < 3) return DString(path);
  DString r;
  r.Assign(path + 1, static_cast<int>(cierre - path - 1));
  return r;
}

// Where the opener's errors go (a request's answer, or null: the user) for the
// scope of one open; the one before is put back after it, as a request's read
// runs the progress dialog, which may take other opens and requests meanwhile.
class TErroresA {
 public:
  TErroresA(DString*& destino, DString* valor) : destino_(destino), antes_(destino) { destino = valor; }
  ~TErroresA() { destino_ = antes_; }
  TErroresA(const TErroresA&) = delete;
  TErroresA& operator=(const TErroresA&) = delete;

 private:
  DString*& destino_;
  DString* antes_;
};

}  // namespace

TAbridorFicheros::TAbridorFicheros(TDatos_Tarvolin& modelo, TVistaAbridor& vista) : modelo_(modelo), vista_(vista) {}

bool TAbridorFicheros::Es_Codigo(const char* path) {
  const TIdentificacion id = Identifica_Fichero(path);
  if (id.veredicto != TIdentificacion::kCodigo) return false;
  vista_.Mensaje(id.error, TVistaAbridor::kMensajeError);
  return true;
}

void TAbridorFicheros::Error(const DString& texto, bool mostrar) {
  if (texto.IsEmpty()) return;
  if (error_peticion_ != nullptr) {
    if (!error_peticion_->IsEmpty()) *error_peticion_ += "; ";
    *error_peticion_ += texto;
    return;
  }
  if (mostrar) vista_.Mensaje(texto, TVistaAbridor::kMensajeError);
  else ReportProgress(kCodigoApertura, texto, kReportError);
}

TElementoGPS* TAbridorFicheros::Abre_Fichero(const char* entrada, uint32_t flags) {
  if (entrada == nullptr) return nullptr;
  const DString path = Sin_Comillas(entrada);
  const bool silencioso = (flags & kSilencioso) != 0;
  // An open the user asked for while a request's read shows its progress tells
  // the user, not the program that asked.
  const TErroresA al_usuario(error_peticion_, silencioso ? error_peticion_ : nullptr);
  const TIdentificacion id = Identifica_Fichero(path.Text());
  if (id.veredicto != TIdentificacion::kFormato) {
    // Refused code is always said, also to a quiet caller: the user should know why nothing happened.
    Error(id.error, !silencioso || id.veredicto == TIdentificacion::kCodigo);
    if ((flags & kPeticionExterna) != 0 && error_peticion_ == nullptr) ReportProgress(kCodigoApertura, id.error, kReportError);
    return nullptr;
  }
  const bool como_track = (flags & kComoTrack) != 0 && Es_Formato(path.Text(), TFormato::kGPX);
  switch (como_track ? kFicheroTrack : id.formato->tipo) {
    case kFicheroTrack: return Mostrado(Anyadir_Vuelo_GPS(path.Text(), silencioso));
    // A quiet caller's failure goes where its other errors go, never to a box.
    case kFicheroRuta: {
      DString error;
      TRuta* ruta = modelo_.Abre_Ruta(path.Text(), silencioso ? &error : nullptr);
      Error(error, false);
      return Mostrado(ruta);
    }
    case kFicheroBalizas: {
      DString error;
      TBalizas* set = Abre_Balizas(path.Text(), silencioso ? &error : nullptr);
      // Another program asks to show the file's waypoints: a file of none shows
      // nothing, and is said so rather than answered as done.
      if (set != nullptr && (flags & kPeticionExterna) != 0 && set->Num_Balizas() == 0) {
        modelo_.Cierra_Balizas(set);
        set = nullptr;
        error = path + ": no waypoints in it, nothing opened";
      }
      Error(error, false);
      return Mostrado(set);
    }
    case kFicheroRelieve: {
      DString error;
      TElementoGPS* relieve = vista_.Carga_Relieve(path.Text(), silencioso ? &error : nullptr);
      Error(error, false);
      modelo_.Actualiza(0, nullptr);
      return relieve;
    }
    case kFicheroMapa:
      return Abre_Mapa(path.Text(), (flags & kModoAbrir) != 0 ? 2 : 1, !silencioso, silencioso);
    case kFicheroMixto: Abre_Espacio_Trabajo(path.Text(), true); return nullptr;
    default:
      Error(LanguageText("ZarerADE", 314) + " " + path, !silencioso);
      return nullptr;
  }
}

TElementoGPS* TAbridorFicheros::Abre_Fichero_Peticion(const char* path, DString& error) {
  error.Clear();
  TElementoGPS* abierto = nullptr;
  {
    const TErroresA a_la_peticion(error_peticion_, &error);
    abierto = Abre_Fichero(path, kModoAbrir | kSilencioso | kPeticionExterna);
  }
  // Logged, not shown: the program that asked gets it in the answer.
  if (!error.IsEmpty()) LogGlobal((DString("Request of another program: ") + error).Text());
  return abierto;
}

TElementoGPS* TAbridorFicheros::Mostrado(TElementoGPS* elemento) {
  if (elemento != nullptr) vista_.Muestra_Elemento(elemento);
  return elemento;
}

bool TAbridorFicheros::Abre_Fichero_Pide(const char* nombre) {
  DString path(nombre != nullptr ? nombre : "");
  if (path.IsEmpty() && !vista_.Pide_Fichero(path)) return false;
  Abre_Fichero(path.Text(), kModoAbrir);
  return true;
}

TElementoGPS* TAbridorFicheros::Abre_Reciente(int n) {
  TFicherosRecientes& lista = Config().Ficheros_Recientes;
  if (n < 1 || n > TListaRecientes::kEntries || !lista.Tiene_Entrada(n - 1)) return nullptr;
  const DString path = lista.Entrada(n - 1);
  TElementoGPS* abierto = Abre_Fichero(path.Text(), kModoAbrir);
  Anyade_Fichero_Reciente(path.Text());
  return abierto;
}

namespace {

// Whether the open element `abierto` is `e` read again: of the same name from
// the same file of its own (its path is the name), or from an earlier reading
// of the same file of several elements. Routes and tracks of different files
// are different elements though their names ("R0", "ACTIVE LOG") are alike,
// and so are those of one reading that share a name.
bool Leido_De_Nuevo(const TElementoGPS& abierto, const TElementoGPS& e) {
  if (!abierto.Nombre().EqualsNoCase(e.Nombre())) return false;
  const TFicheroComun* a = abierto.Comun_Propio();
  const TFicheroComun* b = e.Comun_Propio();
  if (a == nullptr || b == nullptr) return a == b && !e.Nombre().IsEmpty();
  return a != b && a->Fichero() == b->Fichero();
}

}  // namespace

// A file opened twice adds nothing: a waypoint file, track or route read
// again (Leido_De_Nuevo) is left out (the caller deletes it).
bool TAbridorFicheros::Anyade_Elemento(TElementoGPS* e) {
  const auto abierto = [e](int n, auto elemento) {
    for (int i = 0; i < n; ++i)
      if (Leido_De_Nuevo(*elemento(i), *e)) return true;
    return false;
  };
  switch (e->Tipo()) {
    case kTipoTrack: {
      std::lock_guard<std::recursive_mutex> l(modelo_.Cerrojo_Tracks());
      const TVecVuelos& tracks = modelo_.Coleccion_Tracks;
      if (abierto(tracks.Num_Tracks(), [&](int i) { return tracks.Track(i); })) return false;
      return modelo_.Anyade_Elemento(e);
    }
    case kTipoBalizas: {
      const TVecBalizas& sets = modelo_.Coleccion_Balizas;
      if (abierto(sets.Num_Balizas(), [&](int i) { return sets.Balizas(i); })) return false;
      if (!modelo_.Anyade_Elemento(e)) return false;
      // As a waypoint file opened alone: the one the view goes to takes new waypoints.
      modelo_.Pon_Balizas_Actual(static_cast<TBalizas*>(e));
      return true;
    }
    case kTipoRuta: {
      const TVecRutas& rutas = modelo_.Coleccion_Rutas;
      if (abierto(rutas.Num_Rutas(), [&](int i) { return rutas.Ruta(i); })) return false;
      return modelo_.Anyade_Elemento(e);
    }
    default: return false;
  }
}

bool TAbridorFicheros::Abre_Espacio_Trabajo(const char* path, bool muestra_errores) {
  if (HasExtension(path, "gpx") || HasExtension(path, "kml") || HasExtension(path, "kmz")) {
    auto lectura = std::make_shared<TLecturaVarios>();
    lectura->fichero = path;
    DString error;
    // The file's name, as every load's box says it: a whole path is cut by the box.
    const DString mensaje = FormatLanguageText(LanguageText("ZarerADE", 82).Text(), FileNameOf(path).Text());
    if (!Ejecuta_Proceso_Lento(Tarea_Lee_Varios, lectura, error, mensaje.Text(), LanguageText("ZarerADE", 1).Text(),
                               modelo_.Lee_En_Thread(path))) {
      if (muestra_errores) Error(error, true);
      return false;
    }
    TListaElementos& lista = lectura->lista;
    const bool uno = lista.Count() == 1;
    // A GPX file of several elements is theirs together: a save of the set
    // into it writes back the others.
    std::shared_ptr<const TFicheroComun> comun;
    if (!uno && HasExtension(path, "gpx")) comun = std::make_shared<const TFicheroComun>(path, lista.Count());
    bool alguno = false;
    TRectProy extension;
    while (lista.Count() > 0) {
      TElementoGPS* e = lista.Extract(0);
      // A file of one element is that element's own file (the reader starts
      // from an emptied element, which has none); of several, none is.
      e->Pon_Flag(kFlagSinFichero, !uno);
      if (uno) e->Pon_Nombre(path);
      e->Pon_Fichero_Comun(comun);
      if (Anyade_Elemento(e)) {
        alguno = true;
        e->Anyade_Limites(extension, 0);
      } else {
        delete e;
      }
    }
    if (alguno) modelo_.Actualiza(0, nullptr);
    vista_.Muestra_Extension(extension);
    return true;
  }
  DString error;
  const int r = vista_.Carga_Perfil(path, error);
  if (r < 0 && muestra_errores) Error(error, true);
  return r > 0;
}

TChartBase* TAbridorFicheros::Abre_Mapa_Indice(const char* path) {
  TChartBase* mapa = Abre_Mapa(path, 2, true, false);
  if (mapa != nullptr) Anyade_Fichero_Reciente(path);
  return mapa;
}

TChartBase* TAbridorFicheros::Abre_Mapa(const char* path, int modo, bool muestra_errores, bool silencioso) {
  // A network map's address is not code: it goes on to the map reader.
  if (Es_Codigo(path)) return nullptr;
  TCjtoCharts& mapas = modelo_.Coleccion_Mapas;
  const bool habia_mapa = mapas.Hay_Mapas() && !mapas.Solo_Mapa_Vacio();
  const bool vacio = modelo_.Esta_Vacio();
  TRectProy extension;
  double escala = 0;
  if (habia_mapa && !vista_.Extension_Visible(extension, escala)) escala = 0;
  TChartBase* mapa = mapas.Busca_Mapa(path);
  if (mapa != nullptr) {
    mapas.Pasa_Al_Frente(mapa);
  } else {
    auto* nuevo = new TMapa(&mapas);
    DString ruta(path), error;
    auto lee = [&](const DString& p) {
      if (silencioso) return nuevo->Lee(p.Text(), error, nullptr);
      return modelo_.Ficheros().Abre(nuevo, p.Text(), modelo_.Lee_En_Thread(p.Text()));
    };
    bool ok = lee(ruta);
    // The index may know the file under another folder (a card mounted elsewhere).
    if (!ok && modelo_.Indice_Mapas != nullptr && modelo_.Indice_Mapas->Busca_Ruta_Fichero(ruta) &&
        !ruta.EqualsNoCase(DString(path)))
      ok = lee(ruta);
    if (!ok) {
      Error(error, muestra_errores);
      TRetencionElementos::Global().Cierra(nuevo);
      return nullptr;
    }
    nuevo->vista_avisar = vista_.Vista_Mapas();
    bool marca = false;
    if (!mapas.Anyade_Mapa(nuevo, modo, nullptr, marca)) {
      // The map's own reason when its image or vector map could not be used;
      // otherwise the collection made no room for it.
      const DString motivo = !nuevo->error_carga.IsEmpty()
                                 ? nuevo->error_carga
                                 : LanguageText("ZarerADE", 315) + " " + path;
      delete nuevo;
      if (muestra_errores && Falta_Proyeccion_PRJ(motivo)) return Abre_Con_Proyeccion(path, motivo, modo);
      Error(motivo, true);
      return nullptr;
    }
    mapa = nuevo;
  }
  bool mantener = habia_mapa && !vacio && escala > 0;
  TRectProy propia;
  const bool con_propia = habia_mapa && escala > 0 && extension.valida != 0 && mapa->Anyade_Limites(propia, 0);
  // A map away from the extent on view (another zone, the other side of the
  // world) shows itself: the old extent in its projection shows nothing of it.
  const bool lejos = con_propia && !extension.Solapa(propia);
  // A vector map of its own (no image) shows the whole of it when the view is
  // away from it or a hundred times finer than its own scale (a world map
  // over a town's map would show a few kilometres of one shape, or none):
  // its scale is only its labels', at which places far apart open mostly off
  // screen.
  const bool propio = mapa->Tiene_Mapa_Vectorial() && !mapa->Tiene_Visor();
  const bool muestra = propio && con_propia && (lejos || mapa->Escala_Metros_Pixel() > 100 * escala);
  if (lejos || (!habia_mapa && HasExtension(path, "top50"))) {
    // A sheet of that series keeps its own extent and scale.
    extension.Invalida();
    mantener = mapa->Anyade_Limites(extension, 0) && (escala = mapa->Escala_Metros_Pixel()) > 0;
  }
  vista_.Coloca_Vista_Mapa(mantener, extension, escala);
  if (muestra && !Se_Ve_Entera(propia)) vista_.Zoom_Elemento(mapa);
  return mapa;
}

bool TAbridorFicheros::Se_Ve_Entera(const TRectProy& caja) {
  TRectProy visible;
  double escala = 0;
  if (!vista_.Extension_Visible(visible, escala)) return false;
  TPuntoCoord esquinas[4];
  caja.Esquinas(esquinas);
  for (const TPuntoCoord& c : esquinas)
    if (!visible.Contiene(c)) return false;
  return true;
}

// A vector map whose coordinates are not degrees and which names no projection:
// the user is offered the projection dialog, and the projection given goes into
// a map definition beside the file (never over a file already there), which is
// opened in its place.
TChartBase* TAbridorFicheros::Abre_Con_Proyeccion(const char* path, const DString& motivo, int modo) {
  if (vista_.Mensaje(motivo + "\r\n\r\n" + LanguageText("Mapas", 208), TVistaAbridor::kMensajeSiNo) != platform::kIdYes)
    return nullptr;
  TProyeccion proyeccion;
  int datum = Config().Datum;
  const DString nombre = FileNameOf(path);
  if (!vista_.Pide_Proyeccion(FormatLanguageText(LanguageText("Mapas", 73).Text(), nombre.Text()), proyeccion, datum))
    return nullptr;
  DString definicion(path);
  ChangeExtension(definicion, "IMP");
  for (int n = 2; FileExists(definicion.Text()); ++n) {
    definicion = path;
    DString sufijo("-");
    sufijo.AppendInt(n);
    AppendToFileTitle(definicion, sufijo.Text());
    ChangeExtension(definicion, "IMP");
  }
  DString error;
  if (!Guarda_Definicion_Nueva(definicion.Text(), DString(), nombre, proyeccion, datum, error)) {
    Error(error, true);
    return nullptr;
  }
  return Abre_Mapa(definicion.Text(), modo, true, false);
}

TVolGPS* TAbridorFicheros::Anyadir_Vuelo_GPS(const char* path, bool silencioso) {
  if (Es_Codigo(path)) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> l(modelo_.Cerrojo_Tracks());
    if (modelo_.Coleccion_Tracks.Busca(path) >= 0) return nullptr;
  }
  auto* track = new TVolGPS(&modelo_.Coleccion_Tracks);
  bool ok = false;
  try {
    // A quiet read (another program's request) tells its failure to the caller,
    // but a long one shows its progress and may be cancelled as any other.
    const bool en_thread = modelo_.Lee_En_Thread(path);
    if (silencioso) {
      DString error;
      ok = modelo_.Ficheros().Lee(track, path, en_thread, error);
      Error(error, false);
    } else {
      ok = modelo_.Ficheros().Abre(track, path, en_thread);
    }
  } catch (const std::exception&) {
    // Out of memory on a huge file, say: the track is dropped, the program goes on.
    vista_.Mensaje("Undef.Error in TVisor_Tarvolin_Comun::Anyadir_Vuelo_GPS", TVistaAbridor::kMensajeError);
    ok = false;
  }
  // Read here, a file without a single point (empty, a header alone) opens
  // nothing, and says so (a read with progress may still be filling the track).
  if (ok && silencioso && track->Num_Puntos() == 0) {
    Error(FormatLanguageText(LanguageText("ZarerADE", 316).Text(), path), false);
    ok = false;
  }
  if (ok && Anyade_Track(track)) return track;
  TRetencionElementos::Global().Cierra(track);
  return nullptr;
}

void TAbridorFicheros::Abre_Fichero_Track(const char* path) { Abre_Fichero(path, kModoAbrir | kComoTrack); }

bool TAbridorFicheros::Anyade_Track(TVolGPS* track) {
  {
    std::lock_guard<std::recursive_mutex> l(modelo_.Cerrojo_Tracks());
    if (modelo_.Coleccion_Tracks.Busca(track->Nombre().Text()) >= 0) return false;
    modelo_.Coleccion_Tracks.Anyade_Track(track);
  }
  modelo_.Actualiza(0, nullptr);
  return true;
}

TBalizas* TAbridorFicheros::Abre_Balizas(const char* path, DString* error) {
  if (Es_Codigo(path)) return nullptr;
  if (Config().Multiples_WaypointFiles && modelo_.Coleccion_Balizas.Busca(path) >= 0) return nullptr;
  if (!Config().Multiples_WaypointFiles) {
    // The one waypoint file is replaced: the user may keep its changes first.
    TBalizas* actual = modelo_.Retorna_Balizas_Actual();
    if (!modelo_.Ficheros().Pregunta_Guardar(actual, true)) return nullptr;
  }
  return modelo_.Abre_Balizas(path, error);
}
