// Saving a vector map: its file and the attribute table beside it are written
// together, the table's records in the order of the shapes written, so that
// the two never part. Until then neither file is touched.
#include <map>
#include <memory>

#include "core/filenames.h"
#include "platform/files.h"
#include "vector/cargador_vectorial.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial.h"
#include "vector/shapes_dbf.h"

namespace {

// The binder of a table that reads; null otherwise.
TShapesDBFParser* Tabla_Abierta(TCjtoPolilineasCoords& cjto) {
  auto* tabla = dynamic_cast<TShapesDBFParser*>(cjto.Tabla());
  return tabla != nullptr && tabla->Tabla() != nullptr ? tabla : nullptr;
}

// What goes with a shapefile that a copy under another name takes along:
// its projection and the code page of its table.
void Copia_Acompanyantes(const char* origen, const char* destino) {
  for (const char* ext : {"prj", "cpg"}) {
    DString de = origen, a = destino;
    ChangeExtension(de, ext);
    ChangeExtension(a, ext);
    const DString hallado = FindInFolderNoCase(DirectoryOf(de.Text()).Text(), FileNameOf(de.Text()).Text());
    if (!hallado.IsEmpty()) platform::CopyFileNarrow(hallado.Text(), a.Text(), false);
  }
}

}  // namespace

bool TMapaVectorial::Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) {
  Paso_Capa_Etiquetas();
  if (cargador_ != nullptr) {
    if (cargador_->Fichero().EqualsNoCase(fichero)) {
      if (cargador_->Mantiene_Abierto()) {
        error = "Error saving all on a random save map";
        return false;
      }
      return cargador_->Guarda_Completo(fichero, error, monitor, Polilineas());
    }
    // Saved elsewhere: the map leaves the plug-in's file.
    cargador_.reset();
  }
  if (!HasExtension(fichero, "mpv") && !HasExtension(fichero, "zna") && ListaPlugIns().Admite_Vectorial(fichero))
    return Guarda_PlugIn(fichero, error, monitor);
  return Guarda_ZNA(fichero, error, monitor);
}

std::vector<TMapaVectorial::TRegistroMapa> TMapaVectorial::Registros_A_Guardar(bool por_fila) {
  TCjtoPolilineasCoords& cjto = Polilineas();
  TShapesDBFParser* tabla = Tabla_Abierta(cjto);
  // A polyline's row; without table, the record it was read from.
  const auto fila = [&](const TPolilineaVectorial& p) {
    if (tabla == nullptr) return por_fila ? p.numero : -1;
    const TDatosShapeDBF* d = p.Datos_DBF();
    return d != nullptr && d->Binder() == tabla ? d->Indice() : -1;
  };
  std::vector<TRegistroMapa> registros;
  if (!por_fila) {
    for (int i = 0; i < cjto.Num_Polilineas(); ++i)
      registros.push_back({fila(*cjto.Polilinea(i)), {cjto.Polilinea(i)}});
    for (int r : filas_sin_forma_) registros.push_back({r, {}});
    return registros;
  }
  // The rows in their order (new rows come last), each with its polylines;
  // polylines without row after them, each a record of its own.
  std::map<int, TRegistroMapa> por_filas;
  std::vector<TRegistroMapa> sin_fila;
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) {
    TPolilineaVectorial* p = cjto.Polilinea(i);
    const int r = fila(*p);
    if (r < 0) {
      sin_fila.push_back({-1, {p}});
      continue;
    }
    TRegistroMapa& registro = por_filas[r];
    registro.fila = r;
    registro.polilineas.push_back(p);
  }
  for (int r : filas_sin_forma_) por_filas[r].fila = r;
  for (auto& [r, registro] : por_filas) registros.push_back(std::move(registro));
  for (TRegistroMapa& registro : sin_fila) registros.push_back(std::move(registro));
  // Without table the rows were the file's record numbers: no table row.
  if (tabla == nullptr)
    for (TRegistroMapa& registro : registros) registro.fila = -1;
  return registros;
}

bool TMapaVectorial::Prepara_Tabla(const char* fichero, const std::vector<TRegistroMapa>& registros,
                                   DString& error) {
  TShapesDBFParser* tabla = Tabla_Abierta(Polilineas());
  if (tabla == nullptr) return true;
  DString destino = fichero;
  if (Nombre().EqualsNoCase(fichero)) destino = tabla->Nombre();
  else ChangeExtension(destino, "dbf");
  std::vector<int> orden;
  orden.reserve(registros.size());
  for (const TRegistroMapa& r : registros) orden.push_back(r.fila);
  return tabla->Prepara_Guardado(destino.Text(), orden, error);
}

void TMapaVectorial::Renumera(const std::vector<TRegistroMapa>& registros, bool numera) {
  TShapesDBFParser* tabla = Tabla_Abierta(Polilineas());
  filas_sin_forma_.clear();
  for (size_t k = 0; k < registros.size(); ++k) {
    const int n = static_cast<int>(k);
    if (registros[k].polilineas.empty()) filas_sin_forma_.push_back(n);
    for (TPolilineaVectorial* p : registros[k].polilineas) {
      if (numera) p->numero = n;
      if (tabla == nullptr) continue;
      if (p->Datos_DBF() == nullptr) p->Pon_Datos_DBF(std::make_unique<TDatosShapeDBF>());
      tabla->Asigna_Registro(n, *p->Datos_DBF());
    }
  }
}

bool TMapaVectorial::Guarda_PlugIn(const char* fichero, DString& error, TMonitorProc* monitor) {
  if (!no_guardable_.IsEmpty()) {
    error = no_guardable_;
    return false;
  }
  const std::vector<TRegistroMapa> registros = Registros_A_Guardar(true);
  if (!Prepara_Tabla(fichero, registros, error)) return false;
  std::vector<TPlugInVectorMapLoader::TRegistroGuardado> envio;
  for (size_t k = 0; k < registros.size(); ++k) {
    if (registros[k].polilineas.empty()) envio.push_back({nullptr, static_cast<int>(k)});
    for (const TPolilineaVectorial* p : registros[k].polilineas) envio.push_back({p, static_cast<int>(k)});
  }
  // The table goes in place with the plug-in's files, as one set.
  TShapesDBFParser* tabla = Tabla_Abierta(Polilineas());
  std::vector<platform::FileReplacement> acompanyantes;
  if (tabla != nullptr) acompanyantes.push_back(tabla->Cede_Guardado());
  TPlugInVectorMapLoader cargador;
  cargador.Pon_Proyeccion(Polilineas().Proyeccion(), datum);
  const bool guardado = cargador.Guarda_Registros(fichero, error, monitor, Polilineas().Capas(), envio, acompanyantes);
  if (!guardado) {
    if (tabla != nullptr) tabla->Descarta();
    return false;
  }
  if (!Nombre().EqualsNoCase(fichero)) Copia_Acompanyantes(Nombre().Text(), fichero);
  Renumera(registros, true);
  return tabla == nullptr || tabla->Relee_Guardado(error);
}

bool TMapaVectorial::Guarda_ZNA(const char* fichero, DString& error, TMonitorProc* monitor) {
  const std::vector<TRegistroMapa> registros = Registros_A_Guardar(false);
  if (!Prepara_Tabla(fichero, registros, error)) return false;
  if (!Escribe_ZNA(fichero, error, monitor)) {
    if (TShapesDBFParser* tabla = Tabla_Abierta(Polilineas())) tabla->Descarta();
    return false;
  }
  Renumera(registros, false);
  TShapesDBFParser* tabla = Tabla_Abierta(Polilineas());
  return tabla == nullptr || tabla->Pon_En_Su_Sitio(error);
}
