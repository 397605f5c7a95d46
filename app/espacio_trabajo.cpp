#include "app/espacio_trabajo.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/perfil.h"
#include "core/filenames.h"
#include "elements/fichero_comun.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// Appends the file of every element 0..n-1 that came from a file (a track
// received from a device carries no file until it is saved); an element of a
// GPX file of several elements gives that file to `comunes` instead, once for
// all of them.
template <class Elemento>
void Anyade_Ficheros(std::vector<DString>& lista, std::vector<DString>& comunes, int n, Elemento&& elemento) {
  for (int i = 0; i < n; ++i) {
    const TElementoGPS* e = elemento(i);
    if (const TFicheroComun* comun = e->Comun_Propio()) {
      if (std::find(comunes.begin(), comunes.end(), comun->Fichero()) == comunes.end()) comunes.push_back(comun->Fichero());
    } else if (!e->Tiene_Flag(kFlagSinFichero)) {
      lista.push_back(e->Nombre());
    }
  }
}

bool Es_Mapa_De_Red(const DString& ruta) {
  const std::string_view s(ruta.Text());
  return s.starts_with("http://") || s.starts_with("ecwp://");
}

// Opens the entries of one kind, in order, and lists the missing files.
class TCargaEspacio {
 public:
  TCargaEspacio(const TPerfil& perfil, TAbridorEspacio& abridor)
      : carpeta_perfil_(DirectoryOf(perfil.fichero.Text())), abridor_(abridor) {}

  // The path as it is to be opened: a drive-letter path (a foreign profile)
  // by its file name in the profile's folder, a bare file name in `carpeta`
  // (null: left as it is).
  DString Resuelve(const DString& ruta, const char* carpeta) const {
    DString r = ruta;
    if (HasDriveLetter(r.Text())) ReplaceDirectory(r, carpeta_perfil_.Text());
    else if (carpeta != nullptr) PrefixDirectory(r, carpeta);
    return r;
  }

  // Opens the file when it exists; a missing one is remembered for the message.
  template <class Abre>
  void Abre_Si_Existe(const DString& ruta, Abre&& abre) {
    if (FileExists(ruta.Text())) abre(ruta);
    else faltan_.push_back(ruta);
  }

  void Lista(const std::vector<DString>& rutas, const DString& carpeta,
             bool (TAbridorEspacio::*abre)(const DString&)) {
    for (const DString& r : rutas) {
      if (FileNameOf(r.Text()).IsEmpty()) continue;
      Abre_Si_Existe(Resuelve(r, carpeta.Text()), [&](const DString& ruta) { (abridor_.*abre)(ruta); });
    }
  }

  void Avisa_Faltan() {
    if (faltan_.empty()) return;
    DString texto;
    for (const DString& f : faltan_) {
      if (!texto.IsEmpty()) texto += "\n";
      texto += FormatLanguageText(LanguageText("ZarerADE", 50).Text(), f.Text());
    }
    abridor_.Avisa(texto);
  }

 private:
  DString carpeta_perfil_;
  TAbridorEspacio& abridor_;
  std::vector<DString> faltan_;
};

}  // namespace

DString Ruta_Espacio_Trabajo_Automatico() {
  DString path = "default.cjt";
  PathInProgramDir(path, true);
  return path;
}

bool Guarda_Espacio_Trabajo(TDatos_Tarvolin& datos, const TVistaEspacio& vista, const char* fichero, DString& error) {
  TPerfil perfil;
  for (int i = 0; i < datos.Coleccion_Mapas.Num_Mapas(); ++i) {
    TChartBase* mapa = datos.Coleccion_Mapas.Mapa(i);
    if (!mapa->Es_Vacio()) perfil.mapas.push_back({mapa->Nombre()});
  }
  if (perfil.mapas.empty() || !vista.extension.valida) {
    error = LanguageText("ZarerADE", 317);
    return false;
  }
  perfil.extension = vista.extension;
  const std::vector<TVolGPS*> tracks = datos.Tracks_Abiertos();
  std::vector<DString> comunes;
  Anyade_Ficheros(perfil.tracks, comunes, static_cast<int>(tracks.size()),
                  [&](int i) { return tracks[static_cast<size_t>(i)]; });
  Anyade_Ficheros(perfil.balizas, comunes, datos.Coleccion_Balizas.Num_Balizas(),
                  [&](int i) { return datos.Coleccion_Balizas.Balizas(i); });
  Anyade_Ficheros(perfil.relieves, comunes, datos.Coleccion_Relieves.Num_Relieves(),
                  [&](int i) { return datos.Coleccion_Relieves.Relieve(i); });
  Anyade_Ficheros(perfil.rutas, comunes, datos.Coleccion_Rutas.Num_Rutas(),
                  [&](int i) { return datos.Coleccion_Rutas.Ruta(i); });
  // A GPX file of several kinds among the waypoint files: its opening brings
  // back all it holds.
  perfil.balizas.insert(perfil.balizas.end(), comunes.begin(), comunes.end());
  return perfil.Guarda(fichero, error);
}

bool Carga_Espacio_Trabajo(const TPerfil& perfil, TOrigenPerfil origen, TAbridorEspacio& abridor,
                           TVistaEspacio& vista) {
  TCargaEspacio carga(perfil, abridor);
  const int modo = perfil.mapas.size() < 2 ? 2 : 1;
  for (const TFitxPerfil& m : perfil.mapas) {
    if (!Es_Mapa_De_Red(m.fichero)) {
      carga.Abre_Si_Existe(carga.Resuelve(m.fichero, nullptr),
                           [&](const DString& ruta) { abridor.Abre_Mapa(ruta, modo); });
      continue;
    }
    DString pregunta = "The workspace profile asks to open the map ";
    pregunta += m.fichero;
    pregunta += " from the network. Open it?";
    if (origen == TOrigenPerfil::kPropio || abridor.Confirma(pregunta)) abridor.Abre_Mapa(m.fichero, modo);
  }
  carga.Lista(perfil.tracks, Config().Vuelos.Get(), &TAbridorEspacio::Anyadir_Vuelo_GPS);
  carga.Lista(perfil.balizas, Config().Directorios_Balizas.Get(), &TAbridorEspacio::Abre_Balizas);
  carga.Lista(perfil.relieves, Config().Relieves.Get(), &TAbridorEspacio::Carga_Relieve);
  carga.Lista(perfil.rutas, Config().Directorios_Rutas.Get(), &TAbridorEspacio::Abre_Ruta);
  carga.Avisa_Faltan();
  vista.extension.Invalida();
  if (perfil.extension_valida) vista.extension = perfil.extension;
  return true;
}
