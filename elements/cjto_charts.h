#pragma once
// TCjtoCharts: the set of open maps of the data model, element kind 25. It keeps
// the maps in opening order (the last is the current map, whose projection the
// map view takes) and, apart, the order in which they are drawn: index 0 is drawn
// last, on top. New maps enter the draw order by scale, coarsest first, so finer
// maps cover coarser ones; the moving operations change only the draw order. The
// set makes room for a new map by closing others (the map count limit by kind,
// then the memory limit), keeps the relief layers of the open maps in the draw
// order, and draws raster maps first and maps with a vector object over them.
//
// With no map open the viewer keeps one empty placeholder map in the set
// (Cierra_Todos); the first real map opened replaces it.
//
// Threads: the user-interface thread changes and reads the set. The place lookup
// (Geocodifica_En) is also made from the real-time thread: every change of the
// lists, and every closing of a map, holds the set's lock, which that lookup
// takes too; the real-time thread does not wait for it (a map being opened may
// hold it through a question to the user) and simply has no answer that time.
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/color.h"
#include "core/containers.h"
#include "elements/mapa.h"

class IDC_Tarvolin;

// Bytes held by the tile caches of the raster and vector layers, for the set's
// data fields; the layers that own the caches install their counters (0 until then).
struct TMemoriaCaches {
  std::function<int64_t()> general, teselas, celdas_vectoriales;
};
void Instala_Memoria_Caches(TMemoriaCaches caches);

class TCjtoCharts : public TElementoGPS {
 public:
  // Colour of a raster map without its own colour when several maps are drawn.
  static constexpr int32_t kColorMapaDefecto = TChartBase::kColorDefecto;

  explicit TCjtoCharts(TElementoGPS* padre);
  ~TCjtoCharts() override;
  TCjtoCharts(const TCjtoCharts&) = delete;
  TCjtoCharts& operator=(const TCjtoCharts&) = delete;

  // The relief set of the data model (not owned); none until the model sets it.
  void Pon_Relieves(TRelieves* relieves) { relieves_ = relieves; }
  // Whether `bytes` more of map memory fit beside the open maps; the default asks
  // the memory limit of the settings (FitsMemoryLimit) for the open maps' memory
  // plus the new map's.
  std::function<bool(int64_t bytes)> cabe_memoria;
  // Called with each map (and the placeholder whose content is emptied) before
  // it goes, under the set's lock, so that what points into it lets go; the
  // data model installs its notice (none until then).
  std::function<void(TElementoGPS* mapa)> antes_de_quitar;

  // ---- The lists ----
  int Num_Mapas() const { return mapas_.Count(); }
  TChartBase* Mapa(int i) const { return mapas_.At(i); }
  int Num_Orden() const { return orden_.Count(); }
  TChartBase* Orden(int i) const { return orden_.At(i); }
  bool Hay_Mapas() const { return mapas_.Count() > 0; }
  TChartBase* Ultimo_Mapa() const { return Hay_Mapas() ? mapas_.At(mapas_.Count() - 1) : nullptr; }
  TChartBase* Primer_Mapa() const { return Hay_Mapas() && orden_.Count() > 0 ? orden_.At(0) : nullptr; }
  bool Solo_Mapa_Vacio();
  double Escala_Ultimo_Mapa();
  DString Nombre_Ultimo_Mapa();
  TChartBase* Busca_Mapa(const char* fichero) const;
  TChartBase* Busca_Mapa_Delegado();
  // The shown map under a position: first one that reports content, else any;
  // with `acepta`, the first such map it accepts.
  TChartBase* Busca_Mapa_En(const TPuntoCoord& posicion, int modo,
                            const std::function<bool(TChartBase&)>& acepta = nullptr);
  // The place at a position from the first map under it that names it, as
  // `vista` sees it. Without `esperar` (another thread than the interface's)
  // false at once while the set is being changed.
  bool Geocodifica_En(const TPuntoCoord& posicion, TDireccion& direccion, const TVistaLugar& vista = {}, int modo = 0,
                      bool esperar = true);
  // The first object found at a screen point by a vector map of the draw order;
  // the map that found it in `mapa`. -1 when none.
  int Busca_Objeto_Vectorial(IDCcoord* vista, const PointI& punto, TChartBase** mapa = nullptr);
  bool Consulta_Mapas(IDCcoord* vista, const PointI& punto, int modo, DString& texto, void* datos);
  int64_t Memoria_Mapas();
  bool Hay_Mapa_Vectorial() { return Num_Mapas_Vectoriales() > 0; }
  int Num_Mapas_Vectoriales();
  bool Hay_Visor();
  bool Ninguno_Marcado();
  void Quita_Transparencias();
  void Transparencia_Solo(const TChartBase* mapa);
  // The shown maps of the draw order, in order, each map's sub-maps in its place.
  void Mapas_Visibles(VectorI<TChartBase>& lista);
  int Num_Mapas_Visibles();

  // ---- Moving in the draw order ----
  void Pasa_Encima(TChartBase* mapa);
  void Pasa_Al_Fondo(TChartBase* mapa);
  void Rota_Mapas();
  // To the end of the map list: it becomes the current map.
  void Pasa_Al_Frente(TChartBase* mapa);

  // ---- Opening and closing ----
  // Adds a map (taken over when added): makes room, opens it (mode 1 now, 2 in
  // the background, other modes not), replaces the placeholder, and files it in
  // the draw order by scale. False when room could not be made or the map could
  // not be opened; the caller then still owns a map that was not added.
  bool Anyade_Mapa(TChartBase* mapa, int modo, void* argumentos, bool& marca);
  // Closes maps until a map of that memory and kind bits fits. False when the
  // user kept a map open (Cancel).
  bool Libera_Memoria(int64_t memoria, uint32_t tipo);
  // Asks to save a modified map, then deletes it; false (nothing closed) on Cancel.
  bool Cierra_Mapa(TChartBase* mapa);
  // Closes every map but one, which becomes the empty placeholder. Every modified
  // map is asked about first; a Cancel closes nothing and gives false.
  bool Cierra_Todos();
  void Actualiza_Relieves();
  // The map background: the setting Color_Fondo_Mapa, black in night vision.
  static TColorIG Color_Fondo();
  // Draws the shown maps: the background, then the maps without a vector object,
  // then those with one, each pass from the bottom of the draw order up.
  void Dibuja_Mapas(IDCcoord* vista, bool borrar, int argumento, bool paso, bool un_hilo,
                    TParamsLeeRaster* peticion = nullptr);
  // Stores each map's image angle for the view turned by `angulo`; the view's new
  // rotation in `rotacion`. False (valor -1) when the turn would leave the view
  // unrotated.
  bool Rota_Vista(double angulo, double& rotacion, double& valor, IDC_Tarvolin& vista);

  // ---- Element operations ----
  void Vacia() override;
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  int Num_Hijos() override { return Hay_Mapas() ? 1 : 0; }
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override { return campo == 829 || campo == 832; }
  bool Mueve_Hijo(TElementoGPS* hijo, int desplazamiento) override;
  bool Contiene(const TElementoGPS* elemento) override;
  uint32_t Operaciones() override { return 4; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override;

 private:
  void Inserta_Por_Escala(TChartBase* mapa);
  void Avisa_Quitar(TElementoGPS* mapa) {
    if (antes_de_quitar) antes_de_quitar(mapa);
  }
  bool Cierra_Primero(uint32_t tipo);

  // Held by every change of the lists and by the place lookup (see Threads).
  std::recursive_mutex cerrojo_;
  VectorP<TChartBase> mapas_{5, 5, true};
  VectorI<TChartBase> orden_{5, 5, false};
  TRelieves* relieves_ = nullptr;
};
