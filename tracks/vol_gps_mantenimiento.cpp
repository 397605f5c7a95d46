// Checking, repairing, naming and writing whole tracks: aberrant points, gaps,
// download names, kilometre points, the safe IGC save, IGC from a file or from
// memory, the live log, the GPX element and the IGC security state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/filenames.h"
#include "elements/fitxcont.h"
#include "elements/lineas_propias.h"
#include "geodesy/datum.h"
#include "platform/files.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/legacy_text.h"
#include "services/registra.h"
#include "tracks/firma_igc.h"
#include "tracks/vol_gps.h"

namespace {

// 1985-01-01 01:01:01 UTC: points before it are taken for a clock that was not set.
constexpr double kFechaMinima = 473389261.0;
constexpr double kSpanMaximo = 153792000.0;
constexpr double kVelocidadPrimero = 200.0 / 3.6;
constexpr double kVelocidadMaxima = 400.0;
constexpr double kSaltoMaximo = 500000.0;
// Longest file name made from a device's track name.
constexpr int kNombreMaximo = 64;

std::atomic<int> g_descargas{0};

// The language text with its "%d" and two "%s" replaced in order by the texts
// given (the text is never used as a printf format).
DString Rellena(const DString& formato, const char* const (&args)[3]) {
  DString out;
  int k = 0;
  for (const char* p = formato.Text(); *p; ++p) {
    if (*p == '%' && (p[1] == 'd' || p[1] == 's') && k < 3) {
      out += args[k++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// A device's track name as a plain file name: no folders, no "..", no control
// or reserved characters, at most kNombreMaximo characters.
DString Nombre_Fichero_Seguro(const char* nombre) {
  const char* base = nombre;
  for (const char* p = nombre; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  DString out;
  for (const char* p = base; *p && out.Length() < kNombreMaximo; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || std::strchr("<>:\"|?*", c)) continue;
    out += static_cast<char>(c);
  }
  out.Trim();
  // Leading dots would make a hidden file or "..".
  int i = 0;
  while (out.CharAt(i) == '.') ++i;
  if (i > 0) out = DString(out.Text() + i);
  while (out.Length() > 0 && (out.Text()[out.Length() - 1] == '.' || out.Text()[out.Length() - 1] == ' '))
    out.Assign(out.Text(), out.Length() - 1);
  if (out.IsEmpty()) out = "track";
  return out;
}

// ---- Aberrant points ----

void TVolGPS::Busca_Puntos_Aberrantes(Vector<int>& lista) {
  lista.RemoveAll();
  const int n = puntos.Count();
  if (n == 0) return;
  Recalculate();
  double t0 = puntos[0].Segundos(), t1 = t0;
  for (int i = 1; i < n; ++i) {
    const double t = puntos[i].Segundos();
    t0 = std::min(t0, t);
    t1 = std::max(t1, t);
  }
  const bool fecha = t1 - t0 > kSpanMaximo;
  for (int i = 0; i < n; ++i) {
    const TPuntVol& p = puntos[i];
    bool mala = fecha && p.Segundos() < kFechaMinima;
    double l0 = 0, v0 = 0, l1 = 0, v1 = 0;
    if (i > 0) {
      l0 = std::fabs(p.distancia - puntos[i - 1].distancia);
      v0 = l0 / std::max(1.0, p.Segundos() - puntos[i - 1].Segundos());
    }
    if (i + 1 < n) {
      l1 = std::fabs(puntos[i + 1].distancia - p.distancia);
      v1 = l1 / std::max(0.1, puntos[i + 1].Segundos() - p.Segundos());
    }
    if (i == 0 && (v1 > kVelocidadPrimero || l1 > kSaltoMaximo)) mala = true;
    if ((v0 > kVelocidadMaxima && v1 > kVelocidadMaxima) || (l0 > kSaltoMaximo && l1 > kSaltoMaximo)) mala = true;
    if (mala) lista.Add(i);
  }
}

void TVolGPS::Borra_Puntos_Marcados(const Vector<int>& lista) {
  for (int k = lista.Count() - 1; k >= 0; --k)
    if (Valido(lista[k])) puntos.Remove(lista[k]);
  const float limite = static_cast<float>(Config().Aberrant_Altitude_Limit.Value());
  for (int i = 0; i < puntos.Count(); ++i) {
    TPuntVol& p = puntos[i];
    if (p.Altitud_GPS().value_or(kAltitudSinDato) > limite) p.Pon_Altitud_GPS(-1.0f);
    if (p.Altitud_Baro().value_or(kAltitudSinDato) > limite) p.Pon_Altitud_Baro(-1.0f);
    if (p.posicion.altitud > limite) p.posicion.altitud = -1.0f;
  }
  Marca_Modificado();
  Cambia_Seguridad(1);
  Recalculate();
}

// ---- Gaps ----

namespace {

// Fills every point without the bit from the known ones around it.
template <class Lee, class Pon>
void Interpola(VectorQ<TPuntVol>& puntos, uint32_t bit, Lee lee, Pon pon) {
  const int n = puntos.Count();
  int previo = -1;
  for (int i = 0; i <= n; ++i) {
    if (i < n && !(puntos[i].flags & bit)) continue;
    for (int j = previo + 1; j < i; ++j) {
      if (previo < 0 && i < n) pon(puntos[j], puntos[i], puntos[i], 0.0);
      else if (previo >= 0 && i == n) pon(puntos[j], puntos[previo], puntos[previo], 0.0);
      else if (previo >= 0) pon(puntos[j], puntos[previo], puntos[i], double(j - previo) / (i - previo));
    }
    previo = i;
  }
  (void)lee;
}

}  // namespace

void TVolGPS::Interpola_Huecos() {
  Interpola(puntos, TPuntVol::kFijaPosicion, 0, [](TPuntVol& p, const TPuntVol& a, const TPuntVol& b, double f) {
    p.posicion.lon = a.posicion.lon + (b.posicion.lon - a.posicion.lon) * f;
    p.posicion.lat = a.posicion.lat + (b.posicion.lat - a.posicion.lat) * f;
  });
  Interpola(puntos, TPuntVol::kFijaAltitud, 0, [](TPuntVol& p, const TPuntVol& a, const TPuntVol& b, double f) {
    const std::optional<float> za = a.Altitud_GPS(), zb = b.Altitud_GPS();
    if (za && zb) p.Pon_Altitud_GPS(static_cast<float>(*za + (*zb - *za) * f));
  });
  Marca_Modificado();
}

// ---- Naming a downloaded track ----

void TVolGPS::Asigna_Nombre_Descarga(int indice, const char* sufijo) {
  const int n = ++g_descargas;
  const TTemps inicio = Hora_Inicio();
  const TTemps local = inicio - TimeZoneOffset;
  char cuenta[16], hora[16], fecha[16];
  std::snprintf(cuenta, sizeof cuenta, "%d", n);
  std::snprintf(hora, sizeof hora, "%02d:%02d:%02d", local.hour, local.minute, static_cast<int>(local.seconds));
  std::snprintf(fecha, sizeof fecha, "%02d-%02d-%04d", inicio.day, inicio.month, inicio.year);
  DString t = Rellena(LanguageText("Vuelos", 34), {cuenta, hora, fecha});
  const bool propio = !nombre_track_dispositivo.IsEmpty() && nombre_track_dispositivo.Compare("ACTIVE LOG") != 0;
  if (!nombre_track_dispositivo.IsEmpty() && !propio) {
    // "ACTIVE LOG" adds nothing to the counter text.
  } else if (propio) {
    t += " ";
    t += nombre_track_dispositivo;
  }
  const DString carpeta = DirectoryOf(Nombre().Text());
  DString nombre = FileTitleOf(Nombre().Text());
  nombre += " ";
  nombre += t;
  const int modo = Config().Default_Naming_Track.Value();
  if (modo == 2) Nombre_Corto_IGC(nombre, indice);
  if (modo == 3) Nombre_Largo_IGC(nombre, indice);
  if (propio) nombre = nombre_track_dispositivo;
  if (sufijo != nullptr) {
    nombre += "-";
    nombre += sufijo;
  }
  nombre = Nombre_Fichero_Seguro(nombre.Text());
  const char* ext = !texto_igc.IsEmpty() ? ".IGC" : Config().Default_Track_Format.Value() == 1 ? ".TRK" : ".IGC";
  // Never over an existing file: a number is added until the name is free.
  DString ruta = JoinPath(carpeta.Text(), (nombre + ext).Text());
  for (int k = 2; FileExists(ruta.Text()) && k < 10000; ++k) {
    char b[16];
    std::snprintf(b, sizeof b, " (%d)", k);
    ruta = JoinPath(carpeta.Text(), (nombre + b + ext).Text());
  }
  Pon_Nombre(ruta.Text());
  Pon_Flag(1);
}

// ---- Kilometre points ----

namespace {

bool Etiqueta_PK(const TPuntVol& p, double& valor) {
  const TVecFitxCont* adjuntos = p.Adjuntos();
  if (adjuntos == nullptr) return false;
  for (int k = 0; k < adjuntos->Count(); ++k) {
    const DString& d = adjuntos->At(k)->descripcion;
    if (d.Compare("PK ", 3) != 0) continue;
    valor = std::atof(d.Text() + 3);
    if (valor >= -0.5) return true;
  }
  return false;
}

}  // namespace

double TVolGPS::Valor_PK(int indice) {
  if (!Valido(indice)) return 0.0;
  Recalculate();
  const double d = puntos[indice].distancia;
  for (int i = indice; i >= 0; --i) {
    double v;
    if (Etiqueta_PK(puntos[i], v)) return std::max(0.0, v) + (d - puntos[i].distancia) / 1000.0;
  }
  return (d - puntos[0].distancia) / 1000.0;
}

void TVolGPS::Pon_PK(int indice, double valor) {
  if (!Valido(indice)) return;
  char b[48];
  std::snprintf(b, sizeof b, "PK %.1f", valor);
  puntos[indice].Pon_Simbolo("internal", "pktrk", b, this);
  Marca_Modificado();
}

// ---- IGC files ----

bool TVolGPS::Guarda_IGC_Seguro(DString& error, bool con_firma) {
  DString ruta = Nombre();
  // A name that already ends in IGC keeps its letter case ("a.igc" and "a.IGC"
  // are two files here).
  if (!HasExtension(ruta.Text(), "igc")) {
    ChangeExtension(ruta, "IGC");
    Pon_Nombre(ruta.Text());
  }
  const DString tmp = ruta + ".tmp";
  TFicheroQJX f;
  if (!f.Abre(tmp.Text(), TFicheroQJX::kWrite | TFicheroQJX::kBinary)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), tmp.Text());
    return false;
  }
  bool ok = Guarda_IGC(f, error, con_firma);
  if (!f.Close() && ok) {
    ok = false;
    error = f.ErrorText();
  }
  // The new bytes reach the disk before the rename makes them the file: a power cut
  // after it must not leave an empty or partial flight log in place of the old one.
  if (ok) {
    platform::File disco;
    if (!disco.Open(tmp.Text(), platform::File::kRead, platform::File::kOpenExisting) || !disco.Sync()) {
      ok = false;
      error = "Error writing the file to disk";
    }
  }
  if (!ok) {
    platform::DeleteFileNarrow(tmp.Text());
    return false;
  }
  if (en_vivo && FileExists(ruta.Text())) {
    DString bak = ruta;
    ChangeExtension(bak, "bak");
    platform::CopyFileNarrow(ruta.Text(), bak.Text(), false);
  }
  // One rename over the old file: at any moment the path holds the old or the new file.
  if (!platform::ReplaceFileNarrow(tmp.Text(), ruta.Text())) {
    platform::DeleteFileNarrow(tmp.Text());
    error = "Error renaming the tmp file to igc";
    LogGlobal(error.Text());
    return false;
  }
  return true;
}

bool TVolGPS::Lee_IGC_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  Pon_Nombre(fichero);
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero);
    return false;
  }
  return Lee_IGC(f, error, monitor, solo_cabecera);
}

bool TVolGPS::Lee_IGC_Memoria(const DString& texto, DString& error, TMonitorProc* monitor) {
  const std::string bytes(texto.Text(), static_cast<size_t>(texto.Length()));
  if (!Lee_IGC_Bytes(bytes, error, monitor, false)) return false;
  texto_igc = texto;
  return true;
}

// ---- The live log ----

namespace {

// Whether the file has content that does not end with a line feed.
bool Falta_Salto(const char* ruta) {
  TFicheroQJX r;
  if (!r.Abre(ruta, TFicheroQJX::kRead | TFicheroQJX::kBinary)) return false;
  const int64_t n = r.Size();
  char c = '\n';
  return n > 0 && r.ReadAt(n - 1, &c, 1) && c != '\n';
}

// Opens the file for appending so that what follows starts on a new line.
bool Abre_Al_Final(TFicheroQJX& f, const char* ruta, DString& error) {
  const bool falta_salto = Falta_Salto(ruta);
  if (!f.Abre(ruta, TFicheroQJX::kAppend | TFicheroQJX::kBinary)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta);
    return false;
  }
  if (falta_salto) f.WriteBlock("\r\n", 2);
  return true;
}

// Appends points to a text log, on a new line and in the file's encoding.
bool Anyade_Texto(const char* ruta, std::string& texto, DString& error) {
  if (texto.empty()) return true;
  if (Falta_Salto(ruta)) texto.insert(0, "\r\n");
  DString detalle;
  if (AppendLegacyText(ruta, texto, detalle)) return true;
  error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta);
  if (!detalle.IsEmpty()) error += ": " + detalle;
  return false;
}

bool Cierra(TFicheroQJX& f, bool ok, DString& error) {
  const bool cerrado = f.Close();
  if (ok && !cerrado) error = f.ErrorText().IsEmpty() ? DString("Write error") : f.ErrorText();
  return ok && cerrado;
}

}  // namespace

bool TVolGPS::GravateAppendReduciendo(DString& error, int mantener) {
  const char* ruta = Nombre().Text();
  const bool igc = HasExtension(ruta, "IGC");
  const bool texto = HasExtension(ruta, "TRK") || HasExtension(ruta, "PLE");
  if (!igc && !texto) {
    if (puntos_volcados > 0) {
      error = "Error name in GravateAppendReduciendo";
      return false;
    }
    if (!Guarda_Como(ruta, error, nullptr)) return false;
  }
  if (puntos.Count() == 0) return true;
  const DString camino = Nombre();
  if (igc || texto) {
    const bool existe = FileExists(camino.Text());
    if (!existe || ultimo_escrito.IsUnset()) {
      const bool perdido = !existe && puntos_volcados > 0;
      firma_leida = 0;
      bool ok;
      if (igc) {
        double corriente = 0.0;
        ok = Escribe_Registro_Abierto(camino.Text(), puntos.Count(), corriente, error);
      } else {
        ok = Guarda_Como(camino.Text(), error, nullptr);
      }
      if (!ok) return false;
      if (perdido) {
        // The flushed points lived in the file only: what memory holds is written
        // and the loss reported.
        error = "The live track file disappeared; only the points kept in memory were written again: ";
        error += camino;
        LogGlobal(error.Text());
      }
      Tras_Volcado(mantener);
      return !perdido;
    }
  }
  if (igc || texto) {
    const int i = Indice_Punto_Tiempo(ultimo_escrito, true) + 1;
    std::string buf;
    if (igc) {
      TFicheroQJX f;
      if (!Abre_Al_Final(f, camino.Text(), error)) return false;
      double corriente = ultimo_escrito.ToSeconds();
      const bool ok =
          Escribe_Puntos_IGC(&f, buf, std::max(0, i), puntos.Count(), corriente, error) && Vuelca_Buffer(f, buf, error);
      if (!Cierra(f, ok, error)) return false;
    } else {
      // Each point as the full write spells it, so the log equals one full write.
      const int sistema = Sistema_Escritura();
      for (int k = std::max(0, i); k < puntos.Count(); ++k) Anyade_Texto_Punto(buf, puntos[k], sistema);
      if (!Anyade_Texto(camino.Text(), buf, error)) return false;
    }
  }
  Tras_Volcado(mantener);
  return true;
}

bool TVolGPS::Escribe_Registro_Abierto(const char* camino, int hasta, double& corriente, DString& error) {
  TFicheroQJX f;
  if (!f.Abre(camino, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), camino);
    return false;
  }
  // Unsigned and without its closing records: points are appended later.
  std::string buf;
  const TTemps inicio = Hora_Inicio();
  corriente = inicio.IsUnset() ? 0.0 : inicio.ToSeconds();
  const bool ok = Cabecera_IGC(f, buf, false, error) && Escribe_Puntos_IGC(&f, buf, 0, hasta, corriente, error) &&
                  Vuelca_Buffer(f, buf, error);
  if (!ok) f.AbandonSave();
  return Cierra(f, ok, error);
}

bool TVolGPS::Vuelca_Buffer(TFicheroQJX& f, std::string& buf, DString& error) {
  if (buf.empty()) return true;
  const bool ok = f.WriteBlock(buf.data(), static_cast<int64_t>(buf.size())) && !f.HasError();
  buf.clear();
  if (!ok) error = f.ErrorText().IsEmpty() ? DString("Write error") : f.ErrorText();
  return ok;
}

void TVolGPS::Tras_Volcado(int mantener) {
  if (!hora_inicio_explicita.IsValid()) hora_inicio_explicita = puntos[0].Tiempo();
  ultimo_escrito = puntos[puntos.Count() - 1].Tiempo();
  const int quitar = puntos.Count() - std::max(0, mantener);
  if (quitar > 0) {
    puntos.RemoveWhere([quitar](int i, const TPuntVol&) { return i < quitar; });
    puntos_volcados += quitar;
    Marca_Modificado();
  }
}

bool TVolGPS::Cierra_Registro_Vivo(DString& error, bool con_firma) {
  const DString camino = Nombre();
  if (!HasExtension(camino.Text(), "IGC")) return true;
  {
    TFicheroQJX f;
    if (!Abre_Al_Final(f, camino.Text(), error)) return false;
    std::string v = "LXQV     VERSION:";
    v += kVersionIGC;
    v += "\r\n";
    if (!Cierra(f, Vuelca_Buffer(f, v, error), error)) return false;
  }
  if (!con_firma) return true;
  std::string bytes;
  {
    TFicheroQJX r;
    if (!r.Abre(camino.Text(), TFicheroQJX::kRead | TFicheroQJX::kBinary) || !r.ReadAll(bytes)) {
      error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), camino.Text());
      return false;
    }
  }
  TContextoFirmaIGC* c = Inicia_Firma_IGC();
  Anyade_Firma_IGC(c, bytes.data(), static_cast<int64_t>(bytes.size()));
  DString g;
  Calcula_Registro_G(c, g);
  TFicheroQJX f;
  if (!f.Abre(camino.Text(), TFicheroQJX::kAppend | TFicheroQJX::kBinary)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), camino.Text());
    return false;
  }
  std::string s(g.Text());
  if (!Cierra(f, Vuelca_Buffer(f, s, error), error)) return false;
  firma = g;
  firma_leida = 1;
  firma_propia = 1;
  return true;
}

// ---- Security state ----

bool TVolGPS::Tiene_Firma_IGC() const { return !firma.IsEmpty() || (!texto_igc.IsEmpty() && firma_leida); }

int TVolGPS::Estado_Seguridad() const {
  if (!Tiene_Firma_IGC()) return 0;
  return firma_propia ? 1 : 2;
}

void TVolGPS::Invalida_Firma_IGC() {
  if (firma_conservada || (firma_leida && !firma_propia)) return;
  texto_igc.Clear();
  cabeceras_igc[kCabeceraA].Clear();
  firma_leida = 1;
  firma_propia = 1;
  firma = kFirmaPendienteIGC;
}

bool TVolGPS::Cambia_Seguridad(int operacion) {
  if (operacion == 1 && firma_propia)
    Invalida_Firma_IGC();
  else if (operacion == 1 || operacion == 2)
    Borra_Firma_IGC();
  return true;
}

bool TVolGPS::Verifica_Firma_IGC() const { return Es_Firma_Propia(firma.Text()); }

bool (*TVolGPS::aviso_perder_firma)(TVolGPS&) = nullptr;

bool TVolGPS::Prepara_Edicion_IGC() {
  const int estado = Estado_Seguridad();
  if (estado == 2) {
    if (aviso_perder_firma != nullptr && !aviso_perder_firma(*this)) return false;
    Borra_Firma_IGC();
  } else if (estado == 1) {
    Invalida_Firma_IGC();
  }
  return true;
}
