#include "vector/mapa_vectorial.h"

#include <cctype>
#include <cmath>
#include <mutex>
#include <string>

#include "core/filenames.h"
#include "core/report.h"
#include "elements/valcampo.h"
#include "geodesy/proy_wkt.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"
#include "vector/cargador_vectorial.h"
#include "vector/datos_shape.h"
#include "vector/lista_plugins.h"

namespace {

bool Con_Extension(const char* fichero, std::initializer_list<const char*> extensiones) {
  for (const char* e : extensiones)
    if (HasExtension(fichero, e)) return true;
  return false;
}

void Texto_Progreso(TMonitorProc* monitor, const char* texto) {
  if (monitor != nullptr) monitor->SetText(texto);
}

// Well beyond the longest coordinate system text.
constexpr int64_t kBytesPrjMaximos = 64 * 1024;

// The projection file beside a shapefile (".prj" in any letter case); empty
// when there is none.
DString Fichero_PRJ(const char* fichero) {
  DString prj = fichero;
  ChangeExtension(prj, "prj");
  return FindInFolderNoCase(DirectoryOf(prj.Text()).Text(), FileNameOf(prj.Text()).Text());
}

// The projection file beside a shapefile: true with the projection and datum
// it names, or untouched when there is none; false with the reason when it
// cannot be read or names what the program does not know.
bool Proyeccion_PRJ(const char* fichero, TProyeccion& proyeccion, int& datum, DString& error) {
  const DString en_disco = Fichero_PRJ(fichero);
  if (en_disco.IsEmpty()) return true;
  TFicheroQJX f;
  DString texto;
  if (!f.Abre(en_disco.Text(), TFicheroQJX::kRead | TFicheroQJX::kBinary) || f.Size() > kBytesPrjMaximos ||
      !f.ReadAll(texto)) {
    error = "The projection file cannot be read: ";
    error += en_disco;
    return false;
  }
  if (Lee_Proyeccion_WKT(texto, proyeccion, datum, error)) return true;
  error += " (";
  error += FileNameOf(en_disco.Text());
  error += ")";
  return false;
}

// Whether every point read lies in the range of degrees: the coordinates of a
// shapefile without a projection are longitudes and latitudes.
bool En_Grados(const TCjtoPolilineasCoords& cjto) {
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) {
    const TPolilineaVectorial& p = *cjto.Polilinea(i);
    for (int j = 0; j < p.Num_Puntos(); ++j) {
      const TPuntoCoord q = p.Punto(j);
      if (!(std::fabs(q.lon) <= 180.0 && std::fabs(q.lat) <= 90.0)) return false;
    }
  }
  return true;
}

}  // namespace

bool Falta_Proyeccion_PRJ(const DString& error) {
  std::string texto = error.Text();
  const std::string cola = kSinProyeccionPRJ;
  if (texto.size() >= cola.size() && texto.compare(texto.size() - cola.size(), cola.size(), cola) == 0) return true;
  // A projection file the program cannot use ends its refusal with its name.
  for (char& c : texto) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return texto.size() > 5 && texto.compare(texto.size() - 5, 5, ".prj)") == 0;
}

TMapaVectorial::TMapaVectorial(TElementoGPS* padre) : TZonaMapa(padre, kTipoMapaVectorial) {}

// The loader goes first: it may still write to the plug-in's file.
TMapaVectorial::~TMapaVectorial() { cargador_.reset(); }

bool TMapaVectorial::En_Edicion() const { return cargador_ != nullptr && cargador_->Mantiene_Abierto(); }

// ---- Opening ----

bool TMapaVectorial::Abre(const char* fichero, const TProyeccion& proyeccion, int datum_dado, DString& error,
                          TMonitorProc* monitor, const char* filtro) {
  no_guardable_.Clear();
  filas_sin_forma_.clear();
  if (Con_Extension(fichero, {"mpv", "DBX", "TXT", "GML"})) {
    if (!Lee(fichero, error, monitor)) return false;
  } else if (!ListaPlugIns().Admite_Vectorial(fichero)) {
    error = Con_Extension(fichero, {"dxf", "dwg"}) ? "File TarvoPlugIn_ACAD.dll not found" : "Unknown file extension ";
    return false;
  } else {
    // A shapefile whose map names no projection takes its projection file's.
    TProyeccion proyeccion_fichero = proyeccion;
    int datum_fichero = datum_dado;
    if (proyeccion.Vacia() && HasExtension(fichero, "shp") &&
        !Proyeccion_PRJ(fichero, proyeccion_fichero, datum_fichero, error))
      return false;
    datum = datum_fichero;
    Polilineas().Proyeccion().Copia(&proyeccion_fichero);
    cargador_.reset();
    // Opened again (a reload): the file's polylines replace the old ones; the
    // layers read for the map stay, the old table goes.
    Polilineas().Pon_Tabla(nullptr);
    Polilineas().Vacia_Polilineas();
    auto cargador = std::make_unique<TPlugInVectorMapLoader>();
    if (!cargador->Abre(fichero, proyeccion_fichero, datum_fichero, error, monitor, &Polilineas(), filtro))
      return false;
    // Metres (a projected file) taken for degrees would be no place at all.
    if (proyeccion_fichero.Vacia() && HasExtension(fichero, "shp") && Fichero_PRJ(fichero).IsEmpty() &&
        !En_Grados(Polilineas())) {
      Polilineas().Vacia_Polilineas();
      error = "The coordinates of ";
      error += FileNameOf(fichero);
      error += kSinProyeccionPRJ;
      return false;
    }
    // A map that holds less than its file could not be saved over it.
    if (filtro != nullptr && *filtro != '\0')
      no_guardable_ = "Only part of this map's file was read (a filter): edits could not be saved into it";
    else if (cargador->Incompleto())
      no_guardable_ = "This map's file holds values the program does not keep (such as measures): edits could "
                      "not be saved into it";
    else if (cargador->Rechazados() > 0)
      no_guardable_.Format("%d elements of this map's file could not be read: edits could not be saved into it",
                           cargador->Rechazados());
    // A plug-in that closed its file leaves the map what it read.
    if (cargador->Mantiene_Abierto()) cargador_ = std::move(cargador);
  }
  DString dbf = fichero;
  ChangeExtension(dbf, "DBF");
  Texto_Progreso(monitor, "Reading DBF...");
  Paso_DBF(dbf.Text(), HasExtension(fichero, "shp"), monitor);
  Texto_Progreso(monitor, "Makings Rects...");
  Calcula_Rects();
  Paso_Capa_Etiquetas();
  Texto_Progreso(monitor, "...");
  Pon_Nombre(fichero);
  return true;
}

bool TMapaVectorial::Lee(const char* fichero, DString& error, TMonitorProc* monitor) {
  if (!Con_Extension(fichero, {"ZNA", "MPV"})) {
    error = LanguageText("Mapas", kTextoFormatoDesconocido);
    error += " ";
    error += fichero;
    return false;
  }
  const bool ok = Lee_ZNA(fichero, error, monitor);
  Paso_Capa_Etiquetas();
  return ok;
}

// ---- The "Labels" layer ----

void TMapaVectorial::Paso_Capa_Etiquetas() {
  TCjtoPolilineasCoords& cjto = Polilineas();
  double letras = 0;
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) {
    const TPolilineaVectorial* p = cjto.Polilinea(i);
    if (p->tipo == kPolPunto && p->capa_id == 0) letras += p->Nombre().Length();
  }
  cjto.densidad_etiquetas = 0.0;
  if (letras == 0) return;
  const double area = Extension().Ancho() * Extension().Alto();
  if (!(area >= 1.0)) return;
  // sqrt(320 T / A): the names' share of the map, as the reciprocal of the
  // metres per pixel beyond which they would overlap.
  const double densidad = std::sqrt(320.0 * letras) / std::sqrt(area);
  cjto.densidad_etiquetas = densidad;
  if (densidad <= 1e-7) return;
  const uint32_t negro = 0x000000, blanco = 0xFFFFFF;
  const int id = cjto.Capas().Busca_o_Crea_Capa("Labels", true, 1.0 / densidad, &negro, &blanco, 1.0f,
                                                kIdCapaEtiquetas);
  TCapaPolilineas* capa = cjto.Capas().Busca_Capa(id);
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) {
    TPolilineaVectorial* p = cjto.Polilinea(i);
    if (p->tipo != kPolPunto || p->capa_id != 0 || p->Nombre().IsEmpty()) continue;
    p->capa_id = id;
    p->capa = capa;
  }
}

// ---- Fields ----

bool TMapaVectorial::Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) {
  if (campo == 835) {
    FormatFieldValue(campo, valor, bruto, con_unidad);
    return true;
  }
  return TZonaMapa::Retorna_Val_Campo_Global(campo, valor, bruto, con_unidad);
}

// ---- Editing through the plug-in ----

bool TMapaVectorial::Anyade_Elemento(TElementoGPS* item, int) {
  if (!En_Edicion() || item == nullptr) return false;
  DString error;
  if (item->Tipo() == kTipoPolilinea) {
    auto* p = dynamic_cast<TPolilineaVectorial*>(item);
    if (p == nullptr) return false;
    // A polyline of the set that the file holds comes back here when it is
    // changed: it replaces its old self instead of joining it.
    const bool cambiada = Polilineas().Indice_Polilinea(p) >= 0 && cargador_->Contiene_Polilinea(p->numero);
    if (!(cambiada ? cargador_->Cambia_Polilinea(*p, error) : cargador_->Anyade_Polilinea(*p, error))) {
      DString aviso = "Error saving polyline: ";
      aviso += error;
      ReportProgress(kAvisoPolilineaNoGuardada, aviso, kReportNotice);
      return false;
    }
    Polilineas().Extiende_Caja(p->Caja());
    Extension_Editable().Extiende_Rect(Polilineas().Caja());
    return true;
  }
  if (item->Tipo() == kTipoCapaPolilineas) {
    auto* capa = dynamic_cast<TCapaPolilineas*>(item);
    return capa != nullptr && cargador_->Anyade_Capa(*capa, error);
  }
  return false;
}

bool TMapaVectorial::Borra_Elemento(TElementoGPS* item, int) {
  if (!En_Edicion() || item == nullptr || item->Tipo() != kTipoPolilinea) return false;
  auto* p = dynamic_cast<TPolilineaVectorial*>(item);
  if (p == nullptr) return false;
  DString error;
  if (!cargador_->Borra_Polilinea(*p, error)) return false;
  if (Polilineas().Quita_Hijo(p)) delete p;
  return true;
}

void TMapaVectorial::Marca_Modificado() {
  if (En_Edicion() && Padre() != nullptr) {
    // The plug-in's file already holds the change: the map has nothing to save.
    Padre()->Marca_Modificado();
    Extension_Editable().Extiende_Rect(Polilineas().Caja());
    return;
  }
  TZonaMapa::Marca_Modificado();
}

bool TMapaVectorial::Esta_Modificado() { return !En_Edicion() && TZonaMapa::Esta_Modificado(); }

bool TMapaVectorial::Anyade_Soltado(TElementoGPS* item) {
  if (!TZonaMapa::Anyade_Soltado(item)) return false;
  if (cargador_ == nullptr) {
    Marca_Modificado();
  } else if (item->Tipo() == kTipoPolilinea) {
    // Its number, if any, is another file's: here it is a new element.
    static_cast<TPolilineaVectorial*>(item)->numero = -1;
    if (cargador_->Mantiene_Abierto()) Anyade_Elemento(item, 0);
    else Marca_Modificado();
  }
  return true;
}

// ---- Vector-map queries ----

bool TMapaVectorial::Punto_Dentro(const TPuntoCoord& posicion, int) {
  if (Borde().Num_Puntos() > 0) {
    std::lock_guard<std::mutex> cerrojo(cerrojo_borde_);
    return Borde().Contiene_Punto(posicion, &Polilineas().Proyeccion());
  }
  if (Extension().valida != 0) return Extension().Contiene(posicion);
  return false;
}

bool TMapaVectorial::Es_No_Shape() { return !HasExtension(Nombre().Text(), "shp"); }

void TMapaVectorial::Borra_Capa(TCapaPolilineas* capa, bool borra_polilineas) {
  Polilineas().Borra_Capa(capa, borra_polilineas);
}
