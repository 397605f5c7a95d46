// Loading a map for display: its sub-maps, its image and its vector map, and
// the files a map names, resolved inside the map's folder tree.
#include <memory>

#include "core/filenames.h"
#include "geodesy/conversiones.h"
#include "geodesy/rect_proy.h"
#include "graphics/dib_format.h"
#include "raster/mapa.h"
#include "raster/rutas_mapa.h"
#include "raster/servicios_mapa.h"
#include "services/config.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

bool Empieza(const DString& texto, const char* prefijo) {
  return texto.Compare(prefijo, static_cast<int>(std::char_traits<char>::length(prefijo))) == 0;
}


}  // namespace

bool TMapa::Carga(int flags, DString& error, bool& falta_imagen, bool segundo_plano, TMonitorProc* monitor) {
  hora_carga = TTempsUTC();
  if (Num_Submapas() > 0) {
    TRectProy caja;
    bool todos = true;
    for (int i = 0; i < Num_Submapas(); ++i) {
      auto* sub = dynamic_cast<TMapa*>(Submapa(i));
      if (sub == nullptr) continue;
      sub->vista_avisar = vista_avisar.load();
      if (!sub->Carga(flags, error, falta_imagen, segundo_plano, monitor)) todos = false;
      sub->Anyade_Limites(caja, 0);
    }
    if (!todos) {
      falta_imagen = false;
      return false;
    }
    auto* primero = dynamic_cast<TMapa*>(Submapa(0));
    const bool ok = caja.valida != 0 && Calibra_Por_Rectangulo(A_Coord(caja.p1, -1), A_Coord(caja.p2, -1), 10000,
                                                               10000, primero ? &primero->proyeccion : nullptr);
    mapa_rectangulo = 0;
    return ok;
  }
  if (!fichero_imagen.IsEmpty()) {
    if (Consulta_Imagen()) segundo_plano = false;
    if (!Abre_Imagen(error, segundo_plano, falta_imagen, monitor)) return false;
  }
  if (!fichero_vectorial.IsEmpty() && !Abre_Vectorial(flags, error, segundo_plano, monitor))
    return false;
  return true;
}

bool TMapa::Abre_Imagen(DString& error, bool segundo_plano, bool& falta_imagen, TMonitorProc* monitor) {
  falta_imagen = false;
  DString ruta;
  if (!Ruta_Imagen(ruta, &error)) return false;
  visor.reset();
  error.Clear();
  const bool presente = FileExists(ruta.Text()) || HasExtension(ruta.Text(), "top50") ||
                        (HasExtension(ruta.Text(), "ecw") && Empieza(ruta, "ecwp://"));
  if (!presente && !IsWebAddress(ruta.Text()) && !Empieza(ruta, "qvfile:")) {
    // A member of a map package: the package (a file where the folder would
    // be) opens its members itself.
    if (!FileExists(DirectoryOf(ruta.Text()).Text())) {
      falta_imagen = true;
      error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero_imagen.Text());
      return false;
    }
  }
  if (!Es_Imagen_Mapa(ruta.Text())) {
    error = LanguageText("Mapas", 138);
    return false;
  }
  const DString texto = FormatLanguageText(LanguageText("ZarerADE", 82).Text(), FileNameOf(ruta.Text()).Text());
  if (monitor != nullptr) {
    monitor->SetText(texto.Text());
    auto nuevo = std::make_unique<TDibIGformat>();
    if (!nuevo->Open(ruta.Text(), error)) return false;
    visor = std::move(nuevo);
    return true;
  }
  // The open runs on the slow-task thread while this one waits; the viewer is
  // stored only when it opened.
  DString error_tarea;
  const bool ok = Servicios_Mapa().tarea_lenta(
      LanguageText("ZarerADE", 1), texto, segundo_plano,
      [&](DString& e) {
        auto nuevo = std::make_unique<TDibIGformat>();
        if (!nuevo->Open(ruta.Text(), e)) return false;
        visor = std::move(nuevo);
        return true;
      },
      error_tarea);
  if (!ok) {
    error = HasExtension(ruta.Text(), "jpg") ? LanguageText("Mapas", 138)
                                              : FormatLanguageText(LanguageText("Mapas", 26).Text(), ruta.Text());
    error.Append(" ");
    error.Append(error_tarea);
  }
  return visor != nullptr;
}

bool TMapa::Ruta_Imagen(DString& ruta, DString* error) {
  if (fichero_imagen.IsEmpty()) return false;
  DString descarte;
  DString& por_que = error != nullptr ? *error : descarte;
  // A map file is not to make the program reach the network unless the user
  // said online map images may be fetched.
  if (IsWebAddress(fichero_imagen.Text()) && !Config().Allow_Online_Map_Images.Value()) {
    por_que = "Online map images are switched off (setting Allow_Online_Map_Images): ";
    por_que.Append(fichero_imagen);
    return false;
  }
  if (Empieza(fichero_imagen, "ecwp://") || IsWebAddress(fichero_imagen.Text()) ||
      HasExtension(fichero_imagen.Text(), "top50")) {
    ruta = fichero_imagen;
    return true;
  }
  return Resuelve_Ruta(fichero_imagen, ruta, por_que);
}

// A map folder moved as a whole still finds its files: an absolute path that is
// gone is looked for by its file name beside the map. A path that leads out of
// the map's folder tree is taken only for a plain image file (Resuelve_Ruta_Imagen),
// so a map file from elsewhere cannot bring other files of the user into the session.
bool TMapa::Resuelve_Ruta(const DString& ruta, DString& out, DString& error) const {
  if (IsAbsolutePath(ruta.Text()) && !HasDriveLetter(ruta.Text()) && !FileExists(ruta.Text())) {
    return Resuelve_Ruta_Imagen(nombre_.Text(), FileNameOf(ruta.Text()), out, error);
  }
  return Resuelve_Ruta_Imagen(nombre_.Text(), ruta, out, error);
}

int TMapa::Estado_Carga() const {
  if (visor && visor->HasReader()) return remoto != 0 ? 2 : 0;
  if (visor && Empieza(fichero_imagen, "http://")) return 3;
  return remoto != 0 ? 2 : 0;
}
