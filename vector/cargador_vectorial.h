#pragma once
// Vector map loaders: a vector map whose file is in a foreign format is read
// through a loader into the map's polyline set. TPlugInVectorMapLoader reads
// through the plug-in that declared the file's extension as a vector map,
// turning every layer, polyline and point the plug-in delivers into the set;
// when the plug-in keeps the file open for editing, later additions and
// deletions of polylines go straight back into the plug-in's file, and a whole
// set can be written as a new plug-in file. The files a plug-in writes are
// put in place together with the program's own files of the same set (a
// shapefile's table), under a marker beside the file that the next opening
// uses to finish a save a crash interrupted, so that the set is found whole.
//
// What a plug-in hands over is checked: a record is read only as far as the
// size it states, sizes and counts are bounded, and a point for a polyline
// that was never announced is refused and counted, never followed.
//
// Threads: one thread at a time (the map's).
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/dstring.h"
#include "platform/file_set.h"
#include "geodesy/proyeccion.h"
#include "vector/plugin_abi.h"

class TCapaPolilineas;
class TCapasPolilineas;
class TCjtoPolilineasCoords;
class TMonitorProc;
class TPolilineaVectorial;

class TVectorMapLoader {
 public:
  virtual ~TVectorMapLoader();

  // Opens the file and reads it into `cjto`, its positions converted from
  // `proyeccion` and `datum` to the current datum; `filtro` (a filter text,
  // or null) goes to the reader.
  virtual bool Abre(const char* fichero, const TProyeccion& proyeccion, int datum, DString& error,
                    TMonitorProc* monitor, TCjtoPolilineasCoords* cjto, const char* filtro) = 0;
  // Keeps the file open after reading, taking edits.
  virtual bool Mantiene_Abierto() { return false; }
  virtual bool Anyade_Polilinea(TPolilineaVectorial&, DString&) { return false; }
  // A polyline the file already holds, changed: written back in its place.
  virtual bool Cambia_Polilinea(TPolilineaVectorial&, DString&) { return false; }
  // Whether the file holds the polyline of that number (read from it or added).
  virtual bool Contiene_Polilinea(int) const { return false; }
  virtual bool Borra_Polilinea(TPolilineaVectorial&, DString&) { return false; }
  virtual bool Anyade_Capa(TCapaPolilineas&, DString&) { return false; }
  virtual bool Cierra(DString& error) = 0;
  // Writes the whole set as a new file.
  virtual bool Guarda_Completo(const char* fichero, DString& error, TMonitorProc* monitor,
                               TCjtoPolilineasCoords& cjto);

  // The open file; empty while closed.
  const DString& Fichero() const { return fichero_; }

 protected:
  DString fichero_;
};

class TPlugInVectorMapLoader : public TVectorMapLoader {
 public:
  TPlugInVectorMapLoader();
  // Closes an open file (its error text is dropped).
  ~TPlugInVectorMapLoader() override;

  bool Abre(const char* fichero, const TProyeccion& proyeccion, int datum, DString& error, TMonitorProc* monitor,
            TCjtoPolilineasCoords* cjto, const char* filtro) override;
  bool Mantiene_Abierto() override { return edicion_ != 0; }
  // The polyline's number becomes the element id the plug-in gives it.
  bool Anyade_Polilinea(TPolilineaVectorial& polilinea, DString& error) override;
  // Plug-ins only add and delete: the changed polyline is added as a new
  // element first, then the old one deleted, so a refusal leaves the file as it
  // was. The polyline's number becomes the new element id.
  bool Cambia_Polilinea(TPolilineaVectorial& polilinea, DString& error) override;
  bool Contiene_Polilinea(int numero) const override { return en_fichero_.count(numero) != 0; }
  // By the polyline's number (the plug-in's element id).
  bool Borra_Polilinea(TPolilineaVectorial& polilinea, DString& error) override;
  // Not offered by plug-in files: false.
  bool Anyade_Capa(TCapaPolilineas&, DString&) override { return false; }
  // Closed afterwards whatever the plug-in answers.
  bool Cierra(DString& error) override;
  // The main layers, then every polyline; a cancel through the monitor stops
  // with "STOP". A failure or a cancel closes the new file unfinished: the
  // plug-in leaves the target as it was.
  bool Guarda_Completo(const char* fichero, DString& error, TMonitorProc* monitor,
                       TCjtoPolilineasCoords& cjto) override;

  // One polyline to write under an element id; null: a record without shape.
  struct TRegistroGuardado {
    const TPolilineaVectorial* polilinea;
    int id;
  };
  // The projection and datum of the file a loader that read nothing writes.
  void Pon_Proyeccion(const TProyeccion& proyeccion, int datum);
  // As Guarda_Completo, the layers given and the polylines in the order and
  // under the ids given (a plug-in gathers the polylines of one id into one
  // record), the file closed at the end; the companions (files the caller
  // wrote under temporary names) are put in place with the plug-in's files,
  // or removed when the save fails before that.
  bool Guarda_Registros(const char* fichero, DString& error, TMonitorProc* monitor, TCapasPolilineas& capas,
                        const std::vector<TRegistroGuardado>& registros,
                        const std::vector<platform::FileReplacement>& acompanyantes = {});
  // The marker of a save of `fichero` being put in place.
  static std::string Marcador_Guardado(const char* fichero);

  bool Abierto() const { return abierto_ != 0; }
  // Layers, polylines, points and part lists of the last read that were
  // refused (a point for a polyline never announced, a position that does not
  // convert, parts that do not add up to the polyline's points).
  int Rechazados() const { return rechazados_; }
  // The plug-in said the file holds more than it delivered (values the
  // program does not model): writing the map back would lose them.
  bool Incompleto() const { return incompleto_; }

 private:
  struct TLector;
  template <class T, class F>
  static int32_t Recibe(plugin_abi::TLectorVectorPlugIn* lector, const T* registro, F lee);
  static int32_t Capa(plugin_abi::TLectorVectorPlugIn* lector, const plugin_abi::TElementoVectorPlugIn* capa);
  static int32_t Polilinea(plugin_abi::TLectorVectorPlugIn* lector,
                           const plugin_abi::TElementoVectorPlugIn* polilinea);
  static int32_t Punto(plugin_abi::TLectorVectorPlugIn* lector, int32_t indice, const plugin_abi::TPuntoPlugIn* punto,
                       int32_t ultimo);
  static int32_t Partes(plugin_abi::TLectorVectorPlugIn* lector, int32_t indice, int32_t num_partes,
                        const int32_t* tamanyos);
  int32_t Lee_Capa(TCjtoPolilineasCoords* cjto, const plugin_abi::TElementoVectorPlugIn& r);
  int32_t Lee_Polilinea(TCjtoPolilineasCoords* cjto, const plugin_abi::TElementoVectorPlugIn& r, bool completo);
  int32_t Lee_Punto(TCjtoPolilineasCoords* cjto, int32_t indice, const plugin_abi::TPuntoPlugIn& p, bool ultimo);
  int32_t Lee_Partes(TCjtoPolilineasCoords* cjto, int32_t indice, int32_t num_partes, const int32_t* tamanyos);
  // Guarda_Registros but for the companions.
  bool Escribe_Registros(const char* fichero, DString& error, TMonitorProc* monitor, TCapasPolilineas& capas,
                         const std::vector<TRegistroGuardado>& registros);
  // Closes a file being written so that it replaces nothing; false.
  bool Abandona();
  // The plug-in's written files and the companions put in place together.
  static int32_t Pon_En_Su_Sitio(plugin_abi::TMapaVectorPlugIn* mapa, int32_t num, const char* const* temporales,
                                 const char* const* destinos, plugin_abi::TTextoPlugIn* error);
  // Sends one polyline (null: one without points) under `id`, which takes
  // the id the plug-in answers.
  bool Envia(const TPolilineaVectorial* polilinea, int32_t& id, DString& error);

  std::unique_ptr<plugin_abi::TMapaVectorPlugIn> handle_;
  int abierto_ = 0;
  TProyeccion proyeccion_;
  int datum_ = -1;
  int edicion_ = 0;
  int rechazados_ = 0;
  bool incompleto_ = false;
  // The element ids the open file holds.
  std::set<int> en_fichero_;
  // A save's companions, and whether they were handed to the set.
  std::vector<platform::FileReplacement> acompanyantes_;
  bool entregados_ = false;
};
