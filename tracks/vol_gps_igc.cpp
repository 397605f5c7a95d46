// IGC flight logs of a track: the writer (A, H, L, C, I, B records and the G
// record) and the reader, and the IGC file names.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/gzip.h"
#include "services/idioma.h"
#include "services/monitor.h"
#include "services/registra.h"
#include "tracks/firma_igc.h"
#include "tracks/bloque_extensiones.h"
#include "tracks/registro_i_igc.h"
#include "tracks/vol_gps.h"

namespace {

// Blocks of this many bytes go to the file (and through its observer) at once.
constexpr size_t kBloqueEscritura = 1 << 16;

void Linea(std::string& out, const char* a, const DString& b) {
  out += a;
  out += b.Text();
  out += "\r\n";
}

// The text after the first ':' past the first character, trimmed; false without one.
bool Valor_Linea(const char* l, int n, DString& out) {
  const void* dp = n > 1 ? std::memchr(l + 1, ':', n - 1) : nullptr;
  if (dp == nullptr) return false;
  const char* p = static_cast<const char*>(dp) + 1;
  out.Assign(p, static_cast<int>(l + n - p));
  out.Trim();
  return true;
}

bool Empieza(const char* l, int n, const char* prefijo) {
  const size_t k = std::strlen(prefijo);
  return static_cast<size_t>(n) >= k && std::memcmp(l, prefijo, k) == 0;
}

// The record of either prefix form: the program's ("LXQV" and five blanks) or
// the older one.
bool Es_L(const char* l, int n, const char* nombre, bool antiguo = true) {
  if (n >= 9 && std::memcmp(l, "LXQV     ", 9) == 0) return Empieza(l + 9, n - 9, nombre);
  return antiguo && n >= 9 && std::memcmp(l, "LTARVOLIN", 9) == 0 && Empieza(l + 9, n - 9, nombre);
}

void Anyade_Linea(DString& texto, const char* p, int n) {
  if (!texto.IsEmpty()) texto += "\r\n";
  DString t;
  t.Assign(p, n);
  texto += t;
}

// "ddmmyy" at p (two-digit years 00-49 are 20xx); false unless six digits.
bool Fecha_DTE(const char* p, const char* fin, TTemps& out) {
  if (fin - p < 6) return false;
  for (int i = 0; i < 6; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  const int d = (p[0] - '0') * 10 + p[1] - '0', m = (p[2] - '0') * 10 + p[3] - '0', y = (p[4] - '0') * 10 + p[5] - '0';
  if (d < 1 || d > 31 || m < 1 || m > 12) return false;
  out = TTemps(y < 50 ? 2000 + y : 1900 + y, m, d);
  return true;
}

// One base-36 digit ("1"-"9", then "A" for 10 on).
char Digito36(int v) { return v < 10 ? static_cast<char>('0' + std::max(0, v)) : static_cast<char>('A' + std::min(25, v - 10)); }

}  // namespace

// ---- Writing ----

bool TVolGPS::Guarda_IGC(TFicheroQJX& f, DString& error, bool con_firma) {
  try {
    return Guarda_IGC_Con_Firma(f, error, con_firma);
  } catch (const std::exception&) {
    f.SetWriteObserver(nullptr, nullptr);
    error = "Undef error in TVolGPS::Guarda_IGC";
    return false;
  }
}

bool TVolGPS::Guarda_IGC_Con_Firma(TFicheroQJX& f, DString& error, bool con_firma) {
  const char separador = f.Separator();
  f.SetSeparator(0);
  // A kept foreign text no longer stands for a track edited since it was read:
  // the edit wins and the foreign record goes.
  if (!texto_igc.IsEmpty() && Esta_Modificado()) Borra_Firma_IGC();
  bool ok;
  if (!texto_igc.IsEmpty() && con_firma) {
    ok = f.WriteBlock(texto_igc.Text(), texto_igc.Length()) && !f.HasError();
    if (ok) Desmarca_Modificado();
    else error = f.ErrorText();
  } else if (con_firma) {
    TContextoFirmaIGC* c = Inicia_Firma_IGC();
    f.SetWriteObserver(&Anyade_Firma_IGC, c);
    try {
      ok = Guarda_IGC_2(f, error);
    } catch (...) {
      f.SetWriteObserver(nullptr, nullptr);
      delete c;
      throw;
    }
    f.SetWriteObserver(nullptr, nullptr);
    DString g;
    Calcula_Registro_G(c, g);
    if (ok) {
      ok = f.WriteBlock(g.Text(), g.Length()) && !f.HasError();
      if (!ok) error = f.ErrorText();
    }
  } else {
    ok = Guarda_IGC_2(f, error);
  }
  f.SetSeparator(separador);
  return ok;
}

namespace {

// Writes what the buffer holds once it is large (or when `todo`); without a
// file the buffer keeps everything.
bool Vuelca(TFicheroQJX* f, std::string& buf, bool todo, DString& error) {
  if (f == nullptr || (buf.size() < kBloqueEscritura && !todo)) return true;
  return TVolGPS::Vuelca_Buffer(*f, buf, error);
}

}  // namespace

bool TVolGPS::Cabecera_IGC(TFicheroQJX& f, std::string& out, bool resumen, DString& error) {
  char b[160];
  if (cabeceras_igc[kCabeceraA].IsEmpty()) {
    DString a("AXQV");
    a += serie_dispositivo;
    a += modelo_dispositivo;
    if (!id_dispositivo.IsEmpty()) {
      a += "|";
      a += id_dispositivo;
    }
    a += "\r\n";
    cabeceras_igc[kCabeceraA] = a;
  }
  out += cabeceras_igc[kCabeceraA].Text();
  const TTemps inicio = Hora_Inicio();
  std::snprintf(b, sizeof b, "HFDTE%02d%02d%02d\r\n", inicio.day % 100, inicio.month % 100, ((inicio.year % 100) + 100) % 100);
  out += b;
  Linea(out, "HFPLTPilot:", piloto);
  const long zona = std::lround(Retorna_Zona_Horaria().value);
  std::snprintf(b, sizeof b, "HFTZOTimezone:%ld\r\n", -(zona / 3600));
  out += b;
  Linea(out, "HFSITSite:", lugar);
  Linea(out, "HPGTYGliderType:", tipo_planeador);
  Linea(out, "HPGIDGliderID:", id_planeador);
  out += "HFDTM100DATUM:WGS-1984\r\n";
  Linea(out, "HFCIDCOMPETITIONID:", id_competicion);
  Linea(out, "HFCCLCOMPETITIONCLASS:", clase_competicion);
  if (!segundo_tripulante.IsEmpty()) Linea(out, "HFSCMSecondCrewMember:", segundo_tripulante);
  if (!sensor_presion.IsEmpty()) Linea(out, "HFPRSPRESSALTSENSOR:", sensor_presion);
  out += cabeceras_igc[kCabeceraH].Text();
  out += cabeceras_igc[kCabeceraH2].Text();
  if (!icono.IsEmpty()) Linea(out, "LXQV     ICON:", icono);
  if (!icono_3d.IsEmpty()) Linea(out, "LXQV     3DICON:", icono_3d);
  const uint32_t c = Color();
  std::snprintf(b, sizeof b, "LXQV     COLOR:%03u%03u%03u\r\n", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  out += b;
  if (ancho != 2) {
    std::snprintf(b, sizeof b, "LXQV     WIDTH:%d\r\n", ancho);
    out += b;
  }
  if (ancho_metros > 0) {
    std::snprintf(b, sizeof b, "LXQV     WIDT_M:%.1f\r\n", ancho_metros);
    out += b;
  }
  if (!email.IsEmpty()) Linea(out, "LXQV     EMAIL:", email);
  if (!id_usuario.IsEmpty()) Linea(out, "LXQV     USERID:", id_usuario);
  if (!polar.IsEmpty()) Linea(out, "LXQV     POLAR:", polar);
  if (!aterrizaje.IsEmpty()) Linea(out, "LXQV     LANDING:", aterrizaje);
  if (!nombre_corto.IsEmpty()) Linea(out, "LXQV     SHORTNAME:", nombre_corto);
  for (const char* p = descripcion.Text(); *p;) {
    const size_t n = std::strcspn(p, "\r\n");
    if (n > 0) {
      out += 'L';
      out.append(p, n);
      out += "\r\n";
    }
    p += n;
    while (*p == '\r' || *p == '\n') ++p;
  }
  if (auto* ruta = dynamic_cast<TRuta*>(tarea)) {
    // The task writes its C records into the file itself: what is built so far goes first.
    if (!Vuelca_Buffer(f, out, error)) return false;
    if (!ruta->Escribe_Declaracion_IGC(f, Hora_Inicio_Local()) || f.HasError()) {
      error = f.ErrorText().IsEmpty() ? DString("Write error") : f.ErrorText();
      return false;
    }
  }
  if (resumen) {
    std::snprintf(b, sizeof b, "LXQV POINTSCOUNT:%d\r\n", puntos.Count());
    out += b;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool hay = false;
    for (int i = 0; i < puntos.Count(); ++i) {
      const TPuntoCoord& q = puntos[i].posicion;
      if (!q.Definida()) continue;
      if (!hay) {
        x0 = x1 = q.lon;
        y0 = y1 = q.lat;
        hay = true;
      }
      x0 = std::min(x0, q.lon);
      x1 = std::max(x1, q.lon);
      y0 = std::min(y0, q.lat);
      y1 = std::max(y1, q.lat);
    }
    TPuntoGrados a(x0, y0), z(x1, y1);
    if (hay && Datum_Actual_Indice() != 0) {
      DString e;
      Transforma_Grados_Datum(a, -1, 0, e);
      Transforma_Grados_Datum(z, -1, 0, e);
    }
    std::snprintf(b, sizeof b, "LXQV COORDBOX:%.6f,%.6f,%.6f,%.6f\r\n", a.x, a.y, z.x, z.y);
    out += b;
  }
  out += Registro_I_Cabecera().Text();
  out += "\r\n";
  return true;
}

DString TVolGPS::Registro_I_Cabecera() const {
  DString i;
  Escribe_Registro_I_IGC(extensiones, i);
  const DString& kept_i = cabeceras_igc[kCabeceraI];
  if (kept_i.IsEmpty()) return i;
  // The field lines of the named fields still come first.
  const char* registro = std::strrchr(i.Text(), '\n');
  DString out;
  out.Assign(i.Text(), registro == nullptr ? 0 : static_cast<int>(registro + 1 - i.Text()));
  DString kept;
  kept.Assign(kept_i.Text(), static_cast<int>(std::strcspn(kept_i.Text(), "\r\n")));
  out += kept;
  return out;
}

bool TVolGPS::Escribe_Puntos_IGC(TFicheroQJX* f, std::string& buf, int desde, int hasta, double& corriente,
                                 DString& error) {
  // Rows of the block this track read keep every value the writer has no field for.
  const TBloqueExtensiones* propio =
      bloque_extensiones_ != nullptr && bloque_extensiones_->Encabeza(extensiones) ? bloque_extensiones_ : nullptr;
  for (int i = desde; i < std::min(hasta, puntos.Count()); ++i) {
    if (!puntos[i].Guarda_IGC(buf, extensiones, corriente, error, propio)) {
      error.Append(" >>np=");
      error.AppendInt(i);
      return false;
    }
    if (!Vuelca(f, buf, false, error)) return false;
  }
  return true;
}

bool TVolGPS::Guarda_IGC_2(TFicheroQJX& f, DString& error, bool resumen) {
  std::string buf;
  buf.reserve(kBloqueEscritura + 4096);
  if (!Cabecera_IGC(f, buf, resumen, error)) return false;
  const TTemps inicio = Hora_Inicio();
  double corriente = inicio.IsUnset() ? 0.0 : inicio.ToSeconds();
  if (!Escribe_Puntos_IGC(&f, buf, 0, puntos.Count(), corriente, error)) return false;
  buf += "LXQV     VERSION:";
  buf += kVersionIGC;
  buf += "\r\n";
  return Vuelca(&f, buf, true, error);
}

// ---- Reading ----

// The state of one reading.
struct TLecturaIGC {
  TLecturaIGC(TVolGPS& v, long long n, bool c) : t(v), tamanyo(n), solo_cabecera(c) {}
  ~TLecturaIGC() { Cambia_Bloque(); }
  TLecturaIGC(const TLecturaIGC&) = delete;
  TLecturaIGC& operator=(const TLecturaIGC&) = delete;
  // The reader's hold of the extension rows of the I record read last goes.
  void Cambia_Bloque() {
    if (bloque != nullptr) bloque->Suelta();
    bloque = nullptr;
    sin_bloque = false;
  }
  TVolGPS& t;
  long long tamanyo;      // bytes of text in all
  long long leidos = 0;   // bytes of text before the line being read
  bool solo_cabecera;
  double corriente = -1;  // running time, seconds since 1970; -1 = no date yet
  Vector<int> nombrados;  // ids of the "LXQV FIELD:" records in order
  int ultimo = -1;        // index of the last point read (points may move in memory)
  int b_min = 1 << 30, b_max = -1;
  int64_t firmado = -1;   // bytes before the first G record
  bool fin_cabecera = false;
  bool primer_c = true;   // the next C record is the task's first
  bool cancelado = false;
  // The rows of the B records' extension values since the last I record, made at
  // the first B record after it; held by the reader until the end.
  TBloqueExtensiones* bloque = nullptr;
  bool sin_bloque = false;  // no block could be made for this I record
  DString error;
};

namespace {

void Lee_H(TLecturaIGC& s, const char* l, int n) {
  TVolGPS& t = s.t;
  if (n >= 5 && std::memcmp(l + 2, "DTE", 3) == 0) {
    // Both "HFDTEddmmyy" and "HFDTEDATE:ddmmyy,nn".
    const char* p = l + 5;
    if (Empieza(p, static_cast<int>(l + n - p), "DATE:")) p += 5;
    while (p < l + n && *p == ' ') ++p;
    TTemps fecha;
    if (Fecha_DTE(p, l + n, fecha)) s.corriente = fecha.ToSeconds();
    return;
  }
  DString v;
  struct Codigo {
    const char* c;
    DString TVolGPS::*m;
  };
  static const Codigo kCodigos[] = {{"PLT", &TVolGPS::piloto},           {"SIT", &TVolGPS::lugar},
                                    {"GTY", &TVolGPS::tipo_planeador},   {"GID", &TVolGPS::id_planeador},
                                    {"CID", &TVolGPS::id_competicion},   {"CCL", &TVolGPS::clase_competicion},
                                    {"SCM", &TVolGPS::segundo_tripulante}, {"PRS", &TVolGPS::sensor_presion}};
  if (n >= 5) {
    for (const Codigo& c : kCodigos)
      if (std::memcmp(l + 2, c.c, 3) == 0) {
        if (Valor_Linea(l, n, v)) t.*c.m = v;
        return;
      }
    if (std::memcmp(l + 2, "DTM", 3) == 0) return;
    if (std::memcmp(l + 2, "TZO", 3) == 0) {
      if (Valor_Linea(l, n, v)) {
        t.zona_propia = 1;
        t.zona_horaria = TDifTemps(-v.ToDouble() * 3600.0);
      }
      return;
    }
  }
  DString& h = t.cabeceras_igc[TVolGPS::kCabeceraH];
  DString linea;
  linea.Assign(l, n);
  h += linea;
  h += "\r\n";
}

void Lee_L_Cabecera(TLecturaIGC& s, const char* l, int n) {
  TVolGPS& t = s.t;
  DString v;
  const bool hay_valor = Valor_Linea(l, n, v);
  if (Es_L(l, n, "VERSION")) return;
  if (Es_L(l, n, "ICON")) { if (hay_valor) t.icono = v; return; }
  if (Es_L(l, n, "3DICON")) { if (hay_valor) t.icono_3d = v; return; }
  if (Es_L(l, n, "EMAIL")) { if (hay_valor) t.email = v; return; }
  if (Es_L(l, n, "POLAR", false)) { if (hay_valor) t.polar = v; return; }
  if (Es_L(l, n, "LANDING:", false)) { t.aterrizaje = v; return; }
  if (Es_L(l, n, "SHORTNAME:", false)) { t.nombre_corto = v; return; }
  if (Es_L(l, n, "USERID")) { if (hay_valor) t.id_usuario = v; return; }
  if (Es_L(l, n, "COLOR")) {
    if (hay_valor && v.Length() >= 9) {
      auto parte = [&](int k) {
        DString d;
        d.Assign(v.Text() + k, 3);
        return static_cast<uint32_t>(std::clamp(d.ToInt(), 0, 255));
      };
      t.Pon_Color(parte(0) | parte(3) << 8 | parte(6) << 16);
    }
    return;
  }
  if (Es_L(l, n, "WIDTH")) { if (hay_valor) t.ancho = v.ToInt(); return; }
  if (Es_L(l, n, "WIDT_M", false)) { if (hay_valor) t.ancho_metros = v.ToDouble(); return; }
  if (Empieza(l, n, "LXQV FIELD")) {
    DString linea;
    linea.Assign(l, n);
    Anyade_Campo_IGC(s.nombrados, linea.Text());
    return;
  }
  if (Empieza(l, n, "LXQV POINTSCOUNT")) {
    if (hay_valor) {
      const long long k = std::atoll(v.Text());
      if (k > 0 && k < 10000000) t.Reserva_Puntos(k, s.tamanyo);
    }
    return;
  }
  if (Empieza(l, n, "LXQV COORDBOX")) {
    if (!s.solo_cabecera || !hay_valor) return;
    double c[4];
    char fin;
    if (std::sscanf(v.Text(), "%lf ,%lf ,%lf ,%lf %c", &c[0], &c[1], &c[2], &c[3], &fin) != 4) return;
    TPuntoGrados a(c[0], c[1]), z(c[2], c[3]);
    DString e;
    if (Datum_Actual_Indice() != 0 &&
        (!Transforma_Grados_Datum(a, 0, -1, e) || !Transforma_Grados_Datum(z, 0, -1, e)))
      return;
    TPuntoCoord pa, pz;
    pa.lon = a.x;
    pa.lat = a.y;
    pz.lon = z.x;
    pz.lat = z.y;
    t.extension.Desde_Coords(pa, pz);
    s.fin_cabecera = true;
    return;
  }
  Anyade_Linea(t.descripcion, l + 1, n - 1);
}

void Lee_L_Punto(TLecturaIGC& s, const char* l, int n) {
  TPuntVol& p = s.t.puntos[s.ultimo];
  if (Es_L(l, n, "VERSION")) return;
  if (Es_L(l, n, "TRX")) {
    DString v;
    v.Assign(l + 12, n - 12);
    p.Lee_Tramo_IGC(v.Text());
    if (p.Tramo() != nullptr) p.Tramo()->comentario = 0;  // our own record: a segment
    return;
  }
  DString linea;
  linea.Assign(l, n);
  if (Es_L(l, n, "TRA")) {
    p.Lee_Adjunto(linea.Text(), &s.t, false);
    return;
  }
  if (Es_L(l, n, "TTA", false)) {
    p.Lee_Adjunto(linea.Text(), &s.t, true);
    return;
  }
  const bool propio = Es_L(l, n, "TRC");
  const bool nuevo = p.Tramo() == nullptr;
  TDatosTramoTrack* tramo = p.Crea_Tramo();
  // Another logger's comment after a fix is no segment of ours (some write one
  // after nearly every fix): the point stays on the line.
  if (nuevo || propio) tramo->comentario = propio ? 0 : 1;
  if (propio)
    Anyade_Linea(tramo->nombre, l + 12, n - 12);
  else
    Anyade_Linea(tramo->nombre, l + 1, n - 1);
}

void Lee_A(TVolGPS& t, const char* l, int n) {
  const int desde = (Empieza(l, n, "AXXX") || Empieza(l, n, "AXQV")) ? 4 : 1;
  DString v;
  v.Assign(l + std::min(desde, n), std::max(0, n - desde));
  v.Trim();
  const int barra = v.FindChar('|');
  if (barra >= 0) {
    t.modelo_dispositivo.Assign(v.Text(), barra);
    t.id_dispositivo = v.Text() + barra + 1;
  } else {
    t.modelo_dispositivo = v;
    t.id_dispositivo.Clear();
  }
}

// One line; false ends the reading (the error is set, or the header-only read
// ended).
bool Lee_Linea_IGC(TLecturaIGC& s, const char* l, int n) {
  TVolGPS& t = s.t;
  switch (l[0]) {
    case 'B': {
      if (s.corriente < 0) {
        s.error = "Record HFDTE is necesary in the file to select a date";
        return false;
      }
      s.b_min = std::min(s.b_min, n);
      s.b_max = std::max(s.b_max, n);
      // Other loggers give no count: the first fix's record length tells how
      // many the rest of the file can hold.
      if (t.puntos.Count() == 0) t.Reserva_Puntos((s.tamanyo - s.leidos) / (n + 1) + 1, s.tamanyo);
      if (s.bloque == nullptr && !s.sin_bloque && t.extensiones.Count() > 0) {
        s.bloque = TBloqueExtensiones::Crea(t.extensiones, n - (TCampoPuntVol::kPrimeraColumna - 1));
        s.sin_bloque = s.bloque == nullptr;
      }
      TPuntVol* p = t.Nuevo_Punto();
      if (p->Lee_IGC(l, n, s.corriente, t.extensiones, s.bloque)) {
        s.ultimo = t.puntos.Count() - 1;
      } else {
        t.puntos.Remove(t.puntos.Count() - 1);
        s.error = "Error reading IGC points";
      }
      return true;
    }
    case 'A': {
      DString a;
      a.Assign(l, n);
      a += "\r\n";
      t.cabeceras_igc[TVolGPS::kCabeceraA] = a;
      Lee_A(t, l, n);
      return true;
    }
    case 'I': {
      DString i;
      i.Assign(l, n);
      Lee_Registro_I_IGC(t.extensiones, i.Text(), &s.nombrados);
      s.Cambia_Bloque();
      i += "\r\n";
      t.cabeceras_igc[TVolGPS::kCabeceraI] = i;
      return true;
    }
    case 'G': {
      t.firma_leida = 1;
      DString g;
      g.Assign(l, n);
      t.firma += g;
      return true;
    }
    case 'C': {
      if (t.tarea == nullptr) t.tarea = new TRuta(&t);
      if (auto* ruta = dynamic_cast<TRuta*>(t.tarea)) {
        DString c;
        c.Assign(l, n);
        ruta->Lee_Declaracion_IGC(c, s.primer_c);
        s.primer_c = false;
      }
      return true;
    }
    case 'H':
      Lee_H(s, l, n);
      return true;
    case 'L':
      if (s.ultimo >= 0)
        Lee_L_Punto(s, l, n);
      else
        Lee_L_Cabecera(s, l, n);
      return !s.fin_cabecera;
    default:
      return true;
  }
}

// Largest text a compressed IGC file may inflate to: a day's flight at one fix
// a second with extension records is a few MB.
constexpr int64_t kMaximoInfladoIGC = int64_t{64} << 20;

// The text of the file `nombre`: a gzip stream inflated into `inflado`, else the
// bytes as they stand (`inflado` left empty). False for a damaged gzip stream or
// one that inflates beyond kMaximoInfladoIGC.
bool Texto_IGC(const std::string& bytes, const char* nombre, std::string& inflado, DString& error) {
  if (!Es_Gzip(bytes.data(), bytes.size())) return true;
  return InflateGzip(bytes.data(), static_cast<int64_t>(bytes.size()), kMaximoInfladoIGC, nombre, inflado, error);
}

}  // namespace

namespace {

// Reads the lines of `n` bytes at `p`, the text from byte s.leidos on; a line
// cut by the end of the block is left for the next one unless `ultimo`. Gives
// the bytes used (false in `seguir` ends the reading).
size_t Lee_Bloque_IGC(TLecturaIGC& s, const char* p, size_t n, bool ultimo, bool& seguir,
                      TMonitorProc* monitor, int& lineas) {
  const char* base = p;
  const char* fin = p + n;
  while (p < fin && seguir) {
    const char* l = p;
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(fin - p));
    const char* cr = nullptr;
    const char* e = nl != nullptr ? static_cast<const char*>(nl) : fin;
    // A CR alone also ends a line.
    if (const void* c = std::memchr(p, '\r', static_cast<size_t>(e - p))) cr = static_cast<const char*>(c);
    if (cr != nullptr) e = cr;
    if (e == fin && !ultimo) break;
    if (cr != nullptr && cr + 1 == fin && !ultimo) break;  // its LF may be in the next block
    p = e;
    if (p < fin && *p == '\r') ++p;
    if (p < fin && *p == '\n') ++p;
    const int len = static_cast<int>(e - l);
    const long long desde = s.leidos;
    s.leidos += p - l;
    if (len == 0) continue;  // every empty line is skipped; none ends the reading
    if (s.firmado < 0 && l[0] == 'G') s.firmado = desde;
    seguir = Lee_Linea_IGC(s, l, len);
    if (monitor != nullptr && (++lineas & 1023) == 0) {
      monitor->SetPosition(static_cast<int>(std::min<long long>(s.leidos, 0x7FFFFFFF)));
      if (monitor->IsCancelled()) {
        s.error = LanguageText("ZarerADE", 81);
        s.cancelado = true;
        seguir = false;
      }
    }
  }
  return static_cast<size_t>(p - base);
}

}  // namespace

void TVolGPS::Empieza_Lectura_IGC() {
  Pon_Bloque_Extensiones(nullptr);
  texto_igc.Clear();
  for (DString& c : cabeceras_igc) c.Clear();
  firma.Clear();
  zona_propia = 0;
  firma_leida = 0;
  firma_propia = 0;
  estadisticas.extension_valida = 1;
}

bool TVolGPS::Lee_IGC_Bytes(const std::string& bytes, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  std::string inflado;
  if (!Texto_IGC(bytes, Nombre().Text(), inflado, error)) return false;
  const std::string& texto = inflado.empty() ? bytes : inflado;
  Empieza_Lectura_IGC();
  if (monitor != nullptr) monitor->Start(static_cast<int>(std::min<size_t>(texto.size(), 0x7FFFFFFF)));
  TLecturaIGC s{*this, static_cast<long long>(texto.size()), solo_cabecera};
  bool seguir = true;
  int lineas = 0;
  Lee_Bloque_IGC(s, texto.data(), texto.size(), true, seguir, monitor, lineas);
  return Termina_Lectura_IGC(s, seguir, [&texto](DString& out) {
    // Byte for byte, NUL bytes too, as the file's reading holds them.
    if (texto.size() > static_cast<size_t>(INT_MAX - 16)) return false;
    out.Clear();
    out.Reserve(static_cast<int>(texto.size()));
    out.WriteAt(0, texto.data(), static_cast<int>(texto.size()));
    return true;
  }, monitor, error);
}

bool TVolGPS::Lee_IGC(TFicheroQJX& f, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  // Read block by block: the file is never held whole, nor is the text of a
  // packed one, which is unpacked as it is read.
  try {
    const int64_t inicio = f.Tell();
    const int64_t tamanyo = std::max<int64_t>(0, f.Size() - inicio);
    bool midiendo = false, cancelado = false;
    // The file's bytes from where the reading started; while a packed text is
    // measured, the progress follows them and a cancel stops it.
    const TOrigenBytes fichero = [&](char* buf, size_t n) -> long long {
      const int64_t k = std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(n), inicio + tamanyo - f.Tell()));
      if (k > 0 && !f.ReadBlock(buf, k)) return -1;
      if (midiendo && monitor != nullptr) {
        monitor->SetPosition(static_cast<int>(std::min<int64_t>(f.Tell() - inicio, INT_MAX)));
        cancelado = monitor->IsCancelled();
        if (cancelado) return -1;
      }
      return k;
    };
    const auto desde_el_inicio = [&]() {
      return f.SetPos(inicio) ? std::make_unique<TDesempaquetado>(fichero, kMaximoInfladoIGC, Nombre())
                              : std::unique_ptr<TDesempaquetado>();
    };
    const auto falla = [&](const TDesempaquetado* texto) {
      if (cancelado) error = LanguageText("ZarerADE", 81);
      else if (texto != nullptr && !texto->Error().IsEmpty()) error = texto->Error();
      else error = f.ErrorText().IsEmpty() ? DString("Read error") : f.ErrorText();
      return false;
    };
    auto texto = desde_el_inicio();
    if (texto == nullptr) return falla(nullptr);
    // A packed log is measured first, keeping nothing: a bomb is refused before
    // it is parsed, and the progress of the reading knows the text's length.
    // Its header alone is read as far as the header goes.
    long long total = tamanyo;
    if (texto->Empaquetado() && !solo_cabecera) {
      if (monitor != nullptr) monitor->Start(static_cast<int>(std::min<int64_t>(tamanyo, INT_MAX)));
      midiendo = true;
      total = texto->Mide();
      midiendo = false;
      if (total < 0) return falla(texto.get());
      // A cancel after the last bytes measured is not lost to the new range.
      cancelado = monitor != nullptr && monitor->IsCancelled();
      if (cancelado) return falla(nullptr);
      texto = desde_el_inicio();
      if (texto == nullptr) return falla(nullptr);
    } else if (texto->Fallido()) {
      return falla(texto.get());
    }
    Empieza_Lectura_IGC();
    if (monitor != nullptr) monitor->Start(static_cast<int>(std::min<long long>(total, INT_MAX)));
    TLecturaIGC s{*this, total, solo_cabecera};
    bool seguir = true;
    int lineas = 0;
    constexpr size_t kBloque = 1 << 16;
    std::string buf(kBloque, '\0');
    size_t lleno = 0;
    for (;;) {
      // The block is filled up, or the text ends in it.
      bool ultimo = false;
      while (lleno < buf.size()) {
        const long long r = texto->Lee(buf.data() + lleno, buf.size() - lleno);
        if (r < 0) return falla(texto.get());
        if (r == 0) {
          ultimo = true;
          break;
        }
        lleno += static_cast<size_t>(r);
      }
      const size_t usado = Lee_Bloque_IGC(s, buf.data(), lleno, ultimo, seguir, monitor, lineas);
      if (ultimo || !seguir) break;
      // The cut line moves to the front; a line longer than the block grows it.
      buf.erase(0, usado);
      lleno -= usado;
      if (buf.size() < lleno + kBloque) buf.resize(lleno + kBloque);
    }
    return Termina_Lectura_IGC(s, seguir, [&](DString& out) {
      // Straight into the text, one block at a time: the file is not held twice.
      if (s.tamanyo > INT_MAX - 16) return false;
      auto otra = desde_el_inicio();
      if (otra == nullptr) return false;
      out.Clear();
      out.Reserve(static_cast<int>(s.tamanyo));
      for (long long hecho = 0; hecho < s.tamanyo;) {
        if (monitor != nullptr && monitor->IsCancelled()) return false;
        const long long r = otra->Lee(buf.data(), static_cast<size_t>(std::min<long long>(s.tamanyo - hecho, buf.size())));
        if (r <= 0) return false;
        out.WriteAt(static_cast<int>(hecho), buf.data(), static_cast<int>(r));
        hecho += r;
      }
      return !f.HasError();
    }, monitor, error);
  } catch (const std::bad_alloc&) {
    error = "Not enough memory to read the IGC file";
    return false;
  }
}

bool TVolGPS::Termina_Lectura_IGC(TLecturaIGC& s, bool seguir, const std::function<bool(DString&)>& texto,
                                  const TMonitorProc* monitor, DString& error) {
  // The points are all read, but a long log has much left to do with them.
  const auto cancelado = [&] {
    error = LanguageText("ZarerADE", 81);
    return false;
  };
  if (s.cancelado) {
    error = s.error;
    return false;
  }
  if (!seguir && !s.fin_cabecera) {
    error = s.error;
    return false;
  }
  if (s.fin_cabecera) return true;
  error = s.error;
  // The track keeps the rows for its writer, with the reader's hold.
  Pon_Bloque_Extensiones(s.bloque);
  s.bloque = nullptr;

  if (!firma.IsEmpty()) {
    // The security record covers the bytes before it: only now are they read
    // again, and only for a file that carries one. Another origin's record is
    // kept with the whole text, which a save writes back unchanged.
    if (!texto(texto_igc)) {
      texto_igc.Clear();
      if (monitor != nullptr && monitor->IsCancelled()) return cancelado();
      error = "Read error";
      return false;
    }
    // The text holds the s.tamanyo bytes read, NUL bytes included: the digest
    // covers bytes, not a C string. The terminator after them ends a text that
    // was longer before.
    texto_igc.WriteAt(static_cast<int>(s.tamanyo), "", 1);
    const char* todo = texto_igc.Text();
    const bool propia = Es_Firma_Propia(firma.Text());
    firma_propia = propia ? 1 : 0;
    if (propia) {
      if (!Verifica_Registro_G(todo, s.firmado, firma.Text())) {
        DString log("Detected modified Tarvolin IGC file ");
        log += Nombre();
        log += " ";
        log += firma;
        LogGlobal(log.Text());
        firma_leida = 0;
        firma_propia = 0;
        firma.Clear();
      }
    }
    if (propia || std::memchr(todo, 0, static_cast<size_t>(s.tamanyo)) != nullptr) texto_igc.Clear();
  }
  registros_b_iguales = (s.b_max < 0 || s.b_min == s.b_max) ? 1 : 0;
  bool baro = false, gps = false;
  for (int i = 0; i < puntos.Count(); ++i) {
    if (Cancelado_En(monitor, i)) return cancelado();
    baro = baro || puntos[i].Altitud_Baro().value_or(0.0f) > 0.5f;
    gps = gps || puntos[i].Altitud_GPS().value_or(0.0f) > 0.5f;
  }
  // A logger without one of the sensors writes 0 in its column: no altitude.
  if (!baro || !gps)
    for (int i = 0; i < puntos.Count(); ++i) {
      if (Cancelado_En(monitor, i)) return cancelado();
      if (!baro) puntos[i].Pon_Altitud_Baro(std::nullopt);
      if (!gps) puntos[i].Pon_Altitud_GPS(std::nullopt);
      puntos[i].posicion.altitud = puntos[i].Altura();
    }
  Marca_Modificado();
  const bool calculado = Recalculate(monitor);
  Desmarca_Modificado();
  if (!calculado) return cancelado();
  return true;
}

// ---- Names ----

void TVolGPS::Nombre_Corto_IGC(DString& out, int vuelo) const {
  const TTemps t = Hora_Inicio();
  DString nombre = Config().Default_IGC_Name.Get();
  if (nombre.Length() < 4) nombre = DString("x") + nombre;
  out.Format("%c%c%c", static_cast<char>('0' + ((t.year % 10) + 10) % 10), Digito36(t.month), Digito36(t.day));
  out += nombre.Substring(0, 4);  // at most four bytes, whole characters
  out += Digito36(vuelo);
}

void TVolGPS::Nombre_Largo_IGC(DString& out, int n) const {
  const TTemps t = Hora_Inicio_Local();
  // The setting is joined as text, never used as part of a format.
  out.Format("%04d-%02d-%02d-QVP-", t.year, t.month, t.day);
  out += Config().Default_IGC_Name.Get();
  DString numero;
  numero.Format("-%02d", n);
  out += numero;
}

bool TVolGPS::Nombre_Largo_IGC(DString& out, const char* carpeta) {
  TTempsLocal hoy;
  hoy.SetNow();
  const char* ext = Config().Default_Track_Format.Value() == 1 ? ".TRK" : ".IGC";
  for (int n = 1; n <= 98; ++n) {
    DString nombre;
    nombre.Format("%04d-%02d-%02d-QVP-", hoy.year, hoy.month, hoy.day);
    nombre += Config().Default_IGC_Name.Get();
    DString numero;
    numero.Format("-%02d", n);
    nombre += numero;
    nombre += ext;
    out = JoinPath(carpeta, nombre.Text());
    if (!FileExists(out.Text())) return false;
  }
  return true;
}
