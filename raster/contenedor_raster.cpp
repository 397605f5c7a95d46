#include "raster/contenedor_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/filenames.h"
#include "services/compress.h"
#include "services/idioma.h"
#include "services/registra.h"

namespace {

constexpr char kMagia[] = "TarvolinRasterImage";
constexpr int kLargoMagia = 19;
constexpr int kMaxPaleta = 256;
constexpr char kCabeceraCorta[] = "Wrong File Header: the file ends in the header";
// More levels than halvings of the largest image make no sense, and 2^exponent
// must stay exact.
constexpr int kMaxNiveles = 64;
// A compressed tile longer than this many bytes per pixel is refused unread.
constexpr std::int64_t kMaxBytesPorPixel = 300;
// The most a deflate stream can expand: 258 bytes from every 2 bits.
constexpr std::int64_t kMaxRazonZlib = 1032;
// A tile record's kind and the header of a zlib tile after it.
constexpr std::int64_t kCabeceraCelda = 16;
// The largest tile side read: writers cut 128 to 512 pixels, and a tile is
// inflated whole (4096 x 4096 at 32 bits is 64 MB).
constexpr std::int32_t kMaxLadoCelda = 4096;

std::atomic<DecodificadorJpegMemoria> g_jpeg{nullptr};
std::atomic<int> g_errores_registrados{0};

// Writes a tile failure to the program log, at most 10 times per run, so a
// damaged map being panned cannot flood it.
void RegistraError(const char* texto) {
  if (g_errores_registrados.fetch_add(1) < 10) LogGlobal(texto);
}

// Little-endian integers from bytes.
std::int32_t I32(const unsigned char* b) {
  return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                   std::uint32_t(b[3]) << 24);
}

std::int64_t I64(const unsigned char* b) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
  return static_cast<std::int64_t>(u);
}

bool LeeI32(TFicheroQJX& f, std::int32_t& v) {
  unsigned char b[4];
  if (!f.ReadBlock(b, 4)) return false;
  v = I32(b);
  return true;
}

bool LeeI64(TFicheroQJX& f, std::int64_t& v) {
  unsigned char b[8];
  if (!f.ReadBlock(b, 8)) return false;
  v = I64(b);
  return true;
}

bool ProfundidadValida(int bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

DString Texto(const std::string& s) { return DString(s.c_str()); }

// The sides a level 2^exponente times coarser than `lado` may have: the
// halvings rounded down or up, at least one pixel.
bool LadoDeNivel(std::int64_t lado_nivel, std::int64_t lado, int exponente) {
  if (exponente >= 32) return lado_nivel == 1;  // sides are below 2^31
  const std::int64_t menor = std::max<std::int64_t>(1, lado >> exponente);
  const std::int64_t mayor = std::max<std::int64_t>(1, (lado + (std::int64_t{1} << exponente) - 1) >> exponente);
  return lado_nivel >= menor && lado_nivel <= mayor;
}

std::int64_t Celdas(std::int64_t lado, std::int64_t celda) { return (lado + celda - 1) / celda; }

}  // namespace

void InstallJpegTileDecoder(DecodificadorJpegMemoria decoder) { g_jpeg.store(decoder); }

TContenedorRaster::~TContenedorRaster() { Cierra(); }

std::int64_t TContenedorRaster::Quedan() { return tamano_ - fichero_.Tell(); }

bool TContenedorRaster::Abre(const char* ruta, DString& error, bool solo_lectura_pedida) {
  if (Abierto()) {
    error = "File already opened!";
    return false;
  }
  ruta_ = ruta;
  solo_lectura = true;
  if (!solo_lectura_pedida && fichero_.Abre(ruta, TFicheroQJX::kRead | TFicheroQJX::kUpdate | TFicheroQJX::kBinary))
    solo_lectura = false;
  else if (!fichero_.Abre(ruta, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = Texto(std::string("File Not Found: ") + ruta);
    return false;
  }
  tamano_ = fichero_.Size();
  if (!LeeCabecera(error)) {
    Cierra();
    return false;
  }
  return true;
}

bool TContenedorRaster::LeeCabecera(DString& error) {
  char magia[kLargoMagia + 1] = {};
  const std::int64_t leidos = std::min<std::int64_t>(tamano_, kLargoMagia);
  if (!fichero_.ReadBlock(magia, leidos) || leidos < kLargoMagia || std::memcmp(magia, kMagia, kLargoMagia) != 0) {
    // The bytes read, as far as they go (they may hold a NUL).
    error = Texto("Wrong File Header " + std::string(magia, std::strlen(magia)));
    return false;
  }
  std::int32_t v = 0;
  if (!LeeI32(fichero_, v)) {
    error = kCabeceraCorta;
    return false;
  }
  version = v;
  if (version <= 3) {
    error = Texto("Old mmap version! " + std::to_string(version));
    return false;
  }
  if (version >= 9) {
    // The language file may leave this text empty; a refusal still says why.
    error = LanguageText("ZarerADE", 49);
    if (error.IsEmpty()) error = Texto("File version " + std::to_string(version) + " is newer than this program reads");
    return false;
  }
  std::int32_t reservado = 0, w = 0, h = 0, bits = 0, tw = 0, th = 0, num_paleta = 0, num_niveles = 0;
  std::int64_t extra = 0;
  if ((version >= 6 && !LeeI32(fichero_, reservado)) || (version >= 7 && !LeeI32(fichero_, reservado)) ||
      !LeeI32(fichero_, w) || !LeeI32(fichero_, h) || !LeeI32(fichero_, bits) || !LeeI32(fichero_, reservado) ||
      !LeeI32(fichero_, tw) || !LeeI32(fichero_, th) || !LeeI64(fichero_, extra) || !LeeI32(fichero_, num_paleta)) {
    error = kCabeceraCorta;
    return false;
  }
  if (w <= 0 || h == 0 || h == INT32_MIN || !ProfundidadValida(bits) || tw <= 0 || th <= 0) {
    error = Texto("Wrong image header: size " + std::to_string(w) + " x " + std::to_string(h) + ", " +
                  std::to_string(bits) + " bits per pixel, tiles " + std::to_string(tw) + " x " + std::to_string(th));
    return false;
  }
  // An old elevation file stores top-down rows under a positive height.
  if (HasExtension(ruta_.Text(), "qdem") && h > 0 && version == 4) {
    invertido = true;
    h = -h;
  }
  // A tile larger than the image holds only the image: its side is the
  // image's (what the level's tile counts and every tile record then match).
  tw = std::min(tw, w);
  th = std::min(th, std::abs(h));
  if (tw > kMaxLadoCelda || th > kMaxLadoCelda) {
    error = Texto("Wrong image header: tiles " + std::to_string(tw) + " x " + std::to_string(th) +
                  " pixels, more than " + std::to_string(kMaxLadoCelda) + " a side");
    return false;
  }
  ancho = w;
  alto = h;
  bits_pixel = bits;
  ancho_celda = tw;
  alto_celda = th;
  offset_extra = extra;
  if (num_paleta < 0 || num_paleta > kMaxPaleta || std::int64_t{num_paleta} * 4 > Quedan()) {
    error = Texto("Wrong palette size " + std::to_string(num_paleta));
    return false;
  }
  paleta.resize(static_cast<std::size_t>(num_paleta));
  for (RGBQuadIG& e : paleta) {
    unsigned char b[4];
    if (!fichero_.ReadBlock(b, 4)) {
      error = kCabeceraCorta;
      return false;
    }
    e = RGBQuadIG{b[0], b[1], b[2], b[3]};
  }
  if (!LeeI32(fichero_, num_niveles)) {
    error = kCabeceraCorta;
    return false;
  }
  if (num_niveles < 0 || num_niveles > kMaxNiveles || std::int64_t{num_niveles} * 8 > Quedan()) {
    error = Texto("Wrong level count " + std::to_string(num_niveles));
    return false;
  }
  niveles_.clear();
  for (int i = 0; i < num_niveles; ++i) {
    std::int64_t offset = 0;
    if (!LeeI64(fichero_, offset)) {
      error = kCabeceraCorta;
      return false;
    }
    if (offset <= 0) continue;  // an absent level keeps its place in the count
    NivelContenedor n;
    n.offset_cabecera = offset;
    n.exponente = i;
    n.factor = std::ldexp(1.0, i);
    niveles_.push_back(n);
  }
  // The image's sides and tile size are taken as they stand only when the
  // full-resolution level holds them: its header read now (no other thread
  // reads while the file opens).
  if (niveles_.empty() || niveles_[0].exponente != 0) {
    error = "Wrong image: the file holds no full-resolution level";
    return false;
  }
  return LeeNivelBloqueado(niveles_[0], error);
}

void TContenedorRaster::Cierra() {
  std::lock_guard<std::mutex> l(cerrojo_);
  niveles_.clear();
  if (fichero_.Esta_Abierto()) fichero_.Close();
  paleta.clear();
  invertido = false;
  solo_lectura = true;
  version = ancho = alto = bits_pixel = 0;
  ancho_celda = alto_celda = 128;
  offset_extra = 0;
  tamano_ = 0;
}

bool TContenedorRaster::Es_Pequena() const {
  if (HasExtension(ruta_.Text(), "qdem")) return false;
  return ancho < 1100 && std::abs(alto) < 1100;
}

bool TContenedorRaster::LeeNivel(std::size_t nivel, DString& error) {
  std::lock_guard<std::mutex> l(cerrojo_);
  if (nivel >= niveles_.size()) {
    error = Texto("No level " + std::to_string(nivel) + " in " + ruta_.Text());
    return false;
  }
  return LeeNivelBloqueado(niveles_[nivel], error);
}

NivelContenedor TContenedorRaster::Nivel(std::size_t nivel) const {
  std::lock_guard<std::mutex> l(cerrojo_);
  return nivel < niveles_.size() ? niveles_[nivel] : NivelContenedor{};
}

void TContenedorRaster::Vacia(std::size_t nivel) {
  std::lock_guard<std::mutex> l(cerrojo_);
  if (nivel >= niveles_.size()) return;
  niveles_[nivel].ancho = -1;
  niveles_[nivel].offset_tabla = 0;
}

// Under the file lock.
bool TContenedorRaster::LeeNivelBloqueado(NivelContenedor& n, DString& error) {
  if (n.Leida()) return true;
  std::int32_t w = 0, h = 0, columnas = 0, filas = 0;
  if (n.offset_cabecera >= tamano_ || !fichero_.Seek(n.offset_cabecera) || !LeeI32(fichero_, w) ||
      !LeeI32(fichero_, h) || !LeeI32(fichero_, columnas) || !LeeI32(fichero_, filas)) {
    error = Texto("Wrong level header at " + std::to_string(n.offset_cabecera) + ": the file ends there");
    return false;
  }
  const std::string cabecera = "Wrong level header at " + std::to_string(n.offset_cabecera) + ": size " +
                               std::to_string(w) + " x " + std::to_string(h) + ", " + std::to_string(columnas) +
                               " x " + std::to_string(filas) + " tiles";
  // The tile table must be inside the file: columns x rows entries of 8 bytes.
  if (w <= 0 || h == 0 || h == INT32_MIN || columnas <= 0 || filas <= 0 ||
      std::int64_t{columnas} * filas > Quedan() / 8) {
    error = Texto(cabecera);
    return false;
  }
  // The level is the image halved `exponente` times, cut into the image's
  // tiles: sides and tile counts the file's tiles do not back are refused.
  const std::int64_t filas_nivel = std::abs(std::int64_t{h});
  if (!LadoDeNivel(w, ancho, n.exponente) || !LadoDeNivel(filas_nivel, std::abs(std::int64_t{alto}), n.exponente) ||
      columnas != Celdas(w, ancho_celda) || filas != Celdas(filas_nivel, alto_celda)) {
    error = Texto(cabecera + " for an image of " + std::to_string(ancho) + " x " + std::to_string(alto) +
                  " in tiles of " + std::to_string(ancho_celda) + " x " + std::to_string(alto_celda));
    return false;
  }
  if (alto < 0 && invertido) h = -std::abs(h);
  n.offset_tabla = fichero_.Tell();
  n.alto = h;
  n.columnas = columnas;
  n.filas = filas;
  n.ancho = w;
  return true;
}

TContenedorRaster::Celda TContenedorRaster::LeeCelda(std::size_t nivel, int columna, int fila, TDibIG& celda,
                                                    DString& error) {
  celda.Free();
  Trozo t;
  const Celda leida = LeeTrozo(nivel, columna, fila, t, error);
  if (leida != Celda::kCargada) return leida;
  // The file lock is free again: other tiles are read while this one decodes.
  return t.tipo == 7 ? Jpeg(t, celda, error) : Inflada(t, celda, error);
}

// Locates the tile and reads its kind and stored bytes under the file lock;
// kCargada when there are bytes to decode.
TContenedorRaster::Celda TContenedorRaster::LeeTrozo(std::size_t nivel, int columna, int fila, Trozo& t,
                                                    DString& error) {
  std::lock_guard<std::mutex> l(cerrojo_);
  if (nivel >= niveles_.size()) {
    error = Texto("No level " + std::to_string(nivel) + " in " + ruta_.Text());
    return Celda::kError;
  }
  NivelContenedor& n = niveles_[nivel];
  if (!LeeNivelBloqueado(n, error)) return Celda::kError;
  if (columna < 0 || columna >= n.columnas || fila < 0 || fila >= n.filas) {
    error = Texto("No tile " + std::to_string(columna) + "," + std::to_string(fila) + " in level " +
                  std::to_string(nivel));
    return Celda::kError;
  }
  // The table entry, then the record's kind with the header that follows it
  // (a kind 8 record may end the file after its kind), then its data: each in
  // one read of the exact bytes, no buffer filled.
  std::int64_t offset = 0;
  unsigned char b[kCabeceraCelda] = {};
  const std::int64_t entrada = n.offset_tabla + (std::int64_t{columna} + std::int64_t{fila} * n.columnas) * 8;
  if (fichero_.ReadAtDirect(entrada, b, 8)) offset = I64(b);
  const std::int64_t cabecera = offset > 0 && offset < tamano_ ? std::min(kCabeceraCelda, tamano_ - offset) : 0;
  if (cabecera < 4 || !fichero_.ReadAtDirect(offset, b, cabecera)) {
    error = Texto("Wrong tile position " + std::to_string(offset) + " of tile " + std::to_string(columna) + "," +
                  std::to_string(fila));
    return Celda::kError;
  }
  t.tipo = I32(b);
  switch (t.tipo) {
    case 2:
    case 4:
      return LeeComprimida(offset, b, cabecera, t, error) ? Celda::kCargada : Celda::kError;
    case 7:
      return LeeJpeg(offset, b, cabecera, t, error) ? Celda::kCargada : Celda::kError;
    case 8:
      return Celda::kVacia;
    default:
      RegistraError("RMAP: a tile of an unknown kind");
      error = Texto("Unknown tile kind " + std::to_string(t.tipo));
      return Celda::kError;
  }
}

// Under the file lock: a zlib tile whose record starts at `offset`, with the
// first `leidos` bytes of the record in `b`.
bool TContenedorRaster::LeeComprimida(std::int64_t offset, const unsigned char* b, std::int64_t leidos, Trozo& t,
                                      DString& error) {
  if (leidos < 16) {
    error = "Wrong tile: the file ends in its header";
    return false;
  }
  const std::int32_t w = I32(b + 4), h = I32(b + 8), largo = I32(b + 12);
  const std::int64_t datos = offset + 16, quedan = tamano_ - datos;
  const std::int64_t filas = std::abs(std::int64_t{h});
  // w x |h| x 300 < n, kept inside 64 bits.
  const bool demasiado_largo = std::int64_t{w} * filas < (std::int64_t{largo} + kMaxBytesPorPixel - 1) / kMaxBytesPorPixel;
  if (w <= 0 || w > ancho_celda || filas == 0 || filas > alto_celda || largo < 0 || largo > quedan ||
      demasiado_largo) {
    error = Texto("Wrong tile: size " + std::to_string(w) + " x " + std::to_string(h) + ", " +
                  std::to_string(largo) + " bytes");
    return false;
  }
  // A few bytes cannot claim a huge bitmap: zlib gives at most 1032 bytes per byte.
  const std::int64_t inflados = std::int64_t{DibRowBytes(w, bits_pixel)} * filas;
  if (inflados > std::int64_t{largo} * kMaxRazonZlib + 1024) {
    error = Texto("Wrong tile: " + std::to_string(largo) + " bytes cannot fill " + std::to_string(w) + " x " +
                  std::to_string(h) + " pixels");
    return false;
  }
  t.datos.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(largo) + 1]);
  if (!t.datos || !fichero_.ReadAtDirect(datos, t.datos.get(), largo)) {
    error = "Wrong tile: its data cannot be read";
    return false;
  }
  t.ancho = w;
  t.alto = h;
  t.largo = largo;
  return true;
}

// Kind 4 tiles were stored with byte i exchanged with byte s - 1 - i for every
// odd i in the first half of the s inflated bytes; the exchange is its own
// inverse.
TContenedorRaster::Celda TContenedorRaster::Inflada(const Trozo& t, TDibIG& celda, DString& error) const {
  const std::int64_t filas = std::abs(std::int64_t{t.alto});
  const std::int64_t bytes = std::int64_t{DibRowBytes(t.ancho, bits_pixel)} * filas;
  std::int64_t inflados = bytes;
  const int alto_imagen = alto < 0 && invertido ? -static_cast<int>(filas) : t.alto;
  // The pixels are inflated over, and a short stream's rest cleared: no
  // clearing first.
  if (!celda.CreateForOverwrite(t.ancho, alto_imagen, bits_pixel, static_cast<int>(paleta.size()), paleta.data())) {
    RegistraError("ErrorCreandoBMP en RMAP");
    error = "The tile bitmap cannot be created";
    return Celda::kError;
  }
  if (!UncompressBuffer(t.datos.get(), t.largo, celda.GetBits(), inflados)) {
    celda.Free();
    error = "Wrong tile: its compressed data is damaged";
    return Celda::kError;
  }
  std::memset(celda.GetBits() + inflados, 0, static_cast<std::size_t>(bytes - inflados));
  if (t.tipo == 4) {
    std::uint8_t* b = celda.GetBits();
    for (std::int64_t i = 1; i < inflados / 2; i += 2) std::swap(b[i], b[inflados - 1 - i]);
  }
  return Celda::kCargada;
}

// Under the file lock: a JPEG tile whose record starts at `offset`, with the
// first `leidos` bytes of the record in `b`.
bool TContenedorRaster::LeeJpeg(std::int64_t offset, const unsigned char* b, std::int64_t leidos, Trozo& t,
                                DString& error) {
  const std::int32_t largo = leidos >= 8 ? I32(b + 4) : 0;
  const std::int64_t datos = offset + 8;
  if (leidos < 8 || largo < 0 || largo > tamano_ - datos) {
    error = Texto("Wrong JPEG tile: length " + std::to_string(largo));
    return false;
  }
  if (g_jpeg.load() == nullptr) {
    error = "JPEG tiles cannot be shown: no JPEG decoder is installed";
    return false;
  }
  t.datos.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(largo) + 1]);
  if (!t.datos || !fichero_.ReadAtDirect(datos, t.datos.get(), largo)) {
    error = "Wrong JPEG tile: its data cannot be read";
    return false;
  }
  t.largo = largo;
  return true;
}

TContenedorRaster::Celda TContenedorRaster::Jpeg(const Trozo& t, TDibIG& celda, DString& error) const {
  const DecodificadorJpegMemoria decodifica = g_jpeg.load();
  if (decodifica == nullptr) {
    error = "JPEG tiles cannot be shown: no JPEG decoder is installed";
    return Celda::kError;
  }
  if (!decodifica(t.datos.get(), static_cast<std::size_t>(t.largo), celda, error)) {
    celda.Free();
    return Celda::kError;
  }
  return Celda::kCargada;
}

bool TContenedorRaster::Lee_Extra(DString& texto, DString& error) {
  std::lock_guard<std::mutex> l(cerrojo_);
  if (offset_extra <= 0) {
    error = "This image has no exta data section";  // spelled so: callers compare it
    return false;
  }
  std::int32_t tipo = 0, largo = 0;
  if (offset_extra >= tamano_ || !fichero_.Seek(offset_extra) || !LeeI32(fichero_, tipo) || tipo != 1 ||
      !LeeI32(fichero_, largo) || largo < 0 || largo > Quedan()) {
    error = "Error in the extra data section";
    return false;
  }
  std::string s(static_cast<std::size_t>(largo), '\0');
  if (largo > 0 && !fichero_.ReadBlock(s.data(), largo)) {
    error = "Error in the extra data section";
    return false;
  }
  texto = DString(s.c_str());
  return true;
}
