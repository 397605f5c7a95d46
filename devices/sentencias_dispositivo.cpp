#include "devices/sentencias_dispositivo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/iconos_garmin.h"
#include "platform/codepage.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tracks/punt_vol.h"

namespace {

constexpr double kPieAMetro = 0.3048;

[[noreturn]] void Falla(int codigo, const char* texto, const TSentenciaNMEA& s) {
  LanzaError(codigo, texto, s.raw_text.Text());
}

// A sentence's fault: its language entry (Comunicaciones).
[[noreturn]] void Falla(int codigo, int entrada, const TSentenciaNMEA& s) {
  Falla(codigo, LanguageText("Comunicaciones", entrada).Text(), s);
}

// Fields 1-4 as a position moved from `datum` (-1: taken as it is).
void LeePosicion(const TSentenciaNMEA& s, int datum, TPuntoCoord& pos, const char* error) {
  if (!Lee_Coordenada(s.Campo(1), s.Campo(2), s.Campo(3), s.Campo(4), datum, pos)) Falla(1, error, s);
}

// Characters [desde, desde + n) of a field known to hold them.
DString Trozo(const char* campo, int desde, int n) {
  DString t;
  t.Assign(campo + desde, n);
  return t;
}

int Entero(const char* campo, int desde, int n) { return Trozo(campo, desde, n).ToInt(); }

void PonSimbolo(TBaliza& b, const DString& nombre) {
  if (nombre.IsEmpty()) return;
  b.Pon_Simbolo(nombre.Text());
  b.simbolo = Busca_Id_Icono_Garmin(nombre.Text());
}

// The waypoint's name as a device shows it: plain upper-case ASCII, at most n.
DString NombreDispositivo(const TBaliza& b, int n) { return Texto_Seguro(b.Nombre_ASCII().Text(), n); }

DString Relleno(DString t, int n) {
  while (t.Length() < n) t += ' ';
  return t.Substring(0, n);
}

// Whole metres, saturated so a damaged altitude cannot overflow the conversion.
int MetrosEnteros(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9)));
}

// Appends a copy of the set's waypoint of that name to the route.
void AnyadeParada(const TSentenciaNMEA& s, const TBalizas& balizas, const char* nombre, TRutaNMEA& ruta,
                  int error) {
  const int i = balizas.Busca_Baliza(nombre);
  if (i < 0) Falla(0, error, s);
  auto* copia = new TBaliza();
  copia->Copia(*balizas.Retorna_Baliza(i));
  ruta.balizas->Anyade_Baliza(copia, -1, false);
}

}  // namespace

// ----------------------------------------------------------------------- readers

void Lee_WPL_MLR(const TSentenciaNMEA& s, TBaliza& b) {
  if (s.Num_Campos() < 6) Falla(1, 96, s);
  LeePosicion(s, -1, b.posicion, "NMEA-MLR: Position syntax Error");
  const char* texto = s.Campo(5);
  const size_t n = std::strlen(texto);
  if (platform::Utf8Length(texto) <= 9) Falla(1, 97, s);
  // Columns count characters: a name the receiver wrote with accented letters
  // reads in UTF-8, where they take two bytes.
  size_t simbolo = 0;
  for (int k = 0; k < 6; ++k) simbolo = platform::Utf8Next(texto, n, simbolo);
  b.nombre = Trozo(texto, 0, static_cast<int>(simbolo));
  b.nombre.Trim();
  PonSimbolo(b, Nombre_Icono_Por_Letra(texto[simbolo]));
  b.comentario = texto + platform::Utf8Next(texto, n, simbolo);
  while (b.comentario.Length() > 0 && b.comentario.CharAt(b.comentario.Length() - 1) == '-')
    b.comentario.Assign(b.comentario.Text(), b.comentario.Length() - 1);
}

// Field 5: "NNNNNN A AAAAAA HHMMSS DDMMYY" packed as
//   [1-5] point number, [7] 'A' valid, [9-14] altitude, [16-21] time, [23-28] date.
void Lee_Punto_Track_MLR(const TSentenciaNMEA& s, TPuntVol& p, int& numero) {
  if (s.Num_Campos() < 6) Falla(1, 98, s);
  LeePosicion(s, -1, p.posicion, "NMEA-MLR:Position syntax Error");
  const char* t = s.Campo(5);
  // Every character up to the year must be there (the sentence was cut otherwise).
  if (std::strlen(t) < 29) Falla(1, 97, s);
  numero = Entero(t, 1, 5);
  p.validez = t[7] == 'A' ? 'A' : 'V';
  p.Pon_Altura(static_cast<float>(Entero(t, 9, 6)));
  p.Pon_Tiempo(TTemps(Anyo_Dos_Cifras(Entero(t, 27, 2)), Entero(t, 25, 2), Entero(t, 23, 2), Entero(t, 16, 2),
                      Entero(t, 18, 2), Entero(t, 20, 2)));
}

void Lee_RTE_MLR(const TSentenciaNMEA& s, const TBalizas& balizas, TRutaNMEA& ruta) {
  if (s.Num_Campos() < 9) Falla(1, 99, s);
  ruta.total_sentencias = s.Campo_Int(1);
  ruta.sentencia = s.Campo_Int(2);
  ruta.numero = s.Campo_Int(4);
  ruta.nombre = "RTE";
  ruta.nombre += s.Campo(4);
  for (int i = 5; i <= 9; ++i) {
    DString nombre(s.Campo(i));
    nombre.Trim();
    if (!nombre.IsEmpty())
      AnyadeParada(s, balizas, nombre.Text(), ruta, 100);
  }
}

void Lee_PMGNWPL(const TSentenciaNMEA& s, TBaliza& b) {
  if (s.Num_Campos() < 8) Falla(1, 101, s);
  LeePosicion(s, 0, b.posicion, "NMEA-Mag: Position syntax Error");
  double alt = s.Campo_Double(5);
  if (s.Campo_Empieza(6, 'f')) alt *= kPieAMetro;
  b.posicion.altitud = static_cast<float>(alt);
  b.nombre = s.Campo(7);
  b.comentario = s.Campo(8);
  if (s.Num_Campos() >= 10) PonSimbolo(b, Nombre_Icono_Por_Codigo_Corto(s.Campo(9)));
}

void Lee_PMGNRTE(const TSentenciaNMEA& s, const TBalizas& balizas, bool sin_nombre, TRutaNMEA& ruta) {
  if (s.Num_Campos() < 6) Falla(1, 102, s);
  ruta.total_sentencias = s.Campo_Int(1);
  ruta.sentencia = s.Campo_Int(2);
  if (!s.Campo_Es(3, "c")) return;
  ruta.numero = s.Campo_Int(4);
  ruta.nombre = s.Campo(sin_nombre ? 4 : 5);
  for (int i = sin_nombre ? 5 : 6; i < s.Num_Campos(); ++i)
    if (!s.Campo_Vacio(i) && !s.Campo_Es(i, "a"))
      AnyadeParada(s, balizas, s.Campo(i), ruta, 104);
}

void Lee_PMGNTRK(const TSentenciaNMEA& s, TPuntVol& p) {
  if (s.Num_Campos() < 7) Falla(1, 103, s);
  LeePosicion(s, 0, p.posicion, "NMEA-Mag: Position syntax Error");
  p.posicion.altitud = kAltitudSinDato;
  double alt = s.Campo_Double(5);
  if (s.Campo_Empieza(6, 'f')) alt *= kPieAMetro;
  if (std::fabs(alt) >= 1.0) {  // under a metre: none (NaN too)
    p.posicion.altitud = static_cast<float>(alt);
    p.Pon_Altitud_GPS(static_cast<float>(alt));
  }
  // A marker time, for points that come without one.
  TTemps tiempo(1962, 3, 23, 23, 11, 23);
  const char* hora = s.Campo(7);
  if (s.Num_Campos() > 7 && std::strlen(hora) > 8) {
    tiempo.hour = Entero(hora, 0, 2);
    tiempo.minute = Entero(hora, 2, 2);
    tiempo.seconds = static_cast<float>(StringToDouble(hora + 4));
  }
  const char* fecha = s.Campo(10);
  if (s.Num_Campos() >= 11 && std::strlen(fecha) > 5) {
    tiempo.day = Entero(fecha, 0, 2);
    tiempo.month = Entero(fecha, 2, 2);
    tiempo.year = Anyo_Dos_Cifras(Entero(fecha, 4, 2));
  }
  p.Pon_Tiempo(tiempo);
}

void Lee_WPR(const TSentenciaNMEA& s, TBaliza& b) {
  if (s.Num_Campos() < 6) Falla(1, "NMEA-Compeo: Error in message WPR", s);
  LeePosicion(s, 0, b.posicion, "NMEA-Compeo: Position syntax Error");
  b.nombre = s.Campo(5);
  if (s.Num_Campos() > 6) b.comentario = s.Campo(6);
  b.posicion.altitud = s.Num_Campos() >= 8 ? static_cast<float>(s.Campo_Int(7)) : TBaliza::kSinAltitud;
}

// ----------------------------------------------------------------------- writers

void Genera_WPL(const TBaliza& b, DString& out) {
  TSentenciaNMEA s("WPL");
  s.Escribe_Coordenada(b.posicion, -1);
  s.Anyade_Campo(NombreDispositivo(b, 6));
  s.Genera(out);
}

void Genera_WPL_MLR(const TBaliza& b, DString& out) {
  TSentenciaNMEA s("WPL");
  s.Escribe_Coordenada(b.posicion, -1);
  DString texto = Relleno(NombreDispositivo(b, 6), 6);
  texto += Letra_Icono_Por_Nombre(b.nombre_simbolo.Text());
  texto += Texto_Seguro(b.comentario.Text(), -1);
  s.Anyade_Campo(texto);
  s.Genera(out);
}

void Genera_Punto_Track_MLR(const TPuntVol& p, bool primero, DString& out) {
  TSentenciaNMEA s("WPL");
  s.Escribe_Coordenada(p.posicion, -1);
  s.Anyade_Campo(primero ? "EEEEEEFC" : "EEEEEEFA");
  s.Genera(out);
}

int Num_Sentencias_RTE_MLR(const TBalizas& ruta) { return (ruta.Num_Balizas() + 4) / 5; }

void Genera_RTE_MLR(const TBalizas& ruta, int numero_ruta, int k, DString& out) {
  TSentenciaNMEA s("RTE");
  s.Anyade_Int(Num_Sentencias_RTE_MLR(ruta));
  s.Anyade_Int(k + 1);
  s.Anyade_Campo("C");
  DString numero;
  numero.Format("%02d", numero_ruta);
  s.Anyade_Campo(numero);
  for (int i = 5 * k; i < 5 * k + 5 && i < ruta.Num_Balizas(); ++i)
    s.Anyade_Campo(NombreDispositivo(*ruta.Retorna_Baliza(i), 6));
  s.Genera(out);
}

void Genera_PMGNWPL(const TBaliza& b, DString& out) {
  TSentenciaNMEA s("PMGNWPL", TSentenciaNMEA::kDireccion);
  s.Escribe_Coordenada(b.posicion, 0);
  s.Anyade_Int(b.posicion.altitud < -200 ? 0 : MetrosEnteros(b.posicion.altitud));
  s.Anyade_Campo("M");
  s.Anyade_Campo(NombreDispositivo(b, 6));
  s.Anyade_Texto(b.comentario.Text());
  s.Anyade_Texto(Codigo_Corto_Icono(b.nombre_simbolo.Text()).Text());
  s.Genera(out);
}

void Genera_PMGNRTE(const TBalizas& ruta, int numero_ruta, DString& out) {
  TSentenciaNMEA s("PMGNRTE", TSentenciaNMEA::kDireccion);
  s.Anyade_Campo("1");
  s.Anyade_Campo("1");
  s.Anyade_Campo("c");
  s.Anyade_Int(numero_ruta);
  for (int i = 0; i < ruta.Num_Balizas(); ++i) {
    DString nombre = ruta.Retorna_Baliza(i)->nombre;
    nombre.ToUpper(true);
    s.Anyade_Texto(nombre.Text());
    // Each name is followed by its symbol field; readers pair the fields as name,
    // symbol, and an empty one is not always kept as a field. "a", the plain
    // symbol, is also the one the route reader passes over (the waypoint's own
    // sentence carries its symbol).
    s.Anyade_Campo("a");
  }
  s.Genera(out);
}

void Genera_PMGNTRK(const TPuntVol& p, DString& out) {
  TSentenciaNMEA s("PMGNTRK", TSentenciaNMEA::kDireccion);
  s.Escribe_Coordenada(p.posicion, 0);
  s.Anyade_Int(MetrosEnteros(p.Altura()));
  s.Anyade_Campo("M");
  const TTemps tiempo = p.Tiempo();
  DString t;
  t.Format("%02d%02d%02d.00", tiempo.hour, tiempo.minute, static_cast<int>(tiempo.seconds));
  s.Anyade_Campo(t);
  s.Anyade_Campo("A");
  s.Anyade_Campo("");
  t.Format("%02d%02d%02d", tiempo.day, tiempo.month, tiempo.year % 100);
  s.Anyade_Campo(t);
  s.Genera(out);
}

DString Texto_Instrumento(const char* texto) { return Relleno(Texto_Seguro(texto, -1), 17); }

DString Texto_WPR(const TBaliza& b) {
  switch (Config().Mode_Sending_Names.Value()) {
    case 1: return Texto_Instrumento(b.nombre.Text());
    case 2: return Texto_Instrumento(b.comentario.Text());
    default: return Texto_Instrumento((b.nombre + " " + b.comentario).Text());
  }
}

void Genera_WPR(const TBaliza& b, DString& out) {
  TSentenciaNMEA s("WPR", TSentenciaNMEA::kBrauniger);
  s.Escribe_Coordenada(b.posicion, 0);
  s.Anyade_Campo("");
  s.Anyade_Campo(Texto_WPR(b));
  DString alt;
  alt.Format("%04d", b.posicion.altitud < 0 ? 0 : MetrosEnteros(b.posicion.altitud));
  s.Anyade_Campo(alt);
  s.Genera(out);
}

namespace {

// Route number and line count of every route line, "%02d".
void Inicia_RTR(TSentenciaNMEA& s, int numero_ruta, int num_balizas, int indice) {
  DString t;
  t.Format("%02d", numero_ruta);
  s.Anyade_Campo(t);
  t.Format("%02d", num_balizas + 1);
  s.Anyade_Campo(t);
  t.Format("%02d", indice);
  s.Anyade_Campo(t);
}

}  // namespace

void Genera_RTR_Cabecera(const char* nombre, int numero_ruta, int num_balizas, DString& out) {
  TSentenciaNMEA s("RTR", TSentenciaNMEA::kBrauniger);
  Inicia_RTR(s, numero_ruta, num_balizas, 0);
  s.Anyade_Campo(Texto_Instrumento(nombre));
  s.Genera(out);
}

void Genera_RTR_Punto(const TBaliza& b, int numero_ruta, int num_balizas, int indice, DString& out) {
  TSentenciaNMEA s("RTR", TSentenciaNMEA::kBrauniger);
  Inicia_RTR(s, numero_ruta, num_balizas, indice);
  s.Anyade_Campo("");
  s.Anyade_Campo(Texto_WPR(b));
  s.Genera(out);
}
