// The live element of a mobile: construction, recording-track attachment, the
// trail readers, the segment operations and the received field assignments.
#include "live/movil_moving_map.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/color.h"
#include "core/filenames.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "geodesy/distancias.h"
#include "geodesy/rect_proy.h"
#include "graphics/dib_format.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/http.h"

namespace {

// Commands of the mobile's context menu.
constexpr int kComandoPropiedadesMovil = 282;
constexpr int kComandoNavegaAMovil = 286;
// The projection type of the mobile's geometry.
constexpr int kProyeccionMovil = 2;

// Whether a received icon name is a picture of the icon folder (as Carga_Bitmaps
// opens it: ".bmp" when the name has no extension).
bool Icono_Existe(const DString& base) {
  if (base.IsEmpty()) return false;
  DString ruta = JoinPath(Config().dir_icons__movingmap_2.Get().Text(), base.Text());
  AddDefaultExtension(ruta, "bmp");
  platform::FileStatus estado;
  // A folder that happens to carry the name does not count as an icon.
  return platform::GetFileStatus(ruta.Text(), &estado) && !estado.is_folder;
}

}  // namespace

// The total odometer is read from the settings here and written back by the destructor; in
// between, odometro_total is the working value.
TDatosMovilMovingMap::TDatosMovilMovingMap(TModeloMovil* modelo_datos, TFlotaMoviles* flota)
    : TElementoGPS(kTipoMovil, flota), modelo(modelo_datos), flota_(flota) {
  Pon_Flag(kFlagVisible);
  avisos = TAvisadorRuta::Instalado();
  odometro_total = Config().Total_Odometer.Value();
  proyeccion.Crea_Por_Tipo(kProyeccionMovil);
  // Eight empty points, so the derived values always have their neighbours.
  for (int i = 0; i < kPuntosRastro; ++i) {
    TPuntVol* p = rastro.Nuevo_Punto();
    p->distancia = 0.0f;
  }
  Cancela_Navegacion();
}

// copia_track is still owned here if Copia_Track has not handed it over. The recording track is
// not deleted, since this object only points at it.
TDatosMovilMovingMap::~TDatosMovilMovingMap() {
  Config().Total_Odometer.Set(odometro_total);
  delete copia_track;
}

// Clears the state left by an earlier source before attaching the track. The mutex is recursive,
// so the attaching methods can lock it again.
void TDatosMovilMovingMap::Inicia(int fuente_gps, TVolGPS* track) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  fuente = fuente_gps;
  vuelo = nullptr;
  registro_vivo.Olvida();
  velocidad = rumbo = 0.0;
  radio_giro[0] = radio_giro[1] = radio_giro[2] = 0.0;
  aceleracion_tangencial = aceleracion_lateral = 0.0;
  viento_direccion = viento_velocidad = 0.0;
  rumbo_brujula = -1.0;
  activo = 1;
  // The fleet's track comes set up by the model (Abre_Track_Movil); another is
  // set up here.
  if (track != nullptr && track->movil == this) Engancha_Track(track);
  else if (track != nullptr) Asigna_Track(track);
}

// The track is set up before it is attached, so vuelo does not point at a half-prepared one; null
// just detaches. The mobile's mutex is taken before the track's lock, and the other methods that
// need both keep that order, without which two threads could block each other.
void TDatosMovilMovingMap::Asigna_Track(TVolGPS* track) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  if (track != nullptr) {
    // The view may be drawing it (a time-out is logged, and the set-up goes on).
    TThreadBlockElem escritura(track, true);
    Prepara_Track(*track);
  }
  Engancha_Track(track);
}

// Attaches without setting anything up, so the track must have been through Prepara_Track or its
// equivalent. What registro_vivo remembers belongs to the previous track and has to go with it.
void TDatosMovilMovingMap::Engancha_Track(TVolGPS* track) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  vuelo = track;
  registro_vivo.Olvida();
  if (track != nullptr) inicio_tramo = 1;
}

void TDatosMovilMovingMap::Prepara_Track(TVolGPS& track) {
  track.Pon_Color(static_cast<uint32_t>(Config().ColorInicial__Movingmap.Value()));
  // An OziExplorer track is read only: the live recording goes to the own format.
  DString fichero(track.Nombre());
  if (HasExtension(fichero.Text(), "plt")) {
    ChangeExtension(fichero, "TRK");
    track.Pon_Nombre(fichero.Text());
  }
  // Only the mobile without a name gets these two flags; the track of a named one keeps its own.
  if (nombre.IsEmpty()) {
    track.Pon_Flag(kFlagSinFichero, false);
    track.Pon_Flag(kFlagGuardarSinPreguntar, true);
  }
  // Makes the first Dibuja_Track_Reciente start from point 0.
  track.estadisticas.ultimo_dibujado = -1;
  track.en_vivo = 1;
  // Inicia compares this pointer to tell a track already set up for this mobile from one that
  // still needs it.
  track.movil = this;
}

void TDatosMovilMovingMap::Retorna_Ultima_Posicion(TPuntoCoord& out) {
  // Cleared first, so a lock not acquired or an empty trail leaves a default position and not the
  // caller's old value.
  out = TPuntoCoord();
  TThreadBlockElem cerrojo(&rastro, true);
  if (!cerrojo.Adquirido()) return;
  const int n = rastro.puntos.Count();
  if (n > 0) out = rastro.puntos[n - 1].posicion;
}

// The pointer refers into the trail, which keeps ownership, and the lock ends on return. The
// constructor fills the trail with empty points, so a non-null result does not mean there is a
// position; Track_Resumen and Copia_Track test tiene_posicion as well.
TPuntVol* TDatosMovilMovingMap::Ultimo_Punto() {
  TThreadBlockElem cerrojo(&rastro, true);
  if (!cerrojo.Adquirido()) return nullptr;
  const int n = rastro.puntos.Count();
  return n > 0 ? &rastro.puntos[n - 1] : nullptr;
}

bool TDatosMovilMovingMap::Punto_Nuevo() {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  const TPuntVol* u = Ultimo_Punto();
  // A last point with the same time as ultimo_dibujado gives a difference of 0 and is not new.
  return u != nullptr && SecondsBetween(u->Tiempo(), ultimo_dibujado).value > 0.0;
}

// Zero also stands for no point or a point without time, so the caller cannot tell those from a
// point received just now.
double TDatosMovilMovingMap::Tiempo_Desde_Ultimo_Punto() {
  const TPuntVol* u = Ultimo_Punto();
  if (u == nullptr || !u->Tiene_Tiempo()) return 0.0;
  TTempsUTC ahora;
  ahora.SetNow();
  return ahora.ToSeconds() - u->Segundos();
}

// The result is what Calcula_Velocidad gives for the last point with 5 as its second argument;
// with fewer than five points it is 0.
double TDatosMovilMovingMap::Punto_Hace() {
  const int n = rastro.puntos.Count();
  if (n < 5) return 0.0;
  return rastro.Calcula_Velocidad(n - 1, 5);
}

// Leaves in out the last position moved ahead along the heading. When the distance or the speed is
// too small, or the position is not valid, out keeps the unmoved position.
void TDatosMovilMovingMap::Desplaza_Vista(TPuntoCoord& out, double distancia) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  Retorna_Ultima_Posicion(out);
  if (distancia <= 0.1 || !out.Valida() || velocidad <= 0.1) return;
  distancia = std::min(distancia, 300000.0);
  // The heading runs clockwise from north, so the sine is the east part and the cosine the north
  // part: heading east (pi/2) with 1000 gives (1000, 0).
  Desplaza_UTM(out, vector3D(distancia * std::sin(rumbo), distancia * std::cos(rumbo), 0.0));
}

// A mobile without a name gets the long IGC name. A named one gets its cleaned name plus the local
// date, so the same mobile yields the same file name all day.
void TDatosMovilMovingMap::Nombre_Track_Movil(DString& out) {
  const DString carpeta = Carpeta_Tracks(Config().Vuelos_moving_map);
  if (nombre.IsEmpty()) {
    TVolGPS::Nombre_Largo_IGC(out, carpeta.Text());
    return;
  }
  TTempsLocal hoy;
  hoy.SetNow();
  DString fichero("TrackMovingMap- ");
  fichero += Nombre_Seguro_Fichero(nombre);
  char fecha[32];
  std::snprintf(fecha, sizeof(fecha), "-%04d-%02d-%02d.trk", hoy.year % 10000, hoy.month, hoy.day);
  fichero += fecha;
  out = JoinPath(carpeta.Text(), fichero.Text());
}

// Turns a mobile's name into something usable inside a file name, at most 64 bytes plus a suffix.
// A name that needs no change comes back as it is, and an empty one stays empty.
DString Nombre_Seguro_Fichero(const DString& nombre) {
  constexpr int kMaximo = 64;
  const char* p = nombre.Text() != nullptr ? nombre.Text() : "";
  const char* fin = p + nombre.Length();
  std::string limpio;
  bool cambiado = false;
  while (p < fin) {
    const char* inicio = p;
    // Decoding moves p past the character, so the bytes from inicio to p are the original ones and
    // can be copied unchanged.
    const char32_t c = platform::DecodeUtf8(p, fin);
    // Letters and digits of any script, and ' ', '_', '-': never a separator, a
    // dot, a control character or a byte that is no UTF-8.
    const bool ascii_seguro = c < 0x80 && (std::isalnum(static_cast<int>(c)) || c == ' ' || c == '_' || c == '-');
    const bool seguro = ascii_seguro || (c >= 0xA0 && c != platform::kInvalidChar && c != 0xFFFD);
    // The limit is in bytes and is tested before appending, so a character is not cut in half:
    // with 63 bytes written, a two-byte letter would make 65 and the loop stops.
    if (limpio.size() + (p - inicio) > static_cast<size_t>(kMaximo)) {
      cambiado = true;
      break;
    }
    if (seguro) {
      limpio.append(inicio, p);
    } else {
      limpio += '_';
      cambiado = true;
    }
  }
  // "a_b" is returned as it is, while "a/b" becomes "a_b" plus the suffix, so the two do not share
  // a file. A "~" in the name is itself replaced, so an unchanged name cannot look like a suffixed
  // one.
  if (!cambiado) return DString(limpio.c_str());
  // What was replaced or cut still tells names apart: FNV-1a of the whole name.
  uint32_t h = 2166136261u;
  for (int i = 0; i < nombre.Length(); ++i) {
    // Without the cast, bytes above 0x7F could be sign-extended and change the upper bits of the
    // hash.
    h ^= static_cast<unsigned char>(nombre.CharAt(i));
    h *= 16777619u;
  }
  char sufijo[16];
  std::snprintf(sufijo, sizeof(sufijo), "~%08x", h);
  limpio += sufijo;
  return DString(limpio.c_str());
}

// ---- Segment operations ----

void TDatosMovilMovingMap::Nuevo_Tramo() {
  // Splits at the last point, so what is recorded next belongs to a new segment. Without a track,
  // its lock or a point, nothing happens.
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  if (vuelo == nullptr) return;
  TThreadBlockElem cerrojo(vuelo, true);
  if (!cerrojo.Adquirido() || vuelo->puntos.Count() == 0) return;
  vuelo->Nuevo_Tramo(vuelo->puntos.Count() - 1);
}

void TDatosMovilMovingMap::Cierra_Tramo() {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  if (vuelo == nullptr) return;
  TThreadBlockElem cerrojo(vuelo, true);
  if (!cerrojo.Adquirido()) return;
  const int n = vuelo->puntos.Count();
  if (n == 0) return;
  const int inicio = vuelo->Inicio_Tramo(n - 1);
  // Split first, so the last point survives as the first of a new segment; a
  // segment that cannot be split keeps its points.
  vuelo->Nuevo_Tramo(n - 1);
  // A larger count is the sign that the split worked. With 10 points and a segment starting at 4,
  // the split gives 11 and the segment at 4 is deleted, leaving points 0 to 3 and the new segment
  // with the last point.
  if (vuelo->puntos.Count() > n) vuelo->Borra_Tramo(inicio);
}

// Shared frame for changing the segment being recorded: it finds the segment's start and runs the
// change with both the mobile and the track locked. The change should therefore be short and must
// not keep the reference it receives.
void TDatosMovilMovingMap::Cambia_Tramo_Actual(const std::function<void(TDatosTramoTrack&, int inicio)>& cambio) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  if (vuelo == nullptr) return;
  TThreadBlockElem cerrojo(vuelo, true);
  if (!cerrojo.Adquirido()) return;
  const int n = vuelo->puntos.Count();
  if (n == 0) return;
  const int inicio = vuelo->Inicio_Tramo(n - 1);
  cambio(*vuelo->puntos[inicio].Crea_Tramo(), inicio);
  // Moves the drawing index back so that the next Dibuja_Track_Reciente repaints the whole segment
  // in its new look: a segment starting at 40 is painted from point 39.
  vuelo->estadisticas.ultimo_dibujado = inicio;
  vuelo->Marca_Modificado();
  // The segment's records may be in the live file already.
  registro_vivo.Olvida();
}

void TDatosMovilMovingMap::Color_Tramo() {
  Cambia_Tramo_Actual([this](TDatosTramoTrack& t, int inicio) {
    const uint32_t color = NextPaletteColour().Value();
    t.color = static_cast<int32_t>(color);
    // The first segment also sets the colour of the track itself. vuelo is not null here, because
    // Cambia_Tramo_Actual has checked it.
    if (inicio == 0) vuelo->Pon_Color(color);
  });
}

void TDatosMovilMovingMap::Grosor_Tramo() {
  Cambia_Tramo_Actual([](TDatosTramoTrack& t, int) {
    // Cycles through 1 to 10: 9 becomes 10, 10 goes back to 1, and a negative width also becomes
    // 1.
    t.ancho = static_cast<int16_t>(t.ancho < 0 || t.ancho > 9 ? 1 : t.ancho + 1);
  });
}

// Both values have to be cleared: the destructor writes odometro_total to the settings and would
// bring the old total back.
void TDatosMovilMovingMap::Reinicia_Odometro_Total() {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  Config().Total_Odometer.Set(0.0);
  odometro_total = 0.0;
}

// ---- Recording switch and copy track ----

void TDatosMovilMovingMap::Track_Resumen(TVolGPS* track) {
  // Flips the recording switch and marks the change in the track with a copy of the last point.
  // With nothing attached, the given track is attached only when the mobile is active and
  // recording is off; otherwise just the switch flips.
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  TboolConfig& grabar = Config().GravarTrack_MovingMap;
  if (track != nullptr && vuelo == nullptr) {
    if (activo && !grabar.Value()) Asigna_Track(track);
    if (vuelo == nullptr) {
      grabar.Set(!grabar.Value());
      return;
    }
  }
  // With no track to record to, the switch is forced off instead of flipped.
  if (track == nullptr && vuelo == nullptr) {
    grabar.Set(false);
    return;
  }
  const TPuntVol* u = Ultimo_Punto();
  if (u != nullptr && tiene_posicion) {
    auto* copia = new TPuntVol(*u);
    // Recording is about to start: the copy opens an unconnected segment with its own colour, so
    // no line joins it to where recording last stopped. When stopping, the copy stays connected
    // and ends the segment at the last position.
    if (!grabar.Value()) {
      copia->conectado = 0;
      copia->Crea_Tramo()->color = static_cast<int32_t>(NextPaletteColourNotWhite().Value());
    }
    // Both ways of having no track have returned above, so vuelo is not null here.
    vuelo->Anyade_Punto(copia, false);
  }
  grabar.Set(!grabar.Value());
}

// Works as a toggle. The first call starts a copy track and returns null; the next one detaches it
// and hands it over, and from then on the caller owns it.
TVolGPS* TDatosMovilMovingMap::Copia_Track() {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  if (copia_track != nullptr) {
    TVolGPS* t = copia_track;
    copia_track = nullptr;
    t->Pon_Padre(nullptr);
    return t;
  }
  auto* t = new TVolGPS(this);
  // A recording 3 wide gives a copy 5 wide, and without a recording it is 2. A width in metres is
  // doubled, and -1 is set when there is none.
  t->ancho = vuelo != nullptr ? vuelo->ancho + 2 : 2;
  t->ancho_metros = vuelo != nullptr && vuelo->ancho_metros > 0 ? 2.0 * vuelo->ancho_metros : -1.0;
  if (vuelo != nullptr) t->Pon_Color(vuelo->Color());
  const TPuntVol* u = Ultimo_Punto();
  if (u != nullptr && tiene_posicion) {
    TThreadBlockElem cerrojo(t, true);
    if (cerrojo.Adquirido()) t->Inserta_Punto(new TPuntVol(*u), -1, true);
  }
  copia_track = t;
  return nullptr;
}

// ---- Shared with the real-time thread ----

TDatosMovilMovingMap::TInstantanea TDatosMovilMovingMap::Instantanea() const {
  // One hold of the mutex covers the whole reading, so the fields belong to the same moment.
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  TInstantanea i;
  i.fuente = fuente;
  i.nombre = nombre;
  i.activo = activo != 0;
  i.tiene_posicion = tiene_posicion != 0;
  i.graba = vuelo != nullptr;
  i.navegando = Navegando();
  {
    // The const_cast is there because the lock takes a non-const element; the trail is only read.
    // If the lock is not acquired, position, altitude and time keep their defaults while the rest
    // is still filled in.
    TThreadBlockElem cerrojo(const_cast<TVolGPS*>(&rastro), false);
    const int n = cerrojo.Adquirido() ? rastro.puntos.Count() : 0;
    if (n > 0) {
      const TPuntVol& u = rastro.puntos[n - 1];
      i.posicion = u.posicion;
      i.altitud = u.posicion.altitud;
      i.tiene_hora = u.Tiene_Tiempo();
      if (i.tiene_hora) i.segundos = u.Segundos();
    }
  }
  i.velocidad = velocidad;
  i.rumbo = Retorna_Rumbo();
  // Taken after the mobile's mutex, in the same order as Pon_Actual. It is a plain mutex, so
  // Texto_Guardado must not be called while it is held.
  std::lock_guard<std::mutex> textos(cerrojo_textos);
  i.texto_estado = texto_estado;
  i.fix = actual;
  return i;
}

TVolGPS* TDatosMovilMovingMap::Track_Grabacion() const {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  return vuelo;
}

// Drops the pointer without deleting the track, for when its owner takes it away.
void TDatosMovilMovingMap::Olvida_Track_Grabacion() {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  vuelo = nullptr;
  registro_vivo.Olvida();
}

// The writer holds both mutexes, so a reader holding either one sees a whole fix.
void TDatosMovilMovingMap::Pon_Actual(const TDatosGPSActual& fix) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  std::lock_guard<std::mutex> textos(cerrojo_textos);
  actual = fix;
}

// ---- Texts shared with the real-time thread ----

DString TDatosMovilMovingMap::Texto_Guardado(const DString& texto) const {
  // The argument is meant to be one of this object's own texts. The returned copy is made before
  // the lock is released, so another thread cannot change the text halfway.
  std::lock_guard<std::mutex> textos(cerrojo_textos);
  return texto;
}

void TDatosMovilMovingMap::Pon_Texto_Guardado(DString& destino, const DString& valor) {
  std::lock_guard<std::mutex> textos(cerrojo_textos);
  destino = valor;
}

// ---- Received field assignments ----

void TDatosMovilMovingMap::Aplica_Campo_Recibido(const DString& texto) {
  // The first seven characters are a prefix that is skipped; a text no longer than that holds no
  // field.
  if (texto.Length() <= 7) return;
  DString resto = texto.Substring(7, texto.Length()), clave, valor;
  if (resto.SplitKeyValue(clave, valor) == 0) return;
  switch (clave.ToInt()) {
    case 87: {
      // The attached picture: a sender names a picture of the folder of
      // mobiles' pictures by its file name, never a path of its own.
      const DString base = SafeBaseName(valor.Text());
      Asigna_Val_Campo_Texto(87, base.Text(), 0.0);
      break;
    }
    case 170:
      // The values meant for the recording track (170, 906 and the track's part of 904) are
      // dropped when none is attached; they are not kept for a later one.
      if (vuelo != nullptr) vuelo->Asigna_Val_Campo(170, TValCampo(valor.ToDouble(), valor.Text()));
      break;
    case 611: Pon_Texto_Guardado(texto_611, valor); break;
    case 612: Pon_Texto_Guardado(texto_612, valor); break;
    case 903: {
      // A sender names an icon of the icon folder by its file name, never a path
      // of its own, and only one that is there.
      const DString base = SafeBaseName(valor.Text());
      if (Icono_Existe(base)) Pon_Texto_Guardado(fichero_icono, base);
      break;
    }
    case 904:
      Pon_Texto_Guardado(nombre_corto, valor);
      if (vuelo != nullptr) vuelo->segundo_texto = valor;
      break;
    case 905: Pon_Texto_Guardado(texto_905, valor); break;
    case 907: Pon_Texto_Guardado(texto_907, valor); break;
    case 906:
      if (vuelo != nullptr) vuelo->Pon_Color(static_cast<uint32_t>(valor.ToInt()));
      break;
    default:
      break;
  }
}

// ---- Element operations ----

DString& TDatosMovilMovingMap::Retorna_Nombre(DString& out) {
  // A named mobile shows its short name if it has one. The one without a name is "GPS" when alone,
  // and "MyGPS: " with the sending nick when the fleet has more than one.
  if (!nombre.IsEmpty()) {
    const DString corto = Texto_Guardado(nombre_corto);
    out = corto.IsEmpty() ? nombre : corto;
    return out;
  }
  if (flota_ != nullptr && flota_->Num_Moviles() > 1) {
    out = "MyGPS: ";
    out += Config().GPRS_Sending_Nick.Get();
  } else {
    out = "GPS";
  }
  return out;
}

bool TDatosMovilMovingMap::Anyade_Limites(TRectProy& caja, int) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  // On false the rectangle is left untouched, so a mobile without a valid position does not
  // stretch it.
  if (!activo || !tiene_posicion) return false;
  TPuntoCoord p;
  Retorna_Ultima_Posicion(p);
  if (!p.Valida()) return false;
  caja.Extiende(p);
  return true;
}

void TDatosMovilMovingMap::Retorna_Icono(int& icono, DString& fichero) {
  icono = -1;
  fichero = Texto_Guardado(fichero_icono);
}

bool TDatosMovilMovingMap::Construye_Menu(TVectorComandas& lista, int) {
  lista.Anyade_Comando(kComandoPropiedadesMovil, false, nullptr);
  // Navigating to the mobile is offered only for named ones.
  if (!nombre.IsEmpty()) lista.Anyade_Comando(kComandoNavegaAMovil, false, nullptr);
  return true;
}

bool TDatosMovilMovingMap::Siguiente_Util() const {
  // True while at least two waypoints follow the current one: with 5 waypoints, positions up to 2
  // pass and 3 does not.
  return ruta != nullptr && posicion_ruta < ruta->Num_Balizas() - 2;
}
