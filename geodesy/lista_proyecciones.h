#pragma once
// TListaProyecciones: the projections the user can choose, one prototype of every kind
// in a fixed order (automatic UTM, UTM, geographic, Mercator, transverse Mercator,
// Lambert 2SP and 1SP, British and Irish grids, France Lambert I to IV and II etendu,
// Swiss and Swedish grids, Lambert ALPS, Dutch RD grid, polyconic, Albers), then the
// user's transverse Mercator files with type codes 100, 101, ...
//
// There is one list in the process. It is filled once at start-up, before any worker
// thread exists, and only read afterwards: the prototypes convert on any thread (their
// conversions write nothing), and callers that need an object of their own take Clona.
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "geodesy/proyeccion_virtual.h"

class TRegistra;

class TListaProyecciones {
 public:
  static constexpr int kPrimerTipoUsuario = 100;

  TListaProyecciones();
  virtual ~TListaProyecciones();
  TListaProyecciones(const TListaProyecciones&) = delete;
  TListaProyecciones& operator=(const TListaProyecciones&) = delete;

  // Fills the list: the fixed prototypes, then the files "TarvoTMProy_*.dat" of the
  // folder "projections" in the program folder (the user folder first, then the data
  // folders; a name found earlier hides the same name later), sorted by file name
  // ignoring case. A refused file is left out and logged as
  // "Error reading TM proy:  <path>" in the program log; the accepted ones get
  // consecutive codes. Anything held before is dropped first.
  void Lee_Proyecciones_TM_Usuario();
  // The same with the folders that hold "projections/" given, searched in order, and
  // the log to write to (null: the program log).
  void Lee_Proyecciones_TM_Usuario(const std::vector<std::string>& carpetas, TRegistra* log);

  int Count() const { return lista_.Count(); }
  // Entry i; a bad index is the fatal container error "VQMerr:" 9 or 10.
  const TProyeccionVirtual& At(int i) const { return *lista_.Get(i); }
  DString Nombre(int i) const;
  int Tipo_En(int i) const;
  bool Admite_Coordenadas(int i) const;
  bool Seleccionable_Para_Mapa(int i, int in_dialog) const;
  // The first entry of that type code, null when none.
  const TProyeccionVirtual* Busca_Tipo(int tipo) const;
  // Its index, -1 when none.
  int Indice_Tipo(int tipo) const;
  // The first entry whose short or long name equals the name, case ignored.
  const TProyeccionVirtual* Busca_Nombre(const DString& nombre) const;

 private:
  VectorP<TProyeccionVirtual> lista_{20, 20, true};
};

// The one projection list of the process (built on first use, filled at start-up). Its
// construction makes the position records convert points of registered types through it.
TListaProyecciones& ListaProyecciones();
