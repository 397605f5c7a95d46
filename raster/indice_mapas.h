#pragma once
// TIndiceMapas: the map index. It remembers every map and elevation model found
// in the user's map folders, with its calibration or header, so that the maps
// under a position and the one that suits a scale are found without opening a
// file. It lives in "indexmap.dat" in the per-user folder; a folder scan brings
// it up to date (new files are opened once, files whose time moved by more than
// a minute are read again, vanished ones are dropped) and writes it back.
//
// Index file (binary, little-endian; texts as a 16-bit length, the bytes and a
// zero byte; a time as the 28-byte record of the data file class):
//   int32 version 7, int32 maps + models (not used when read),
//   int32 M, M x (path, map binary record, time),
//   int32 D, D x (path, elevation header record, time),
//   int32 O, O x (path, int32 kind, 4 doubles: west, south, east, north degrees
//                 WGS 84, time).
// A damaged or foreign file is refused with an error text; the next scan then
// rebuilds the index from the folders.
//
// Threads: a scan runs on the slow-task thread while the user interface waits
// behind its progress dialog; every other call comes from the user-interface
// thread. The lists have no lock; only one scan runs at a time in the process.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/temps.h"
#include "geodesy/rect_proy.h"
#include "raster/dem.h"
#include "raster/mapa.h"

class TFicheroQJX;
class TMonitorProc;

// A map known by its path and definition only, element kind 21. Its image is
// never opened; the scan releases its attached map object.
class TChartIndex : public TMapa {
 public:
  explicit TChartIndex(TElementoGPS* padre = nullptr);
  ~TChartIndex() override;

  using TMapa::Dibuja;
  // The outline only, with the given flags.
  void Dibuja(IDCcoord* vista, DString& texto, int argumento, bool paso, TParamsLeeRaster* peticion) override;
  // The file-name part of the path.
  DString& Retorna_Descripcion(DString& out) override;
  // Commands 361 ("<text 104 of Mapas>: "<name>""), 367 and 329.
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  bool Es_Indice() override { return true; }

  // Read from the index file and not fitted yet: the index fits an entry's
  // calibration the first time it is looked at, so that a scan, which reads
  // the whole file every time, fits none of those it only compares.
  bool ajuste_pendiente = false;
  // Reads the pending record and fits the calibration, once; false when the
  // record, checked when the file was read, could not be read after all (the
  // entry then covers nothing).
  bool Asegura_Ajuste();
  // The map binary record at `inicio` of the index file's bytes, read the
  // first time the entry is looked at (the file's read checked it already):
  // until then the entry holds its path, date and mark only.
  void Pon_Registro(std::shared_ptr<const std::string> bytes, int64_t inicio);
  // Reads the pending record now; false when it cannot be read.
  bool Lee_Registro();
  bool Registro_Pendiente() const { return fichero_bytes_ != nullptr; }
  // A first look before Contiene_Punto (mode 0), which costs five projections:
  // false only where that is false too. The box in degrees around the image's
  // corners and side midpoints, grown by a tenth, is made once; a group, a
  // vector map, a world map or one wider than kLadoCaja degrees always passes.
  bool Puede_Contener(const TPuntoCoord& posicion);
  void Cambia_Datum(int datum_de, int datum_a) override;

  static constexpr double kLadoCaja = 10.0;

 private:
  void Prepara_Caja();
  enum class TCaja : uint8_t { kSinHacer, kLista, kSiempre };
  TCaja caja_estado_ = TCaja::kSinHacer;
  double oeste_ = 0, este_ = 0, sur_ = 0, norte_ = 0;
  std::shared_ptr<const std::string> fichero_bytes_;
  int64_t registro_ = 0;
  bool registro_valido_ = true;
};

// An indexed file that is not a map (only index files written elsewhere hold
// them; a scan drops them).
struct TIndexElemRect {
  DString ruta;
  int32_t tipo = 0;  // element kind of its extension: 0 track, 1 route, 3 waypoints
  TRectProy extension;
  TTemps fecha;
  uint8_t visto = 0;
};

class TIndiceMapas {
 public:
  static constexpr int32_t kVersion = 7;
  // Seconds a file's time may move either way before it is read again (file
  // systems that keep two-second times, or clocks of copied cards).
  static constexpr double kToleranciaFecha = 60.0;
  // Deepest folder nesting a scan enters below a listed folder.
  static constexpr int kProfundidadCarpetas = 64;

  // `fichero`: the index file; empty means "indexmap.dat" in the per-user folder.
  explicit TIndiceMapas(const char* fichero = nullptr);
  virtual ~TIndiceMapas();
  TIndiceMapas(const TIndiceMapas&) = delete;
  TIndiceMapas& operator=(const TIndiceMapas&) = delete;

  // ---- The lists ----
  int Num_Mapas() const { return mapas_.Count(); }
  // Entry i, its calibration fitted.
  TMapa* Mapa(int i) const;
  int Num_DEMs() const { return dems_.Count(); }
  Tdem* DEM(int i) const { return dems_.At(i); }
  int Num_Otros() const { return otros_.Count(); }
  TIndexElemRect* Otro(int i) const { return otros_.At(i); }
  const DString& Fichero_Indice() const { return fichero_; }

  // ---- The index file ----
  // Empties the lists and reads the file; false, with the reason in Error(), for
  // a missing or damaged file or another version (the entries read so far stay).
  // When the lists are what this object last read from or wrote to the file,
  // and the file is still that one, only the scan marks are cleared.
  bool Lee();
  const DString& Error() const { return error_; }
  // Writes the file through a temporary file; false when it could not be
  // written. A map whose record cannot be written deletes the index file, so
  // that the next scan rebuilds it. Each entry's time is asked of its file,
  // unless the maps' times are those a scan just listed (fechas_listadas).
  bool Guarda(bool fechas_listadas = false);

  // ---- Scanning ----
  // Reads the index, decides whether to scan (forced, the read failed, the
  // scan interval passed or a scan was asked for), scans the map folders and
  // the relief folder, drops what vanished and writes the index back when it
  // changed. Returns at once while another scan runs.
  void Busca_Mapas_Disco(TMonitorProc* monitor, bool forzado);
  // Scans one folder tree. Folders are entered once each (a link back to a
  // folder already entered is skipped) and at most kProfundidadCarpetas deep.
  void Busca_Carpeta(const char* carpeta, bool& cambiado, TMonitorProc* monitor);
  // Drops map entries no scan marked, every other-file entry, and model
  // entries whose file is gone.
  void Borra_No_Encontrados(bool& cambiado);
  void Completa_Bits_Pixel(bool& cambiado);

  // ---- Choosing ----
  // The map entry for a position and a target scale t (pixels per metre):
  // mode 1 the most detailed; 2 the nearest to t; 3 the most detailed among
  // those more detailed than t; 4 among those less detailed than t, the nearest
  // to it. Only entries that cover the position, share a kind bit with the
  // mask, are not remote and fit the memory limit. -1 when none.
  int Busca_Mapa_Punto(const TPuntoCoord& posicion, bool flag, double t, int modo, uint32_t mascara);
  // The most detailed entry covering both positions; -1 when none.
  int Busca_Mapa_Zona(const TPuntoCoord& p1, const TPuntoCoord& p2, bool flag);
  // Appends the map entries covering the position (all with `todos`) whose
  // file-name part passes the filter, most detailed first.
  void Mapas_En_Punto(const TPuntoCoord& posicion, VectorI<TMapa>& lista, bool remotos, const char* filtro,
                      bool todos);
  // Appends the models with data at the position whose file-name part passes
  // the filter, finest first.
  void DEMs_En_Punto(const TPuntoCoord& posicion, VectorI<Tdem>& lista, const char* filtro);
  // The finest model at the position: one more than 10 % finer than the best
  // so far wins; within 10 % the one with less data does. -1 when none.
  int Busca_DEM_Punto(const TPuntoCoord& posicion);
  int Busca_DEM_Rect(const TRectProy& caja);

  // ---- Entries the data model adds ----
  // A map file (an "HDR" file goes to Anyade_DEM); replaces an entry of the
  // same path. False, nothing changed, when the file cannot be read.
  bool Anyade_Mapa(const char* ruta);
  bool Anyade_DEM(const char* ruta);
  // Drops map entry i, or model entry i (one that failed to open, so that the
  // automatic choice does not take it again); the file keeps it until written.
  void Quita_Mapa(int i);
  void Quita_DEM(int i);

  // ---- Paths ----
  // The first map entry whose path or image has the file-name part of `ruta`
  // (case ignored) gives its path; false when none.
  bool Busca_Ruta_Fichero(DString& ruta);
  // For each name, the first entry with that file-name part; a name that finds
  // an entry an earlier name took gets "*" as its first character.
  void Resuelve_Rutas(Vector<DString>& nombres);

  bool Contiene_Elemento(const TElementoGPS* elemento) const;
  // 408 bytes per model plus each map entry's memory (image estimate left out).
  int64_t Memoria_Usada();
  void Reproyecta(int datum_de, int datum_a);
  // Always -1: the index holds no open file.
  int Indice_Fichero() const { return -1; }

 private:
  // A scan's bookkeeping: the folders entered and the image file names of the
  // entries (upper case), which a file must not be indexed under again; those
  // are gathered when a file is first not found by its path.
  struct TRecorrido {
    std::set<std::pair<uint64_t, uint64_t>> carpetas;
    std::unordered_map<std::string, int> imagenes;
    bool imagenes_listas = false;
    TMonitorProc* monitor = nullptr;
  };
  void Busca_Carpeta(const DString& carpeta, bool& cambiado, TRecorrido& r);
  void Vacia();
  int Busca_Entrada(const char* ruta) const;
  int Busca_Entrada_DEM(const char* ruta) const;
  int Inserta_Mapa(TMapa* mapa);
  int Inserta_DEM(Tdem* dem);
  void Lee_Registros(TFicheroQJX& f, const std::shared_ptr<const std::string>& bytes);
  // The datum names and projection texts one read of the file has accepted:
  // each distinct one is checked once.
  struct TTextosAceptados {
    std::set<std::string, std::less<>> datums, proyecciones;
  };
  // The path of an entry, a text of the file's bytes at `pos`; false with
  // the reason when it runs past the end.
  static bool Lee_Ruta(const std::string& bytes, int64_t& pos, TMapa& entrada, DString& error);
  // Steps over the map binary record at `pos` of the file's bytes with the
  // checks the map's own reader makes, without building the map; false with
  // the reason. `sin_bits`: the record's image when it gives no bits per
  // pixel for it (which a scan fills in), else empty.
  static bool Salta_Registro_Mapa(const std::string& bytes, int64_t& pos, TTextosAceptados& aceptados,
                                  int profundidad, std::string_view& sin_bits, DString& error);
  bool Escribe_Registros(TFicheroQJX& f, bool fechas_listadas);
  void Prepara_Imagenes(TRecorrido& r) const;
  void Recorre(const DString& carpeta, int profundidad, bool& cambiado, TRecorrido& r);
  bool Paso_Mapa(const DString& ruta, int64_t hora, bool& cambiado, TRecorrido& r);
  bool Paso_DEM(const DString& ruta, bool& cambiado);
  void Cuenta(const char* nombre, TRecorrido& r);
  bool Es_Fichero_Mapa(const char* nombre) const;
  bool Es_Fichero_DEM(const char* nombre) const;

  // The identity of the index file when the lists last matched it (after a
  // read or a write), or unset when they have changed since.
  struct TIdentidad {
    uint64_t dispositivo = 0, nodo = 0;
    int64_t tamanyo = -1, hora = 0;
    bool operator==(const TIdentidad&) const = default;
  };
  TIdentidad Identidad_Fichero() const;
  void Cambia_Listas() { al_dia_ = TIdentidad(); }
  TIdentidad al_dia_;

  VectorPO<TMapa> mapas_{300, 300, true};
  VectorPO<Tdem> dems_{100, 100, true};
  VectorP<TIndexElemRect> otros_{100, 100, true};
  DString fichero_;
  DString error_;

  static std::atomic<bool> ocupado_;
};
