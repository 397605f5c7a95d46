// Track files: the program's own line-oriented text format (TRK, PLE), OziExplorer
// track files (PLT, read only) and the choice of format by extension (formats
// read by higher layers through tracks/lectores_track.h).
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <cstdio>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "core/temps.h"
#include "elements/fichero_comun.h"
#include "elements/lector_xml.h"
#include "elements/thread_block_elem.h"
#include "elements/lineas_propias.h"
#include "geodesy/datum.h"
#include "services/fichero.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"
#include "tracks/lectores_track.h"
#include "tracks/registro_i_igc.h"
#include "tracks/vol_gps.h"

namespace {

constexpr const char* kPuntosAberrantes = "There are some aberrant points in this track";
constexpr const char* kErrorCoordenadas = "Error reading coordinates";
constexpr const char* kPLTSoloLectura = "PLT is read-only";

// The value of a line: from its third character on.
DString Valor(const DString& linea) { return linea.Length() > 2 ? DString(linea.Text() + 2) : DString(); }

// A free text on one line of the file: the reader ends a line's text at ';' and
// at a line break, so they are written as ',' and a blank.
DString Texto_Linea(const DString& texto) {
  DString out(texto);
  for (int i = 0; i < out.Length(); ++i) {
    char& c = out.At(i);
    if (c == ';') c = ',';
    else if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

void Linea_Texto(DString& out, const char* letra, const DString& texto) {
  if (texto.IsEmpty()) return;
  out.Append(letra);
  out.Append(Texto_Linea(texto));
  out.Append("\r\n");
}

// The I record of the extension list: "I", the count in two digits and one
// "FFLLCCC" entry per extension.
DString Registro_I(const Vector<TCampoPuntVol>& lista) {
  DString out;
  out.Format("I%02d", lista.Count());
  for (int k = 0; k < lista.Count(); ++k) {
    DString e;
    lista[k].Texto_Entrada_I(e, "XXX");
    out.Append(e);
  }
  return out;
}

// The description as "M" lines: one per piece between CRs, empty pieces dropped,
// the LF that begins a piece removed.
void Lineas_Descripcion(DString& out, const DString& descripcion) {
  const char* p = descripcion.Text();
  const char* fin = p + descripcion.Length();
  while (p < fin) {
    const char* q = p;
    while (q < fin && *q != '\r') ++q;
    if (q > p) {
      const char* a = *p == '\n' ? p + 1 : p;
      out.Append("M  ");
      const DString pieza = descripcion.SubstringLen(static_cast<int>(a - descripcion.Text()), static_cast<int>(q - a));
      out.Append(Texto_Linea(pieza));
      out.Append("\r\n");
    }
    p = q + 1;
  }
}

// Reads a number into a member of its own type; whole-number members saturate
// at their range (a damaged file must not overflow them).
template <class T>
void Numero(const DString& texto, T& destino) {
  const double v = texto.ToDouble();
  if constexpr (std::is_integral_v<T>) {
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    destino = std::isnan(v) ? T() : v <= lo ? std::numeric_limits<T>::min()
                                   : v >= hi ? std::numeric_limits<T>::max() : static_cast<T>(v);
  } else {
    destino = static_cast<T>(v);
  }
}

// The own format written by `escribe` to `ruta` through a safe save: the old
// file stays unless all of it was written. False with the error text (the
// cancel's when the monitor was cancelled).
bool Guarda_Seguro_TRK(const char* ruta, const std::function<bool(TFicheroQJX&)>& escribe, TMonitorProc* monitor,
                       DString& error) {
  TFicheroQJX f;
  if (!f.Abre(ruta, TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave | TFicheroQJX::kLegacyText)) {
    error = Texto_Error_Fichero(51, ruta);
    return false;
  }
  const bool escrito = escribe(f);
  if (!escrito) f.AbandonSave();
  const bool cerrado = f.Close();
  if (escrito && cerrado) return true;
  if (monitor != nullptr && monitor->IsCancelled())
    error = LanguageText("ZarerADE", 81);
  else
    error = Texto_Error_Fichero(51, ruta);
  if (f.HasError()) error += ": " + f.ErrorText();
  return false;
}

}  // namespace

// ---- Dispatch by extension ----

bool TVolGPS::Lee(const char* fichero, DString& error, TMonitorProc* monitor) {
  return Lee_Fichero(fichero, error, monitor, false);
}

bool TVolGPS::Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  Pon_Nombre(fichero);
  recalcular_ = 1;
  bool ok;
  const TFormatoFichero* formato = Formato_Fichero(fichero);
  const TFormato f = formato != nullptr ? formato->formato : TFormato::kPlugInTrack;
  if (f == TFormato::kTrackTRK) {
    ok = Lee_TRK_Fichero(fichero, error, monitor, solo_cabecera);
  } else if (f == TFormato::kTrackPLT) {
    ok = Lee_PLT_Fichero(fichero, error, monitor);
  } else if (f == TFormato::kGPX) {
    try {
      ok = Lee_GPX_Fichero(fichero, error);
    } catch (const std::bad_alloc&) {
      error = DString("Not enough memory to read ") + fichero;
      return false;
    }
  } else if (f == TFormato::kTrackIGC) {
    ok = Lee_IGC_Fichero(fichero, error, monitor, solo_cabecera);
  } else if (const TLectorTrack lector = Lector_Track(fichero)) {
    ok = lector(*this, fichero, error, monitor);
  } else {
    error = DString("Unknown file format opening track: ") + fichero;
    return false;
  }
  // Every reader's points get their statistics here, a long track's for a
  // while: a cancel is heard then too.
  if (ok && !Recalculate(monitor)) {
    error = LanguageText("ZarerADE", 81);
    return false;
  }
  return ok;
}

bool TVolGPS::Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) {
  // A live track whose older points are only in its log file cannot be written
  // whole anywhere else; refuse rather than report a file that was not written.
  if (puntos_volcados > 0) {
    error = DString("The older points of this live track are only in its log file ") + Nombre() +
            "; it cannot be saved as " + fichero;
    return false;
  }
  if (HasExtension(fichero, "plt")) {
    error = kPLTSoloLectura;
    return false;
  }
  const bool trk = HasExtension(fichero, "trk") || HasExtension(fichero, "ple");
  const bool gpx = HasExtension(fichero, "gpx");
  const bool igc = HasExtension(fichero, "igc");
  if (!trk && !gpx && !igc) {
    error = DString("Unknown file format saving tracks: ") + fichero;
    return false;
  }
  // The recorder appends to a live track as it is saved on the save worker: the
  // points stand still for the whole write (an append waits for it), and an
  // append between the write and the cleared mark leaves the track modified.
  TThreadBlockElem cerrojo(this, false);
  if (!cerrojo) {
    error = DString("The track is busy and was not saved: ") + fichero;
    return false;
  }
  // The live log neither appends to the file being replaced nor reads the name
  // being changed.
  std::lock_guard<std::shared_timed_mutex> cerrojo_fichero(Cerrojo_Fichero());
  const uint64_t cambios = cambios_.load();
  const DString anterior(Nombre());
  // Back into the GPX file it was read from with others: the file is written
  // whole, and the track keeps its own name there. A track going by its own
  // name (read from such a file) keeps it in another GPX file too; one named
  // by its file takes the new file's name.
  const TFicheroComun* comun = Comun_En(*this, fichero);
  const bool solo = comun == nullptr && gpx && Comun_Propio() != nullptr;
  if (comun == nullptr && !solo) Pon_Nombre(fichero);
  error.Clear();
  // A flight log is always written with its checksum record.
  bool ok;
  if (comun != nullptr) {
    ok = Guarda_GPX_Comun(*comun, *this, error, monitor);
    if (ok) Desmarca_Modificado();
  } else if (solo) {
    ok = Guarda_GPX_Solo(*this, fichero, error, monitor);
  } else {
    ok = trk ? Guarda_TRK(error, monitor) : igc ? Guarda_IGC_Seguro(error, true) : Guarda_GPX(error, monitor);
  }
  // Nothing was written under the new name: the track keeps its file.
  if (!ok) Pon_Nombre(anterior.Text());
  if (ok && cambios_.load() != cambios) Pon_Flag(kFlagModificado);
  return ok;
}

// ---- The own text format ----

bool TVolGPS::Guarda_TRK(DString& error, TMonitorProc* monitor) {
  DString ruta(Nombre());
  // A name that already ends in TRK keeps its letter case: on a case-sensitive
  // file system "a.trk" and "a.TRK" are two files.
  if (!HasExtension(ruta.Text(), "ple") && !HasExtension(ruta.Text(), "trk")) {
    ChangeExtension(ruta, "TRK");
    Pon_Nombre(ruta.Text());
  }
  if (!Guarda_Seguro_TRK(ruta.Text(), [&](TFicheroQJX& f) { return Escribe_TRK(f, monitor); }, monitor, error))
    return false;
  Desmarca_Modificado();
  return true;
}

void TVolGPS::Anyade_Texto_Punto(std::string& bloque, const TPuntVol& p, int sistema) {
  DString linea;
  p.Escribe_Texto(linea, sistema);
  bloque.append(linea.Text(), linea.Length());
  // Attachment lines come with their own line ends.
  const int n = linea.Length();
  if (n < 2 || linea.CharAt(n - 1) != '\n') bloque.append("\r\n");
}

DString TVolGPS::Cabecera_TRK(int sistema, bool registro) const {
  DString h = TDatum::Linea();
  DString l;
  l.Format("U  %d\r\n", sistema);
  h.Append(l);
  Linea_Texto(h, "P  ", modelo_dispositivo);
  Linea_Texto(h, "Q  ", id_dispositivo);
  Linea_Texto(h, "N  ", piloto);
  Linea_Texto(h, "J  ", segundo_texto);
  Linea_Texto(h, "I  ", icono);
  Linea_Texto(h, "b  ", icono_3d);
  Linea_Texto(h, "D  ", lugar);
  Linea_Texto(h, "d  ", aterrizaje);
  const uint32_t c = Color();
  l.Format("C  %d %d %d %d %f\r\n", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
           static_cast<int>((c >> 16) & 0xFF), ancho, ancho_metros);
  h.Append(l);
  if (zona_propia) {
    DString z;
    zona_horaria.Text(z);
    h.Append("L  " + z + "\r\n");
  }
  l.Format("V  %.1f %.1f %d %d %d %d %.1f %.1f %d\r\n", descenso_reportado, ascenso_reportado, numero_vuelo,
           altitud_maxima_reportada, valor_reportado, altitud_minima_reportada, distancia_reportada,
           energia_reportada, distancias_guardadas ? 1 : 0);
  h.Append(l);
  Lineas_Descripcion(h, descripcion);
  Linea_Texto(h, "Z  ", segundo_tripulante);
  Linea_Texto(h, "R  ", polar);
  Linea_Texto(h, "s  ", nombre_corto);
  DString hora, duracion;
  hora_fichero.DateMonTimeText(hora);
  duracion_fichero.Text(duracion);
  l.Format("E %d|%d|%s|%s|%d|", tiempos_invalidos ? 1 : 0, formato ? 1 : 0, hora.Text(), duracion.Text(),
           campos_editables ? 1 : 0);
  h.Append(l);
  // A log's count would fall behind its appends: without one the reader sizes
  // its block by the file.
  if (!registro) h.AppendInt(puntos.Count());
  h.Append("\r\n");
  h.Append("i " + Texto_Linea(texto_registro_i.IsEmpty() ? Registro_I(extensiones) : texto_registro_i) + "\r\n");
  Linea_Texto(h, "j ", id_competicion);
  Linea_Texto(h, "k ", clase_competicion);
  Linea_Texto(h, "g ", id_planeador);
  Linea_Texto(h, "e ", tipo_planeador);
  Linea_Texto(h, "f ", id_usuario);
  // Nor an extent, which a reader of the header alone would take for the
  // track's; without it that reader goes on through the points.
  TRectProy caja;
  TLimitesGrados g;
  if (!registro && Anyade_Limites_Puntos(caja, 0, -1) && caja.valida && caja.Limites_WGS84(g)) {
    h.Append(Linea_Extension(g));
  }
  return h;
}

bool TVolGPS::Escribe_TRK(TFicheroQJX& f, TMonitorProc* monitor) {
  const int sistema = Sistema_Escritura();
  return Escribe_TRK_Hasta(f, Cabecera_TRK(sistema, false), sistema, puntos.Count(), monitor);
}

bool TVolGPS::Escribe_TRK_Hasta(TFicheroQJX& f, const DString& cabecera, int sistema, int hasta,
                                TMonitorProc* monitor) {
  f.SetSeparator('\0');
  f.WriteBlock(cabecera.Text(), cabecera.Length());
  hasta = std::min(hasta, puntos.Count());
  if (monitor != nullptr) monitor->Start(hasta);
  std::string bloque;
  for (int k = 0; k < hasta; ++k) {
    Anyade_Texto_Punto(bloque, puntos[k], sistema);
    // Points go out in blocks: one write per point would cost more than the text.
    if (bloque.size() > 60000) {
      if (!f.WriteBlock(bloque.data(), static_cast<int64_t>(bloque.size()))) return false;
      bloque.clear();
    }
    if (monitor != nullptr) {
      monitor->Advance(1);
      if (monitor->IsCancelled()) return false;
    }
  }
  f.WriteBlock(bloque.data(), static_cast<int64_t>(bloque.size()));
  return !f.HasError();
}

bool TVolGPS::Escribe_TRK_Abierto(const char* camino, int hasta, int sistema, DString& error) {
  return Guarda_Seguro_TRK(
      camino, [&](TFicheroQJX& f) { return Escribe_TRK_Hasta(f, Cabecera_TRK(sistema, true), sistema, hasta, nullptr); },
      nullptr, error);
}

bool TVolGPS::Lee_TRK_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  Pon_Nombre(fichero);
  if (fichero == nullptr || fichero[0] == '\0') return true;
  TFicheroQJX f;
  if (!Abre_Lectura(f, fichero, error)) return false;
  const bool ok = Lee_TRK(f, error, monitor, solo_cabecera);
  f.Close();
  return ok;
}

bool TVolGPS::Lee_TRK(TFicheroQJX& f, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  recalcular_ = 1;
  zona_propia = 0;
  descripcion.Clear();
  int datum = -1;
  int sistema = 0;
  const int actual = Datum_Actual_Indice();
  if (monitor != nullptr) {
    monitor->Start(static_cast<int>(std::min<int64_t>(f.Size(), INT_MAX)));
    monitor->SetPosition(0);
  }
  DString linea;
  TPuntVol* ultimo = nullptr;
  for (;;) {
    f.ReadLine(linea, TFicheroQJX::kDefaultLineMax);
    if (linea.IsEmpty() && f.Eof()) break;
    const int n = linea.Length();
    switch (linea.CharAt(0)) {
      case 'T': {
        // A file without a count line: the first point's line length tells
        // how many the rest of the file can hold.
        if (puntos.Count() == 0 && puntos.Capacity() == 0)
          Reserva_Puntos((f.Size() - f.Tell()) / (n + 2) + 1, f.Size());
        TPuntVol* p = Nuevo_Punto();
        ultimo = p;
        if (p->Lee_Texto(linea, sistema)) {
          if (datum >= 0 && datum != actual) p->Cambia_Datum(datum, -1);
        } else {
          error = kPuntosAberrantes;
        }
        break;
      }
      case 't':
        if (ultimo != nullptr) ultimo->Lee_Tramo_Texto(linea);
        break;
      case 'a':
      case 'A':
        if (ultimo != nullptr) ultimo->Lee_Adjunto(linea.Text(), this, linea.CharAt(0) == 'A');
        break;
      case 'G': {
        const DString nombre = Valor_Recortado(linea);
        datum = ListaDatums().Busca_Nombre(nombre);
        if (datum < 0) {
          error = LanguageText("ZarerADE", 56) + nombre;
          return false;
        }
        break;
      }
      case 'U': sistema = Valor_Recortado(linea).ToInt(); break;
      case 'P': modelo_dispositivo = Valor_Recortado(linea); break;
      case 'Q': id_dispositivo = Valor_Recortado(linea); break;
      case 'N': if (n > 3) piloto = Valor_Recortado(linea); break;
      case 'J': if (n > 3) segundo_texto = Valor_Recortado(linea); break;
      case 'I': if (n > 3) icono = Valor_Recortado(linea); break;
      case 'b': if (n > 3) icono_3d = Valor_Recortado(linea); break;
      case 'D': if (n > 3) lugar = Valor_Recortado(linea); break;
      case 'd': if (n > 3) aterrizaje = Valor_Recortado(linea); break;
      case 'C': {
        Vector<DString> v;
        SplitFieldsTrimmed(Valor(linea).Text(), " ", v);
        // Unsigned, so that components out of range wrap instead of overflowing.
        const auto componente = [&v](int i) { return static_cast<uint32_t>(v[i].ToInt()); };
        if (v.Count() >= 3) Pon_Color(componente(0) + 256u * componente(1) + 65536u * componente(2));
        if (v.Count() >= 4) ancho = v[3].ToInt();
        if (v.Count() >= 5) ancho_metros = v[4].ToDouble();
        break;
      }
      case 'L':
        if (n > 3 && zona_horaria.Parse(DString(linea.Text() + 3))) zona_propia = 1;
        break;
      case 'V': {
        Vector<DString> v;
        SplitFieldsTrimmed(Valor(linea).Text(), " ", v);
        if (v.Count() >= 2) Numero(v[0], descenso_reportado), Numero(v[1], ascenso_reportado);
        if (v.Count() >= 5)
          Numero(v[2], numero_vuelo), Numero(v[3], altitud_maxima_reportada), Numero(v[4], valor_reportado);
        if (v.Count() >= 7) Numero(v[5], altitud_minima_reportada), Numero(v[6], distancia_reportada);
        if (v.Count() >= 9) Numero(v[7], energia_reportada), Numero(v[8], distancias_guardadas);
        break;
      }
      case 'M': {
        DString texto = n > 3 ? DString(linea.Text() + 3) : DString();
        const int lf = texto.FindChar('\n');
        if (lf >= 0) texto = texto.Substring(0, lf);
        if (!descripcion.IsEmpty()) descripcion.Append("\r\n");
        descripcion.Append(texto);
        break;
      }
      case 'Z': segundo_tripulante = Valor_Recortado(linea); break;
      case 'R': polar = Valor_Recortado(linea); break;
      case 's': nombre_corto = Valor_Recortado(linea); break;
      case 'E': {
        Vector<DString> v;
        SplitFields(Valor(linea).Text(), "|", v, 13);
        if (v.Count() >= 2) {
          tiempos_invalidos = v[0].ToInt() != 0;
          formato = v[1].ToInt() != 0;
        }
        if (v.Count() >= 5) campos_editables = v[4].ToInt() != 0;
        if (v.Count() >= 6) Reserva_Puntos(v[5].ToInt(), f.Size());
        break;
      }
      case 'i':
        texto_registro_i = Valor(linea);
        // Named fields (">NN") are an IGC file's own: without its field lines they stay unknown.
        if (texto_registro_i.CharAt(0) == 'I')
          Lee_Registro_I_IGC(extensiones, texto_registro_i.Text(), nullptr);
        else
          extensiones.RemoveAll();
        break;
      case 'j': id_competicion = Valor_Recortado(linea); break;
      case 'k': clase_competicion = Valor_Recortado(linea); break;
      case 'g': id_planeador = Valor_Recortado(linea); break;
      case 'e': tipo_planeador = Valor_Recortado(linea); break;
      case 'f': id_usuario = Valor_Recortado(linea); break;
      case 'z':
        if (solo_cabecera) {
          double z[4];
          if (Lee_Linea_Extension(linea, z)) {
            extension.Pon_WGS84(z[0], z[1], z[2], z[3]);
            return true;
          }
        }
        break;
      case 'F': return true;
      default: break;
    }
    if (monitor != nullptr) {
      monitor->SetPosition(static_cast<int>(std::min<int64_t>(f.Tell(), INT_MAX)));
      if (monitor->IsCancelled()) {
        error = LanguageText("ZarerADE", 81);
        return false;
      }
    }
  }
  Desmarca_Modificado();
  return true;
}

// ---- OziExplorer ----

bool TVolGPS::Lee_PLT_Fichero(const char* fichero, DString& error, TMonitorProc* monitor) {
  Pon_Flag(kFlagSinFichero);
  Pon_Nombre(fichero);
  zona_propia = 0;
  TFicheroQJX f;
  if (!Abre_Lectura(f, fichero, error)) return false;
  DString linea;
  f.ReadLine(linea);
  const int version = linea.FindText("Version 2.0") >= 0 ? 20 : linea.FindText("Version 1.0") >= 0 ? 10 : 0;
  f.ReadLine(linea);
  const int datum = ListaDatums().Busca_Nombre(linea);
  if (datum < 0) {
    error = LanguageText("ZarerADE", 56) + linea;
    return false;
  }
  f.ReadLine(linea);
  f.ReadLine(linea);
  f.ReadLine(linea);
  Vector<DString> v;
  SplitFields(linea.Text(), ",", v, -1, true);
  if (v.Count() > 1 && !v[1].IsEmpty() && v[1].ToInt() >= 0) ancho = v[1].ToInt();
  if (v.Count() > 2 && !v[2].IsEmpty()) Pon_Color(static_cast<uint32_t>(v[2].ToInt()));
  if (v.Count() > 3) descripcion = v[3];
  if (v.Count() > 5 && !v[5].IsEmpty()) tipo_track = v[5].ToInt();
  if (v.Count() > 6 && !v[6].IsEmpty()) estilo_relleno = v[6].ToInt();
  if (v.Count() > 7 && !v[7].IsEmpty()) color_relleno = v[7].ToInt();
  f.ReadLine(linea);
  if (monitor != nullptr) monitor->Start(linea.ToInt());
  for (;;) {
    f.ReadLine(linea);
    if (linea.IsEmpty() && f.Eof()) break;
    if (static_cast<unsigned char>(linea.CharAt(0)) == 0xFF) break;
    if (linea.IsEmpty()) continue;
    if (monitor != nullptr) {
      monitor->Advance(1);
      if (monitor->IsCancelled()) {
        error = LanguageText("ZarerADE", 81);
        return false;
      }
    }
    // The header's count is not trusted (files hold fewer points than it says):
    // the first point's line length tells how many the rest of the file can hold.
    if (puntos.Count() == 0) Reserva_Puntos((f.Size() - f.Tell()) / (linea.Length() + 2) + 1, f.Size());
    TPuntVol* p = Nuevo_Punto();
    if (!p->Lee_PLT(linea, true, datum, version)) {
      puntos.Remove(puntos.Count() - 1);
      error = kErrorCoordenadas;
      return false;
    }
  }
  return true;
}
