// The map index: its entries, the index file, the entries the data model adds
// and the path look-ups.
#include "raster/indice_mapas.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/filenames.h"
#include "platform/files.h"
#include "elements/vector_comandas.h"
#include "graphics/dib_format.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "services/idioma.h"

namespace {

// The fewest bytes a record of each list can take: an empty path (length and
// zero byte) and the time, plus the smallest map binary record, the model
// header record, or the kind and four doubles.
constexpr int64_t kTiempo = 28;
constexpr int64_t kMinimoMapa = 3 + 26 + kTiempo;
constexpr int64_t kMinimoDEM = 3 + (4 * 3 + 8 * 6 + 3 + 3) + kTiempo;
constexpr int64_t kMinimoOtro = 3 + 4 + 4 * 8 + kTiempo;

// The modification time of an entry's file; a package kept as a folder takes
// its main file's.
TTemps Fecha_Entrada(const DString& ruta) {
  TTemps fecha;
  if (GetFileDate(ruta.Text(), fecha) == 0 && DirectoryExists(ruta.Text()))
    GetFileDate(JoinPath(ruta.Text(), "mainfile.imp").Text(), fecha);
  return fecha;
}

// A count of records that the rest of the file can hold; sets the error otherwise.
bool Cuenta_Valida(TFicheroQJX& f, int32_t n, int64_t minimo, DString& error) {
  if (f.HasError() || n < 0 || n > (f.Size() - f.Tell()) / minimo) {
    error = "a record count beyond the end of the file";
    return false;
  }
  return true;
}

// The entry of a list kept in path order with exactly this path; -1 when none.
template <class T>
int Busca_Por_Ruta(const VectorPO<T>& lista, const char* ruta) {
  int lo = 0, hi = lista.Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (lista.At(mid)->Nombre().Compare(ruta) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo < lista.Count() && lista.At(lo)->Nombre().Compare(ruta) == 0 ? lo : -1;
}

bool Mismo_Nombre_Fichero(const DString& ruta, const DString& nombre) {
  return !ruta.IsEmpty() && FileNameOf(ruta.Text()).EqualsNoCase(nombre);
}

}  // namespace

// ---- Entries ----

TChartIndex::TChartIndex(TElementoGPS* padre) : TMapa(padre, kTipoIndiceMapas) {}

TChartIndex::~TChartIndex() = default;

void TChartIndex::Dibuja(IDCcoord* vista, DString&, int argumento, bool, TParamsLeeRaster*) {
  Dibuja_Borde(vista, argumento);
}

DString& TChartIndex::Retorna_Descripcion(DString& out) {
  out = FileNameOf(nombre_.Text());
  return out;
}

bool TChartIndex::Construye_Menu(TVectorComandas& lista, int) {
  DString texto = LanguageText("Mapas", 104);
  texto.Append(": \"");
  texto.Append(FileNameOf(nombre_.Text()));
  texto.Append("\"");
  lista.Anyade_Comando(361, false, texto.Text());
  lista.Anyade_Comando(367, false, "");
  lista.Anyade_Comando(329, false, "");
  return true;
}

// ---- The index ----

std::atomic<bool> TIndiceMapas::ocupado_{false};

TIndiceMapas::TIndiceMapas(const char* fichero) : fichero_(fichero != nullptr ? fichero : "") {
  if (fichero_.IsEmpty()) {
    // A file the program rewrites: always the user's own folder, never a shared one.
    fichero_ = "indexmap.dat";
    PathInProgramDir(fichero_, true);
  }
}

TIndiceMapas::~TIndiceMapas() = default;

void TIndiceMapas::Vacia() {
  mapas_.RemoveAll();
  dems_.RemoveAll();
  otros_.RemoveAll();
}

TMapa* TIndiceMapas::Mapa(int i) const {
  // Every entry of the list is an index entry.
  auto* entrada = static_cast<TChartIndex*>(mapas_.At(i));
  entrada->Asegura_Ajuste();
  return entrada;
}

int TIndiceMapas::Busca_Entrada(const char* ruta) const { return Busca_Por_Ruta(mapas_, ruta); }

int TIndiceMapas::Busca_Entrada_DEM(const char* ruta) const { return Busca_Por_Ruta(dems_, ruta); }

int TIndiceMapas::Inserta_Mapa(TMapa* mapa) {
  // The index file holds its entries in path order: each goes at the end.
  const int n = mapas_.Count();
  if (n > 0 && mapas_.At(n - 1)->Nombre_Menor(*mapa)) return mapas_.Insert(mapa);
  return mapas_.AddSorted(mapa, [](const TMapa& a, const TMapa& b) { return a.Nombre_Menor(b); });
}

int TIndiceMapas::Inserta_DEM(Tdem* dem) {
  return dems_.AddSorted(dem, [](const Tdem& a, const Tdem& b) { return a.Nombre().Compare(b.Nombre()) < 0; });
}

TIndiceMapas::TIdentidad TIndiceMapas::Identidad_Fichero() const {
  TIdentidad id;
  platform::FileStatus st;
  if (!platform::GetFileStatus(fichero_.Text(), &st) || st.is_folder) return id;
  id.dispositivo = st.device;
  id.nodo = st.inode;
  id.tamanyo = st.size;
  id.hora = st.mtime;
  return id;
}

bool TIndiceMapas::Lee() {
  error_.Clear();
  // A rescan in the same session: the file is what the lists already hold
  // (every save replaces the file, so a file written since has another node).
  if (al_dia_.tamanyo >= 0 && Identidad_Fichero() == al_dia_) {
    for (int i = 0; i < mapas_.Count(); ++i) mapas_.At(i)->marca_indice = 0;
    for (int i = 0; i < otros_.Count(); ++i) otros_.At(i)->visto = 0;
    return true;
  }
  Cambia_Listas();
  Vacia();
  // The whole file is parsed from memory: a scan reads it every time, and its
  // thousands of short texts would each ask the file system for its size.
  // The map entries keep the bytes until they are first looked at.
  auto bytes = std::make_shared<std::string>();
  {
    TFicheroQJX f;
    if (!f.Abre(fichero_, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
      error_ = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero_.Text());
      return false;
    }
    if (!f.ReadAll(*bytes)) {
      error_ = "The map index cannot be read: ";
      error_.Append(f.ErrorText());
      return false;
    }
  }
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes->data(), static_cast<int64_t>(bytes->size()));
  int32_t version = 0, total = 0;
  f.ReadInt32(version).ReadInt32(total);
  if (f.HasError()) {
    error_ = "The map index is damaged: ";
    error_.Append(f.ErrorText());
    return false;
  }
  if (version != kVersion) {
    error_ = "The map index is of another version: ";
    error_.AppendInt(version);
    return false;
  }
  const TIdentidad leida = Identidad_Fichero();
  Lee_Registros(f, bytes);
  if (!error_.IsEmpty()) {
    DString texto = "The map index ";
    texto.Append(fichero_);
    texto.Append(" is damaged: ");
    texto.Append(error_);
    error_ = texto;
    return false;
  }
  al_dia_ = leida;
  return true;
}

void TIndiceMapas::Lee_Registros(TFicheroQJX& f, const std::shared_ptr<const std::string>& bytes) {
  int32_t n = 0;
  f.ReadInt32(n);
  if (!Cuenta_Valida(f, n, kMinimoMapa, error_)) return;
  TTextosAceptados aceptados;
  for (int32_t i = 0; i < n; ++i) {
    auto mapa = std::make_unique<TChartIndex>();
    bool ok = false;
    std::string_view sin_bits;
    try {
      int64_t inicio = f.Tell();
      ok = Lee_Ruta(*bytes, inicio, *mapa, error_);
      int64_t fin = inicio;
      ok = ok && Salta_Registro_Mapa(*bytes, fin, aceptados, 0, sin_bits, error_);
      if (ok) {
        mapa->Pon_Registro(bytes, inicio);
        f.SetPos(fin);
        // What the scan needs to fill in the bits per pixel of its image.
        mapa->fichero_imagen.Assign(sin_bits.data(), static_cast<int>(sin_bits.size()));
      }
    } catch (...) {
      ok = false;
    }
    if (!ok) {
      if (error_.IsEmpty()) error_ = f.HasError() ? f.ErrorText() : DString("an unreadable map record");
      return;
    }
    mapa->ajuste_pendiente = true;
    f.ReadTemps(mapa->fecha_fichero);
    if (f.HasError()) {
      error_ = f.ErrorText();
      return;
    }
    mapa->marca_indice = 0;
    Inserta_Mapa(mapa.release());
  }
  f.ReadInt32(n);
  if (!Cuenta_Valida(f, n, kMinimoDEM, error_)) return;
  for (int32_t i = 0; i < n; ++i) {
    auto dem = std::make_unique<Tdem>(nullptr, nullptr);
    DString ruta;
    bool ok = false;
    try {
      f.ReadString(ruta);
      ok = !f.HasError() && dem->Lee_Cabecera_DEM(f, error_);
    } catch (...) {
      ok = false;
    }
    TTemps fecha;
    f.ReadTemps(fecha);
    if (!ok || f.HasError()) {
      if (error_.IsEmpty()) error_ = f.HasError() ? f.ErrorText() : DString("an unreadable elevation model record");
      return;
    }
    dem->Pon_Nombre(ruta.Text());
    Inserta_DEM(dem.release());
  }
  f.ReadInt32(n);
  if (!Cuenta_Valida(f, n, kMinimoOtro, error_)) return;
  for (int32_t i = 0; i < n; ++i) {
    auto otro = std::make_unique<TIndexElemRect>();
    double g[4] = {0, 0, 0, 0};
    f.ReadString(otro->ruta).ReadInt32(otro->tipo);
    for (double& v : g) f.ReadDouble(v);
    f.ReadTemps(otro->fecha);
    if (f.HasError()) {
      error_ = f.ErrorText();
      return;
    }
    otro->extension.Pon_WGS84(g[0], g[1], g[2], g[3]);
    otros_.Insert(otro.release());
  }
}

bool TIndiceMapas::Guarda(bool fechas_listadas) {
  Cambia_Listas();
  TFicheroQJX f;
  if (!f.Abre(fichero_, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) {
    error_ = f.ErrorText();
    return false;
  }
  f.WriteInt(kVersion).WriteInt(mapas_.Count() + dems_.Count());
  if (!Escribe_Registros(f, fechas_listadas)) {
    // An index without this map would be read as complete; without any
    // index the next scan rebuilds it.
    f.AbandonSave();
    f.Close();
    DeleteFilePath(fichero_.Text());
    return false;
  }
  if (!f.Close()) {
    error_ = f.ErrorText();
    return false;
  }
  al_dia_ = Identidad_Fichero();
  return true;
}

bool TIndiceMapas::Escribe_Registros(TFicheroQJX& f, bool fechas_listadas) {
  f.WriteInt(mapas_.Count());
  for (int i = 0; i < mapas_.Count(); ++i) {
    TMapa& m = *Mapa(i);
    f.WriteText(m.Nombre());
    if (!m.Escribe_IMP_Binario(f)) {
      error_ = "The map record of ";
      error_.Append(m.Nombre());
      error_.Append(" cannot be written");
      return false;
    }
    if (!fechas_listadas) m.fecha_fichero = Fecha_Entrada(m.Nombre());
    f.WriteTemps(m.fecha_fichero);
  }
  f.WriteInt(dems_.Count());
  for (int i = 0; i < dems_.Count(); ++i) {
    const Tdem& d = *dems_.At(i);
    f.WriteText(d.Nombre());
    d.Guarda_Cabecera_DEM(f);
    f.WriteTemps(Fecha_Entrada(d.Nombre()));
  }
  f.WriteInt(otros_.Count());
  for (int i = 0; i < otros_.Count(); ++i) {
    TIndexElemRect& o = *otros_.At(i);
    TLimitesGrados g;
    o.extension.Limites_WGS84(g);
    f.WriteText(o.ruta).WriteInt(o.tipo);
    f.WriteDouble(g.oeste).WriteDouble(g.sur).WriteDouble(g.este).WriteDouble(g.norte);
    o.fecha = Fecha_Entrada(o.ruta);
    f.WriteTemps(o.fecha);
  }
  return !f.HasError();
}

// ---- Entries the data model adds ----

bool TIndiceMapas::Anyade_Mapa(const char* ruta) {
  Config().Scan_forMaps_NextTime.Set(true);
  Cambia_Listas();
  if (HasExtension(ruta, "HDR")) return Anyade_DEM(ruta);
  auto mapa = std::make_unique<TChartIndex>();
  DString error;
  if (!mapa->Lee(ruta, error, nullptr)) return false;
  const int i = Busca_Entrada(mapa->Nombre().Text());
  if (i >= 0) mapas_.Delete(i);
  Inserta_Mapa(mapa.release());
  return true;
}

bool TIndiceMapas::Anyade_DEM(const char* ruta) {
  Config().Scan_forMaps_NextTime.Set(true);
  Cambia_Listas();
  auto dem = std::make_unique<Tdem>(nullptr, nullptr);
  DString error;
  if (!dem->Lee(ruta, error, nullptr)) return false;
  const int i = Busca_Entrada_DEM(dem->Nombre().Text());
  if (i >= 0) dems_.Delete(i);
  Inserta_DEM(dem.release());
  return true;
}

void TIndiceMapas::Quita_Mapa(int i) {
  Cambia_Listas();
  mapas_.Delete(i);
}

void TIndiceMapas::Quita_DEM(int i) {
  Cambia_Listas();
  dems_.Delete(i);
}

// ---- Paths ----

bool TIndiceMapas::Busca_Ruta_Fichero(DString& ruta) {
  const DString nombre = FileNameOf(ruta.Text());
  for (int i = 0; i < mapas_.Count(); ++i) {
    const TMapa& m = *Mapa(i);
    if (Mismo_Nombre_Fichero(m.Nombre(), nombre) || Mismo_Nombre_Fichero(m.fichero_imagen, nombre)) {
      ruta = m.Nombre();
      return true;
    }
  }
  return false;
}

void TIndiceMapas::Resuelve_Rutas(Vector<DString>& nombres) {
  std::set<const TMapa*> tomados;
  for (int k = 0; k < nombres.Count(); ++k) {
    DString& n = *nombres.At(k);
    const DString nombre = FileNameOf(n.Text());
    if (nombre.IsEmpty()) continue;
    for (int i = 0; i < mapas_.Count(); ++i) {
      const TMapa* m = Mapa(i);
      if (!Mismo_Nombre_Fichero(m->Nombre(), nombre) && !Mismo_Nombre_Fichero(m->fichero_imagen, nombre)) continue;
      if (!tomados.insert(m).second) {
        DString marcado = "*";
        marcado.Append(n.Substring(1, n.Length()));
        n = marcado;
      }
      break;
    }
  }
}

bool TIndiceMapas::Contiene_Elemento(const TElementoGPS* elemento) const {
  for (int i = 0; i < mapas_.Count(); ++i)
    if (mapas_.At(i) == elemento) return true;
  for (int i = 0; i < dems_.Count(); ++i)
    if (dems_.At(i) == elemento) return true;
  return false;
}

int64_t TIndiceMapas::Memoria_Usada() {
  int64_t total = 408 * static_cast<int64_t>(dems_.Count());
  for (int i = 0; i < mapas_.Count(); ++i) total += Mapa(i)->Memoria_Ocupada(false);
  return total;
}

void TIndiceMapas::Reproyecta(int datum_de, int datum_a) {
  Cambia_Listas();
  for (int i = 0; i < mapas_.Count(); ++i) Mapa(i)->Cambia_Datum(datum_de, datum_a);
  for (int i = 0; i < dems_.Count(); ++i) dems_.At(i)->Cambia_Datum(datum_de, datum_a);
}
