// Route files: the program's own RTE text format, the rte element of GPX files
// and the task declaration (C records) of IGC flight logs.
//
// RTE lines, each ended by CR LF:
//   G  <datum name>
//   U  <coordinate system of the positions that follow>   (unless the setting is 0)
//   R  <colour>,<file title>,<line width>,<tag>
//   z  <min lon>,<min lat>,<max lon>,<max lat>          (WGS 84, when there is an extent)
//   then per waypoint its W, w, t and a lines, followed by one line per vertex
//   of its leg polyline:
//   p  <zone> <coord> <coord> <altitude with one decimal>
//   and an empty line at the end.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "elements/fichero_comun.h"
#include "elements/gpx_conservado.h"
#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "elements/lineas_propias.h"
#include "elements/ruta.h"
#include "elements/salida_gpx.h"
#include "geodesy/coord_texto.h"
#include "geodesy/datum.h"
#include "geodesy/rect_proy.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

constexpr int kWGS84 = 0;

void Append_Numero(DString& out, const char* formato, double v) {
  char texto[48];
  std::snprintf(texto, sizeof texto, formato, v);
  out.Append(texto);
}

// Two decimal digits of a value.
void Append_2(DString& out, int v) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%02d", ((v % 100) + 100) % 100);
  out.Append(texto);
}

// A decimal number of a fixed run of columns; -1 when a column is no digit.
int Columnas(const DString& linea, int desde, int n) {
  if (linea.Length() < desde + n) return -1;
  int v = 0;
  for (int i = desde; i < desde + n; ++i) {
    const char c = linea.CharAt(i);
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// ---- By extension ----

bool TRuta::Lee(const char* fichero, DString& error, TMonitorProc* monitor) {
  return Lee_Fichero(fichero, error, monitor, false);
}

bool TRuta::Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  if (HasExtension(fichero, "rte")) return Abre_RTE(fichero, error, monitor, solo_cabecera);
  error = Formato_Desconocido(fichero);
  return false;
}

bool TRuta::Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) {
  DString path(fichero);
  PrefixDirectory(path, Config().Directorios_Rutas.Get().Text());
  // Back into the GPX file it was read from with others: the file is written
  // whole, and the route keeps its own name there.
  if (const TFicheroComun* comun = Comun_En(*this, path.Text())) {
    if (!Guarda_GPX_Comun(*comun, *this, error, monitor)) return false;
    Desmarca_Modificado();
    return true;
  }
  const bool gpx = HasExtension(path.Text(), "gpx");
  if (!gpx && !HasExtension(path.Text(), "rte")) {
    error = Formato_Desconocido(path.Text());
    return false;
  }
  const DString antes = nombre_;
  // A GPX file of the route alone: the route keeps its name there (the title of
  // the file it was named by, if any), and what the file it was read from held
  // around it (metadata, extensions).
  if (gpx) {
    if (nombre_.FindText("/") >= 0) Pon_Nombre(FileTitleOf(nombre_.Text()).Text());
    if (Guarda_GPX_Solo(*this, path.Text(), error, monitor)) return true;
    nombre_ = antes;
    return false;
  }
  // An RTE file, which gives the route its name.
  Pon_Nombre(path.Text());
  if (Guarda_RTE(error, monitor)) return true;
  nombre_ = antes;
  return false;
}

// ---- The RTE text format ----

bool TRuta::Abre_RTE(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  Pon_Nombre(fichero);
  TFicheroQJX file;
  if (!Abre_Lectura(file, fichero, error)) return false;
  return Lee_RTE(file, error, monitor, solo_cabecera);
}

bool TRuta::Lee_RTE(TFicheroQJX& file, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  DString line;
  file.ReadLine(line, INT_MAX);
  if (line.Compare("OziExplorer", 11) == 0) {
    error = "Pocket version does not read ozi routes";
    return false;
  }
  if (monitor != nullptr) monitor->Start(static_cast<int>(file.Size()));
  int datum = -1;
  int sistema = 0;
  bool fallo = false;
  for (;;) {
    if (line.IsEmpty() && file.Eof()) break;
    TBaliza* ultima = Num_Balizas() > 0 ? Retorna_Baliza(Num_Balizas() - 1) : nullptr;
    switch (line.CharAt(0)) {
      case 'G': datum = Datum_Linea(line); break;
      case 'U': sistema = Valor_Recortado(line).ToInt(); break;
      case 'z':
        if (solo_cabecera) {
          double z[4];
          if (Lee_Linea_Extension(line, z)) {
            TRectProy caja;
            caja.Pon_WGS84(z[0], z[1], z[2], z[3]);
            Fija_Extension(caja);
            return true;
          }
        }
        break;
      case 'R': {
        DString valor = line.Substring(line.Length() >= 2 ? 2 : line.Length(), line.Length());
        valor.TrimLineBreaks();
        TokenSplitter campos(valor, ",", -1, true);
        if (campos.Count() > 0) Pon_Color(static_cast<uint32_t>(DString(campos[0]).ToInt()));
        if (campos.Count() > 2) ancho_linea = DString(campos[2]).ToInt();
        if (campos.Count() > 3) tag = DString(campos[3]).ToInt();
        break;
      }
      case 'W':
      case 'm': {
        DString cortada = line;
        cortada.TrimLineBreaks();
        TBaliza* b = new TBaliza(this);
        const bool ok = line.CharAt(0) == 'W' ? b->Lee_Linea_W(cortada, datum, error, sistema)
                                              : b->Lee_Linea_M(cortada, datum, error, sistema);
        if (ok) {
          Anyade_Baliza(b, -1, false);
        } else {
          delete b;
          fallo = true;
          if (error.IsEmpty()) error = "Error in RTE file";
        }
        break;
      }
      case 'w':
        if (ultima != nullptr) ultima->Lee_Linea_Estilo(line);
        break;
      case 't':
        // Label fonts: kept with the waypoint so that a save writes them back.
        if (ultima != nullptr) ultima->Lee_Linea_Estilo(line);
        break;
      case 'p':
        if (ultima != nullptr) Lee_Linea_P(line, datum, sistema, Num_Balizas() - 1);
        break;
      case 'a':
        if (ultima != nullptr) ultima->Lee_Adjunto(line);
        break;
      default: break;
    }
    if (monitor != nullptr) {
      if (monitor->IsCancelled()) return false;
      monitor->SetPosition(static_cast<int>(file.Tell()));
    }
    file.ReadLine(line, INT_MAX);
  }
  file.Close();
  for (int i = 0; i < Num_Balizas(); ++i)
    if (TPolilineaCoords* p = Retorna_Baliza(i)->Polilinea_Tramo()) {
      p->Calcula_Caja();
      p->Calcula_Longitud();
    }
  Recalcula_Extension();
  Desmarca_Modificado();
  return !fallo;
}

void TRuta::Lee_Linea_P(const DString& line, int datum, int sistema, int baliza) {
  DString valor = Valor_Recortado(line);
  TokenSplitter campos(valor, " ");
  TPuntoCoord p;
  if (!Lee_Campos(p, campos, 0, sistema)) return;
  p.altitud = campos.Count() > 3 ? static_cast<float>(DString(campos[3]).ToDouble()) : TBaliza::kSinAltitud;
  p.Cambia_Datum(datum, -1);
  TBaliza* b = Retorna_Baliza(baliza);
  if (b->Polilinea_Tramo() == nullptr) Asigna_Polilinea_Tramo(new TPolilineaCoords(this), baliza);
  // Appended as read; the box and length follow once the file is read.
  b->Polilinea_Tramo()->Inserta_Punto(p, -1);
  Anota_Cambio();
}

bool TRuta::Guarda_RTE(DString& error, TMonitorProc* monitor) {
  // Written to a temporary file that replaces the old one only when every
  // write worked: a failure or a cancel leaves the old file as it was.
  TFicheroQJX file;
  if (!file.Abre(nombre_.Text(), TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave |
                                         TFicheroQJX::kLegacyText)) {
    error = Texto_Error_Fichero(51, nombre_);
    return false;
  }
  const bool written = Escribe_RTE(file, error, monitor);
  if (!written) file.AbandonSave();
  const bool closed = file.Close();
  if (!written || !closed) {
    if (error.IsEmpty()) error = Texto_Error_Fichero(51, nombre_);
    if (file.HasError()) error += ": " + file.ErrorText();
    return false;
  }
  Desmarca_Modificado();
  return true;
}

bool TRuta::Escribe_RTE(TFicheroQJX& file, DString& error, TMonitorProc* monitor) {
  file.SetSeparator('\0');
  TDatum::Escribe_Linea(file);
  const int sistema = Sistema_Escritura();
  DString head;
  Anyade_Linea_Sistema(head, sistema);
  head.Append("R  ");
  head.AppendInt(static_cast<int>(Color()));
  head.AppendChar(',');
  head.Append(FileTitleOf(nombre_.Text()));
  head.AppendChar(',');
  head.AppendInt(ancho_linea);
  head.AppendChar(',');
  head.AppendInt(tag);
  head.Append("\r\n");
  TRectProy caja;
  TLimitesGrados box;
  if (Anyade_Limites(caja, 0) && caja.Limites_WGS84(box)) {
    head.Append(Linea_Extension(box));
  }
  file.WriteBlock(head.Text(), head.Length());
  if (monitor != nullptr) monitor->Start(Num_Balizas());
  for (int i = 0; i < Num_Balizas(); ++i) {
    const TBaliza* b = Retorna_Baliza(i);
    if (!b->Escribe_WPT(file, sistema, -1, true)) return false;
    if (const TPolilineaCoords* p = b->Polilinea_Tramo()) {
      DString lines;
      for (int k = 0; k < p->Num_Puntos(); ++k) {
        DString posicion;
        Texto_Grados(p->Punto(k), posicion, " ", sistema);
        lines.Append("p  ");
        lines.Append(posicion);
        Append_Numero(lines, " %.1f", p->Punto(k).altitud);
        lines.Append("\r\n");
      }
      if (!file.WriteBlock(lines.Text(), lines.Length())) return false;
    }
    if (monitor != nullptr) {
      monitor->Advance(1);
      if (monitor->IsCancelled()) {
        error = "Cancelled";
        return false;
      }
    }
  }
  file.WriteBlock("\r\n\r\n", 4);
  return !file.HasError();
}

// ---- IGC task declaration ----

bool TRuta::Escribe_Declaracion_IGC(TFicheroQJX& file, const TTemps& fecha_vuelo) {
  DString c("C");
  const TTemps& t = tiempo_declaracion;
  Append_2(c, t.day);
  Append_2(c, t.month);
  Append_2(c, t.year);
  Append_2(c, t.hour);
  Append_2(c, t.minute);
  Append_2(c, static_cast<int>(t.seconds));
  Append_2(c, fecha_vuelo.day);
  Append_2(c, fecha_vuelo.month);
  Append_2(c, fecha_vuelo.year);
  DString id = id_tarea.Length() > 4 ? id_tarea.Substring(0, 4) : id_tarea;
  while (id.Length() < 4) id = DString("0") + id;
  c.Append(id);
  Append_2(c, Num_Balizas());
  // The title, never the folder: a flight log travels, the local path must not.
  c.Append(FileTitleOf(nombre_.Text()));
  c.Append("\r\n");
  // Exact bytes, whatever field separator the log's file object carries.
  file.WriteBlock(c.Text(), c.Length());
  for (int i = 0; i < Num_Balizas(); ++i) {
    const TBaliza* b = Retorna_Baliza(i);
    TPuntoCoord p = b->posicion;
    p.Cambia_Datum(-1, kWGS84);
    TPuntoGrados g;
    p.A_Grados(g);
    DString posicion;
    Texto_IGC_LatLon(g, posicion);
    DString line("C");
    line.Append(posicion);
    line.Append(b->nombre);
    line.Append("\r\n");
    file.WriteBlock(line.Text(), line.Length());
  }
  return !file.HasError();
}

void TRuta::Lee_Declaracion_IGC(const DString& linea, bool primero) {
  if (primero) {
    Vacia();
    const int dia = Columnas(linea, 1, 2), mes = Columnas(linea, 3, 2), anyo = Columnas(linea, 5, 2);
    const int hora = Columnas(linea, 7, 2), minuto = Columnas(linea, 9, 2), segundo = Columnas(linea, 11, 2);
    if (dia >= 0 && mes >= 0 && anyo >= 0 && hora >= 0 && minuto >= 0 && segundo >= 0)
      tiempo_declaracion = TTemps(anyo, mes, dia, hora, minuto, segundo);
    id_tarea = linea.Length() >= 23 ? linea.Substring(19, 23) : DString();
    DString titulo = linea.Length() > 25 ? linea.Substring(25, linea.Length()) : DString();
    titulo = titulo.Substring(0, static_cast<int>(std::strcspn(titulo.Text(), "\r\n")));
    Pon_Nombre(titulo.Text());
  } else if (linea.Length() >= 18) {
    TPuntoGrados g;
    if (Lee_IGC_LatLon(g, linea.Text() + 1) && std::fabs(g.x) > 1e-9 && std::fabs(g.y) > 1e-9) {
      TBaliza* b = new TBaliza(this);
      DString nombre = linea.Substring(18, linea.Length());
      nombre.TrimLineBreaks();
      b->nombre = nombre;
      b->posicion.Desde_Grados(g);
      b->posicion.altitud = 0.0f;
      b->posicion.Cambia_Datum(kWGS84, -1);
      Anyade_Baliza(b, -1, true);
    }
  }
  Desmarca_Modificado();
}

// ---- GPX ----

bool TRuta::Anyade_A_GPX(TItemXML& gpx, TSalidaGPX& salida) const {
  // A route is made whole when the document reaches it: it holds as many
  // points as a user places.
  salida.Difiere(gpx.Anyade_Elemento("rte"), [this](TSalidaGPX& s, int profundidad) {
    TItemXML rte("rte");
    rte.atributo = 0;
    const bool fichero = nombre_.FindText("/") >= 0;
    if (!nombre_.IsEmpty()) rte.Anyade_Valor("name", fichero ? FileTitleOf(nombre_.Text()) : nombre_, false);
    DString error;
    Escribe_Balizas_XML(rte, "rtept", error);
    if (const TItemXML* leido = Leido_GPX().get()) Funde_Leido_GPX(rte, *leido, TTipoGPX::kRuta);
    return s.Nodo(rte, profundidad);
  });
  return true;
}

bool TRuta::Lee_Tramo_GPX(const TItemXML& rte) {
  bool extras = false;
  for (int i = 0; i < rte.Num_Hijos(); ++i) {
    const TItemXML& hijo = rte.Hijo(i);
    if (hijo.nombre == "name" && nombre_.IsEmpty()) Pon_Nombre(hijo.texto.Text());
    else if (hijo.nombre != "rtept") extras = true;
  }
  // Its number, comment, links, type and extensions are kept; its points keep their own.
  if (extras) Pon_Leido_GPX(Copia_XML(rte, {"rtept"}));
  return Lee_Balizas_XML(rte, "rtept");
}
