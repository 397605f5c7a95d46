// The element actions on tracks, routes, mobiles, waypoints and reliefs, and
// the commands on the track collection.
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/acciones_elemento.h"
#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "app/retencion_elementos.h"
#include "app/vista_abridor.h"
#include "core/filenames.h"
#include "devices/ordenes_gps.h"
#include "elements/balizas.h"
#include "elements/mapa.h"
#include "elements/ruta.h"
#include "live/movil_moving_map.h"
#include "services/idioma.h"
#include "tracks/reduccion.h"
#include "tracks/vol_gps.h"

// 280: the mobile becomes the current one; the view comes to it when it changed.
void TAccionesElemento::Movil_Actual(TDatosMovilMovingMap& movil) {
  const bool cambia = modelo_.Flota.Consulta_Movil_Actual().get() != &movil;
  modelo_.Flota.Selecciona_Movil(&movil);
  TPuntoCoord p;
  movil.Retorna_Ultima_Posicion(p);
  if (cambia && p.Valida()) vista_.Centra_En(p);
  modelo_.Actualiza(0, nullptr);
}

// 452: the waypoint itself, or the route's waypoint the element stands for.
void TAccionesElemento::Borra_Baliza(TElementoGPS* e) {
  TBaliza* baliza = modelo_.Busca_Baliza(e);
  if (baliza == nullptr) return;
  modelo_.Borra_Baliza(baliza);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Navega_A_Baliza(TElementoGPS* e) {
  TBaliza* baliza = modelo_.Busca_Baliza(e);
  if (baliza == nullptr) return;
  modelo_.Flota.Navega_a_Baliza(baliza);
  // Without a position nothing shows the navigation yet: the user is told.
  if (!modelo_.Flota.Hay_Moviles_Activos())
    modelo_.Muestra_Mensaje(LanguageText("Balizas", 66), LanguageText("ZarerADE", 0), mensaje::kIconoInformacion);
}

// 583: the link opens after the user's yes; a refusal of the link is told.
void TAccionesElemento::Abre_Enlace(TElementoGPS* e) {
  TBaliza* baliza = modelo_.Busca_Baliza(e);
  if (baliza == nullptr) return;
  DString error;
  if (!baliza->Abre_Enlace(error) && !error.IsEmpty())
    modelo_.Muestra_Mensaje(error, LanguageText("ZarerADE", 0), mensaje::kIconoError);
}

// 650: only a relief of the collection's own.
void TAccionesElemento::Quita_Relieve(TElementoGPS* e) {
  if (modelo_.Coleccion_Relieves.propios.IndexOf(e) < 0) return;
  modelo_.Borra_Relieve(e);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Cierra_Track(TVolGPS& t, int) {
  // Held: other programs' requests are answered while the question waits, and
  // one may close the track (Quita_Track then finds it gone).
  const std::shared_ptr<void> retencion = TRetencionElementos::Global().Retiene(&t);
  if (modelo_.Ficheros().Pregunta_Guardar(&t, true)) Quita_Track(&t);
}

void TAccionesElemento::Ruta_De_Track(TVolGPS& t, int) {
  int n = 0;
  if (!Pide_Numero(LanguageText("Vuelos", 36), 10, n)) return;
  modelo_.Track_a_Ruta(t, n < 3 ? 3 : n);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Nuevo_Tramo(TVolGPS& t, int punto) {
  if (!modelo_.Confirma_Track(t, 1)) return;
  t.Nuevo_Tramo(punto);
  modelo_.Actualiza(0, &t);
}

void TAccionesElemento::Borra_Tramo(TVolGPS& t, int punto) {
  if (punto < 0 || punto >= t.puntos.Count()) return;
  const DString pregunta = LanguageText("Vuelos", 215);
  if (modelo_.Muestra_Mensaje(pregunta, LanguageText("ZarerADE", 1), mensaje::kSiNo | mensaje::kIconoPregunta) ==
      mensaje::kNo)
    return;
  // A live track's segment is the mobile's to close: its worker appends to it.
  const int movil = modelo_.Flota.Busca_Movil_Track(&t);
  if (movil >= 0)
    modelo_.Flota.Retorna_Movil(movil)->Cierra_Tramo();
  else
    t.Borra_Tramo(punto);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Envia_Track(TVolGPS& t, int) {
  VectorI<TVolGPS> tracks(1, 1, false);
  tracks.Insert(&t);
  vista_.Con_GPS_Pausado([this, &tracks] { Orden_Envia_Tracks(modelo_.Ventana, tracks); });
}

void TAccionesElemento::Corta_Paradas(TVolGPS& t, int) {
  if (!modelo_.Confirma_Track(t, 1)) return;
  t.Corta_Paradas(false);
  modelo_.Actualiza(0, nullptr);
  modelo_.Muestra_Mensaje(LanguageText("Vuelos", 120), LanguageText("ZarerADE", 1), mensaje::kIconoInformacion);
}

void TAccionesElemento::Reduce_Track(TVolGPS& t, int) {
  if (!modelo_.Confirma_Track(t, 1)) return;
  int objetivo = 0;
  if (!Pide_Numero(LanguageText("Vuelos", 232), t.puntos.Count(), objetivo)) return;
  if (objetivo >= t.puntos.Count()) return;
  TFuenteReduccion fuente;
  Inicia_Reduccion_Track(fuente, &t);
  TContextoReduccion contexto;
  contexto.fuente = &fuente;
  Reduce_Puntos(contexto, objetivo);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Quita_Puntos_Aberrantes(TVolGPS& t, int) {
  Vector<int> marcados;
  t.Busca_Puntos_Aberrantes(marcados);
  if (marcados.Count() > 0) t.Borra_Puntos_Marcados(marcados);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Cierra_Ruta(TRuta& r) {
  if (!r.Esta_Modificado() || modelo_.Ficheros().Pregunta_Guardar(&r, true)) Quita_Ruta(&r);
}

void TAccionesElemento::Guarda_Ruta_Como(TRuta& r) {
  if (vista_.Guarda_Elemento(&r, true)) modelo_.Actualiza(0, nullptr);
}

// 285: the message is asked for the mobile's contact (its e-mail field); no
// service of the program carries messages to a mobile, and the user is told so.
void TAccionesElemento::Mensaje_A_Movil(TDatosMovilMovingMap& movil) {
  DString contacto;
  {
    std::lock_guard<std::mutex> l(movil.cerrojo_textos);
    contacto = movil.texto_907;
  }
  if (contacto.IsEmpty()) return;
  DString mensaje;
  if (!modelo_.Ficheros().Pide_Texto(DString("Introduzca mensaje a enviar a ") + contacto, LanguageText("ZarerADE", 1),
                                     mensaje) ||
      mensaje.IsEmpty())
    return;
  vista_.Mensaje(FormatLanguageText(LanguageText("ZarerADE", 309).Text(), contacto.Text()),
                 TVistaAbridor::kMensajeError);
}

// 286: the mobile gets its position waypoint (made once; every accepted fix
// moves it) and the own mobile navigates to it.
void TAccionesElemento::Navega_A_Movil(TDatosMovilMovingMap& movil) {
  TPuntoCoord posicion;
  movil.Retorna_Ultima_Posicion(posicion);
  if (!posicion.Valida()) return;
  TBaliza* baliza = nullptr;
  {
    std::lock_guard<std::recursive_mutex> l(movil.cerrojo_movil);
    if (!movil.baliza_posicion) {
      movil.baliza_posicion = std::make_unique<TBaliza>();
      movil.baliza_posicion->nombre = movil.nombre;
      movil.baliza_posicion->posicion = posicion;
    }
    baliza = movil.baliza_posicion.get();
  }
  modelo_.Flota.Navega_a_Baliza(baliza);
  modelo_.Redibuja(nullptr, 0);
}

// 454: a route's waypoint sends its route; a waypoint alone goes as a set of
// one; a waypoint file as it is.
void TAccionesElemento::Envia_Baliza(TElementoGPS* e) {
  if (TRuta* ruta = modelo_.Busca_Ruta(e)) {
    vista_.Con_GPS_Pausado([this, ruta] { modelo_.Envia_Ruta(*ruta); });
    return;
  }
  if (e->Tipo() == kTipoBaliza) {
    if (auto* ruta = dynamic_cast<TRuta*>(e->Padre())) {
      vista_.Con_GPS_Pausado([this, ruta] { modelo_.Envia_Ruta(*ruta); });
      return;
    }
    TBaliza* baliza = modelo_.Busca_Baliza(e);
    if (baliza == nullptr) return;
    TBalizas una;
    auto* copia = new TBaliza(&una);
    copia->Copia(*baliza);
    una.Anyade_Baliza(copia);
    vista_.Con_GPS_Pausado([this, &una] { Orden_Envia_Balizas(modelo_.Ventana, una, 0); });
    return;
  }
  if (TBalizas* set = modelo_.Busca_Balizas(e))
    vista_.Con_GPS_Pausado([this, set] { Orden_Envia_Balizas(modelo_.Ventana, *set, 0); });
}

bool TAccionesElemento::Pide_Numero(const DString& pregunta, int defecto, int& numero) {
  DString texto(std::to_string(defecto).c_str());
  if (!modelo_.Ficheros().Pide_Texto(pregunta, LanguageText("ZarerADE", 1), texto)) return false;
  char* fin = nullptr;
  const long n = std::strtol(texto.Text(), &fin, 10);
  if (fin == texto.Text() || *fin != '\0' || n <= 0 || n > 100000000) return false;
  numero = static_cast<int>(n);
  return true;
}

void TAccionesElemento::Quita_Track(TVolGPS* track) {
  modelo_.Borra_Track(track);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Quita_Ruta(TRuta* ruta) {
  modelo_.Borra_Ruta(ruta);
  modelo_.Actualiza(0, nullptr);
}

bool TAccionesElemento::Cierra_Tracks() {
  if (!modelo_.Pregunta_Guardar_Tracks(true)) return false;
  const std::vector<TVolGPS*> tracks = modelo_.Tracks_Abiertos();
  for (auto t = tracks.rbegin(); t != tracks.rend(); ++t) Quita_Track(*t);
  return true;
}

bool TAccionesElemento::Cierra_Otros_Tracks(TVolGPS* track) {
  // Held, as a request answered during a question may close some.
  const std::vector<TDatos_Tarvolin::TTrackRetenido> tracks = modelo_.Retiene_Tracks_Abiertos();
  for (auto t = tracks.rbegin(); t != tracks.rend(); ++t) {
    TVolGPS* otro = t->track;
    if (otro == track || !modelo_.Busca_Track(otro)) continue;
    if (!modelo_.Ficheros().Pregunta_Guardar(otro, true)) return false;
    Quita_Track(otro);
  }
  return true;
}

bool TAccionesElemento::Cierra_Rutas() {
  for (int i = modelo_.Coleccion_Rutas.Num_Rutas() - 1; i >= 0; --i) {
    TRuta* ruta = modelo_.Coleccion_Rutas.Ruta(i);
    if (ruta->Esta_Modificado() && !modelo_.Ficheros().Pregunta_Guardar(ruta, true)) return false;
    Quita_Ruta(ruta);
  }
  return true;
}

bool TAccionesElemento::Guarda_Balizas_Como(TBalizas* set) {
  if (set == nullptr) set = modelo_.Retorna_Balizas_Actual();
  const bool ok = vista_.Guarda_Elemento(set, true);
  modelo_.Actualiza(0, nullptr);
  return ok;
}

TVolGPS* TAccionesElemento::Track_De_Ruta(TRuta& ruta) {
  const DString nombre = DString("Track from ") + FileTitleOf(ruta.Nombre().Text()) + ".trk";
  {
    // A source's thread may be adding its track meanwhile.
    std::lock_guard<std::recursive_mutex> tracks(modelo_.Cerrojo_Tracks());
    if (modelo_.Coleccion_Tracks.Busca(nombre.Text()) >= 0) return nullptr;
  }
  auto* track = new TVolGPS(&modelo_.Coleccion_Tracks);
  track->Pon_Nombre(nombre.Text());
  modelo_.Ruta_a_Track(ruta, *track);
  track->Pon_Flag(kFlagSinFichero);
  track->Marca_Modificado();
  if (!abridor_.Anyade_Track(track)) {
    delete track;
    return nullptr;
  }
  return track;
}
