/*
 * Answers questions about a map from what it currently holds: an image viewer, an attached vector
 * object, lists of sub-maps and children, or just file names. Most methods try these in a fixed
 * order, usually the attached object first, so the order of the tests decides the result. Two
 * process-wide hooks let other code supply the attached object and recognise plug-in vector
 * formats. Opening and reloading both go through Carga, while saving splits between the vector
 * writer and the IMP definition.
 */
#include "raster/mapa.h"

#include <limits>

#include "core/filenames.h"
#include "geodesy/datum.h"
#include "graphics/bmp_codec.h"
#include "graphics/dib_format.h"
#include "services/idioma.h"

namespace {

// Handing out the static pointer by reference lets the setter and the getter share one slot; it is
// null until a factory is set.
FabricaMapaAdjunto& Fabrica() {
  static FabricaMapaAdjunto fabrica = nullptr;
  return fabrica;
}

// The kind of item a map takes in every mode.
constexpr int kTipoItemMapa = 35;

bool Con_Extension(const DString& fichero, std::initializer_list<const char*> extensiones) {
  for (const char* e : extensiones)
    if (HasExtension(fichero.Text(), e)) return true;
  return false;
}

}  // namespace

void Pon_Fabrica_Mapa_Adjunto(FabricaMapaAdjunto fabrica) { Fabrica() = fabrica; }
FabricaMapaAdjunto Fabrica_Mapa_Adjunto() { return Fabrica(); }

namespace {
FormatoVectorialPlugIn& Formato_PlugIn() {
  static FormatoVectorialPlugIn formato = nullptr;
  return formato;
}
}  // namespace

void Pon_Formato_Vectorial_PlugIn(FormatoVectorialPlugIn formato) { Formato_PlugIn() = formato; }
// The null test must come first: until a format test is registered, every file is answered with
// false.
bool Es_Formato_Vectorial_PlugIn(const char* fichero) {
  return Formato_PlugIn() != nullptr && Formato_PlugIn()(fichero);
}

TMapa::TMapa(TElementoGPS* padre, uint8_t tipo) : TChartBase(padre, tipo) {}

// The members release the image viewer, the attached object, the map lists and
// the view projection.
TMapa::~TMapa() = default;

// ---- Kind bits ----

uint32_t TMapa::Actualiza_Tipo(uint32_t tipo) {
  // These four bits are derived, so they are cleared and rebuilt from the present contents; the
  // other bits pass through. A file name alone is enough for the vector or raster bit, before
  // anything is loaded.
  tipo &= ~(kMapaCarretera | kMapaVectorial | kMapaRaster | kMapaRemoto);
  if ((tipo & kMapaCampo) == 0) tipo |= kMapaCarretera;
  if (!fichero_vectorial.IsEmpty() || adjunto) tipo |= kMapaVectorial;
  if (!fichero_imagen.IsEmpty() || visor) tipo |= kMapaRaster;
  if (remoto != 0) tipo |= kMapaRemoto;
  return tipo;
}

TMapaAdjunto* TMapa::Crea_Mapa_Vectorial() {
  // An object already attached is kept. When the factory returns null nothing is stored, so a
  // later call tries again.
  if (!adjunto && Fabrica() != nullptr) adjunto.reset(Fabrica()(this, fichero_vectorial));
  return adjunto.get();
}

bool TMapa::Geocodifica(const TPuntoCoord& posicion, TDireccion& direccion, const TVistaLugar& vista) {
  if (adjunto) {
    // A view that gives no scale (0 or less) falls back on the map's own metres per pixel.
    const double mpp = vista.metros_pixel > 0.0 ? vista.metros_pixel : Escala_Metros_Pixel();
    return adjunto->Identifica_Elemento(posicion, -1.0, mpp, direccion,
                                        vista.proyeccion != nullptr ? vista.proyeccion : &proyeccion);
  }
  DString texto;
  // The record is emptied only after the viewer has answered, so a failed lookup leaves the
  // caller's data as it was.
  if (!visor || !visor->Geocodifica(posicion, texto)) return false;
  direccion.Vacia();
  direccion.posicion = posicion;
  direccion.carretera = texto;
  return true;
}

int TMapa::Busca_Punto_Kilometrico(const TDireccion& consulta, VectorP<TDireccion>& resultado) {
  return adjunto && adjunto->Busca_Punto_Kilometrico(consulta, resultado) ? 1 : 0;
}

bool TMapa::Vectorial_Autonomo() {
  return adjunto && fichero_imagen.IsEmpty() && !nombre_.IsEmpty() && adjunto->Es_Mapa_Autonomo();
}

// Drops the contents and their file names; the projection, datum and calibration points are not
// reset here.
void TMapa::Vacia_Mapa() {
  fichero_imagen.Clear();
  fichero_vectorial.Clear();
  nombre_.Clear();
  visor.reset();
  adjunto.reset();
  listas.reset();
  offset = vector2D();
  remoto = 0;
  Desmarca_Modificado();
}

// ---- Memory ----

int64_t TMapa::Memoria_Estimada() {
  // A stored size wins over any computation, and 0 counts as known because only negative values
  // mean unknown. The image arithmetic below is reached only without an attached object.
  if (Es_Vacio()) return 0;
  if (memoria >= 0) return memoria;
  if (adjunto) return adjunto->Memoria_Estimada();
  const DString& fichero = fichero_imagen.IsEmpty() ? nombre_ : fichero_imagen;
  int64_t bits = bits_pixel;
  // Zero bits for these formats make the estimate 0 through the test below. Otherwise 1000 x 800
  // pixels at 24 bits give 2,400,000 bytes, and at an unknown depth 300,000.
  if (Con_Extension(fichero, {"ECW", "SID", "JP2"})) bits = 0;
  else if (bits == 0) bits = 3;  // an unknown depth counts as three bits per pixel
  // Any two 32-bit sizes multiply within 64 bits; the bits may not, and an
  // estimate beyond 64 bits is held at the largest count.
  const int64_t pixeles = static_cast<int64_t>(ancho) * alto;
  // Besides answering 0 for missing sizes, this keeps a zero depth from reaching the division in
  // the next test.
  if (pixeles <= 0 || bits <= 0) return 0;
  // Dividing the limit tests for overflow before multiplying, since a signed product that
  // overflows is undefined.
  if (pixeles > std::numeric_limits<int64_t>::max() / bits) return std::numeric_limits<int64_t>::max() / 8;
  return pixeles * bits / 8;
}

int64_t TMapa::Memoria_Ocupada(bool con_estimada) {
  // The constant 30 gives even a bare map 720 bytes. With 4 calibration points, 4 polygon points
  // and 5 border points the sum is 672 + 24 x 39 = 1608.
  int64_t total = 168 * static_cast<int64_t>(puntos.Count()) +
                  24 * static_cast<int64_t>(poligono_bitmap.Count() + borde.Num_Puntos() + 30);
  if (visor) total += visor->GetSizeBytes();
  else if (con_estimada) total += Memoria_Estimada();
  if (adjunto) total += adjunto->Memoria_Estimada();
  return total;
}

// The image is looked for where loading looks for it (relative to the map's
// folder), never in the working folder.
void TMapa::Completa_Bits_Pixel() {
  DString ruta;
  // An open viewer knows the real depth; JPG and GIF are settled by extension without touching the
  // disk.
  if (visor) {
    bits_pixel = visor->GetBitsPerPixel();
  } else if (HasExtension(fichero_imagen.Text(), "JPG")) {
    bits_pixel = 24;
  } else if (HasExtension(fichero_imagen.Text(), "GIF")) {
    bits_pixel = 8;
  } else if (Ruta_Imagen(ruta) && FileExists(ruta.Text())) {
    int w = 0, h = 0, bits = 0;
    // An existing file that is not a readable BMP leaves the depth unchanged; 0 is set only when
    // the path is refused or the file is missing.
    if (HasExtension(ruta.Text(), "BMP") && ReadBMPSize(ruta.Text(), w, h, bits)) bits_pixel = bits;
  } else {
    bits_pixel = 0;
  }
}

TChartBase* TMapa::Busca_Submapa(TChartBase* mapa) {
  return listas && listas->submapas.IndexOf(mapa) >= 0 ? mapa : nullptr;
}

void TMapa::Marca_Modificado() {
  if (adjunto && Con_Extension(fichero_vectorial, {"mpvf", "vmap"})) return;
  TChartBase::Marca_Modificado();
}

// ---- Element operations ----

bool TMapa::Abre(int modo, void*, bool& marca) {
  // Carga sets `marca` when the image file was not found; only mode 2 allows a background open.
  marca = false;
  error_carga.Clear();
  return Carga(1, error_carga, marca, modo == 2, nullptr);
}

bool TMapa::Recarga() {
  bool marca = false;
  error_carga.Clear();
  return Carga(1, error_carga, marca, false, nullptr);
}

DString& TMapa::Retorna_Descripcion(DString& out) {
  out.Clear();
  if (adjunto) return adjunto->Retorna_Descripcion(out);
  if (visor) out = FileNameOf(nombre_.Text());
  return out;
}

DString& TMapa::Retorna_Nombre(DString& out) {
  out = FileNameOf(nombre_.Text());
  // A group read from a package is shown by its folder: "alpes.zmap/mainfile.imp" gives
  // "alpes.zmap".
  if (listas && out.EqualsNoCase("mainfile.imp")) {
    const DString carpeta = DirectoryOf(nombre_.Text());
    if (HasExtension(carpeta.Text(), "zmap")) out = FileNameOf(carpeta.Text());
  }
  return out;
}

bool TMapa::Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) {
  // With an attached object the extension is not checked here; without one, only an IMP definition
  // can be written.
  if (adjunto) return Guarda_Vectorial(fichero, error, monitor);
  if (!HasExtension(fichero, "IMP")) {
    error = LanguageText("Mapas", 50);
    return false;
  }
  return Guarda_IMP(fichero, error);
}

bool TMapa::Es_Vacio() {
  // A map calibrated from a rectangle counts as empty whatever else it holds, and a map with lists
  // never does otherwise, even if the lists have no entries.
  if (mapa_rectangulo != 0) return true;
  if (listas) return false;
  return nombre_.Compare(LanguageText("Mapas", 143)) == 0 || (nombre_.IsEmpty() && fichero_imagen.IsEmpty());
}

DString& TMapa::Retorna_Fichero_Guardar(DString& out) {
  out = nombre_;
  if (adjunto && !HasExtension(out.Text(), "MPV") && !HasExtension(out.Text(), "IMP")) ChangeExtension(out, "MPV");
  return out;
}

void TMapa::Cambia_Datum(int datum_de, int datum_a) {
  // The attached object changes datum before the calibration is fitted again. A failed fit skips
  // the adjustment, and its error text is dropped.
  if (adjunto) adjunto->Cambia_Datum(datum_de, datum_a);
  DString error;
  if (Calcula_Calibracion(error)) Ajusta_Calibracion();
}

void TMapa::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  fichero_simbolo.Clear();
  // The first match wins, so an elevation file keeps its icon even with a vector map attached.
  if (HasExtension(nombre_.Text(), "qdem") || HasExtension(nombre_.Text(), "hdr")) {
    icono = 1;
  } else if (Padre() != nullptr && Padre()->Tipo() == kTipoDem && Padre()->Padre() != nullptr) {
    DString simbolo;
    // Only the grandparent's icon number is taken; its symbol file goes to a local, leaving
    // `fichero_simbolo` empty.
    Padre()->Padre()->Retorna_Icono(icono, simbolo);
  } else if (adjunto || !fichero_vectorial.IsEmpty()) {
    icono = 24;
  } else {
    icono = Estado_Carga() != 0 ? 13 : 2;
  }
}

bool TMapa::Se_Puede_Guardar() {
  return !Con_Extension(nombre_, {"DGN", "DXF", "DWG", "SHP", "MP", "JPG", "PNG", "BMP"});
}

bool TMapa::Mueve_Hijo(TElementoGPS* hijo, int desplazamiento) {
  // A zero shift only asks whether reordering is possible, which takes two sub-maps.
  if (desplazamiento == 0) return Num_Submapas() >= 2;
  if (!listas) return false;
  VectorP<TChartBase>& subs = listas->submapas;
  const int i = subs.IndexOf(dynamic_cast<TChartBase*>(hijo));
  // The target must stay inside the list: with 3 sub-maps, moving index 2 by +1 gives 3 and is
  // refused.
  if (i < 0 || i + desplazamiento < 0 || i + desplazamiento >= subs.Count()) return false;
  subs.Move(i, i + desplazamiento);
  return true;
}

bool TMapa::Contiene(const TElementoGPS* elemento) {
  if (elemento == this || (adjunto && (elemento == adjunto.get() || adjunto->Contiene(elemento)))) return true;
  if (!listas) return false;
  for (int i = 0; i < listas->submapas.Count(); ++i)
    if (listas->submapas.At(i)->Contiene(elemento)) return true;
  // Children are compared directly as well, so the search does not rely on their Contiene counting
  // the element itself.
  for (int i = 0; i < listas->hijos.Count(); ++i)
    if (listas->hijos.At(i) == elemento || listas->hijos.At(i)->Contiene(elemento)) return true;
  return false;
}

// soltar false is mode 0 (only a dropped track point); true any other mode.
bool TMapa::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  // A null item becomes -1, which the lower bound in the attached-object test keeps out.
  const int tipo = item != nullptr ? item->Tipo() : -1;
  if (!soltar) return tipo == kTipoItemMapa;
  if (Es_Vacio()) return false;
  if (adjunto) return tipo >= 0 && tipo <= 3;
  return tipo == kTipoTrack || tipo == kTipoBaliza || tipo == kTipoBalizas || tipo == kTipoItemMapa;
}

// Searches only the child elements, from the end, and takes out one match; sub-maps are not
// removed here.
bool TMapa::Quita_Hijo(TElementoGPS* hijo) {
  if (!listas) return false;
  VectorP<TElementoGPS>& hijos = listas->hijos;
  for (int i = hijos.Count() - 1; i >= 0; --i)
    if (hijos.At(i) == hijo) {
      hijos.Extract(i);
      return true;
    }
  return false;
}

bool TMapa::Retorna_Proyeccion(TProyeccion& out) {
  out = proyeccion;
  return true;
}

bool Guarda_Definicion_Nueva(const char* fichero, const DString& imagen, const DString& vectorial,
                             const TProyeccion& proyeccion, int datum, DString& error) {
  TMapa mapa;
  mapa.fichero_imagen = imagen;
  mapa.fichero_vectorial = vectorial;
  mapa.Pon_Nombre(fichero);
  // A vector map on another datum is read into the current one: the
  // definition is on the current datum and names the vector map's.
  const bool otro_datum = !vectorial.IsEmpty() && datum >= 0 && datum != Datum_Actual_Indice();
  // With current datum 3, a vector map on 7 gives datum 3 and datum_vectorial 7; one on 3 gives 3
  // and -1.
  mapa.datum = otro_datum ? Datum_Actual_Indice() : datum;
  mapa.datum_vectorial = otro_datum ? datum : -1;
  mapa.proyeccion = proyeccion;
  // This temporary map has no attached object, so saving takes the IMP branch and fails for any
  // other extension.
  return mapa.Guarda_Como(fichero, error, nullptr);
}
