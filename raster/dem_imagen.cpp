// The hypsometric picture of an elevation model, inside its display map.
#include "geodesy/datum.h"
#include "graphics/dib_format.h"
#include "graphics/filtro_dem.h"
#include "raster/dem.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/monitor.h"

namespace {

// The spacing the shading compares neighbouring rows over.
constexpr int kEspaciadoSombreado = 500;

}  // namespace

// Three calibration points on samples near three corners of the grid, in the
// current datum.
void Tdem::Calibra_Mapa() {
  TMapa& m = *mapa_;
  m.proyeccion.Copia(&proyeccion_);
  m.ancho = static_cast<int32_t>(columnas_);
  m.alto = static_cast<int32_t>(filas_);
  m.datum = Datum_Actual_Indice();
  m.puntos.RemoveAll();
  const double ytop = ydim_ > 0 ? caja_[2] : caja_[3];
  const int64_t px[3] = {columnas_ / 10, columnas_ * 9 / 10, columnas_ / 10};
  const int64_t py[3] = {filas_ / 10, filas_ * 9 / 10, filas_ * 9 / 10};
  for (int k = 0; k < 3; ++k) {
    auto* p = new TPuntoUnion();
    p->pixel = vector2D(double(px[k]), double(py[k]));
    TPuntoCoord c;
    proyeccion_.Desproyecta(vector2D(caja_[0] + double(px[k]) * xdim_, ytop - double(py[k]) * ydim_), c, -1);
    p->dada.Desde_Coord(c);
    m.puntos.Insert(p);
  }
  DString error;
  if (m.Calcula_Calibracion(error)) m.Ajusta_Calibracion();
  m.fichero_imagen = nombre_;
  m.Pon_Nombre(nombre_.Text());
}

void Tdem::Crea_Imagen_Hipsometrica(bool forzado, TMonitorProc* monitor) {
  if (mapa_ != nullptr && !forzado) return;
  const int64_t limite = Config().DEM_Max_Size_Filtering.Value();
  const bool en_memoria = bytes_muestra_ != 0 && datos_ && tamanyo_datos_ > 2 && tamanyo_datos_ < limite;
  if (!contenedor_ && !en_memoria) return;
  if (monitor != nullptr) monitor->SetText("Creating ipsometric colors...");
  if (mapa_ == nullptr) {
    mapa_propio_ = std::make_unique<TMapa>(this);
    mapa_ = mapa_propio_.get();
  }
  Calibra_Mapa();
  TMapa& m = *mapa_;
  m.visor = std::make_unique<TDibIGformat>();
  TDibIGformat& imagen = *m.visor;
  if (!filtro_) {
    filtro_ = std::make_unique<TFiltroDibDem>(little_endian_, kEspaciadoSombreado, sin_dato_);
    filtro_->metros_muestra = metros_muestra_;
  }
  if (contenedor_) {
    DString error;
    if (!imagen.Open(nombre_.Text(), error)) {
      m.visor.reset();
      return;
    }
    if (imagen.HasReader()) {
      imagen.ApplyFilter(*filtro_);
    } else {
      // A picture held whole is filtered in place (the loader's own filter
      // call only reaches readers).
      imagen.TDibIG::ApplyFilter(*filtro_);
    }
  } else if (bytes_muestra_ != 2 ||
             // Samples in memory are coloured straight into the picture.
             filtro_->Aplica_Muestras(datos_.get(), static_cast<int>(bytes_fila_), static_cast<int>(columnas_),
                                      -static_cast<int>(filas_), imagen) != 1) {
    m.visor.reset();
    return;
  }
  m.Completa_Bits_Pixel();
}
