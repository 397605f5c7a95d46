// The folder scan of the map index: which files are maps or elevation models,
// when a file is read again, and what a scan drops.
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "core/filenames.h"
#include "graphics/dib_format.h"
#include "platform/files.h"
#include "raster/abre_mapa.h"
#include "raster/indice_mapas.h"
#include "raster/servicios_mapa.h"
#include "services/config.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"
#include "services/registra.h"

namespace {

// Seconds of "Scan_forMaps_Interval" (about 265 days) from which an unreadable
// index no longer forces a scan.
constexpr double kIntervaloSinIndice = 22895000.0;

// Whether the file-name part is "mainfile.imp" (any case); asked of every
// file a scan meets, so nothing is copied.
bool Es_Principal_Paquete(const char* ruta) {
  const char* nombre = ruta;
  for (const char* p = ruta; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') nombre = p + 1;
  const char* principal = "mainfile.imp";
  for (; *nombre != '\0' && *principal != '\0'; ++nombre, ++principal)
    if (std::tolower(static_cast<unsigned char>(*nombre)) != *principal) return false;
  return *nombre == '\0' && *principal == '\0';
}

// The path an entry is kept under: the file's own, or for the main file of a
// package the package.
DString Ruta_Entrada(const DString& ruta) {
  return Es_Principal_Paquete(ruta.Text()) ? DirectoryOf(ruta.Text()) : ruta;
}

std::string Clave_Imagen(const DString& fichero) {
  DString nombre = FileNameOf(fichero.Text());
  nombre.ToUpper(true);
  return nombre.Text();
}

// Opens a map file found by the scan, by its kind, for its definition only.
bool Abre_Entrada(TChartIndex& entrada, const char* ruta, DString& error) { return entrada.Lee(ruta, error, nullptr); }

// A file, or a member of a package file.
bool Existe_Fichero(const DString& ruta) {
  return FileExists(ruta.Text()) || FileExists(DirectoryOf(ruta.Text()).Text());
}

bool Cancelado(const TMonitorProc* monitor) { return monitor != nullptr && monitor->IsCancelled(); }

// Whether the settings ask for a scan now.
bool Toca_Buscar(bool leido) {
  const double intervalo = Config().Scan_forMaps_Interval.Value().value;
  if (!leido && intervalo < kIntervaloSinIndice) return true;
  if (intervalo < 1.0 || Config().Scan_forMaps_NextTime.Value()) return true;
  TTempsUTC ahora;
  ahora.SetNow();
  return SecondsBetween(ahora, Config().LastTime_Scan_forMaps.Value()).value > intervalo;
}

}  // namespace

// A plug-in's vector map (a shapefile) is left out: its extent is known only
// once the whole file is read, which a folder scan does not do.
bool TIndiceMapas::Es_Fichero_Mapa(const char* nombre) const {
  const TFormatoFichero* f = Formato_Fichero(nombre, kFicheroMapa);
  return f != nullptr && f->formato != TFormato::kPlugInVectorial;
}

bool TIndiceMapas::Es_Fichero_DEM(const char* nombre) const {
  return Es_Formato(nombre, TFormato::kRelieveQDEM) || Es_Formato(nombre, TFormato::kPlugInRelieve);
}

void TIndiceMapas::Busca_Mapas_Disco(TMonitorProc* monitor, bool forzado) {
  bool libre = false;
  if (!ocupado_.compare_exchange_strong(libre, true)) return;
  struct Libera {
    ~Libera() { ocupado_ = false; }
  } libera;
  const bool leido = Lee();
  if (!leido && FileExists(fichero_.Text())) LogGlobal(error_.Text());
  if (monitor != nullptr) {
    monitor->SetPosition(0);
    monitor->SetTotal(mapas_.Count() + dems_.Count() + otros_.Count());
  }
  if (!forzado && !Toca_Buscar(leido)) return;
  TTempsUTC ahora;
  ahora.SetNow();
  bool cambiado = false;
  TRecorrido r;
  r.monitor = monitor;
  const TCarpetasMapas& carpetas = Config().Carpetas_Mapas;
  for (int i = 0; i < carpetas.Count(); ++i)
    if (carpetas.At(i)->Length() > 1) Busca_Carpeta(*carpetas.At(i), cambiado, r);
  const DString relieves = Config().Relieves.Get();
  bool listada = false;
  for (int i = 0; i < carpetas.Count(); ++i) listada |= carpetas.At(i)->Compare(relieves) == 0;
  if (!listada && !relieves.IsEmpty() && relieves.CharAt(0) != '.') Busca_Carpeta(relieves, cambiado, r);
  Borra_No_Encontrados(cambiado);
  Completa_Bits_Pixel(cambiado);
  if (cambiado || Cancelado(monitor)) Cambia_Listas();
  if (Cancelado(monitor)) return;
  // Every map left carries the time its file was listed with just now (the
  // time of what was read, if the file changes while the scan runs).
  if (cambiado && !Guarda(true)) LogGlobal(error_.Text());
  Config().Scan_forMaps_NextTime.Set(false);
  Config().LastTime_Scan_forMaps.Pon_Valor(ahora);
}

void TIndiceMapas::Busca_Carpeta(const char* carpeta, bool& cambiado, TMonitorProc* monitor) {
  Cambia_Listas();
  TRecorrido r;
  r.monitor = monitor;
  Busca_Carpeta(DString(carpeta), cambiado, r);
}

void TIndiceMapas::Busca_Carpeta(const DString& carpeta, bool& cambiado, TRecorrido& r) {
  if (carpeta.CharAt(0) == '0' || Cancelado(r.monitor)) return;
  platform::FileStatus st;
  if (!platform::GetFileStatus(carpeta.Text(), &st) || !st.is_folder) return;
  if (!r.carpetas.insert({st.device, st.inode}).second) return;
  Recorre(carpeta, 0, cambiado, r);
}

void TIndiceMapas::Prepara_Imagenes(TRecorrido& r) const {
  if (r.imagenes_listas) return;
  r.imagenes_listas = true;
  for (int i = 0; i < mapas_.Count(); ++i)
    if (!Mapa(i)->fichero_imagen.IsEmpty()) ++r.imagenes[Clave_Imagen(Mapa(i)->fichero_imagen)];
}

void TIndiceMapas::Recorre(const DString& carpeta, int profundidad, bool& cambiado, TRecorrido& r) {
  std::vector<platform::FolderEntry> lista;
  if (!platform::ListFolder(carpeta.Text(), "*.*", &lista)) return;
  for (const platform::FolderEntry& e : lista) {
    if (Cancelado(r.monitor)) return;
    const DString ruta = JoinPath(carpeta.Text(), e.name.c_str());
    if (e.is_folder) {
      if (e.name[0] == '.' || profundidad >= kProfundidadCarpetas) continue;
      // A folder reached again through a link is not entered twice: links that
      // lead back up the tree would otherwise never end.
      if (e.inode != 0 && !r.carpetas.insert({e.device, e.inode}).second) continue;
      Recorre(ruta, profundidad + 1, cambiado, r);
    } else if (Es_Fichero_Mapa(e.name.c_str())) {
      if (Paso_Mapa(ruta, e.mtime, cambiado, r)) Cuenta(e.name.c_str(), r);
    } else if (Es_Fichero_DEM(e.name.c_str())) {
      if (Paso_DEM(ruta, cambiado)) Cuenta(e.name.c_str(), r);
    }
  }
}

bool TIndiceMapas::Paso_Mapa(const DString& ruta, int64_t hora, bool& cambiado, TRecorrido& r) {
  const int i = Es_Principal_Paquete(ruta.Text()) ? Busca_Entrada(Ruta_Entrada(ruta).Text()) : Busca_Entrada(ruta.Text());
  if (i >= 0) {
    TMapa& m = *mapas_.At(i);
    if (std::fabs(m.fecha_fichero.ToSeconds() - static_cast<double>(hora)) <= kToleranciaFecha) {
      m.marca_indice = 1;
      return true;
    }
    Prepara_Imagenes(r);
    // The whole record now: its image is counted among the known ones.
    const DString& imagen = Mapa(i)->fichero_imagen;
    if (!imagen.IsEmpty()) --r.imagenes[Clave_Imagen(imagen)];
    mapas_.Delete(i);
    cambiado = true;
  } else {
    // The image of a map already known (a sheet beside its definition).
    Prepara_Imagenes(r);
    const auto imagen = r.imagenes.find(Clave_Imagen(ruta));
    if (imagen != r.imagenes.end() && imagen->second > 0) return false;
  }
  auto entrada = std::make_unique<TChartIndex>();
  DString error;
  if (!Abre_Entrada(*entrada, ruta.Text(), error)) return false;
  const DString final = Ruta_Entrada(entrada->Nombre());
  if (Busca_Entrada(final.Text()) >= 0) return false;
  // Only the definition stays in memory.
  entrada->adjunto.reset();
  entrada->visor.reset();
  entrada->Pon_Nombre(final.Text());
  entrada->marca_indice = 1;
  entrada->fecha_fichero.FromSeconds(static_cast<double>(hora));
  for (int k = 0; k < entrada->Num_Submapas(); ++k) {
    const DString sub = entrada->Submapa(k)->Nombre();
    if (!sub.IsEmpty() && Es_Fichero_DEM(sub.Text())) Paso_DEM(sub, cambiado);
  }
  Prepara_Imagenes(r);
  if (!entrada->fichero_imagen.IsEmpty()) ++r.imagenes[Clave_Imagen(entrada->fichero_imagen)];
  Inserta_Mapa(entrada.release());
  cambiado = true;
  return true;
}

bool TIndiceMapas::Paso_DEM(const DString& ruta, bool& cambiado) {
  if (Busca_Entrada_DEM(ruta.Text()) >= 0) return true;
  auto dem = std::make_unique<Tdem>(nullptr, nullptr);
  DString error;
  if (!dem->Lee_Cabecera(ruta.Text(), error)) return false;
  Inserta_DEM(dem.release());
  cambiado = true;
  return true;
}

void TIndiceMapas::Cuenta(const char* nombre, TRecorrido& r) {
  if (r.monitor == nullptr) return;
  DString texto = LanguageText("Mapas", 54);
  texto.AppendInt(r.monitor->Position());
  texto.Append("/");
  texto.AppendInt(r.monitor->Total());
  texto.Append(" ");
  texto.Append(nombre);
  r.monitor->SetText(texto.Text());
  r.monitor->Advance(1);
}

void TIndiceMapas::Borra_No_Encontrados(bool& cambiado) {
  const int antes = mapas_.Count() + dems_.Count() + otros_.Count();
  for (int i = mapas_.Count() - 1; i >= 0; --i)
    if (mapas_.At(i)->marca_indice == 0) {
      mapas_.Delete(i);
      cambiado = true;
    }
  for (int i = otros_.Count() - 1; i >= 0; --i)
    if (otros_.At(i)->visto == 0) {
      otros_.Delete(i);
      cambiado = true;
    }
  // Models are never marked (those the user opened are not in the scanned
  // folders); one whose file is gone would still be chosen for altitudes.
  for (int i = dems_.Count() - 1; i >= 0; --i)
    if (!Existe_Fichero(dems_.At(i)->Nombre())) {
      dems_.Delete(i);
      cambiado = true;
    }
  if (mapas_.Count() + dems_.Count() + otros_.Count() != antes) Cambia_Listas();
}

void TIndiceMapas::Completa_Bits_Pixel(bool& cambiado) {
  for (int i = 0; i < mapas_.Count(); ++i) {
    // An entry whose record is still unread holds the image name only when
    // the record gives no bits per pixel for it.
    auto& m = static_cast<TChartIndex&>(*mapas_.At(i));
    if (m.fichero_imagen.IsEmpty() || m.bits_pixel != 0) continue;
    m.Completa_Bits_Pixel();
    if (m.bits_pixel != 0) {
      const int32_t bits = m.bits_pixel;
      m.Lee_Registro();
      m.bits_pixel = bits;
      cambiado = true;
      Cambia_Listas();
    }
  }
}
