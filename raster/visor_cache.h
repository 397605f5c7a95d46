#pragma once
// TVisorTarvolinFormat_Cache: shows any decoder viewer through a pyramid of
// levels built over it, each tile read from the decoder as one zone, through
// the generic tile cache and its reader threads. A small decoder (one that
// answers Es_Pequena) is read whole, without tiles.
//
// The level drawn is the one whose factor suits the ratio of source to
// destination pixels: log2(ratio) - bias, rounded up from 0.01 above a whole
// number, at least 0 and at most the coarsest. With the bias 0.75 the viewer
// moves to the next coarser level at about 1.69 source pixels per shown pixel,
// then at 3.39, 6.78 and so on.
//
// Threads: Abre, Cierra and Lee_Zona run on the owner's thread; the decoder
// is also called from the reader threads, so it must take concurrent
// Lee_Zona calls (the container viewer meets them at its file lock).
#include <memory>

#include "raster/cache_celdas_general.h"
#include "raster/visor_teselado.h"

class TVisorTarvolinFormat_Cache : public TVisorTarvolinFormat_BASE {
 public:
  // The decoder is owned from here on; `cache` null: the process-wide one.
  TVisorTarvolinFormat_Cache(std::unique_ptr<TVisorGrandesBitmaps> decodificador, int ancho_celda, int alto_celda,
                             bool hilos, double sesgo, bool barras, bool recorte, int limite_hilos,
                             TCacheCeldas_GENERAL* cache = nullptr);
  ~TVisorTarvolinFormat_Cache() override;

  // Opens the decoder with the same arguments and builds the pyramid.
  bool Abre(const char* fichero, DString& error, int flag) override;
  // Cancels the reads, empties the levels from the cache, closes the decoder.
  void Cierra() override;
  int Lee_Zona(const RectI& origen, const RectI& destino, TParamsLeeRaster& peticion) override;
  bool Es_Pequena() const override { return imagen_entera; }
  TColorIG Color_Pixel(int x, int y, double reduccion) override;
  int Valor_Pixel(int x, int y, double reduccion) override;
  bool Lee_Celda(TCeldaRaster_BASE& celda, TMonitorProc* monitor, DString& texto) override;
  bool Recorta_Borde() const override;

  // The decoder's services.
  bool Tiene_Copyright(DString& texto) override;
  bool Geocodifica(const TPuntoCoord& posicion, DString& texto) override;
  int Consulta(std::intptr_t a, std::intptr_t b, std::intptr_t c) override;
  int Calcula_Ruta(const TPuntoCoord& inicio, const TPuntoCoord& fin, void* resultado) override;
  int Estado_Web(std::intptr_t a, std::intptr_t b) override;
  bool Info_Carga(double& progreso, DString& texto) override;

  // The number of levels of an image whose larger side is `lado` pixels.
  static int Niveles_Para(int lado);
  // The level index for `razon` source pixels per destination pixel.
  static int Indice_Nivel(double razon, double sesgo);
  // The matrix's bound on the ratio: 0.4 x the source distance of 10 pixels
  // at the centre of `clip` (context pixels). Infinity when the matrix
  // cannot be inverted.
  static double Razon_Matriz(const TMatriz3& matriz, const RectI& clip);

  TVisorGrandesBitmaps* Decodificador() const { return decodificador_.get(); }
  double sesgo;
  bool recorte;

 private:
  std::unique_ptr<TVisorGrandesBitmaps> decodificador_;
  bool piramide_ = false;
};
