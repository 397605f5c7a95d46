// The text forms of a waypoint: the W, w and t lines of the program's own files,
// the compact m line and the OziExplorer waypoint line.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "elements/iconos_garmin.h"
#include "geodesy/coord_texto.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/fichero.h"

namespace {

constexpr const char* kErrorWPT = "Error in WPT file";
constexpr const char* kErrorOzi = "Error in OziExplorer waypoint format";
// Day 0 of OziExplorer's day numbers (1899-12-30 UTC) in seconds since 1970.
constexpr double kDia0Ozi = -2209161600.0;
// The date and time fields of a W line for a waypoint without a time.
constexpr const char* kSinFechaW = "27-MAR-62 00:00:00";

// A free text made safe for one line: ';' would start a comment for the line
// reader, and a line break would end the line.
DString Texto_Linea(const DString& text) {
  DString out = text;
  out.ReplaceChar(';', ',');
  out.Replace("\r\n", " ");
  out.ReplaceChar('\r', ' ');
  out.ReplaceChar('\n', ' ');
  return out;
}

// A field of the comma-separated w line: the link keeps its meaning with the two
// characters it cannot hold written as URL escapes.
DString Enlace_Linea(const DString& link) {
  DString out = link;
  out.Replace("%", "%25");
  out.Replace(",", "%2C");
  out.Replace(";", "%3B");
  return Texto_Linea(out);
}

DString Enlace_Leido(const DString& field) {
  DString out = field;
  if (out.FindChar('%') < 0) return out;
  out.Replace("%2C", ",");
  out.Replace("%2c", ",");
  out.Replace("%3B", ";");
  out.Replace("%3b", ";");
  out.Replace("%25", "%");
  return out;
}

void AppendDouble(DString& out, double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  out.Append(text);
}

void AppendUnsigned(DString& out, uint32_t v) { out.AppendInt(static_cast<unsigned>(v)); }

int Campo_Entero(const Vector<DString>& f, int i) { return f[i].ToInt(); }

}  // namespace

void TBaliza::Escribe_Linea_WPT(DString& out, int sistema, int datum, bool estilo) const {
  DString name = Texto_Linea(nombre);
  while (name.Length() < 6) name.AppendChar(' ');
  name.ReplaceChar(' ', '_');
  name.ReplaceChar('\t', '_');
  TPuntoCoord p = posicion;
  if (datum >= 0) p.Cambia_Datum(-1, datum);
  DString pos;
  Texto_Grados(p, pos, " ", sistema);
  out.Append("W  ");
  out.Append(name);
  out.AppendChar(' ');
  out.Append(pos);
  // The waypoint's time in the date and time fields, where the line holds one.
  DString fecha(kSinFechaW);
  if (!tiempo.IsUnset()) tiempo.DateMonTimeText(fecha, true);
  out.AppendChar(' ');
  out.Append(fecha);
  out.AppendChar(' ');
  AppendDouble(out, posicion.altitud > -1000.0f ? posicion.altitud : -9999.0, 6);
  out.AppendChar(' ');
  out.Append(Texto_Linea(comentario));
  out.Append("\r\n");
  if (!estilo) return;
  if (Estilo_Propio()) {
    out.Append("w ");
    out.Append(Texto_Linea(nombre_simbolo));
    out.AppendChar(',');
    out.AppendInt(posicion_texto);
    out.AppendChar(',');
    AppendDouble(out, escala_maxima, 1);
    out.AppendChar(',');
    AppendUnsigned(out, color_fondo);
    out.AppendChar(',');
    AppendUnsigned(out, color_texto);
    out.AppendChar(',');
    out.AppendInt(texto_transparente ? 1 : 0);
    out.AppendChar(',');
    AppendUnsigned(out, etiqueta);
    out.AppendChar(',');
    out.Append(Enlace_Linea(enlace));
    out.AppendChar(',');
    AppendDouble(out, radio, 1);
    out.AppendChar(',');
    out.Append(Texto_Linea(id_base_datos));
    out.Append("\r\n");
  }
  if (fuente_ != nullptr) {
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, ",%d,%d,%d,%d, %d", fuente_->height, fuente_->italic,
                  fuente_->underline, fuente_->pitch_and_family, fuente_->weight);
    out.Append("t \"");
    out.Append(Texto_Linea(fuente_->Face()));
    out.AppendChar('"');
    out.Append(numbers);
    out.Append("\r\n");
  }
}

bool TBaliza::Escribe_WPT(TFicheroQJX& fichero, int sistema, int datum, bool estilo) const {
  DString lines;
  Escribe_Linea_WPT(lines, sistema, datum, estilo);
  fichero.WriteBlock(lines.Text(), lines.Length());
  if (estilo && adjuntos != nullptr) adjuntos->Escribe_WPT(fichero);
  return !fichero.HasError();
}

// W  <name> <zone> <c1> <c2> <date> <time> <altitude> <comment...>
bool TBaliza::Lee_Linea_W(const DString& linea, int datum, DString& error, int sistema) {
  Vector<DString> f(20, 10);
  SplitFields(linea.Text(), " \t", f, 20);
  const int n = f.Count();
  const int shift = n == 7 ? 1 : 0;
  if (n != 7 && n < 8) {
    error = kErrorWPT;
    return false;
  }
  DString name = f[1 + shift];
  if (name == "VOID") name.Clear();
  name.ReplaceChar('_', ' ');
  name.Trim();
  TPuntoCoord p = posicion;
  if (!Lee_Lista_Campos(p, f, 2 + shift, sistema)) return false;
  nombre = name;
  // Fields 5 and 6: the date and time, none when they are those written for none.
  tiempo = TTemps();
  if (6 + shift < n) {
    const DString fecha = f[5 + shift] + " " + f[6 + shift];
    if (fecha != kSinFechaW && !tiempo.ParseDateMonTime(fecha)) tiempo = TTemps();
  }
  if (!shift) {
    p.altitud = static_cast<float>(f[7].ToDouble());
    comentario.Clear();
    for (int i = 8; i < n; ++i) {
      if (i > 8) comentario.AppendChar(' ');
      comentario.Append(f[i]);
    }
  }
  p.Cambia_Datum(datum, -1);
  posicion = p;
  return true;
}

void TBaliza::Lee_Linea_Estilo(const DString& linea) {
  if (linea.CharAt(0) == 't') {
    Lee_Linea_Fuente(linea);
    return;
  }
  Vector<DString> f(20, 10);
  SplitFields(linea.Text() + (linea.Length() >= 2 ? 2 : linea.Length()), ",", f, 20, true);
  const int n = f.Count();
  if (n > 0) {
    DString s = f[0];
    s.TrimBlanks();
    Pon_Simbolo(s.Text());
  }
  if (n > 1) posicion_texto = Campo_Entero(f, 1);
  if (n > 2) escala_maxima = static_cast<float>(Campo_Entero(f, 2));
  if (n > 3) color_fondo = static_cast<uint32_t>(std::strtoul(f[3].Text(), nullptr, 10));
  if (n > 4) color_texto = static_cast<uint32_t>(std::strtoul(f[4].Text(), nullptr, 10));
  if (n > 5) texto_transparente = Campo_Entero(f, 5) != 0 ? 1 : 0;
  if (n > 6) {
    etiqueta = static_cast<uint8_t>(Campo_Entero(f, 6));
    if (etiqueta == 0) etiqueta = kEtiquetaDefecto;
  }
  if (n > 7) {
    DString link = f[7];
    link.TrimBlanks();
    enlace = Enlace_Leido(link);
  }
  if (n > 8) radio = static_cast<float>(f[8].ToDouble());
  if (n > 9) id_base_datos = f[9];
}

// t "Arial",12,0,0,34, 400: face, height, italic, underline, pitch and family, weight.
void TBaliza::Lee_Linea_Fuente(const DString& linea) {
  const int open = linea.FindChar('"');
  const int close = open >= 0 ? linea.FindCharFrom('"', open + 1) : -1;
  if (close < 0) return;
  Vector<DString> f(6, 4);
  SplitFields(linea.Text() + close + 1, ",", f, -1, true);
  if (f.Count() < 6) return;
  TLogFont font = Config().Balizas_Fuente.Font();
  font.SetFace(linea.Substring(open + 1, close).Text());
  font.height = f[1].ToInt();
  font.italic = static_cast<uint8_t>(f[2].ToInt());
  font.underline = static_cast<uint8_t>(f[3].ToInt());
  font.pitch_and_family = static_cast<uint8_t>(f[4].ToInt());
  font.weight = f[5].ToInt();
  Pon_Fuente(font);
}

// m,<name>,<comment>,<zone>,<c1>,<c2>,<altitude>,<symbol>,<text pos>,<scale>,
//   <background>,<text colour>,<transparent>,<label flags>
bool TBaliza::Lee_Linea_M(const DString& linea, int datum, DString& error, int sistema) {
  Vector<DString> f(20, 20);
  SplitFields(linea.Text(), ",", f, 100, true);
  const int n = f.Count();
  if (n < 7) {
    error = kErrorWPT;
    return false;
  }
  TPuntoCoord p = posicion;
  if (!Lee_Lista_Campos(p, f, 3, sistema)) return false;
  nombre = f[1] == "VOID" ? DString() : f[1];
  comentario = f[2];
  p.altitud = static_cast<float>(f[6].ToDouble());
  if (n > 7) {
    DString s = f[7];
    s.TrimBlanks();
    Pon_Simbolo(s.Text());
  }
  if (n > 8) posicion_texto = Campo_Entero(f, 8);
  if (n > 9) escala_maxima = static_cast<float>(f[9].ToDouble());
  if (n > 10) color_fondo = static_cast<uint32_t>(std::strtoul(f[10].Text(), nullptr, 10));
  if (n > 11) color_texto = static_cast<uint32_t>(std::strtoul(f[11].Text(), nullptr, 10));
  if (n > 12) texto_transparente = Campo_Entero(f, 12) != 0 ? 1 : 0;
  if (n > 13) etiqueta = static_cast<uint8_t>(Campo_Entero(f, 13));
  p.Cambia_Datum(datum, -1);
  posicion = p;
  return true;
}

// <n>,<name>,<lat>,<lon>,<date>,<symbol>,<status>,<display>,<fg>,<bg>,<comment>,
//   <pointer dir>,<garmin display>,<radius>,<altitude ft>,<font size>,<font style>,
//   <symbol size>,... ,<attachment fields 21-23>
bool TBaliza::Lee_Linea_Ozi(const DString& linea, int datum, DString& error) {
  Vector<DString> f(24, 10);
  SplitFields(linea.Text(), ",", f, -1, true);
  const int n = f.Count();
  if (n < 4) {
    error = kErrorOzi;
    return false;
  }
  for (int i = 0; i < n; ++i) f[i].TrimBlanks();
  nombre = f[1];
  TPuntoCoord p;
  p.lat = f[2].ToDouble();
  p.lon = f[3].ToDouble();
  p.altitud = kSinAltitud;
  // Field 4: the day number, its fraction the time of day (UTC); empty or 0 for none.
  tiempo = TTemps();
  if (n > 4 && f[4].ToDouble() > 0) tiempo.FromSeconds(kDia0Ozi + f[4].ToDouble() * 86400.0);
  // OziExplorer writes -777 for an unknown altitude.
  if (n > 14 && !f[14].IsEmpty() && f[14].ToInt() != -777) p.altitud = static_cast<float>(f[14].ToDouble() * 0.3048);
  p.Cambia_Datum(datum, -1);
  posicion = p;
  // The symbol field is read as a Garmin symbol number.
  if (n > 5 && !f[5].IsEmpty()) {
    simbolo = f[5].ToInt();
    Pon_Simbolo(Retorna_Nombre_Icono_Garmin(simbolo).Text());
  }
  if (n > 7) {
    // Every display format keeps the symbol: a waypoint drawn by its label
    // alone vanishes where labels are left out (more than ten in view).
    switch (f[7].ToInt()) {
      case 4: etiqueta = 0x05; break;
      case 5: etiqueta = 0x04; break;
      case 6: etiqueta = 0x06; break;
      default: etiqueta = kVerNombre | kVerSimbolo; break;
    }
  }
  if (n >= 10) {
    color_texto = static_cast<uint32_t>(std::strtoul(f[8].Text(), nullptr, 10));
    color_fondo = static_cast<uint32_t>(std::strtoul(f[9].Text(), nullptr, 10));
  }
  if (n > 10) comentario = f[10];
  if (n > 11 && !f[11].IsEmpty()) {
    static const int kPosicion[4] = {2, 1, 3, 4};
    const int dir = f[11].ToInt();
    if (dir >= 0 && dir <= 3) posicion_texto = kPosicion[dir];
  }
  if (n > 13 && !f[13].IsEmpty()) radio = static_cast<float>(f[13].ToInt());
  if (n > 16) {
    const int size = f[15].ToInt();
    const int style = f[16].ToInt();
    if (!(size == 6 && style == 0)) {
      TLogFont font = Config().Balizas_Fuente.Font();
      // The size field is in points; a damaged one saturates rather than overflowing.
      font.height = static_cast<int>(std::clamp(2LL * size, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
      font.weight = style != 0 ? 700 : 0;
      Pon_Fuente(font);
    }
  }
  texto_transparente = 0;
  if (n > 20) {
    if (adjuntos == nullptr) adjuntos = new TVecFitxCont(this);
    if (!adjuntos->Lee_Campos_Ozi(f)) {
      delete adjuntos;
      adjuntos = nullptr;
    }
  }
  return true;
}

bool TBaliza::Lee_Texto_WPT(const DString& texto, int datum, DString& error, int sistema) {
  Vector<DString> lines(10, 10);
  SplitFields(texto.Text(), "\r\n", lines);
  bool ok = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const DString& l = lines[i];
    if (l.CharAt(0) == 'W') ok = Lee_Linea_W(l, datum, error, sistema);
    else if (l.CharAt(0) == 'w') Lee_Linea_Estilo(l);
  }
  return ok;
}
