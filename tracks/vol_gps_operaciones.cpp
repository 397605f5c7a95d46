// Operations on a whole track: datum change, copies, the context menu, field
// edits from text, cutting stationary ends, deleting ranges, splitting, and
// times from a speed.
#include <algorithm>
#include <cmath>

#include "core/temps.h"
#include "core/filenames.h"
#include "core/units.h"
#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/vector_comandas.h"
#include "geodesy/rect_proy.h"
#include "services/idioma.h"
#include "tracks/bloque_extensiones.h"
#include "tracks/campos_track.h"
#include "tracks/distancia_track.h"
#include "tracks/vol_gps.h"

namespace ct = campos_track;

namespace {

// Limits of a stationary stretch: its box stays within these.
constexpr double kLadoParada = 150.0;     // metres
constexpr double kDesnivelParada = 30.0;  // metres
// 5 / 3.6 = 1.3889. This limit and the next one judge a single point, while the two above judge
// the box around a run of points.
constexpr double kVelocidadParada = 1.3889;  // 5 km/h in m/s
constexpr double kVarioParada = 2.0;      // m/s

}  // namespace

// Converts every point in place, then recalculates, because what was derived from the old
// positions no longer fits them.
void TVolGPS::Cambia_Datum(int datum_de, int datum_a) {
  for (int k = 0; k < puntos.Count(); ++k) puntos[k].Cambia_Datum(datum_de, datum_a);
  Marca_Modificado();
  recalcular_ = 1;
  Recalculate();
}

// Gives false, with nothing touched, for a type other than 0, for a destination that is no track,
// and for this track itself. The last test matters because Copia_Datos() clears the destination's
// points first, which would empty the source.
bool TVolGPS::Copia_En(int tipo_destino, TElementoGPS* destino) {
  auto* track = dynamic_cast<TVolGPS*>(destino);
  if (tipo_destino != 0 || track == nullptr || track == this) return false;
  track->Copia_Datos(*this, 0, puntos.Count() - 1);
  return true;
}

// Replaces the points with the range primero..ultimo of o, both ends included, and copies the
// listed fields whatever the range. An empty range leaves a track with its fields and no points. o
// must be another object, since its points are read after this track's are cleared.
void TVolGPS::Copia_Datos(const TVolGPS& o, int primero, int ultimo) {
  puntos.Clear();
  Pon_Nombre(o.Nombre().Text());
  piloto = o.piloto;
  segundo_texto = o.segundo_texto;
  icono = o.icono;
  icono_3d = o.icono_3d;
  Pon_Color(o.Color());
  zona_horaria = o.zona_horaria;
  zona_propia = o.zona_propia;
  lugar = o.lugar;
  aterrizaje = o.aterrizaje;
  email = o.email;
  id_usuario = o.id_usuario;
  descripcion = o.descripcion;
  modelo_dispositivo = o.modelo_dispositivo;
  serie_dispositivo = o.serie_dispositivo;
  id_dispositivo = o.id_dispositivo;
  sensor_presion = o.sensor_presion;
  firma_leida = o.firma_leida;
  firma_propia = o.firma_propia;
  texto_igc = o.texto_igc;
  tipo_planeador = o.tipo_planeador;
  id_planeador = o.id_planeador;
  id_competicion = o.id_competicion;
  clase_competicion = o.clase_competicion;
  tiempos_invalidos = o.tiempos_invalidos;
  sin_datos_tiempo = o.sin_datos_tiempo;
  formato = o.formato;
  nombre_track_dispositivo = o.nombre_track_dispositivo;
  hora_fichero = o.hora_fichero;
  duracion_fichero = o.duracion_fichero;
  numero_vuelo = o.numero_vuelo;
  descenso_reportado = o.descenso_reportado;
  ascenso_reportado = o.ascenso_reportado;
  altitud_maxima_reportada = o.altitud_maxima_reportada;
  altitud_minima_reportada = o.altitud_minima_reportada;
  valor_reportado = o.valor_reportado;
  distancia_reportada = o.distancia_reportada;
  energia_reportada = o.energia_reportada;
  distancias_guardadas = o.distancias_guardadas;
  // Corta_Paradas() refuses a track in which tiene_baro, tiene_gps and extension_valida are all
  // unset, so a copy needs them as well.
  estadisticas.tiene_baro = o.estadisticas.tiene_baro;
  estadisticas.tiene_gps = o.estadisticas.tiene_gps;
  estadisticas.extension_valida = o.estadisticas.extension_valida;
  estadisticas.reservado = o.estadisticas.reservado;
  extensiones.RemoveAll();
  for (int k = 0; k < o.extensiones.Count(); ++k) extensiones.Add(o.extensiones[k]);
  // The copied points name rows of the same block: the copy writes them too.
  if (o.bloque_extensiones_ != nullptr) o.bloque_extensiones_->Toma();
  Pon_Bloque_Extensiones(o.bloque_extensiones_);
  texto_registro_i = o.texto_registro_i;
  polar = o.polar;
  const int n = o.puntos.Count();
  // The range is clamped to the points there are: with 500 points, a request for 498..747 copies
  // 498 and 499 and reserves room for two. When o is empty, ultimo becomes -1 and the block below
  // is skipped.
  primero = std::max(primero, 0);
  if (ultimo >= n) ultimo = n - 1;
  if (ultimo >= primero) {
    Reserva_Puntos(ultimo - primero + 1, -1);
    for (int k = primero; k <= ultimo; ++k) *Nuevo_Punto() = o.puntos[k];
  }
  // A copy may hold only part of the points, so it keeps no signature. This must stay after the
  // field copies, which bring in the source's firma_leida and firma_propia.
  firma.Clear();
  firma_leida = 0;
  firma_propia = 0;
  firma_conservada = 0;
  Marca_Modificado();
  recalcular_ = 1;
  Recalculate();
}

// ---- Context menu ----

bool TVolGPS::Construye_Menu(TVectorComandas& lista, int flags) {
  // Bit 0 becomes a and bit 1 becomes b, so flags = 2 gives a false and b true. The -1 stands for
  // no point, as this form of the call knows of none.
  return Construye_Menu(lista, (flags & 1) != 0, (flags & 2) != 0, -1);
}

// Fills lista in the order shown to the user. b moves command 786 from the last submenu up to the
// first level and puts 123 in the place of 761; the segment submenu appears only when both a and b
// are false. punto matters only for the attachment entries.
bool TVolGPS::Construye_Menu(TVectorComandas& lista, bool a, bool b, int punto) {
  lista.Anyade_Comando(751, true, "");
  lista.Anyade_Comando(750, false, "");
  lista.Anyade_Comando(758, false, "");
  if (b) lista.Anyade_Comando(786, false, "");
  lista.Anyade_Comando(759, false, "");
  lista.Anyade_Comando(753, false, "");
  if (Valido(punto)) {
    // The point's own attachments win. Only when it has none, or an empty list, are those of its
    // segment used, and these hang from the segment's first point.
    const TVecFitxCont* adj = puntos[punto].Adjuntos();
    if (adj == nullptr || adj->Count() == 0) {
      const TDatosTramoTrack* r = puntos[Inicio_Tramo(punto)].Tramo();
      adj = r != nullptr ? r->adjuntos : nullptr;
    }
    const DString titulo = LanguageText("ZarerADE", 137);
    // A single attachment becomes a direct command, its file name added to the title; if
    // Busca_Tipo(5) finds nothing, the title stands alone. Several become a submenu in which every
    // entry has the same command number, so the full path goes along to tell them apart.
    if (adj != nullptr && adj->Count() == 1) {
      const TFitxCont* f = adj->Busca_Tipo(5);
      const DString nombre = f != nullptr ? FileNameOf(f->Ruta().Text()) : DString();
      lista.Anyade_Comando(150, true, (titulo + nombre).Text());
    } else if (adj != nullptr && adj->Count() > 1) {
      auto* sub = new TVectorComandas;
      for (int i = 0; i < adj->Count(); ++i) {
        const TFitxCont* f = adj->At(i);
        sub->Anyade_Comando(150, false, FileNameOf(f->Ruta().Text()).Text(), f->Ruta().Text());
      }
      lista.Anyade_Submenu(titulo.Text(), sub);
    }
  }
  lista.Anyade_Comando(TComanda::kSeparador, false, "");
  lista.Anyade_Comando(755, false, "");
  lista.Anyade_Comando(b ? 123 : 761, false, "");
  for (int i = 0; i < 3; ++i) lista.Anyade_Comando(TComanda::kSeparador, false, "");
  auto* gps = new TVectorComandas;
  gps->Anyade_Comando(756, false, "");
  lista.Anyade_Submenu(LanguageText("ZarerADE", 96).Text(), gps);
  if (!a && !b) {
    auto* tramos = new TVectorComandas;
    tramos->Anyade_Comando(767, false, "");
    tramos->Anyade_Comando(768, false, "");
    tramos->Anyade_Comando(769, false, "");
    tramos->Anyade_Comando(TComanda::kSeparador, false, "");
    lista.Anyade_Submenu(LanguageText("Vuelos", 216).Text(), tramos);
  }
  lista.Anyade_Comando(TComanda::kSeparador, false, "");
  auto* menu = new TVectorComandas;
  // The counterpart of the test near the top: 786 is in the menu exactly once, here or on the
  // first level.
  if (!b) menu->Anyade_Comando(786, false, "");
  menu->Anyade_Comando(2206, false, "");
  menu->Anyade_Comando(2207, false, "");
  menu->Anyade_Comando(2209, false, "");
  menu->Anyade_Comando(754, false, "");
  lista.Anyade_Submenu(LanguageText("Menu", 150).Text(), menu);
  return true;
}

// ---- A field edited as text ----

void TVolGPS::Asigna_Val_Campo_Texto(int campo, const char* texto_c, double numero) {
  // A null pointer is read as empty text, so the cases below need no test for it.
  const DString texto(texto_c != nullptr ? texto_c : "");
  switch (campo) {
    case ct::kPiloto: piloto = texto; break;
    case ct::kLugar: lugar = texto; break;
    case ct::kZonaHoraria:
      // zona_propia is set only if the text can be read as a zone.
      if (zona_horaria.Parse(texto)) zona_propia = 1;
      break;
    case ct::kSegundoTripulante: segundo_tripulante = texto; break;
    case ct::kFecha:
      // The date comes from numero, in seconds, and only when the text is empty. The signature is
      // dropped along with the change because the points' times are part of what was signed.
      if (texto.IsEmpty() && numero >= 0) {
        TTemps fecha;
        fecha.FromSeconds(numero);
        Cambia_Fecha(fecha);
        Borra_Firma_IGC();
      }
      break;
    case ct::kDescripcion: descripcion = texto; break;
    case ct::kTipoPlaneador: tipo_planeador = texto; break;
    case ct::kIdPlaneador: id_planeador = texto; break;
    case ct::kPolar: polar = texto; break;
    case ct::kIdCompeticion: id_competicion = texto; break;
    case ct::kClaseCompeticion: clase_competicion = texto; break;
    case ct::kAncho: ancho = texto.ToInt(); break;
    // The colour is written as a decimal number; text that does not begin with one gives 0.
    case ct::kColor: Pon_Color(static_cast<uint32_t>(std::strtoul(texto.Text(), nullptr, 10))); break;
    case ct::kIcono3D: icono_3d = texto; break;
    case ct::kAnchoMetros: ancho_metros = numero; break;
    case ct::kAterrizaje: aterrizaje = texto; break;
    case ct::kEstiloLinea: estilo = static_cast<int32_t>(numero); break;
    case ct::kMasa: masa = numero; break;
    case ct::kCoefArrastre: coef_arrastre = numero; break;
    case ct::kNombreCorto: nombre_corto = texto; break;
    default:
      // The remaining fields can be set only on an editable track of exactly two points, its start
      // and its end. Asigna_Campo_Vuelo_Manual() uses points 0 and 1 without checking, so this
      // test must stay ahead of the call.
      if (campos_editables && puntos.Count() == 2) Asigna_Campo_Vuelo_Manual(campo, texto, numero);
      break;
  }
  Marca_Modificado();
  recalcular_ = 1;
  Recalculate();
}

// Sets one value of a two-point flight. When numero is practically zero and there is text, the
// number is read from the text: "1500" with numero 0 gives 1500. It is then converted from the
// display units of the field, so the cases that use base need no conversion of their own.
void TVolGPS::Asigna_Campo_Vuelo_Manual(int campo, const DString& texto, double numero) {
  if (!texto.IsEmpty() && std::fabs(numero) < 0.0001) numero = texto.ToDouble();
  const double base = FromDisplayUnits(numero, Tipo_Valor_Campo(campo));
  TPuntVol& a = puntos[0];
  TPuntVol& b = puntos[1];
  switch (campo) {
    case ct::kAscensoMaximo: ascenso_reportado = static_cast<float>(base); break;
    case ct::kDescensoMaximo: descenso_reportado = static_cast<float>(base); break;
    case ct::kDistanciaDirecta: distancia_reportada = base; break;
    case ct::kDuracion: {
      TDifTemps d;
      // The start stays and the end moves; text that is no duration changes nothing.
      if (d.Parse(texto)) b.Pon_Tiempo(a.Tiempo() + d);
      break;
    }
    case ct::kHoraInicio: {
      TTemps hora;
      if (!hora.ParseTime(texto)) break;
      // Taken before the start moves, so that the end can follow it and the flight keeps its
      // length.
      const double duracion = b.Segundos() - a.Segundos();
      // The time of day is local: the track's offset (UTC minus local) brings it to UTC.
      TTemps local = a.Tiempo() - Retorna_Zona_Horaria();
      // Only the time of day is replaced, so the local date stays. With an offset of -2 h, a start
      // at 10:00 UTC is 12:00 local; entering 09:30 gives 07:30 UTC, and an end at 11:15 UTC moves
      // to 08:45.
      local.hour = hora.hour;
      local.minute = hora.minute;
      local.seconds = hora.seconds;
      a.Pon_Tiempo(local + Retorna_Zona_Horaria());
      b.Pon_Segundos(a.Segundos() + duracion);
      break;
    }
    // The cast drops the fraction: 1234.8 is stored as 1234.
    case ct::kAltitudMaxima: altitud_maxima_reportada = static_cast<int32_t>(base); break;
    case ct::kAltitudMinima: altitud_minima_reportada = static_cast<int32_t>(base); break;
    // The initial and final altitudes go into the points themselves, unlike the reported maximum
    // and minimum above.
    case ct::kAltitudInicial: a.Pon_Altura(static_cast<float>(base)); break;
    case ct::kAltitudFinal: b.Pon_Altura(static_cast<float>(base)); break;
    default: break;
  }
}

// ---- Stationary ends ----

int TVolGPS::Fin_Parada(int desde, int paso, int tope) const {
  // Grows a box point by point from desde and returns the index of the first point that makes it
  // too long or too high, or tope if none does. tope itself is not examined, and paso is 1 or -1
  // for the direction.
  TRectProy caja;
  int i = desde;
  for (; i != tope; i += paso) {
    caja.Extiende(puntos[i].posicion);
    caja.Ordena();
    if (caja.Lado_Mayor() > kLadoParada || caja.Desnivel() > kDesnivelParada) break;
  }
  return i;
}

bool TVolGPS::Es_Punto_Parado(int i) const {
  // Both limits must hold: a point climbing at 3 m/s is not stationary, even with no ground speed.
  return Calcula_Velocidad(i, 1) <= kVelocidadParada && std::fabs(Vario_Punto(i)) <= kVarioParada;
}

// Removes the stationary start and end, or with solo_consulta changes nothing and tells whether
// there is something to cut. The answer has a meaning only for the query; a call that cuts returns
// false.
bool TVolGPS::Corta_Paradas(bool solo_consulta) {
  const int n = puntos.Count();
  // The first box starts at point 3, so at least four points are needed.
  if ((!estadisticas.tiene_baro && !estadisticas.tiene_gps && !estadisticas.extension_valida) || n <= 3) return false;
  // Start: the point that left the first box, then back to the last slow point.
  int i = std::min(Fin_Parada(3, 1, n), n - 1);
  while (i > 0 && !Es_Punto_Parado(i)) --i;
  if (!solo_consulta) {
    // If the box is left at point 10 and point 8 is the last slow one before it, points 0 to 7 go
    // and point 8 becomes the first.
    if (i > 0) Borra_Primeros(i);
  } else if (i > 0) {
    return true;
  }
  // Counted again, since the cut at the start may have removed points.
  const int m = puntos.Count();
  if (m < 2) return false;
  // The same search from the last point backwards, then forwards to the first slow point. With 100
  // points, a box left at 80 and a slow point at 83, points 83 to 99 are deleted.
  int j = std::max(Fin_Parada(m - 1, -1, 0), 1);
  while (j < m - 1 && !Es_Punto_Parado(j)) ++j;
  if (!solo_consulta) {
    if (j < m - 1) Borra_Desde(j);
    return false;
  }
  return j < m - 2;
}

// Zero or a negative count leaves the track alone, without even the recalculation.
void TVolGPS::Borra_Primeros(int cuantos) {
  if (cuantos <= 0) return;
  puntos.RemoveWhere([&](int i, const TPuntVol&) { return i < cuantos; });
  Tras_Borrar();
}

// Deletes from indice to the end; a negative index counts as 0 and empties the track.
void TVolGPS::Borra_Desde(int indice) {
  indice = std::max(indice, 0);
  puntos.RemoveWhere([&](int i, const TPuntVol&) { return i >= indice; });
  Tras_Borrar();
}

// The common end of both deletions. The signature no longer matches the points left, so it is
// replaced or dropped before the recalculation.
void TVolGPS::Tras_Borrar() {
  // The first point left must carry the track's first segment as a line start.
  if (puntos.Count() > 0) puntos[0].conectado = 1;
  Marca_Modificado();
  if (firma_propia)
    firma = "G___";
  else
    Borra_Firma_IGC();
  recalcular_ = 1;
  Recalculate();
}

// ---- Splitting ----

bool TVolGPS::Divide(int modo, const Anyade_Track& anyade, int tamanyo) {
  const int n = puntos.Count();
  // Makes a new track from points a to b, both included, and hands it to anyade; nothing here
  // deletes it. The new colour has to come after the copy, which sets this track's colour.
  const auto pieza = [&](int a, int b) {
    auto* t = new TVolGPS(nullptr);
    t->Copia_Datos(*this, a, b);
    t->Pon_Color_Nuevo();
    return anyade(t);
  };
  // Mode 0 cuts where a point is not connected to the one before and their times differ by more
  // than 600 s either way. The loop stops short of the last two points, so after a cut the final
  // piece has at least three. Without a cut the whole track goes out as one piece.
  if (modo == 0) {
    if (n == 0) return false;
    int inicio = 0;
    for (int k = 1; k < n - 2; ++k)
      if (!puntos[k].conectado &&
          std::fabs(puntos[k].Segundos() - puntos[k - 1].Segundos()) > 600.0) {
        pieza(inicio, k - 1);
        inicio = k;
      }
    return pieza(inicio, n - 1);
  }
  if (modo == 1 && tamanyo > 249 && n >= tamanyo) {
    // Neighbouring pieces share a point, so the line has no gap between them. With tamanyo 250 and
    // 500 points, paso is 249 and the pieces are 0..249, 249..498 and 498..499.
    const int paso = tamanyo - 1;
    const int piezas = (n - 1) / paso + 1;
    bool ok = false;
    for (int k = 0; k < piezas; ++k) {
      const int a = k * paso;
      if (a > n - 1) break;
      ok = pieza(a, std::min((k + 1) * paso, n - 1));
    }
    return ok;
  }
  return false;
}

// ---- Times from a speed ----

void TVolGPS::Pon_Tiempos_Velocidad(const TTemps& inicio, double velocidad) {
  Borra_Firma_IGC();
  // A speed near zero or negative is refused, as the legs are divided by it.
  if (puntos.Count() == 0 || velocidad < 0.0001) return;
  double t = inicio.ToSeconds();
  puntos[0].Pon_Tiempo(inicio);
  for (int k = 1; k < puntos.Count(); ++k) {
    // t keeps the running sum, so each time is the start plus the path so far over the speed: a
    // leg of 300 at speed 10 adds 30 s.
    t += Distancia_Track(puntos[k - 1].posicion, puntos[k].posicion) / velocidad;
    puntos[k].Pon_Segundos(t);
  }
  Marca_Modificado();
  recalcular_ = 1;
  Recalculate();
}
