#include "app/datos_tarvolin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "app/retencion_elementos.h"
#include "app/ficheros_modelo.h"
#include "core/filenames.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "elements/thread_block_elem.h"
#include "geodesy/rect_proy.h"
#include "graphics/idc_coord.h"
#include "platform/dialog.h"
#include "services/config.h"
#include "services/idioma.h"
#include "vector/cjto_polilineas.h"

namespace {

TFicherosSinDialogos g_sin_dialogos;

}  // namespace

TDatos_Tarvolin::TDatos_Tarvolin() : Indice_Mapas(std::make_unique<TIndiceMapas>()), ficheros_(&g_sin_dialogos) {
  Coleccion_Mapas.Pon_Relieves(&Coleccion_Relieves);
  Instala_Elementos_Comunes([this](const TFicheroComun& comun, std::vector<TElementoGPS*>& out) {
    Elementos_Fichero_Comun(comun, out);
  });
  Coleccion_Mapas.antes_de_quitar = [this](TElementoGPS* mapa) { Antes_De_Quitar(mapa); };
}

TDatos_Tarvolin::~TDatos_Tarvolin() {
  Instala_Elementos_Comunes(nullptr);
  // The subscribers (the view) and what the mobiles point at went with the
  // parts that made them: the fleet's mobiles go unheard. The fleet's threads
  // may still ask for tracks: stop them first.
  destruyendo_ = true;
  Flota.Vacia_Flota();
}

// ---- Lookups ----

TVolGPS* TDatos_Tarvolin::Busca_Track(TElementoGPS* p) {
  for (TVolGPS* track : Tracks_Abiertos())
    if (track == p) return track;
  return nullptr;
}

void TDatos_Tarvolin::Elementos_Fichero_Comun(const TFicheroComun& comun, std::vector<TElementoGPS*>& out) {
  // An element saved under a file of its own since is no longer the file's.
  auto de = [&comun, &out](TElementoGPS* e) {
    if (e->Comun_Propio() == &comun) out.push_back(e);
  };
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i) de(Coleccion_Balizas.Balizas(i));
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i) de(Coleccion_Rutas.Ruta(i));
  for (TVolGPS* t : Tracks_Abiertos()) de(t);
}

TBaliza* TDatos_Tarvolin::Busca_Baliza(TElementoGPS* p) {
  auto en = [p](const TBalizas& set) -> TBaliza* {
    for (int i = 0; i < set.Num_Balizas(); ++i)
      if (set.Retorna_Baliza(i) == p) return set.Retorna_Baliza(i);
    return nullptr;
  };
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (TBaliza* b = en(*Coleccion_Balizas.Balizas(i))) return b;
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i)
    if (TBaliza* b = en(*Coleccion_Rutas.Ruta(i))) return b;
  return nullptr;
}

bool TDatos_Tarvolin::Borra_Baliza(const TElementoGPS* baliza, TRuta** ruta, int* indice) {
  const auto* b = static_cast<const TBaliza*>(baliza);
  if (Busca_Baliza(const_cast<TElementoGPS*>(baliza)) == nullptr) return false;
  Antes_De_Quitar(baliza);
  // A route (`r`) deletes the leg that ended at the waypoint too.
  auto borra = [&](TBalizas& set, TRuta* r) {
    const int i = set.Indice_Baliza(b);
    if (i < 0) return false;
    if (r != nullptr) r->Borra_Baliza(i);
    else set.Elimina_Baliza(i);
    set.Marca_Modificado();
    if (ruta != nullptr) *ruta = r;
    if (indice != nullptr) *indice = i;
    return true;
  };
  for (int f = 0; f < Coleccion_Balizas.Num_Balizas(); ++f)
    if (borra(*Coleccion_Balizas.Balizas(f), nullptr)) return true;
  for (int k = 0; k < Coleccion_Rutas.Num_Rutas(); ++k)
    if (borra(*Coleccion_Rutas.Ruta(k), Coleccion_Rutas.Ruta(k))) return true;
  return false;
}

// The track leaves the collection before the fleet hears of it: a source that
// makes its track anew meanwhile (its mobile let this one go) cannot find it by
// its name and record into it again, and one that found it before is done
// taking it (under its mobile's lock) when the fleet asks. A load or save still
// running on a worker deletes it when that ends.
bool TDatos_Tarvolin::Borra_Track(TElementoGPS* track) {
  TVolGPS* t = nullptr;
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
    t = Busca_Track(track);
    if (t == nullptr || !Coleccion_Tracks.Quita_Hijo(t)) return false;
  }
  Antes_De_Quitar(t);
  TRetencionElementos::Global().Cierra(t);
  return true;
}

bool TDatos_Tarvolin::Borra_Ruta(TElementoGPS* ruta) {
  TRuta* r = Busca_Ruta(ruta);
  if (r == nullptr) return false;
  Antes_De_Quitar(r);
  return Coleccion_Rutas.Quita_Ruta(r);
}

bool TDatos_Tarvolin::Borra_Relieve(TElementoGPS* relieve) {
  const int i = Coleccion_Relieves.propios.IndexOf(relieve);
  if (relieve == nullptr || i < 0) return false;
  Antes_De_Quitar(relieve);
  Coleccion_Relieves.Borra_Relieve(i);
  Coleccion_Mapas.Actualiza_Relieves();
  return true;
}

void TDatos_Tarvolin::Borra_Relieves() {
  for (int i = 0; i < Coleccion_Relieves.propios.Count(); ++i) Antes_De_Quitar(Coleccion_Relieves.propios.At(i));
  Coleccion_Relieves.Vacia();
  Coleccion_Mapas.Actualiza_Relieves();
}

bool TDatos_Tarvolin::Borra_Polilinea(TCjtoPolilineasCoords& set, const TElementoGPS* polilinea) {
  const int i = set.Indice_Polilinea(dynamic_cast<const TPolilineaVectorial*>(polilinea));
  if (i < 0) return false;
  Antes_De_Quitar(polilinea);
  return set.Borra_Polilinea(i);
}

void TDatos_Tarvolin::Borra_Todo() {
  Coleccion_Mapas.Vacia();
  while (Coleccion_Balizas.Num_Balizas() > 0) Quita_Set(Coleccion_Balizas.Balizas(0));
  while (Coleccion_Rutas.Num_Rutas() > 0) Borra_Ruta(Coleccion_Rutas.Ruta(0));
  // Not under the tracks' lock: Borra_Track lets the fleet go outside it. The
  // fleet's threads are stopped, so none adds a track meanwhile.
  while (Coleccion_Tracks.Num_Tracks() > 0) Borra_Track(Coleccion_Tracks.Track(0));
  Borra_Relieves();
}

void TDatos_Tarvolin::Antes_De_Quitar(const TElementoGPS* elemento) {
  if (elemento == nullptr || destruyendo_) return;
  Flota.Olvida_Elemento(elemento);
  // A subscriber may subscribe or end a subscription while it is told: each
  // one there at the start is looked up again before it is told.
  std::vector<int> suscritos;
  for (const auto& [numero, aviso] : avisos_quitar_) suscritos.push_back(numero);
  for (const int numero : suscritos) {
    const auto it = std::find_if(avisos_quitar_.begin(), avisos_quitar_.end(),
                                 [numero](const auto& s) { return s.first == numero; });
    if (it == avisos_quitar_.end()) continue;
    const TAvisoQuitar aviso = it->second;
    aviso(elemento);
  }
}

int TDatos_Tarvolin::Suscribe_Antes_De_Quitar(TAvisoQuitar aviso) {
  avisos_quitar_.emplace_back(++ultima_suscripcion_, std::move(aviso));
  return ultima_suscripcion_;
}

void TDatos_Tarvolin::Anula_Antes_De_Quitar(int suscripcion) {
  std::erase_if(avisos_quitar_, [suscripcion](const auto& s) { return s.first == suscripcion; });
}

TBalizas* TDatos_Tarvolin::Busca_Balizas(TElementoGPS* p) {
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (Coleccion_Balizas.Balizas(i) == p) return Coleccion_Balizas.Balizas(i);
  return nullptr;
}

TRuta* TDatos_Tarvolin::Busca_Ruta(TElementoGPS* p) {
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i)
    if (Coleccion_Rutas.Ruta(i) == p) return Coleccion_Rutas.Ruta(i);
  return nullptr;
}

TBalizas* TDatos_Tarvolin::Retorna_Balizas_Actual() {
  if (Coleccion_Balizas.Num_Balizas() == 0) Coleccion_Balizas.Anyade_Balizas(new TBalizas(&Coleccion_Balizas));
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (Coleccion_Balizas.Balizas(i)->Es_Visible()) return Coleccion_Balizas.Balizas(i);
  return Coleccion_Balizas.Balizas(0);
}

void TDatos_Tarvolin::Pon_Balizas_Actual(TBalizas* set) {
  balizas_elegidas_ = false;
  if (Busca_Balizas(set) == nullptr || !Coleccion_Balizas.Quita_Hijo(set)) return;
  Coleccion_Balizas.Anyade_Balizas(set, 0);
  set->Pon_Flag(kFlagVisible, true);
}

void TDatos_Tarvolin::Elige_Balizas_Actual(TBalizas* set) {
  Pon_Balizas_Actual(set);
  balizas_elegidas_ = Busca_Balizas(set) != nullptr;
}

TBalizas* TDatos_Tarvolin::Balizas_Actual_Para_Nuevas() {
  TBalizas* actual = Retorna_Balizas_Actual();
  if (!actual->Origen_Ozi()) return actual;
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (!Coleccion_Balizas.Balizas(i)->Origen_Ozi()) {
      Pon_Balizas_Actual(Coleccion_Balizas.Balizas(i));
      return Coleccion_Balizas.Balizas(0);
    }
  auto* nuevo = new TBalizas(&Coleccion_Balizas);
  Coleccion_Balizas.Anyade_Balizas(nuevo, 0);
  Actualiza(0, nullptr);
  return nuevo;
}

bool TDatos_Tarvolin::Es_Balizas_Provisional(const TBalizas* set) {
  return set->Nombre().IsEmpty() && set->Num_Balizas() == 0;
}

void TDatos_Tarvolin::Quita_Balizas_Provisional() {
  if (Coleccion_Balizas.Num_Balizas() != 1 || !Es_Balizas_Provisional(Coleccion_Balizas.Balizas(0))) return;
  Quita_Set(Coleccion_Balizas.Balizas(0));
}

bool TDatos_Tarvolin::Quita_Set(TBalizas* set) {
  if (Busca_Balizas(set) == nullptr) return false;
  Antes_De_Quitar(set);
  if (!Coleccion_Balizas.Quita_Hijo(set)) return false;
  TRetencionElementos::Global().Cierra(set);
  return true;
}

std::optional<double> TDatos_Tarvolin::Retorna_Altura_DEM(const TPuntoCoord& posicion) {
  const double altura = Coleccion_Relieves.Altura_Punto(posicion, std::numeric_limits<double>::quiet_NaN());
  if (std::isnan(altura)) return std::nullopt;
  return altura;
}

// ---- Files ----

void TDatos_Tarvolin::Pon_Ficheros(TFicherosModelo* ficheros) {
  ficheros_ = ficheros != nullptr ? ficheros : &g_sin_dialogos;
}

int TDatos_Tarvolin::Muestra_Mensaje(const DString& texto, const DString& titulo, unsigned flags) {
  return ficheros_->Mensaje(texto, titulo, flags);
}

void TDatos_Tarvolin::Avisa_No_Se_Puede(const char* texto) {
  Muestra_Mensaje(DString(texto), LanguageText("ZarerADE", 1), mensaje::kIconoInformacion);
}

// A new element read from its file: on a worker with progress only while no
// mobile is active, so that the moving map is not held up by a dialog; with
// `error`, on this thread and told to nobody. A failure closes the element (deleted once no worker holds it).
bool TDatos_Tarvolin::Carga_Nuevo(TElementoGPS* elemento, const char* path, DString* error) {
  if (error != nullptr) {
    DString motivo;
    if (elemento->Lee(path, motivo, nullptr)) return true;
    *error = DString(path) + ": " + motivo;
  } else if (ficheros_->Abre(elemento, path, Lee_En_Thread(path))) {
    return true;
  }
  TRetencionElementos::Global().Cierra(elemento);
  return false;
}

TRuta* TDatos_Tarvolin::Abre_Ruta(const char* path, DString* error) {
  const DString buscado(path);
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i)
    if (Coleccion_Rutas.Ruta(i)->Nombre().EqualsNoCase(buscado)) return Coleccion_Rutas.Ruta(i);
  auto* ruta = new TRuta(&Coleccion_Rutas);
  if (!Carga_Nuevo(ruta, path, error)) return nullptr;
  Coleccion_Rutas.Anyade_Ruta(ruta);
  Actualiza(0, nullptr);
  return ruta;
}

TBalizas* TDatos_Tarvolin::Abre_Balizas(const char* path, DString* error) {
  auto* set = new TBalizas(&Coleccion_Balizas);
  if (!Carga_Nuevo(set, path, error)) return nullptr;
  if (!Anyade_Balizas(set)) {
    TRetencionElementos::Global().Cierra(set);
    return nullptr;
  }
  Actualiza(0, nullptr);
  return set;
}

TVolGPS* TDatos_Tarvolin::Abre_Track(const char* path) {
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
    const int abierto = Coleccion_Tracks.Busca(path);
    if (abierto >= 0) return Coleccion_Tracks.Track(abierto);
  }
  // Not under the lock: the real-time threads go on finding their tracks while it loads.
  auto* track = new TVolGPS(&Coleccion_Tracks);
  if (!Carga_Nuevo(track, path, nullptr)) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
    Coleccion_Tracks.Anyade_Track(track);
  }
  Actualiza(0, nullptr);
  return track;
}

bool TDatos_Tarvolin::Anyade_Balizas(TBalizas* set) {
  if (!Config().Multiples_WaypointFiles) {
    while (Coleccion_Balizas.Num_Balizas() > 0) Quita_Set(Coleccion_Balizas.Balizas(0));
  } else {
    Quita_Balizas_Provisional();
  }
  if (!set->Nombre().IsEmpty() && Coleccion_Balizas.Busca(set->Nombre().Text()) >= 0) return false;
  Coleccion_Balizas.Anyade_Balizas(set);
  // The file just opened (or downloaded) is the one the view goes to: new
  // waypoints go there, as the create mode's banner says, not into a file
  // opened earlier somewhere else.
  Pon_Balizas_Actual(set);
  return true;
}

bool TDatos_Tarvolin::Cierra_Balizas(TBalizas* set) {
  if (!Quita_Set(set)) return false;
  Actualiza(0, nullptr);
  return true;
}

// ---- Fleet seams ----

TVolGPS* TDatos_Tarvolin::Busca_o_Crea_Track(const DString& fichero, const TPreparaTrack& prepara) {
  std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
  const int abierto = Coleccion_Tracks.Busca(fichero.Text());
  if (abierto >= 0) {
    // An open track is set up where the window's draw cannot be at it: it
    // draws under the tracks' lock, and other readers take the track's.
    TVolGPS* track = Coleccion_Tracks.Track(abierto);
    TThreadBlockElem escritura(track, true);
    if (prepara) prepara(*track);
    return track;
  }
  auto* track = new TVolGPS(&Coleccion_Tracks);
  track->Pon_Nombre(fichero.Text());
  DString error;
  FILE* existe = std::fopen(fichero.Text(), "rb");
  if (existe != nullptr) {
    std::fclose(existe);
    // A live track that cannot be read is recorded anew rather than lost.
    if (!track->Lee(fichero.Text(), error, nullptr)) track->Pon_Nombre(fichero.Text());
  }
  if (prepara) prepara(*track);
  Coleccion_Tracks.Anyade_Track(track);
  return track;
}

std::vector<TVolGPS*> TDatos_Tarvolin::Tracks_Abiertos() {
  std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
  std::vector<TVolGPS*> tracks;
  tracks.reserve(static_cast<size_t>(Coleccion_Tracks.Num_Tracks()));
  for (int i = 0; i < Coleccion_Tracks.Num_Tracks(); ++i) tracks.push_back(Coleccion_Tracks.Track(i));
  return tracks;
}

std::vector<TDatos_Tarvolin::TTrackRetenido> TDatos_Tarvolin::Retiene_Tracks_Abiertos() {
  // Under the lock: no track leaves the collection between its read and its hold.
  std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
  std::vector<TTrackRetenido> tracks;
  for (TVolGPS* track : Tracks_Abiertos()) tracks.push_back({track, TRetencionElementos::Global().Retiene(track)});
  return tracks;
}

bool TDatos_Tarvolin::Busca_Track(const TVolGPS* track) {
  std::lock_guard<std::recursive_mutex> l(cerrojo_tracks_);
  for (int i = 0; i < Coleccion_Tracks.Num_Tracks(); ++i)
    if (Coleccion_Tracks.Track(i) == track) return true;
  return false;
}

// ---- Geometry ----

// Tracks, waypoint files with routes, and maps as the view settings ask (all of
// them without solo_seleccion), the fleet always; nothing selected falls back to
// everything, nothing at all to the reliefs; a box under 50 m grows by 5 km.
void TDatos_Tarvolin::Calcula_Limites(TRectProy& caja, bool solo_seleccion) {
  // Nothing added leaves the box invalid, which counts as empty too.
  const auto vacia = [&] { return caja.valida == 0 || caja.Es_Vacio(); };
  for (int paso = 0; paso < 2; ++paso) {
    const bool todo = !solo_seleccion || paso == 1;
    if (todo || Config().Centrar_Tracks) {
      // The fleet adds tracks and points as this reads them.
      std::lock_guard<std::recursive_mutex> tracks(cerrojo_tracks_);
      for (int i = 0; i < Coleccion_Tracks.Num_Tracks(); ++i) {
        TVolGPS* track = Coleccion_Tracks.Track(i);
        TThreadBlockElem puntos(track, false);
        if (puntos) track->Anyade_Limites(caja, 0);
      }
    }
    if (todo || Config().Centrar_Waypoints) {
      for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i) Coleccion_Balizas.Balizas(i)->Anyade_Limites(caja, 0);
      for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i) Coleccion_Rutas.Ruta(i)->Anyade_Limites(caja, 0);
    }
    if (todo || Config().Centrar_Mapas) Coleccion_Mapas.Anyade_Limites(caja, 0);
    Flota.Anyade_Limites(caja, 0);
    if (!solo_seleccion || !vacia()) break;
  }
  if (vacia()) Coleccion_Relieves.Anyade_Limites(caja, 0);
  if (caja.Es_Pequenyo()) caja.Amplia(5000.0);
}

void TDatos_Tarvolin::Cambia_Datum(int datum_de, int datum_a) {
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i) Coleccion_Balizas.Balizas(i)->Cambia_Datum(datum_de, datum_a);
  for (TVolGPS* track : Tracks_Abiertos()) track->Cambia_Datum(datum_de, datum_a);
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i) Coleccion_Rutas.Ruta(i)->Cambia_Datum(datum_de, datum_a);
  Coleccion_Mapas.Cambia_Datum(datum_de, datum_a);
  Coleccion_Relieves.Cambia_Datum(datum_de, datum_a);
  Indice_Mapas->Reproyecta(datum_de, datum_a);
}

// ---- Saving before closing ----

bool TDatos_Tarvolin::Pregunta_Guardar_Balizas(bool permite_no) {
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (!ficheros_->Pregunta_Guardar(Coleccion_Balizas.Balizas(i), permite_no)) return false;
  return true;
}

bool TDatos_Tarvolin::Pregunta_Guardar_Tracks(bool permite_no) {
  // The fleet adds tracks from its threads while a question waits for the
  // user, and other programs' requests are answered meanwhile: the questions
  // go through the tracks open now, held, passing over those that one of the
  // requests closed.
  const std::vector<TTrackRetenido> tracks = Retiene_Tracks_Abiertos();
  // The live tracks of the fleet's named mobiles (a broadcast's, hundreds of
  // them) get one question together; the rest one each.
  std::vector<TVolGPS*> flota;
  for (const TTrackRetenido& retenido : tracks) {
    TVolGPS* track = retenido.track;
    if (!Busca_Track(track)) continue;
    bool de_flota;
    {
      // A mobile sets its track up, and records into it, under the track's lock.
      TThreadBlockElem lectura(track, false);
      de_flota = lectura && track->en_vivo && track->Esta_Modificado() && !track->Es_Vacio() &&
                 !track->Tiene_Flag(kFlagGuardarSinPreguntar) && !track->Tiene_Flag(kFlagSinFichero);
    }
    if (de_flota)
      flota.push_back(track);
    else if (!ficheros_->Pregunta_Guardar(track, permite_no))
      return false;
  }
  std::erase_if(flota, [this](const TVolGPS* track) { return !Busca_Track(track); });
  if (flota.size() == 1) return ficheros_->Pregunta_Guardar(flota[0], permite_no);
  if (flota.empty()) return true;
  DString pregunta;
  pregunta.Format("Save the live tracks of %d mobiles?", static_cast<int>(flota.size()));
  // Yes, No and Cancel; without No, OK and Cancel (message-box flags 3 and 1).
  const int respuesta = ficheros_->Mensaje(pregunta, LanguageText("ZarerADE", 1), permite_no ? 3u : 1u);
  if (respuesta == platform::kIdNo) return permite_no;
  if (respuesta != platform::kIdYes && respuesta != platform::kIdOk) return false;
  DString fallos;
  for (TVolGPS* track : flota) {
    DString error;
    if (Busca_Track(track) && !track->Guarda(error, nullptr)) fallos += error + "\n";
  }
  if (fallos.IsEmpty()) return true;
  ficheros_->Mensaje(fallos, LanguageText("ZarerADE", 1), 16u);  // an error box
  return false;
}

bool TDatos_Tarvolin::Pregunta_Guardar_Rutas(bool permite_no) {
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i)
    if (!ficheros_->Pregunta_Guardar(Coleccion_Rutas.Ruta(i), permite_no)) return false;
  return true;
}

// Each edited map is asked about and saved under its own name: the set of
// maps has no file of its own.
bool TDatos_Tarvolin::Pregunta_Guardar_Mapas(bool permite_no) {
  for (int i = 0; i < Coleccion_Mapas.Num_Mapas(); ++i)
    if (!ficheros_->Pregunta_Guardar(Coleccion_Mapas.Mapa(i), permite_no)) return false;
  return true;
}

bool TDatos_Tarvolin::Pregunta_Guardar_Elementos(bool permite_no) {
  return Pregunta_Guardar_Balizas(permite_no) && Pregunta_Guardar_Tracks(permite_no) &&
         Pregunta_Guardar_Rutas(permite_no) && Pregunta_Guardar_Mapas(permite_no);
}

bool TDatos_Tarvolin::Hay_Cambios_Sin_Guardar() {
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i)
    if (Coleccion_Balizas.Balizas(i)->Esta_Modificado()) return true;
  {
    std::lock_guard<std::recursive_mutex> tracks(cerrojo_tracks_);
    for (int i = 0; i < Coleccion_Tracks.Num_Tracks(); ++i)
      if (Coleccion_Tracks.Track(i)->Esta_Modificado()) return true;
  }
  for (int i = 0; i < Coleccion_Rutas.Num_Rutas(); ++i)
    if (Coleccion_Rutas.Ruta(i)->Esta_Modificado()) return true;
  return Coleccion_Mapas.Esta_Modificado();
}

bool TDatos_Tarvolin::Lee_En_Thread(const char* path) {
  if (Flota.Hay_Moviles_Activos()) return false;
  return FileExists(path) || DirectoryExists(path) || std::strstr(path, "://") != nullptr;
}

bool TDatos_Tarvolin::Esta_Vacio() {
  if (Coleccion_Mapas.Num_Mapas() > 0 && !Coleccion_Mapas.Solo_Mapa_Vacio()) return false;
  {
    std::lock_guard<std::recursive_mutex> tracks(cerrojo_tracks_);
    if (Coleccion_Tracks.Num_Tracks() > 0) return false;
  }
  if (Coleccion_Rutas.Num_Rutas() > 0 || Coleccion_Relieves.Hay_Relieves()) return false;
  for (int i = 0; i < Coleccion_Balizas.Num_Balizas(); ++i) {
    const TBalizas& s = *Coleccion_Balizas.Balizas(i);
    if (s.Num_Balizas() > 0 || !s.Nombre().IsEmpty()) return false;
  }
  return !Flota.Hay_Moviles_Activos();
}
