#pragma once
// TMapaVectorial: the vector map element of the data model (element kind 20),
// the vector part that raster maps hold. It is a zone map that can also be
// opened from the formats of vector plug-ins (through a loader), binds the
// attribute table that lies beside its file to its polylines, and gives its
// named points a "Labels" layer of their own, shown from a scale that follows
// how densely the names cover the map.
//
// While a plug-in keeps its file open for editing, every polyline added,
// dropped or deleted goes straight to the plug-in's file: the map itself is
// then never marked modified (its parent is), and saving over the plug-in's
// file is refused.
//
// Threads: one thread at a time (the map's).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vector/zona_mapa.h"

class TVectorMapLoader;

// The end of the error of a shapefile whose coordinates are not degrees and
// which has no projection file. Falta_Proyeccion_PRJ tells that error, or the
// refusal of a projection file the program cannot use (which ends with the
// file's name in brackets): the user may then give the projection.
constexpr const char* kSinProyeccionPRJ = " are not degrees and it has no projection file (.prj)";
bool Falta_Proyeccion_PRJ(const DString& error);

class TMapaVectorial : public TZonaMapa {
 public:
  // The id of the "Labels" layer the map creates, and the language entry of
  // "cannot read this format".
  static constexpr int kIdCapaEtiquetas = 17000;
  static constexpr int kTextoFormatoDesconocido = 24;
  // The notice of a polyline the plug-in refused to store.
  static constexpr int kAvisoPolilineaNoGuardada = 15001;
  // The notice of an attribute table beside the map that could not be read.
  static constexpr int kAvisoTablaIlegible = 15003;

  explicit TMapaVectorial(TElementoGPS* padre = nullptr);
  ~TMapaVectorial() override;

  // The loader of a plug-in that keeps the file open; null otherwise.
  TVectorMapLoader* Cargador() const { return cargador_.get(); }
  // A loader keeps the plug-in's file open and takes the edits.
  bool En_Edicion() const;

  // ---- Element operations ----
  // A loader's own file is written back whole through it (refused while it
  // edits that file). A plug-in's format (a shapefile) is written whole
  // through the plug-in, its attribute table beside it in step: one record
  // per shape, the records of the polylines left in their order, then those
  // of new polylines; records that had no shape keep their place. Others
  // write a zone file, the table beside it in polyline order. Nothing is
  // written to the map's files before.
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) override;
  // Why the map's own file could not take its edits (only part of it was
  // read, its table or some shapes could not be read); empty when it can.
  const DString& No_Guardable() const { return no_guardable_; }
  // "ZNA" and "MPV" files; a failed read keeps what was read.
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor) override;
  // 835: the value as given.
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  // Only while editing a plug-in's file: a polyline goes into it.
  bool Anyade_Elemento(TElementoGPS* item, int flag) override;
  // Only while editing a plug-in's file: the polyline leaves it and the set.
  bool Borra_Elemento(TElementoGPS* item, int flag) override;
  void Marca_Modificado() override;
  // While a plug-in edits the file, the file holds every change: false.
  bool Esta_Modificado() override;
  bool Anyade_Soltado(TElementoGPS* item) override;

  // ---- Vector-map operations ----
  // The own formats ("mpv", "DBX", "TXT", "GML") or a plug-in's, then the
  // attribute table, the rectangles and the "Labels" layer.
  bool Abre(const char* fichero, const TProyeccion& proyeccion, int datum, DString& error, TMonitorProc* monitor,
            const char* filtro) override;
  bool Punto_Dentro(const TPuntoCoord& posicion, int modo) override;
  bool Es_No_Shape() override;
  void Borra_Capa(TCapaPolilineas* capa, bool borra_polilineas) override;

  // Gives the named points of layer 0 the "Labels" layer, shown up to the
  // scale at which their names would crowd the map (label density, stored in
  // the polyline set); none when there are no names or no extent.
  void Paso_Capa_Etiquetas();

 private:
  // Binds the attribute table beside the map's file to its polylines: by
  // their order, or `por_numero` by their numbers (a shapefile's shapes, of
  // which a filter may have kept some).
  void Paso_DBF(const char* fichero_dbf, bool por_numero, TMonitorProc* monitor);
  // The records to write, in order: the polylines of each (none: a record
  // without shape) and the table row it takes (-1: a blank one).
  struct TRegistroMapa {
    int fila = -1;
    std::vector<TPolilineaVectorial*> polilineas;
  };
  std::vector<TRegistroMapa> Registros_A_Guardar(bool por_fila);
  // Writes through the plug-in of the file's format.
  bool Guarda_PlugIn(const char* fichero, DString& error, TMonitorProc* monitor);
  // Writes a zone file.
  bool Guarda_ZNA(const char* fichero, DString& error, TMonitorProc* monitor);
  // The table's save prepared for the map saved as `fichero` (nothing
  // without table).
  bool Prepara_Tabla(const char* fichero, const std::vector<TRegistroMapa>& registros, DString& error);
  // After the files were written: the rows (and with `numera` the polylines'
  // record numbers) as written.
  void Renumera(const std::vector<TRegistroMapa>& registros, bool numera);

  std::unique_ptr<TVectorMapLoader> cargador_;
  DString no_guardable_;
  // The rows that no polyline took when the table was bound.
  std::vector<int> filas_sin_forma_;
  // The border's containment test builds and reads the border's cached
  // points; the window's taps and the real-time threads' choice of a map for
  // a fix ask at once.
  std::mutex cerrojo_borde_;
};
