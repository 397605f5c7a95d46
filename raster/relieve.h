#pragma once
// TRelieve: a relief layer, element kind 6: an elevation model shown as a map.
// It owns one Tdem and is that model's display map, so the hypsometric picture
// is drawn like any raster map; the relief set of the data model (TRelieves)
// asks it for altitudes, profiles and coverage.
//
// Threads: loaded and drawn on the user-interface thread. The model is deleted
// under the relief's element lock, so a reader holding that lock never sees it
// go.
#include <memory>

#include "raster/dem.h"
#include "raster/mapa.h"

class TRelieve : public TMapa {
 public:
  explicit TRelieve(TElementoGPS* padre = nullptr);
  ~TRelieve() override;

  // Loads the model of a grid or QDEM file (samples and picture); the relief
  // takes its path as name on success.
  bool Abre_DEM(const char* ruta, DString& error, TMonitorProc* monitor);
  // When visible: builds the picture when it is missing and the setting
  // DEM/Pintar_Grid_Todo__DEM asks for it, and draws it here when reliefs are
  // not drawn among the maps (Mapa/Dems_as_Maps off).
  void Dibuja_DEM(IDCcoord* vista, TMonitorProc* monitor);
  // The model's lowest and highest altitudes; 0 and 2000 without a model.
  void Rango_Alturas(double& minimo, double& maximo);
  int64_t Tamanyo_Datos() const { return dem_ ? dem_->Tamanyo_Datos() : 0; }
  Tdem* Modelo() const { return dem_.get(); }

  // ---- Relief queries ----
  TChartBase* Relieve() override { return this; }
  double Altura_Punto(const TPuntoCoord& posicion, double defecto) override;
  bool Tiene_Datos_Punto(const TPuntoCoord& posicion, bool borde, bool sin_datos) override;
  void Calcula_Perfil(const TPuntoCoord& a, const TPuntoCoord& b, std::vector<TPuntoCoord>& puntos,
                      double paso_minimo, bool ajusta) override;
  void Aplica_Alturas(TPolilineaCoords& polilinea) override;
  double Tamanyo_Pixel_Relieve() override { return dem_ ? dem_->Tamanyo_Pixel() : 0.0; }

  // ---- Element operations ----
  using TMapa::Dibuja;
  void Dibuja(IDCcoord* vista, DString& texto, int argumento, bool paso, TParamsLeeRaster* peticion) override;
  DString& Retorna_Descripcion(DString& out) override;
  DString& Retorna_Nombre(DString& out) override;
  void Vacia() override;
  bool Guarda_Como(const char*, DString&, TMonitorProc*) override { return false; }
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor) override;
  // The model builds its picture again.
  bool Carga(int flags, DString& error, bool& falta_imagen, bool segundo_plano, TMonitorProc* monitor) override;
  bool Es_Vacio() override { return dem_ == nullptr; }
  DString& Retorna_Fichero_Guardar(DString& out) override;
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  bool Se_Puede_Guardar() override;
  bool Es_Formato_Exportacion(const char*) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Tiene_Datos() override { return true; }
  void Marca_Modificado() override { TElementoGPS::Marca_Modificado(); }
  bool Esta_Modificado() override;
  bool Acepta_Elemento(TElementoGPS*, bool) override { return false; }
  uint32_t Operaciones() override { return 15; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;

 private:
  std::unique_ptr<Tdem> dem_;
};
