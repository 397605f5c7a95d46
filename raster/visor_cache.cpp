/*
 * Puts a pyramid of halved levels over a decoder that can only read rectangles, so large images
 * are drawn and sampled from tiles. Abre chooses between two modes: a small image sets
 * imagen_entera and its reads and samples go straight to the decoder, while a larger one gets a
 * chain of layers and sets piramide_. Lee_Zona picks a layer and hands it the zone in that layer's
 * own pixels; tiles are filled through Lee_Celda, which goes back to the decoder. Cierra undoes
 * either mode and is also run by the destructor.
 */
#include "raster/visor_cache.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/filenames.h"
#include "core/matriz.h"
#include "graphics/idc.h"

TVisorTarvolinFormat_Cache::TVisorTarvolinFormat_Cache(std::unique_ptr<TVisorGrandesBitmaps> decodificador, int tw,
                                                       int th, bool con_hilos, double s, bool con_barras,
                                                       bool con_recorte, int limite, TCacheCeldas_GENERAL* c)
    : sesgo(s), recorte(con_recorte), decodificador_(std::move(decodificador)) {
  // A tile side of zero or less becomes 64 pixels, so Lee_Celda has a real rectangle to fill.
  ancho_celda = tw > 0 ? tw : 64;
  alto_celda = th > 0 ? th : 64;
  hilos = con_hilos;
  barras = con_barras;
  limite_hilos = limite;
  cache = c != nullptr ? c : &CacheCeldasGeneral();
}

TVisorTarvolinFormat_Cache::~TVisorTarvolinFormat_Cache() { TVisorTarvolinFormat_Cache::Cierra(); }

// Each level halves the one before, and the count stops when the coarsest has a longer side of 128
// to 255 pixels. A side of 5000 gives log2 12.29, cut to 12, so 6 levels; the last has factor 32
// and is about 156 pixels long. Small or non-positive sides still get one level.
int TVisorTarvolinFormat_Cache::Niveles_Para(int lado) {
  const int n = lado > 0 ? static_cast<int>(std::log2(double(lado))) - 6 : 0;
  return n < 1 ? 1 : n;
}

// Adding 0.99 and truncating rounds up, with 0.01 of tolerance. With bias 0.75, a ratio of 4 gives
// 2 - 0.75 = 1.25, then 2.24, so level 2; a ratio of 1.5 gives 0.82, so level 0.
int TVisorTarvolinFormat_Cache::Indice_Nivel(double razon, double s) {
  const double nivel = std::log2(razon) - s;
  return std::max(0, static_cast<int>(nivel - 0.01 + 1.0));
}

// The matrix goes from source to context, so its inverse takes two context points back to the
// image; dividing by z allows for perspective. At 2 source pixels per context pixel the points lie
// 20 apart and the bound is 8, four times the local ratio.
double TVisorTarvolinFormat_Cache::Razon_Matriz(const TMatriz3& matriz, const RectI& clip) {
  TMatriz3 inversa;
  if (!matriz.Inverse(inversa)) return std::numeric_limits<double>::infinity();
  const PointI c = clip.Centre();
  const vector3D a = inversa.Transform(vector3D(c.x, c.y, 1.0)), b = inversa.Transform(vector3D(c.x + 10, c.y, 1.0));
  if (a.z == 0 || b.z == 0) return std::numeric_limits<double>::infinity();
  return 0.4 * std::hypot(a.x / a.z - b.x / b.z, a.y / a.z - b.y / b.z);
}

bool TVisorTarvolinFormat_Cache::Abre(const char* nombre, DString& error, int flag) {
  // Cleared first, so that after a failed open Lee_Zona finds no pyramid and answers 0.
  piramide_ = false;
  fichero = nombre;
  if (!decodificador_ || !decodificador_->Abre(nombre, error, flag)) return false;
  width = decodificador_->width;
  height = decodificador_->height;
  bits_pixel = decodificador_->Bits_Pixel();
  if (decodificador_->Es_Pequena()) {
    imagen_entera = true;
    return true;
  }
  Borra_Capas();
  const int n = Niveles_Para(std::max(width, std::abs(height)));
  int w = width, h = height;
  for (int i = 0; i < n; ++i) {
    auto capa = std::make_unique<TCapaRaster_BASE>(this);
    capa->Pon_Tamano(w, h);
    capa->exponente = i;
    capa->factor = std::ldexp(1.0, i);
    // Layers are made from fine to coarse, so the previous one is the finer neighbour. The links
    // are plain pointers; capas owns the layers.
    if (!capas.empty()) {
      capa->fina = capas.back().get();
      capas.back()->gruesa = capa.get();
    }
    capas.push_back(std::move(capa));
    // Integer halving keeps the sign of a negative height, so every level has the image's row
    // order.
    w /= 2;
    h /= 2;
  }
  num_capas = n;
  piramide_ = true;
  return true;
}

void TVisorTarvolinFormat_Cache::Cierra() {
  // The cache must let go of each layer before Borra_Capas destroys it, and the decoder is closed
  // only after that.
  for (auto& capa : capas) cache->Cancela_Capa(capa.get());
  Borra_Capas();
  paleta.clear();
  if (decodificador_) decodificador_->Cierra();
  Pon_Filtro(nullptr);
  OlvidaTira();
  piramide_ = false;
  imagen_entera = false;
}

int TVisorTarvolinFormat_Cache::Lee_Zona(const RectI& origen, const RectI& destino, TParamsLeeRaster& p) {
  if (imagen_entera) return decodificador_->Lee_Zona(origen, destino, p);
  if (destino.Width() < 1 || !piramide_ || capas.empty()) return 0;
  double razon = double(origen.Width()) / destino.Width();
  // The matrix can only lower the ratio, which means a finer level; an infinite bound leaves the
  // rectangles' ratio in force.
  if (p.matrix != nullptr && p.dc != nullptr) razon = std::min(razon, Razon_Matriz(*p.matrix, p.dc->GetRect()));
  // A ratio beyond the pyramid is served by the coarsest level.
  const std::size_t i = std::min<std::size_t>(Indice_Nivel(razon, sesgo), capas.size() - 1);
  TCapaRaster_BASE& capa = *capas[i];
  const double f = capa.factor;
  // Source pixels become level pixels by dividing by the factor: at factor 4, columns 400 to 800
  // are 100 to 200. Fractions are kept.
  const TZonaCapa zona{origen.left / f, origen.right / f, origen.top / f, origen.bottom / f};
  return capa.Lee_Zona_Ex(zona, destino, p);
}

bool TVisorTarvolinFormat_Cache::Lee_Celda(TCeldaRaster_BASE& celda, TMonitorProc* monitor, DString& texto) {
  TParamsLeeRaster p;
  p.target = &celda.imagen;
  p.monitor = monitor;
  p.multithread = false;
  // A decoder may answer success with no pixels: no data there, not asked again.
  const bool ok = decodificador_->Lee_Zona(celda.origen, RectI(0, 0, ancho_celda, alto_celda), p) != 0;
  if (!ok) {
    texto = p.text.IsEmpty() ? DString("The tile could not be read") : p.text;
    return false;
  }
  if (!celda.imagen.IsEmpty() && (celda.imagen.GetHeight() < 0) != (height < 0)) celda.imagen.SetTopDown(height > 0);
  valor_decodificador = p.decoder_value;
  if (Filtro() != nullptr) celda.Filtrada(true);
  return true;
}

// The colour comes from the filtered tile, whereas Valor_Pixel reads the tile's unfiltered image.
// Without a tile the answer is a default colour.
TColorIG TVisorTarvolinFormat_Cache::Color_Pixel(int x, int y, double k) {
  if (imagen_entera) return decodificador_->Color_Pixel(x, y, k);
  TBlockerCelda pin;
  int cx = 0, cy = 0;
  TCeldaRaster_BASE* celda = Celda_Pixel(x, y, k, pin, cx, cy);
  return celda != nullptr ? celda->Filtrada(true)->GetPixel(cx, cy) : TColorIG();
}

int TVisorTarvolinFormat_Cache::Valor_Pixel(int x, int y, double k) {
  if (imagen_entera) return decodificador_->Valor_Pixel(x, y, k);
  TBlockerCelda pin;
  int cx = 0, cy = 0;
  TCeldaRaster_BASE* celda = Celda_Pixel(x, y, k, pin, cx, cy);
  return celda != nullptr ? celda->imagen.GetPixelValue(cx, cy) : 0;
}

// ECW files have their border trimmed whatever recorte says.
bool TVisorTarvolinFormat_Cache::Recorta_Borde() const { return HasExtension(fichero.Text(), "ECW") || recorte; }

bool TVisorTarvolinFormat_Cache::Tiene_Copyright(DString& texto) { return decodificador_->Tiene_Copyright(texto); }

bool TVisorTarvolinFormat_Cache::Geocodifica(const TPuntoCoord& posicion, DString& texto) {
  return decodificador_->Geocodifica(posicion, texto);
}

int TVisorTarvolinFormat_Cache::Consulta(std::intptr_t a, std::intptr_t b, std::intptr_t c) {
  return decodificador_->Consulta(a, b, c);
}

int TVisorTarvolinFormat_Cache::Calcula_Ruta(const TPuntoCoord& inicio, const TPuntoCoord& fin, void* resultado) {
  return decodificador_->Calcula_Ruta(inicio, fin, resultado);
}

int TVisorTarvolinFormat_Cache::Estado_Web(std::intptr_t a, std::intptr_t b) {
  return hilos ? decodificador_->Estado_Web(a, b) : 0;
}

// The progress is a fixed 0.5, not a measurement.
bool TVisorTarvolinFormat_Cache::Info_Carga(double& progreso, DString& texto) {
  if (!hilos) return false;
  progreso = 0.5;
  texto = FileNameOf(fichero.Text());
  return true;
}
