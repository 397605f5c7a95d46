#include "geodesy/lista_proyecciones.h"

#include <algorithm>
#include <utility>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "geodesy/albers.h"
#include "geodesy/lambert.h"
#include "geodesy/mallas_nacionales.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyecciones_simples.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_usuario.h"
#include "platform/folders.h"
#include "services/file_finder.h"
#include "services/registra.h"

namespace {

void Anyade_Fijas(VectorP<TProyeccionVirtual>& l) {
  l.Insert(new TProyeccionDefault);
  l.Insert(new TProyeccionUTM(0, true));
  l.Insert(new TProyeccionLatLon);
  l.Insert(new TProyeccionMercator);
  l.Insert(new TProyeccionTransversalMercator);
  l.Insert(new TProyeccionLambert_2SP);
  l.Insert(new TProyeccionLambert_1SP);
  l.Insert(new TProyeccion_TM_BNG);
  l.Insert(new TProyeccion_TM_Irish);
  l.Insert(new TProyeccionLambert_I);
  l.Insert(new TProyeccionLambert_II);
  l.Insert(new TProyeccionLambert_III);
  l.Insert(new TProyeccionLambert_IV);
  l.Insert(new TProyeccionLambert_II_etendu);
  l.Insert(new TProyeccionSuiza);
  l.Insert(new TProyeccionSuecia);
  l.Insert(new TProyeccionLambert_Alps);
  l.Insert(new TProyeccionHolanda);
  l.Insert(new TProyeccionPolyconic);
  l.Insert(new TProyeccionAlbers);
}

// The user projection files of the folders, a name met earlier hiding the same name
// later, in order of file name (case ignored).
std::vector<std::pair<DString, DString>> Ficheros_Usuario(const std::vector<std::string>& carpetas) {
  std::vector<std::pair<DString, DString>> ficheros;  // name, full path
  for (const std::string& carpeta : carpetas) {
    const DString patron = JoinPath(JoinPath(carpeta.c_str(), "projections").Text(), "TarvoTMProy_*.dat");
    FileFinder buscador(patron.Text());
    while (buscador.Next()) {
      if (buscador.IsFolder()) continue;
      const DString nombre = buscador.FileName();
      const bool visto = std::any_of(ficheros.begin(), ficheros.end(),
                                     [&](const auto& f) { return f.first.EqualsNoCase(nombre); });
      if (!visto) ficheros.emplace_back(nombre, buscador.Path());
    }
  }
  std::stable_sort(ficheros.begin(), ficheros.end(), [](const auto& a, const auto& b) {
    return CompareNoCase(a.first.Text(), b.first.Text()) < 0;
  });
  return ficheros;
}

}  // namespace

TListaProyecciones::TListaProyecciones() = default;
TListaProyecciones::~TListaProyecciones() = default;

void TListaProyecciones::Lee_Proyecciones_TM_Usuario() {
  std::vector<std::string> carpetas{platform::UserFolder()};
  for (const std::string& d : platform::DataFolders()) carpetas.push_back(d);
  Lee_Proyecciones_TM_Usuario(carpetas, nullptr);
}

void TListaProyecciones::Lee_Proyecciones_TM_Usuario(const std::vector<std::string>& carpetas, TRegistra* log) {
  lista_.RemoveAll();
  Anyade_Fijas(lista_);
  int tipo = kPrimerTipoUsuario;
  for (const auto& [nombre, path] : Ficheros_Usuario(carpetas)) {
    auto* p = new TProyeccion_TM_File(path, tipo);
    if (p->Lee_Fichero()) {
      lista_.Insert(p);
      ++tipo;
      continue;
    }
    delete p;
    const DString linea = DString("Error reading TM proy: ") + " " + path;
    if (log != nullptr) log->Write(linea, false);
    else ProgramLog().Write(linea, false);
  }
}

DString TListaProyecciones::Nombre(int i) const { return At(i).Nombre_Largo(); }
int TListaProyecciones::Tipo_En(int i) const { return At(i).Tipo(); }
bool TListaProyecciones::Admite_Coordenadas(int i) const { return At(i).Admite_Coordenadas(); }

bool TListaProyecciones::Seleccionable_Para_Mapa(int i, int in_dialog) const {
  return At(i).Seleccionable_Para_Mapa(in_dialog);
}

const TProyeccionVirtual* TListaProyecciones::Busca_Tipo(int tipo) const {
  const int i = Indice_Tipo(tipo);
  return i >= 0 ? lista_.Get(i) : nullptr;
}

int TListaProyecciones::Indice_Tipo(int tipo) const {
  for (int i = 0; i < lista_.Count(); ++i) {
    if (lista_.IsValidIndex(i) && lista_.Get(i)->Tipo() == tipo) return i;
  }
  return -1;
}

const TProyeccionVirtual* TListaProyecciones::Busca_Nombre(const DString& nombre) const {
  for (int i = 0; i < lista_.Count(); ++i) {
    if (!lista_.IsValidIndex(i)) continue;
    const TProyeccionVirtual* p = lista_.Get(i);
    if (p->Nombre_Corto().EqualsNoCase(nombre) || p->Nombre_Largo().EqualsNoCase(nombre)) return p;
  }
  return nullptr;
}

TListaProyecciones& ListaProyecciones() {
  static TListaProyecciones* lista = [] {
    static TListaProyecciones l;
    Pon_Buscador_Proyeccion([](int tipo) { return ListaProyecciones().Busca_Tipo(tipo); });
    return &l;
  }();
  return *lista;
}
