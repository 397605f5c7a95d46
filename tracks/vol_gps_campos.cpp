// The data fields of a track: whole-track values, point values, value ranges, the
// field groups, editing and choices, and the state of the track at a moment.
#include <algorithm>
#include <cmath>

#include "core/filenames.h"
#include "core/units.h"
#include <string_view>
#include <vector>
#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "graphics/idc.h"
#include "geodesy/distancias.h"
#include "services/idioma.h"
#include "tracks/campos_track.h"
#include "tracks/distancia_track.h"
#include "tracks/vol_gps.h"

namespace ct = campos_track;

namespace {

constexpr const char* kErrorGlobal = "Undef. error in TVolGPS::Retorna_Val_Campo_Global";

// The names of the drawing layer's pen styles, by style number: the choices of the
// track's line style.
const std::vector<DString>& Estilos_Linea() {
  // Filled on the first call and kept for the rest of the run, so each later call returns the same
  // vector. A name's index is its style number, which both the line style's text and its list of
  // choices rely on.
  static const std::vector<DString> nombres = [] {
    std::vector<DString> l;
    IDC::FillPenStyleNames(l);
    return l;
  }();
  return nombres;
}

// Gives a length of time in seconds as text, with TDifTemps doing the formatting; the duration
// fields and the time zone share it.
DString Duracion_Texto(double s) {
  DString out;
  TDifTemps(s).Text(out);
  return out;
}

// The caption of a common button without its '&'.
DString Boton(int n) {
  // The '&' marks a button's keyboard shortcut and would show as a plain character in a value, so
  // the caption is copied without it.
  DString t = LanguageText("Windows", n);
  DString out;
  for (int i = 0; i < t.Length(); ++i)
    if (t.CharAt(i) != '&') out.AppendChar(t.CharAt(i));
  return out;
}
// Borrows the captions of two common buttons, number 7 for true and 8 for false, so the answers
// follow the interface language.
DString Si_No(bool si) { return Boton(si ? 7 : 8); }

// The value keeps x as it is, while the text drops any fraction: 12.7 stays 12.7 in valor and
// reads "12".
void Valor_Y_Texto(TValCampo& v, double x) {
  v.valor = x;
  v.texto.Format("%d", static_cast<int>(x));
}

// True only if the code names a known sensor type and the list of point extensions holds that
// type. The id is tested first, so an unknown code is never searched for.
bool Canal(const Vector<TCampoPuntVol>& ext, const char* codigo) {
  const int id = Tipo_Sensor_Por_Codigo(codigo);
  return id >= 0 && Busca_Campo_Punto(ext, id) >= 0;
}

}  // namespace

// ---- Whole-track values ----

bool TVolGPS::Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) {
  // Cleared before anything else, so a value object reused by the caller carries nothing over, and
  // an unknown field leaves an empty text and 0.
  valor.texto.Clear();
  valor.valor = 0;
  // Any exception raised while the value is computed or formatted ends here as an error text and a
  // false result, so callers see a failed field and not an exception.
  try {
    bool formatear = true;
    // formatear starts true and Campo_Global turns it off when the text is already final. A false
    // result means the field has no value of this kind, not that the track lacks data.
    if (!Campo_Global(campo, valor, formatear)) return false;
    if (formatear) FormatFieldValue(campo, valor, bruto, con_unidad);
    return true;
  } catch (...) {
    valor.texto = kErrorGlobal;
    return false;
  }
}

// Fills v with the unconverted value, the text or both, and leaves units to the caller's
// formatting step. Returns false only for the symbol and for ids it does not know; a field that
// merely lacks data returns true with the text for no value or an empty one.
bool TVolGPS::Campo_Global(int campo, TValCampo& v, bool& formatear) {
  const TTemps ini = Hora_Inicio_Local(), fin = Hora_Final_Local();
  // The track's duration in seconds, from first to last time; the moving time, mean powers and
  // mean vertical speed below all derive from it.
  const double D = SecondsBetween(fin, ini).value;
  const bool mismo_dia = ini.SameDay(fin);
  int alt_max, alt_min;
  Altitudes_Extremas(alt_max, alt_min);
  const int N = puntos.Count();
  const bool con_altura = Retorna_Indicador_3();
  const bool extension_ok = estadisticas.extension_valida != 0;
  // The text that stands for no value is shown as it is (formatting would turn it
  // into the number 0).
  const auto sin_valor = [&]() {
    // Used as "return sin_valor(), true": the comma runs this first and then returns true, because
    // the field exists even though a track of fewer than two points has no value for it. It also
    // keeps puntos[0] and puntos[N - 1] from being read on an empty track.
    v.texto = LanguageText("Vuelos", 20);
    formatear = false;
  };
  // Drops the fraction of each altitude before any subtraction, so differences agree with the
  // whole start and end altitudes shown. With 812.2 and 650.9 the difference is 812 - 650 = 162,
  // not 161.3.
  const auto alt_entera = [&](int i) { return static_cast<double>(static_cast<int>(puntos[i].Altura())); };
  // A statistic of the altitudes: none without altitudes (an empty text, as a
  // route's), not "0 m" nor a number made of the missing altitude's marker.
  const auto de_altitudes = [&](double x) { formatear = AltitudeStatisticValue(con_altura, x, v); };
  DString t;
  switch (campo) {
    case ct::kNombre: v.texto = Nombre(); break;
    case ct::kPiloto: v.texto = Retorna_Piloto(); break;
    case ct::kLugar: v.texto = lugar; break;
    case ct::kZonaHoraria:
      // The track's own time zone wins; otherwise the text shows the general offset behind a
      // caption, which tells the reader that the zone was not set in the track.
      if (zona_propia) {
        v.texto = Duracion_Texto(zona_horaria.value);
      } else {
        v.texto.Format(" %s %s ", LanguageText("Vuelos", 29).Text(), Duracion_Texto(TimeZoneOffset.value).Text());
      }
      break;
    case ct::kAscensoMaximo: de_altitudes(Ascenso_Maximo()); break;
    case ct::kDescensoMaximo: de_altitudes(Descenso_Maximo()); break;
    case ct::kSegundoTripulante: v.texto = segundo_tripulante; break;
    case ct::kDistanciaDirecta:
      if (N < 2) return sin_valor(), true;
      // A reported distance above 0.5 takes precedence over the straight line from the first point
      // to the last.
      v.valor = distancia_reportada > 0.5 ? distancia_reportada
                                          : Distancia_Track(puntos[0].posicion, puntos[N - 1].posicion);
      v.texto.Format("%03f", v.valor);
      break;
    case ct::kDuracion: v.valor = D; v.texto = Duracion_Texto(D); break;
    case ct::kFecha:
      // A track without times (drawn, or converted from a route) has no date:
      // its cell stays empty rather than read as a date.
      if (tiempos_invalidos) {
        formatear = false;
      } else {
        v.valor = ini.ToSeconds();
        ini.DateText(v.texto);
      }
      break;
    case ct::kHoraInicio:
    case ct::kHoraFinal: {
      const TTemps& x = campo == ct::kHoraInicio ? ini : fin;
      // When the track starts and ends on the same day the time is enough. One running from 23:50
      // to 00:20 gets the date in both fields, or the end would seem to precede the start.
      if (mismo_dia) x.TimeText(v.texto); else x.DateTimeText(v.texto);
      break;
    }
    case ct::kLongitud: v.valor = estadisticas.longitud; break;
    case ct::kDescripcion: v.texto = descripcion; break;
    case ct::kModeloDispositivo: v.texto = modelo_dispositivo; break;
    case ct::kIdDispositivo: v.texto = id_dispositivo; break;
    case ct::kNumPuntos: Valor_Y_Texto(v, N); break;
    case ct::kIntervaloMedio:
      v.valor = estadisticas.intervalo_medio;
      // Short intervals keep one decimal because it matters there: 1.5 reads "1.5", while 7.8 is
      // cut to "7".
      if (v.valor < 2.5) v.texto.Format("%.1f", v.valor); else v.texto.Format("%d", static_cast<int>(v.valor));
      break;
    case ct::kAltitudValida: v.texto = Si_No(con_altura && extension_ok); break;
    case ct::kAltitudMaxima: de_altitudes(alt_max); break;
    case ct::kAltitudMinima: de_altitudes(alt_min); break;
    case ct::kDesnivel:
      if (N < 2) return sin_valor(), true;
      de_altitudes(alt_entera(N - 1) - alt_entera(0));
      break;
    case ct::kRangoAltitud: de_altitudes(alt_max - alt_min); break;
    // The last argument selects the direction: true adds up the climbs, and false, in
    // kDescensoAcumulado, the descents.
    case ct::kAscensoAcumulado: de_altitudes(static_cast<int>(Desnivel_Acumulado(0, -1, true))); break;
    case ct::kGananciaAltura:
      if (N < 2) return sin_valor(), true;
      // Here the fraction is dropped after the subtraction: a maximum of 1200 and a first point at
      // 650.4 give 549.6, kept as 549.
      de_altitudes(static_cast<int>(alt_max - puntos[0].Altura()));
      break;
    case ct::kVelocidadMaxima: v.valor = estadisticas.velocidad_maxima; break;
    case ct::kVelocidadMedia: v.valor = Velocidad_Media(true); break;
    case ct::kTipoPlaneador: v.texto = tipo_planeador; break;
    case ct::kIdPlaneador: v.texto = id_planeador; break;
    case ct::kNumeroVuelo: v.texto.Format("%d", numero_vuelo); break;
    case ct::kFichero: v.texto = FileNameOf(Nombre().Text()); break;
    case ct::kConAltura: v.texto = Si_No(con_altura); break;
    case ct::kExtensionValida: v.texto = Si_No(extension_ok); break;
    case ct::kAltitudInicial:
    case ct::kAltitudFinal:
      if (N < 2) return sin_valor(), true;
      de_altitudes(alt_entera(campo == ct::kAltitudInicial ? 0 : N - 1));
      break;
    case ct::kFirmado:
      v.texto = Si_No(!firma.IsEmpty());
      // The suffix needs both a signature and the own-signature flag; the flag alone adds nothing.
      if (!firma.IsEmpty() && firma_propia) v.texto += "     (Tarvolin)";
      break;
    case ct::kPolar: v.texto = polar; break;
    case ct::kIdCompeticion: v.texto = id_competicion; break;
    case ct::kClaseCompeticion: v.texto = clase_competicion; break;
    case ct::kDistanciaTarea:
      // The task is optional: a track without one reports a distance of 0.
      v.valor = tarea != nullptr ? tarea->Distancia_Total() : 0.0;
      v.texto.Format("%03f", v.valor);
      break;
    case ct::kEspaciadoMedio: v.valor = estadisticas.espaciado_medio; break;
    case ct::kFechaFinal: fin.DateText(v.texto); break;
    // A symbol has neither number nor text to give, so the caller gets false, as for an unknown
    // field.
    case ct::kSimbolo: return false;
    case ct::kLongitud3D: v.valor = estadisticas.longitud_3d; break;
    case ct::kSensorPresion: v.texto = sensor_presion; break;
    case ct::kPendienteMaxima: de_altitudes(estadisticas.pendiente_maxima); break;
    case ct::kPendienteMinima: de_altitudes(estadisticas.pendiente_minima); break;
    case ct::kAncho: Valor_Y_Texto(v, ancho); break;
    case ct::kTiempoParado: v.valor = estadisticas.tiempo_parado.value; v.texto = Duracion_Texto(v.valor); break;
    case ct::kTiempoMovimiento:
      // Whatever is not stopped time counts as movement: 3600 s in all with 600 s stopped leaves
      // 3000 s.
      v.valor = D - estadisticas.tiempo_parado.value;
      v.texto = Duracion_Texto(v.valor);
      break;
    case ct::kTiempoAscenso: v.valor = estadisticas.tiempo_ascenso.value; v.texto = Duracion_Texto(v.valor); break;
    // Only the size of the area is of interest here, so its sign is dropped.
    case ct::kArea: v.valor = std::fabs(Area()); break;
    case ct::kColor: v.valor = Color(); break;
    case ct::kIcono3D: v.texto = icono_3d; formatear = false; break;
    case ct::kExtensiones:
      for (int i = 0; i < extensiones.Count(); ++i) {
        Nombre_Campo(extensiones[i].campo, t);
        v.texto += t;
        v.texto += ", ";
      }
      break;
    case ct::kAnchoMetros: formatear = GroundWidthValue(ancho_metros, v); break;
    case ct::kAterrizaje: v.texto = aterrizaje; break;
    // Reported energy, when positive, replaces the computed one. kPotenciaMedia makes the same
    // choice, and the two have to stay alike for the mean power to match the energy shown.
    case ct::kEnergia: v.valor = energia_reportada > 0 ? energia_reportada : estadisticas.energia; break;
    case ct::kEstiloLinea:
      v.valor = estilo;
      // The name stands in for the number only when the style is in the table. Any other style
      // keeps its number in valor and goes through the normal formatting.
      if (estilo >= 0 && estilo < static_cast<int>(Estilos_Linea().size())) {
        v.texto = Estilos_Linea()[estilo];
        formatear = false;
      }
      break;
    case ct::kPotenciaMedia: {
      const double e = energia_reportada > 0 ? energia_reportada : estadisticas.energia;
      // Durations of a second or less give 0, which avoids dividing by zero or by a meaningless
      // span. As an example, an energy of 360000 over 3600 s gives 100.
      v.valor = D > 1 ? e / D : 0.0;
      break;
    }
    case ct::kPotenciaAscenso:
      // Uses the climbing energy from the statistics over the climbing time; a reported energy has
      // no part in it, since it covers the whole track.
      v.valor = estadisticas.tiempo_ascenso.value > 1 ? estadisticas.energia_ascenso / estadisticas.tiempo_ascenso.value : 0;
      break;
    case ct::kMasa: v.valor = masa; break;
    case ct::kCoefArrastre: v.valor = coef_arrastre; break;
    case ct::kCadenciaMedia:
    // The array is indexed by the id's distance from the first id of the pair, so the order of the
    // ids must match that of the array. The pulse fields below work the same way.
    case ct::kCadenciaMaxima: v.valor = estadisticas.cadencia[campo - ct::kCadenciaMedia]; break;
    case ct::kPulsoMedio: case ct::kPulsoMaximo: v.valor = estadisticas.pulso[campo - ct::kPulsoMedio]; break;
    case ct::kNombreCorto: v.texto = nombre_corto; break;
    case ct::kDescensoAcumulado: de_altitudes(static_cast<int>(Desnivel_Acumulado(0, -1, false))); break;
    case ct::kVarioMedio:
      if (N < 2) return sin_valor(), true;
      // Net height change over the whole duration, so climbs and descents cancel out: from 300 to
      // 900 in 1200 s gives 0.5. It is 0 when the duration is a second or less.
      de_altitudes(D > 1 ? (alt_entera(N - 1) - alt_entera(0)) / D : 0.0);
      break;
    case ct::kTiempoSubiendo: case ct::kTiempoPlaneando: case ct::kProporcionAscenso: v.texto = "x"; break;
    case ct::kPlaneoTrack:
    case ct::kPlaneoDirecto: {
      if (N < 2) return sin_valor(), true;
      // Positive when the track ends lower than it starts. The glide ratio is distance over this
      // loss: 12000 over 600 gives 20, and a track ending higher gives a negative ratio. A loss or
      // gain of 1 or less yields 0 instead of a huge number.
      const double perdida = alt_entera(0) - alt_entera(N - 1);
      const double d = campo == ct::kPlaneoTrack ? estadisticas.longitud
                                                 : Distancia_Track(puntos[0].posicion, puntos[N - 1].posicion);
      de_altitudes(std::fabs(perdida) > 1 ? d / perdida : 0.0);
      break;
    }
    case ct::kPotenciaPuntos: v.valor = Potencia_Entre(0, N - 1); break;
    case ct::kPendienteMedia:
      if (N < 2) return sin_valor(), true;
      // Net height change per unit of track length, with the same guard against a length near
      // zero.
      de_altitudes(estadisticas.longitud > 1 ? (alt_entera(N - 1) - alt_entera(0)) / estadisticas.longitud : 0.0);
      break;
    default: return false;
  }
  return true;
}

// ---- Point values ----

bool TVolGPS::Retorna_Val_Campo_Punto(int campo, int punto, TValCampo& v, bool bruto, bool con_unidad) {
  // Must come before the clamp below, which needs at least one point for its bounds to be in
  // order. On an empty track v is left untouched.
  if (puntos.Count() == 0) return false;
  v.texto.Clear();
  v.valor = 0;
  bool formatear = true;
  // An index outside the track is moved to the nearest end, so -1 reads point 0. When the field is
  // not a point's, or the point does not have it, the whole-track value is returned, which lets
  // callers ask for any field at any point.
  if (!Campo_Punto(campo, std::clamp(punto, 0, Ultimo()), v, bruto, formatear))
    return Retorna_Val_Campo_Global(campo, v, bruto, con_unidad);
  if (formatear) FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

// Needs an index inside the track. False sends the caller to the whole-track value, so a point
// field with nothing to show must return true to keep its text empty.
bool TVolGPS::Campo_Punto(int campo, int i, TValCampo& v, bool, bool& formatear) {
  const TPuntVol& p = puntos[i];
  double radio = 0, lateral = 0, longitudinal = 0;
  vector2D media;
  switch (campo) {
    case 1:
    case 34: {
      if (tiempos_invalidos) {
        v.texto = LanguageText("Vuelos", 102);
        formatear = false;
        return true;
      }
      // Field 34 is the same moment with the track's zone offset taken off, so its date can
      // differ: 01:00 with an offset of two hours falls on the day before. Fields 2 and 35 form
      // the same pair for the time of day.
      const TTemps t = campo == 1 ? p.Tiempo() : p.Tiempo() - Retorna_Zona_Horaria();
      v.valor = t.ToSeconds();
      t.DateText(v.texto);
      return true;
    }
    case 2:
    case 35: {
      const TTemps t = campo == 2 ? p.Tiempo() : p.Tiempo() - Retorna_Zona_Horaria();
      v.valor = t.ToSeconds();
      t.TimeText(v.texto);
      return true;
    }
    case 3: v.valor = Velocidad_Punto(i); return true;
    case 4: case 5: case 6: case 11: case 12: case 13: case 14: case 24: case 29: case 30: case 36: case 38:
    case 43: case 44: case 50: case 51: case 52: case 56: case 94: case 97: case 331: case 332:
      // The point's own value, unformatted; a field it does not keep is the track's.
      formatear = false;
      return p.Retorna_Val_Campo(campo, v);
    case 8: v.valor = Viento_Velocidad_Punto(i); return true;
    // Turns degrees into radians, so 90 becomes about 1.571.
    case 9: v.valor = Viento_Direccion_Punto(i) * 0.017453292519943295; return true;
    case 10: v.valor = Vario_Punto(i); return true;
    case 15: v.valor = i; v.texto.Format("%d", i); return true;
    case 16: v.valor = Rumbo_Punto(i); return true;
    case 26: case 28: case 40:
      // One call yields all three quantities; the field id then picks the radius (26), the
      // longitudinal (28) or the lateral (40) one.
      Aceleraciones(i, radio, lateral, longitudinal, false, media);
      v.valor = campo == 26 ? radio : (campo == 28 ? longitudinal : lateral);
      return true;
    case 27: v.valor = Potencia_Punto(i); return true;
    case 31: v.valor = Planeo_Punto(i); return true;
    case 60: v.valor = Pendiente(i); return true;
    case ct::kTramo: {
      // A segment's data hang on its first point, so every point of the segment looks there.
      // Without data the text stays empty and the result is still true.
      const TDatosTramoTrack* r = puntos[Inicio_Tramo(i)].Tramo();
      if (r != nullptr) v.texto = r->nombre;
      return true;
    }
    case ct::kDistanciaAdjunto: {
      // Searches backwards from the point before this one, so attachments on the point itself do
      // not count. With none found it stops at point 0 and measures from the start. If point 3 at
      // 400 has an attachment, point 7 at 1000 gives 600.
      int j = i - 1;
      while (j > 0 && puntos[j].Adjuntos() == nullptr) --j;
      v.valor = i == 0 ? 0.0 : p.distancia - puntos[std::max(j, 0)].distancia;
      return true;
    }
    default:
      return false;
  }
}

// ---- Ranges ----

bool TVolGPS::Rango_Valor(int campo, double& minimo, double& maximo, int flags, int primero, int ultimo) {
  // Any nonzero flag asks for raw values, without conversion to the user's unit.
  const bool bruto = flags != 0;
  // The altitude range of the whole track comes straight from the statistics, without a pass over
  // the points. Giving either bound takes the general route below.
  if (campo == 6 && primero < 0 && ultimo < 0) {
    // The statistics keep 10,000 and 0 when no point has an altitude.
    if (estadisticas.altitud_minima > estadisticas.altitud_maxima) return false;
    minimo = estadisticas.altitud_minima;
    maximo = estadisticas.altitud_maxima;
    if (!bruto) {
      // The statistics are in the default unit, so both ends are converted to the current one
      // unless raw values were asked for.
      const int u = CurrentUnit(kMagAltitude);
      minimo = ConvertUnits(minimo, kMagAltitude, DefaultUnit(kMagAltitude), u);
      maximo = ConvertUnits(maximo, kMagAltitude, DefaultUnit(kMagAltitude), u);
    }
    return true;
  }
  // Holds the track for the whole pass, so the points stay put between reading the bounds and the
  // last value. If the lock is not obtained there is no range.
  TThreadBlockElem cerrojo(this, false);
  if (!cerrojo) return false;
  // A negative bound leaves that end open: the last point here, the first one below. Bounds in the
  // wrong order give no range.
  if (ultimo < 0) ultimo = Ultimo();
  if (primero < 0) primero = 0;
  if (ultimo < primero) return false;
  bool hay = false;
  for (int i = primero; i <= ultimo; ++i) {
    TValCampo v;
    // Points without the quantity are skipped. For a whole-track field each point returns the same
    // value, so minimum and maximum come out equal.
    if (!Retorna_Val_Campo_Punto(campo, i, v, bruto, false)) continue;
    // The first value found sets both ends, so what the caller had in the outputs is never
    // compared.
    if (!hay || v.valor < minimo) minimo = v.valor;
    if (!hay || v.valor > maximo) maximo = v.valor;
    hay = true;
  }
  // No point has the quantity: there is no range, and the outputs are untouched.
  return hay;
}

// ---- Field groups, editing, choices ----

void TVolGPS::Retorna_Lista_Campos(TListaCampos& lista) {
  // One row of the table below: a group's registered name, its caption and the fields it holds.
  // Groups and fields are added in the order written.
  struct Grupo {
    const char* nombre;
    const char* seccion;  // null: `entrada` is unused and the caption is `fijo`
    int entrada;
    const char* fijo;
    std::initializer_list<int> campos;
  };
  const Grupo grupos[] = {
      {"Trk:Track Data", "Opciones", 90, nullptr,
          {ct::kFichero, ct::kPiloto, ct::kSegundoTripulante, ct::kLugar, ct::kAterrizaje, ct::kDescripcion,
           ct::kDatoSinNombre}},
      {"Trk:Time", "Vuelos", 251, nullptr,
          {ct::kFecha, ct::kHoraInicio, ct::kHoraFinal, ct::kDuracion, ct::kZonaHoraria, ct::kTiempoParado,
           ct::kTiempoMovimiento, ct::kTiempoAscenso}},
      {"Trk:Points", "Vuelos", 252, nullptr, {ct::kNumPuntos, ct::kIntervaloMedio, ct::kExtensiones}},
      {"Trk:View", "Menu", 32, nullptr,
          {ct::kAncho, ct::kAnchoMetros, ct::kColor, ct::kEstiloLinea, ct::kSimbolo, ct::kIcono3D}},
      {"Trk:GPS", nullptr, 0, "GPS", {ct::kModeloDispositivo, ct::kSensorPresion, ct::kIdDispositivo, ct::kFirmado}},
      {"Trk:Dist", "Vuelos", 250, nullptr, {ct::kLongitud, ct::kLongitud3D, ct::kDistanciaDirecta, ct::kArea}},
      {"Trk:Vels", "Vuelos", 248, nullptr, {ct::kVelocidadMedia, ct::kVelocidadMaxima, ct::kVelocidadAscenso}},
      {"Trk:Alts", "Vuelos", 249, nullptr,
          {ct::kAltitudValida, ct::kAltitudMaxima, ct::kAltitudMinima, ct::kAltitudInicial, ct::kAltitudFinal,
           ct::kGananciaAltura, ct::kDesnivel, ct::kRangoAltitud, ct::kAscensoAcumulado, ct::kDescensoAcumulado,
           ct::kAscensoMaximo, ct::kDescensoMaximo, ct::kPendienteMaxima, ct::kPendienteMinima}},
      {"Trk:igc", nullptr, 0, "IGC", {ct::kTipoPlaneador, ct::kIdPlaneador, ct::kIdCompeticion, ct::kClaseCompeticion}},
      {"Trk:energy", "Vuelos", 296, nullptr,
          {ct::kMasa, ct::kCoefArrastre, ct::kEnergia, ct::kPotenciaMedia, ct::kPotenciaAscenso}},
  };
  // Cadence and pulse fields are offered only if the points carry those sensors; otherwise the
  // groups would list fields with nothing behind them.
  const bool rpm = Canal(extensiones, "RPM"), pul = Canal(extensiones, "PUL");
  for (const Grupo& g : grupos) {
    const DString titulo = g.seccion != nullptr ? LanguageText(g.seccion, g.entrada) : DString(g.fijo);
    // The group itself is registered as a field under its name, and its members are then added to
    // the entry returned. If there is no entry, the whole group is skipped.
    TDatosCampo* d = Anyade_Campo(lista, Registra_Campo(g.nombre, titulo.Text(), -1));
    if (d == nullptr) continue;
    for (int id : g.campos) Anyade_Campo_Elemento(*d, id);
    // Compares the characters, not the pointers. These names must match the table's, or the
    // cadence and pulse fields silently disappear from their groups.
    const bool vels = std::string_view(g.nombre) == "Trk:Vels", energia = std::string_view(g.nombre) == "Trk:energy";
    if (vels && rpm) {
      Anyade_Campo_Elemento(*d, ct::kCadenciaMedia);
      Anyade_Campo_Elemento(*d, ct::kCadenciaMaxima);
    }
    if (energia && pul) {
      Anyade_Campo_Elemento(*d, ct::kPulsoMedio);
      Anyade_Campo_Elemento(*d, ct::kPulsoMaximo);
    }
  }
}

// Three classes of field: those the user may always edit, those that depend on the track's
// setting, and the rest, which are read-only.
bool TVolGPS::Es_Campo_Editable(int campo) {
  switch (campo) {
    case ct::kPiloto: case ct::kLugar: case ct::kZonaHoraria: case ct::kSegundoTripulante: case ct::kDescripcion:
    case ct::kTipoPlaneador: case ct::kIdPlaneador: case ct::kPolar: case ct::kIdCompeticion:
    case ct::kClaseCompeticion:
    case ct::kSimbolo: case ct::kAncho: case ct::kColor: case ct::kIcono3D: case ct::kAnchoMetros:
    case ct::kAterrizaje: case ct::kEstiloLinea: case ct::kMasa: case ct::kCoefArrastre: case ct::kNombreCorto:
      return true;
    case ct::kFecha: case ct::kAscensoMaximo: case ct::kDescensoMaximo: case ct::kDistanciaDirecta: case ct::kDuracion:
    case ct::kHoraInicio: case ct::kAltitudMaxima: case ct::kAltitudMinima: case ct::kAltitudInicial:
    case ct::kAltitudFinal:
      // Dates, durations and altitudes normally follow from the points, so they open for editing
      // only when the track says so.
      return campos_editables != 0;
    default:
      return false;
  }
}

// Only the line style has a fixed list of choices. Each option's value is the style number that
// kEstiloLinea later looks up in the same table. Options are added to whatever the list already
// holds.
bool TVolGPS::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  if (campo != ct::kEstiloLinea) return false;
  const std::vector<DString>& nombres = Estilos_Linea();
  for (int i = 0; i < static_cast<int>(nombres.size()); ++i) opciones.Insert(new TValCampo(i, nombres[i].Text()));
  return true;
}

// ---- State at a moment ----

namespace {

// a + (b - a) f
double Interpola(double a, double b, double f) { return a + (b - a) * f; }

// Adds a single turn, so the angle must be above -2 pi: -0.5 becomes about 5.783. Angles that are
// not negative pass unchanged.
double Normaliza_2Pi(double a) { return a < 0 ? a + 2 * kPi : a; }

// From the earlier leg's course to the later one's, linearly in time between their
// middle times, never the long way round.
double Mezcla_Rumbos(double c0, double t0, double c1, double t1, double t) {
  // Without a time span between the two middles there is nothing to interpolate, and the division
  // below would be by zero.
  if (t1 <= t0) return c1;
  // Raises the later course by a turn so that the difference is never negative. From 3.0 to -3.0,
  // the latter becomes 3.283 and the turn is 0.283, across the half-circle mark.
  if (c1 < c0) c1 += 2 * kPi;
  double d = c1 - c0;
  // More than half a turn means the other way is shorter. From 0.5 to 0 the difference is first
  // 5.783, which becomes -0.5.
  if (d > kPi) d = -(2 * kPi - d);
  return Normaliza_2Pi(c0 + d * (t - t0) / (t1 - t0));
}

}  // namespace

// Course (mathematical angle) of the leg a -> b; `hay` false when it moves 0.1 m or
// less east-west (and, unless `norte_sur`, whatever it does north-south).
double TVolGPS::Rumbo_Tramo_Estado(int a, int b, bool norte_sur, bool& hay) const {
  hay = false;
  // Callers pass neighbours that may lie before the first point or after the last; this check
  // turns them into "no course" before the points are read.
  if (!Valido(a) || !Valido(b)) return 0.0;
  vector2D d;
  if (!Vector_UTM_Entre(puntos[a].posicion, puntos[b].posicion, d)) return 0.0;
  hay = std::fabs(d.x) > 0.1 || (norte_sur && std::fabs(d.y) > 0.1);
  // Zero is east and pi/2 north, counterclockwise, in the range -pi to pi. Callers bring it to 0
  // to 2 pi.
  return hay ? std::atan2(d.y, d.x) : 0.0;
}

// Finds the leg b - 1 to b for the moment and interpolates along it the quantities requested in
// e.peticion. Quantities not requested keep what the caller had in e, except those reset at the
// start. False means no lock or no points.
bool TVolGPS::Estado_En_Tiempo(const TTemps& tiempo, TEstadoTrack& e) {
  TThreadBlockElem cerrojo(this, false);
  if (!cerrojo) return false;
  e.rumbo = e.inclinacion = e.valor_campo = 0;
  e.adjuntos = nullptr;
  e.tiempo_en_tramo = 0;
  e.pasado_final = 0;
  if (puntos.Count() == 0) return false;
  const int b = Indice_Punto_Tiempo(tiempo, true);
  const uint32_t q = e.peticion;
  // There is no earlier point to interpolate from, so the first point's values are given as they
  // are, whatever was requested. Speeds and course are 0.
  if (b == 0) {
    const TPuntVol& p = puntos[0];
    e.interpolado = 0;
    e.posicion = p.posicion;
    e.altitud_gps = p.Altitud_GPS().value_or(kAltitudSinDato);
    e.altitud_baro = p.Altitud_Baro().value_or(kAltitudSinDato);
    e.vario = Vario_Punto(0);
    e.velocidad_aire = e.velocidad = 0;
    return true;
  }
  e.interpolado = 1;
  const TPuntVol& p0 = puntos[b - 1];
  const TPuntVol& p1 = puntos[b];
  const double t0 = p0.Segundos(), t1 = p1.Segundos(), pedido = tiempo.ToSeconds();
  double t = pedido;
  // Up to a second past the leg's end the values are extrapolated: on a 10 s leg, half a second
  // past gives a fraction of 1.05. Beyond that the track counts as over and the time is held at
  // the end, so the fraction is 1.
  if (t > t1 + 1.0) {
    e.pasado_final = 1;
    t = t1;
  }
  // Two points with the same time give 0, that is, the earlier point's values.
  const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
  if (q & TEstadoTrack::kInclinacion) {
    double r, lat0, lat1, lon;
    vector2D m;
    Aceleraciones(b - 1, r, lat0, lon, false, m);
    Aceleraciones(b, r, lat1, lon, false, m);
    // The bank angle is the arctangent of lateral acceleration over gravity, so 9.8 sideways gives
    // pi/4. The angles are interpolated, not the accelerations; the other outputs of the calls are
    // discarded.
    e.inclinacion = Interpola(std::atan(lat0 / 9.8), std::atan(lat1 / 9.8), f);
  }
  if (q & TEstadoTrack::kPosicion) {
    // Copies the whole position first so that any member not interpolated below still has a value.
    e.posicion = p1.posicion;
    e.posicion.lon = Interpola(p0.posicion.lon, p1.posicion.lon, f);
    e.posicion.lat = Interpola(p0.posicion.lat, p1.posicion.lat, f);
    e.posicion.altitud = static_cast<float>(Interpola(p0.Altura(), p1.Altura(), f));
  }
  // A device altitude that is none takes part as the own files' number for none.
  const auto gps = [](const TPuntVol& p) { return p.Altitud_GPS().value_or(kAltitudSinDato); };
  const auto baro = [](const TPuntVol& p) { return p.Altitud_Baro().value_or(kAltitudSinDato); };
  if (q & TEstadoTrack::kAltitudGPS) e.altitud_gps = Interpola(gps(p0), gps(p1), f);
  if (q & TEstadoTrack::kAltitudBaro) e.altitud_baro = Interpola(baro(p0), baro(p1), f);
  if (q & TEstadoTrack::kVelocidadAire) e.velocidad_aire = Interpola(p0.Velocidad_Aire(), p1.Velocidad_Aire(), f);
  if (q & TEstadoTrack::kVelocidad) e.velocidad = Interpola(Velocidad_Punto(b - 1), Velocidad_Punto(b), f);
  if (q & TEstadoTrack::kVario) e.vario = Interpola(Vario_Punto(b - 1), Vario_Punto(b), f);
  if (q & TEstadoTrack::kCampo) {
    TValCampo v0, v1;
    // Raw values are requested so that the result is free of unit conversion; the caller sees the
    // field's own scale.
    Retorna_Val_Campo_Punto(e.campo, b - 1, v0, true, false);
    Retorna_Val_Campo_Punto(e.campo, b, v1, true, false);
    e.valor_campo = Interpola(v0.valor, v1.valor, f);
  }
  if (q & TEstadoTrack::kAdjuntos) {
    // The earlier point's own attachments come first, and only without them does the segment
    // supply its own.
    e.adjuntos = p0.Adjuntos();
    if (e.adjuntos == nullptr) {
      const int s = Inicio_Tramo(b - 1);
      if (puntos[s].Tramo() != nullptr) e.adjuntos = puntos[s].Tramo()->adjuntos;
      // Measured from the segment's first point with the requested time, not the held one, so it
      // goes on growing after the track has ended. It stays 0 when the point has its own
      // attachments.
      e.tiempo_en_tramo = pedido - puntos[s].Segundos();
    }
  }
  const bool norte_sur = (q & TEstadoTrack::kRumboNorteSur) != 0;
  bool hay;
  const double c = Rumbo_Tramo_Estado(b - 1, b, norte_sur, hay);
  // The leg hardly moves, so it has no course: e.rumbo stays 0, and the rest of the state is still
  // valid.
  if (!hay) return true;
  // A leg's course is taken to hold at its middle time, and in between it turns gradually. With
  // legs from 0 to 10 s and 10 to 20 s, the courses hold at 5 and 15, and at 10 s the result is
  // halfway between them.
  const double tm = (t0 + t1) * 0.5;
  bool hay_vecino;
  if (t < tm) {
    // In the first half of the leg the blend is with the previous one. On the first leg b - 2 is
    // not a point, hay_vecino is false, and the leg's own course is used without reading puntos[b
    // - 2].
    const double cv = Rumbo_Tramo_Estado(b - 2, b - 1, true, hay_vecino);
    e.rumbo = hay_vecino ? Mezcla_Rumbos(cv, (puntos[b - 2].Segundos() + t0) * 0.5, c, tm, t) : Normaliza_2Pi(c);
  } else {
    // The second half blends with the next leg in the same way; on the last leg there is none and
    // the course stays constant. Neighbours count north-south movement whatever the request says.
    const double cv = Rumbo_Tramo_Estado(b, b + 1, true, hay_vecino);
    e.rumbo = hay_vecino ? Mezcla_Rumbos(c, tm, cv, (t1 + puntos[b + 1].Segundos()) * 0.5, t) : Normaliza_2Pi(c);
  }
  return true;
}
