// Opening a map by its kind, the outline that follows from its definition, and
// the services of the layers above that opening and loading use.
#include "raster/abre_mapa.h"

#include <memory>

#include "core/filenames.h"
#include "raster/mapa.h"
#include "raster/rutas_mapa.h"
#include "raster/servicios_mapa.h"
#include "raster/visor_tarvolin.h"
#include "services/fichero_datos.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"

namespace {

TServiciosMapa Defecto() {
  TServiciosMapa s;
  s.lee_calibracion = [](const char* ruta, DString&, DString& error) {
    error = "Format not supported: ";
    error.Append(FileNameOf(ruta));
    return false;
  };
  s.lee_dem = [](const char* ruta, DString&, DString&, std::unique_ptr<uint8_t[]>&, uint64_t&, DString& error, bool,
                 TMonitorProc*) {
    error = LanguageText("Mapas", 24) + " " + ruta;
    return false;
  };
  s.tarea_lenta = [](const DString&, const DString&, bool, const std::function<bool(DString&)>& tarea,
                     DString& error) { return tarea(error); };
  return s;
}

TServiciosMapa& Servicios() {
  static TServiciosMapa servicios = Defecto();
  return servicios;
}

// The room the plug-in's calibration reader is given for its text.
constexpr int kTextoCalibracion = 2010;

constexpr const char* kCabeceraDefinicion = "Tarvolin MAP File";

}  // namespace

void Instala_Servicios_Mapa(const TServiciosMapa& nuevos) {
  TServiciosMapa& s = Servicios();
  if (nuevos.lee_calibracion) s.lee_calibracion = nuevos.lee_calibracion;
  if (nuevos.lee_dem) s.lee_dem = nuevos.lee_dem;
  if (nuevos.tarea_lenta) s.tarea_lenta = nuevos.tarea_lenta;
}

const TServiciosMapa& Servicios_Mapa() { return Servicios(); }

TLectorMapa Lector_Mapa(const char* ruta) {
  const TFormatoFichero* f = Formato_Fichero(ruta, kFicheroMapa);
  if (f == nullptr) return TLectorMapa::kNinguno;
  switch (f->formato) {
    case TFormato::kDefinicionMapa: return TLectorMapa::kDefinicion;
    case TFormato::kPlugInCalibracion: return TLectorMapa::kCalibracionPlugIn;
    case TFormato::kMapaOzi: return TLectorMapa::kOzi;
    case TFormato::kPaqueteMapa: return TLectorMapa::kPaquete;
    case TFormato::kRasterTeselado: return TLectorMapa::kContenedor;
    case TFormato::kMapaVectorial:
    case TFormato::kMapaVectorialRapido: return TLectorMapa::kVectorial;
    case TFormato::kPlugInVectorial: return TLectorMapa::kVectorialPlugIn;
    default: return TLectorMapa::kNinguno;
  }
}

std::unique_ptr<TMapa> Abre_Mapa(const char* ruta, DString& error, TMonitorProc* monitor) {
  auto mapa = std::make_unique<TMapa>();
  if (!mapa->Lee(ruta, error, monitor)) return nullptr;
  return mapa;
}

// ---- TMapa ----

bool TMapa::Lee(const char* fichero, DString& error, TMonitorProc* monitor) {
  borde.Vacia();
  ancho = alto = -1;
  TLectura lectura;
  return Lee_Con(fichero, error, lectura, monitor) && Termina_Lectura(error);
}

bool TMapa::Lee_Con(const char* fichero, DString& error, TLectura& lectura, TMonitorProc* monitor) {
  const std::string clave = Ruta_Normalizada(fichero);
  if (lectura.profundidad > 0 && lectura.abiertos.count(clave) != 0) {
    error = "The map file is read again through itself: ";
    error.Append(fichero);
    return false;
  }
  if (lectura.profundidad >= kProfundidadMaxima) {
    error = "Map files nested too deep: ";
    error.Append(fichero);
    return false;
  }
  lectura.abiertos.insert(clave);
  ++lectura.profundidad;
  bool ok = false;
  switch (Lector_Mapa(fichero)) {
    case TLectorMapa::kDefinicion:
      ok = Lee_Definicion_Con(fichero, error, lectura);
      break;
    case TLectorMapa::kCalibracionPlugIn: {
      DString texto;
      texto.Reserve(kTextoCalibracion);
      ok = Servicios().lee_calibracion(fichero, texto, error) && Lee_Definicion_Memoria(fichero, texto, error, lectura);
      break;
    }
    case TLectorMapa::kOzi:
      ok = Lee_Ozi(fichero, error);
      break;
    case TLectorMapa::kPaquete: {
      // The package's main map is its member "mainfile.imp"; its folder is the package.
      const DString principal = JoinPath(fichero, "mainfile.imp");
      ok = Lee_Con(principal.Text(), error, lectura, monitor);
      break;
    }
    case TLectorMapa::kContenedor: {
      TVisorTarvolinFormat visor;
      DString texto;
      ok = visor.Abre(fichero, error, 1) && visor.Lee_Extra(texto, error);
      visor.Cierra();
      if (ok) ok = Lee_Definicion_Memoria(fichero, texto, error, lectura);
      // The container is its own image, named as every image relative to the map's folder.
      if (ok) fichero_imagen = FileNameOf(fichero);
      break;
    }
    case TLectorMapa::kVectorial:
      ok = Abre_Vectorial_Como_Mapa(fichero, error, monitor);
      if (ok && !HasExtension(fichero, "MPV")) Pon_Flag(0x01);
      break;
    case TLectorMapa::kVectorialPlugIn: {
      // Read as the definition a user would write for it: the file, beside
      // itself, as the map's vector map; it is read when the map is loaded.
      DString texto("<Header>\n</Header>\n<Map>\nVectorMap=");
      texto += FileNameOf(fichero);
      texto += "\n</Map>\n";
      ok = Lee_Definicion_Memoria(fichero, texto, error, lectura);
      break;
    }
    case TLectorMapa::kNinguno:
      error = LanguageText("Mapas", 24) + " " + fichero;
      break;
  }
  --lectura.profundidad;
  return ok;
}

// A definition text made in memory (a plug-in's, or the one a tiled file
// embeds): read as a definition file of that path would be; the map takes the
// path on success.
bool TMapa::Lee_Definicion_Memoria(const char* fichero, const DString& texto, DString& error, TLectura& lectura) {
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText, texto.Text(), texto.Length());
  // The heading line is optional in a text made in memory.
  const int fin = texto.FindChar('\n');
  DString primera = texto.Substring(0, fin < 0 ? texto.Length() : fin);
  primera.TrimLineBreaks();
  if (primera.Compare(kCabeceraDefinicion) == 0) f.SetPos(fin < 0 ? texto.Length() : fin + 1);
  bool aceptada = true;
  if (!Lee_Texto(fichero, f, error, aceptada, lectura)) return false;
  if (!aceptada) {
    if (error.IsEmpty()) error = "Map definition not accepted";
    return false;
  }
  nombre_ = fichero;
  return true;
}

bool TMapa::Termina_Lectura(DString& error) {
  if (Num_Submapas() == 0 && !Ajusta_Calibracion() && !fichero_imagen.IsEmpty()) {
    error = "Error creating transformation matrix for this map";
    return false;
  }
  if (borde.Num_Puntos() > 0 || poligono_bitmap.Count() > 0) Borde_Desde_Poligono();
  else Poligono_Imagen_Defecto();
  Calcula_Mundo();
  Actualiza_Tipo();
  return true;
}

// ---- Outline ----

void TMapa::Poligono_Imagen_Defecto() {
  if (poligono_bitmap.Count() == 0) {
    const double w = ancho, h = alto;
    for (const vector2D& p : {vector2D(0, 0), vector2D(w, 0), vector2D(w, h), vector2D(0, h)})
      poligono_bitmap.Insert(new vector2D(p));
  }
  Borde_Desde_Poligono();
}

void TMapa::Borde_Desde_Poligono() {
  if (!fichero_vectorial.IsEmpty() || poligono_bitmap.Count() == 0) return;
  borde.Vacia_Puntos();
  for (int i = 0; i < poligono_bitmap.Count(); ++i) {
    TPuntoCoord c;
    if (!Pixel_a_Coord(*poligono_bitmap.At(i), c)) {
      borde.Vacia();
      return;
    }
    c.altitud = -1;
    borde.Inserta_Punto(c);
  }
  borde.Calcula_Caja();
  borde.tipo = kBordeCerrado;
}

void TMapa::Poligono_Desde_Borde() {
  if (borde.Num_Puntos() == 0) return;
  poligono_bitmap.RemoveAll();
  for (int i = 0; i < borde.Num_Puntos(); ++i) {
    vector2D p;
    Coord_a_Pixel(borde.Punto(i), p);
    poligono_bitmap.Insert(new vector2D(p));
  }
}
