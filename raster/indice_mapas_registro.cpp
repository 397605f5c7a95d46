// The map records of the index file: stepped over with every check when the
// file is read, and read into their entries the first time these are looked
// at, so that a scan, which reads the whole file every time, builds none of
// the maps it only compares.
#include <cstring>
#include <string_view>

#include "geodesy/datum.h"
#include "raster/indice_mapas.h"
#include "services/fichero_datos.h"
#include "services/idioma.h"
#include "services/registra.h"

namespace {

// The fewest bytes a sub-map record takes (version, width, height, two empty
// texts, coordinate type, flag byte, point count), as the map's reader counts.
constexpr int64_t kSubmapaMinimo = 4 + 4 + 4 + 3 + 3 + 4 + 1 + 4;

// Little-endian values and texts of the file's bytes, never read past the end.
class TCursorIndice {
 public:
  TCursorIndice(const std::string& bytes, int64_t pos)
      : datos_(reinterpret_cast<const unsigned char*>(bytes.data())),
        tamanyo_(static_cast<int64_t>(bytes.size())),
        pos_(pos) {}
  int64_t Pos() const { return pos_; }
  int64_t Quedan() const { return tamanyo_ - pos_; }
  bool Salta(int64_t n) {
    if (n < 0 || n > Quedan()) return false;
    pos_ += n;
    return true;
  }
  bool Entero(uint32_t& v) {
    if (Quedan() < 4) return false;
    const unsigned char* p = datos_ + pos_;
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    pos_ += 4;
    return true;
  }
  bool Entero(int32_t& v) {
    uint32_t u = 0;
    if (!Entero(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // A 16-bit length n, n bytes and one more (a NUL); the text ends at the
  // first NUL, as the file class reads it.
  bool Texto(std::string_view& t) {
    if (Quedan() < 2) return false;
    const int64_t n = datos_[pos_] | datos_[pos_ + 1] << 8;
    if (n + 1 > Quedan() - 2) return false;
    const char* c = reinterpret_cast<const char*>(datos_ + pos_ + 2);
    t = std::string_view(c, strnlen(c, static_cast<size_t>(n + 1)));
    pos_ += n + 3;
    return true;
  }

 private:
  const unsigned char* datos_;
  int64_t tamanyo_;
  int64_t pos_;
};

// Fits an entry's calibration and those of its sub-maps, which the binary
// record gives as bare points.
void Ajusta_Entrada(TMapa& mapa) {
  DString error;
  if (mapa.Calcula_Calibracion(error)) mapa.Ajusta_Calibracion();
  mapa.Calcula_Mundo();
  for (int i = 0; i < mapa.Num_Submapas(); ++i)
    if (auto* sub = dynamic_cast<TMapa*>(mapa.Submapa(i))) Ajusta_Entrada(*sub);
}

DString Como_DString(std::string_view t) {
  DString d;
  d.Assign(t.data(), static_cast<int>(t.size()));
  return d;
}

}  // namespace

void TChartIndex::Pon_Registro(std::shared_ptr<const std::string> bytes, int64_t inicio) {
  fichero_bytes_ = std::move(bytes);
  registro_ = inicio;
}

bool TChartIndex::Lee_Registro() {
  if (!fichero_bytes_) return registro_valido_;
  const std::shared_ptr<const std::string> bytes = std::move(fichero_bytes_);
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes->data(), static_cast<int64_t>(bytes->size()));
  DString error;
  try {
    registro_valido_ = f.SetPos(registro_) && Lee_IMP_Binario(f, error);
  } catch (...) {
    registro_valido_ = false;
  }
  if (!registro_valido_) {
    DString texto = "The map index record of ";
    texto.Append(nombre_);
    texto.Append(" cannot be read: ");
    texto.Append(error);
    LogGlobal(texto.Text());
    puntos.RemoveAll();
    borde.Vacia_Puntos();
  }
  return registro_valido_;
}

bool TChartIndex::Asegura_Ajuste() {
  Lee_Registro();
  if (ajuste_pendiente) {
    ajuste_pendiente = false;
    if (registro_valido_) Ajusta_Entrada(*this);
  }
  return registro_valido_;
}

bool TIndiceMapas::Lee_Ruta(const std::string& bytes, int64_t& pos, TMapa& entrada, DString& error) {
  TCursorIndice c(bytes, pos);
  std::string_view ruta;
  if (!c.Texto(ruta)) {
    error = "a map path beyond the end of the file";
    return false;
  }
  // A text that ends with its NUL is handed over in place (the byte after a
  // text that fills its bytes lies in the file, or is the terminator of the
  // string holding it).
  if (ruta.data()[ruta.size()] == '\0') entrada.Pon_Nombre(ruta.data());
  else entrada.Pon_Nombre(std::string(ruta).c_str());
  pos = c.Pos();
  return true;
}

bool TIndiceMapas::Salta_Registro_Mapa(const std::string& bytes, int64_t& pos, TTextosAceptados& aceptados,
                                       int profundidad, std::string_view& sin_bits, DString& error) {
  TCursorIndice c(bytes, pos);
  auto falla = [&](const char* texto) {
    error = texto;
    return false;
  };
  const char* corto = "a map record beyond the end of the file";
  const char* borde_malo = "Error in Lee_IMP_Binario zona_util";
  int32_t version = 0, coord = 0;
  std::string_view datum, proyeccion;
  if (!c.Entero(version) || !c.Salta(8) || !c.Texto(datum)) return falla(corto);
  if (!aceptados.datums.contains(datum)) {
    if (FindDatumByName(Como_DString(datum)) < 0) {
      error = LanguageText("ZarerADE", 56);
      error.Append(Como_DString(datum));
      return false;
    }
    aceptados.datums.emplace(datum);
  }
  if (!c.Texto(proyeccion)) return falla(corto);
  if (!aceptados.proyecciones.contains(proyeccion)) {
    TProyeccion p;
    if (!p.Lee_Texto(Como_DString(proyeccion), error)) return false;
    aceptados.proyecciones.emplace(proyeccion);
  }
  if (!c.Entero(coord) || !c.Salta(1)) return falla(corto);
  const bool geografico = coord != 0;
  if (version > 1) {
    int32_t borde = 0, tipo = 0, n = 0;
    if (!c.Entero(borde)) return falla(corto);
    if (borde < 0 || borde > 1) return falla(borde_malo);
    // The border's style (two colours and a fill), kind and points.
    if (borde == 1 && (!c.Salta(12) || !c.Entero(tipo) || !c.Entero(n) || n < 0 ||
                       n > c.Quedan() / (geografico ? 24 : 22) || !c.Salta(int64_t{n} * (geografico ? 24 : 22))))
      return falla(borde_malo);
  }
  int32_t bits = 0;
  std::string_view imagen, texto;
  if ((version > 2 && !c.Entero(bits)) || (version > 3 && !c.Texto(imagen)) || (version > 4 && !c.Texto(texto)) ||
      (version > 5 && !c.Salta(1)) || (version > 7 && !c.Salta(4)))
    return falla(corto);
  sin_bits = bits == 0 ? imagen : std::string_view();
  if (version > 6) {
    int32_t n = 0;
    if (!c.Entero(n)) return falla(corto);
    if (n < 0 || n > c.Quedan() / kSubmapaMinimo)
      return falla("Error in Lee_IMP_Binario: sub-map count beyond the record");
    if (n > 0 && profundidad >= TMapa::kProfundidadMaxima)
      return falla("Error in Lee_IMP_Binario: sub-maps nested too deep");
    int64_t p = c.Pos();
    std::string_view sub_sin_bits;
    for (int32_t i = 0; i < n; ++i)
      if (!Salta_Registro_Mapa(bytes, p, aceptados, profundidad + 1, sub_sin_bits, error)) return false;
    c = TCursorIndice(bytes, p);
  }
  uint32_t puntos = 0;
  if (!c.Entero(puntos)) return falla(corto);
  if (puntos > static_cast<uint32_t>(TMapa::kPuntosMaximos)) return falla("Error in Lee_IMP_Binario: too many calibration points");
  if (!c.Salta(int64_t{puntos} * (16 + (geografico ? 16 : 20)))) return falla(corto);
  pos = c.Pos();
  return true;
}
