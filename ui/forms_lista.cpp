/*
 * Defines the concrete list forms and the functions that show them. Each constructor sets the
 * title, the columns and the flags and fills `filas`, so the form is complete before ShowList
 * opens the dialog; after a command the base calls Rellena to read the model again. The choosers
 * are the same lists wrapped in TForm_Pregunta, which turns the selected row into an answer. Forms
 * live on the stack of the function that shows them, so an answer is taken from the form before
 * that function returns.
 */
#include "ui/forms_lista.h"

#include "app/listas_visor.h"
#include "app/visor_base.h"
#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "elements/valcampo.h"
#include "raster/indice_mapas.h"
#include "raster/mapa.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"
#include "vector/capa_polilineas.h"
#include "vector/mapa_vectorial_base.h"

namespace {

// Menu captions serve as titles, so their '&' for the access key is taken out.
DString Titulo(const char* seccion, int n) {
  DString t = LanguageText(seccion, n);
  t.RemoveAmpersand();
  return t;
}

void Hijos(TElementoGPS& coleccion, TListaElementos& filas) {
  // Emptied first because the collection appends its children; a second fill would otherwise
  // repeat them.
  filas.RemoveAll();
  coleccion.Anyade_Hijos(filas, 0);
}

// The context menu: the commands, with the element's own menu where 0 is.
void Menu(TVectorComandas& lista, std::span<const int> ids, TElementoGPS* elemento) {
  // With ids {10, 0, 12} and a selected element the menu holds 10, the element's own items and 12;
  // with no element the 0 adds nothing.
  for (const int id : ids) {
    if (id == 0) {
      if (elemento != nullptr) elemento->Construye_Menu(lista, 0);
    } else {
      lista.Anyade_Comando(id, false, nullptr);
    }
  }
}

class TForm_Lista_Tracks : public TForm_Lista {
 public:
  TForm_Lista_Tracks(TVisor_Tarvolin_Comun& v, TServiciosLista& s) : TForm_Lista(v, s, kTipoTrack) {
    titulo = Titulo("Menu", 7);
    campos = {133, 109, 116};
    // Called from a constructor, this runs the class's own Rellena even when a further class
    // derives from it. The same holds for the other forms.
    Rellena();
  }
  // Taken under the tracks' lock: a source's thread may add its track meanwhile.
  void Rellena() override {
    filas.RemoveAll();
    for (TVolGPS* track : visor_.Tracks_Abiertos()) filas.Insert(track);
  }
  void Comandos(TVectorComandas& l) override { Menu(l, menus_lista::kTracks, Elemento_Seleccionado()); }

 private:
  TElementoGPS* Elemento_Seleccionado() {
    const int f = Fila_Seleccionada();
    return f >= 0 ? filas.At(f) : nullptr;
  }
};

class TForm_Lista_Balizas : public TForm_Lista {
 public:
  TForm_Lista_Balizas(TVisor_Tarvolin_Comun& v, TServiciosLista& s, TBalizas& set) : TForm_Lista(v, s, kTipoBaliza) {
    DString nombre = Titulo("Menu", 17);
    nombre += ": ";
    // The file name alone, without its folder, follows the caption and ": ".
    nombre += FileNameOf(set.Nombre().Text());
    titulo = nombre;
    campos = {701, 702, 707};
    // Set before Rellena, which reads the rows through it. It also makes the form end when the set
    // goes.
    contexto = &set;
    Rellena();
  }
  // `contexto` becomes null when the set goes, but dialogo_ does so too, and Comando returns on
  // that before it gets here.
  void Rellena() override { Hijos(*contexto, filas); }
  void Comandos(TVectorComandas& l) override {
    const int f = Fila_Seleccionada();
    Menu(l, menus_lista::kBalizas, f >= 0 ? filas.At(f) : nullptr);
  }
};

// A chooser over a list: OK and a double tap accept; the element found in
// the model for the row is the answer; no context menu.
template <class Base, class T, T* (TDatos_Tarvolin::*Busca)(TElementoGPS*)>
class TForm_Pregunta : public Base {
 public:
  template <class... A>
  TForm_Pregunta(const char* seccion, int n, TVisor_Tarvolin_Comun& v, TServiciosLista& s, A&... a)
      : Base(v, s, a...) {
    this->titulo = LanguageText(seccion, n);
    // Shows the OK button and makes a double tap accept as well.
    this->con_ok = this->acepta = true;
  }
  void Comandos(TVectorComandas&) override {}
  void Acepta_Seleccion() override {
    this->seleccion = this->Fila_Seleccionada();
    // Busca is a member function of the model called on the viewer, and gives the row's element as
    // its real type T. It may find nothing, and the form then stays open without an answer.
    elegida = this->seleccion >= 0 ? (this->visor_.*Busca)(this->filas.At(this->seleccion)) : nullptr;
    if (elegida != nullptr) this->Termina(1);
  }
  T* elegida = nullptr;
};

using TForm_Lista_Preg_Balizas = TForm_Pregunta<TForm_Lista_Balizas, TBaliza, &TDatos_Tarvolin::Busca_Baliza>;

class TForm_Edit_Ruta : public TForm_Lista {
 public:
  // The route is kept twice: as `contexto` for the base, which ends the form when the route goes,
  // and as ruta_ with its own type for the cells and the summary.
  TForm_Edit_Ruta(TVisor_Tarvolin_Comun& v, TServiciosLista& s, TRuta& ruta) : TForm_Lista(v, s, kTipoBaliza), ruta_(ruta) {
    titulo = Titulo("Rutas", 35);
    campos = {701, 1301, 1303, 1302, 1401};
    contexto = &ruta;
    con_ok = true;
    Rellena();
  }
  void Rellena() override { Hijos(ruta_, filas); }
  void Texto_Celda(int fila, int campo, TValCampo& valor) override {
    // The route is asked by position and not by element, so `filas` must keep the order in which
    // the route gives its children.
    ruta_.Retorna_Val_Campo_Baliza(fila, campo, valor, false, false);
  }
  void Texto_Resumen(DString& texto) override { Texto_Campos_Elemento(ruta_, texto, {1202, 1203}, false); }
  // OK closes the editor with or without a selected row, since the answer is the whole route.
  // `acepta` stays false, so a double tap runs the default command and does not close.
  void Acepta_Seleccion() override { Termina(1); }
  void Comandos(TVectorComandas& l) override {
    const int f = Fila_Seleccionada();
    Menu(l, menus_lista::kEdicionRuta, f >= 0 ? filas.At(f) : nullptr);
  }
  // Without a selected row a waypoint goes in at the end of the route.
  TElementoGPS* Elemento_Sin_Seleccion() override { return &ruta_; }

 private:
  TRuta& ruta_;
};

class TForm_Lista_Rutas : public TForm_Lista {
 public:
  TForm_Lista_Rutas(TVisor_Tarvolin_Comun& v, TServiciosLista& s) : TForm_Lista(v, s, kTipoRuta) {
    titulo = Titulo("Menu", 19);
    campos = {1201, 1202};
    Rellena();
  }
  void Rellena() override { Hijos(visor_.Coleccion_Rutas, filas); }
  // The first column, "Route", tells the routes apart by their names (a route
  // file's own name for a route read alone): the routes of one GPX file share
  // its file.
  void Texto_Celda(int fila, int campo, TValCampo& valor) override {
    // The first column is built here; the rest go to the base, which reads them under the
    // element's lock.
    if (campo != campos.front()) return TForm_Lista::Texto_Celda(fila, campo, valor);
    valor.texto = FileNameOf(filas[fila].Nombre().Text());
  }
  void Comandos(TVectorComandas& l) override {
    const int f = Fila_Seleccionada();
    Menu(l, menus_lista::kRutas, f >= 0 ? filas.At(f) : nullptr);
  }
};

using TForm_Lista_Preg_Rutas = TForm_Pregunta<TForm_Lista_Rutas, TRuta, &TDatos_Tarvolin::Busca_Ruta>;

class TForm_Lista_Mapas : public TForm_Lista {
 public:
  TForm_Lista_Mapas(TVisor_Tarvolin_Comun& v, TServiciosLista& s) : TForm_Lista(v, s, kTipoMapa) {
    titulo = LanguageText("Menu", 97);
    campos = {802, 805};
    Rellena();
  }
  void Rellena() override {
    filas.RemoveAll();
    for (int i = 0; i < visor_.Coleccion_Mapas.Num_Mapas(); ++i) filas.Insert(visor_.Coleccion_Mapas.Mapa(i));
  }
  // No element is passed, so a 0 among the ids adds nothing even while a row is selected.
  void Comandos(TVectorComandas& l) override { Menu(l, menus_lista::kMapas, nullptr); }
};

class TForm_Lista_Mapas_Disp : public TForm_Lista {
 public:
  // The rows are looked up once, for the given point. Rellena is not overridden, so a refill shows
  // the same maps again.
  TForm_Lista_Mapas_Disp(TVisor_Tarvolin_Comun& v, TServiciosLista& s, const TPuntoCoord& posicion)
      : TForm_Lista(v, s, kTipoMapa) {
    titulo = LanguageText("Menu", 98);
    titulo.RemoveAmpersand();
    campos = {802, 805, 826};
    con_ok = acepta = true;
    VectorI<TMapa> mapas(10, 10, false);
    // Without an index the vector stays empty, and so does the list.
    if (visor_.Indice_Mapas) visor_.Indice_Mapas->Mapas_En_Punto(posicion, mapas, false, nullptr, true);
    for (int i = 0; i < mapas.Count(); ++i) filas.Insert(mapas.At(i));
  }
  // OK (or the title's ok) without a map chosen closes the list, opening none.
  void Acepta_Seleccion() override {
    seleccion = Fila_Seleccionada();
    // Unlike the base, which stays open when no row is selected, this ends as a cancel.
    Termina(seleccion >= 0 ? 1 : 2);
  }
  // An empty list says why: no indexed map here, or no map indexed at all.
  void Texto_Resumen(DString& texto) override {
    if (filas.Count() > 0) {
      TForm_Lista::Texto_Resumen(texto);
      return;
    }
    // An index with maps but none at this point gives text 212; no index, or one without maps,
    // gives 213.
    const bool indexados = visor_.Indice_Mapas != nullptr && visor_.Indice_Mapas->Num_Mapas() > 0;
    texto = LanguageText("Mapas", indexados ? 212 : 213);
  }
};

class TForm_Maps_Manager : public TForm_Lista {
 public:
  TForm_Maps_Manager(TVisor_Tarvolin_Comun& v, TServiciosLista& s) : TForm_Lista(v, s, kTipoMapa) {
    titulo = LanguageText("Menu", 5);
    titulo.Capitalize();
    campos = {802, 805, 826};
    acepta = con_flechas = true;
    bitmap = 189;
    texto_extra = LanguageText("Mapas", 207);
    Rellena();
  }
  void Rellena() override {
    filas.RemoveAll();
    Carga_Mapas_Lista(visor_, 0, filas);
    // Counts the loaded maps at the head of the list and stops at the first that is not: loaded,
    // loaded, not loaded gives 2. Images and moves rely on the loaded ones coming first.
    cargados_ = 0;
    while (cargados_ < filas.Count() && filas.At(cargados_)->Tiene_Flag(kCargado)) ++cargados_;
  }
  // Rows below cargados_ get image 1, the others image 0.
  int Imagen_Fila(int fila) override { return fila < cargados_ ? 1 : 0; }
  void Comandos(TVectorComandas& l) override { Menu(l, menus_lista::kMapas, nullptr); }
  // Accepting does not end this form: it runs the map's action and stays open for the next one.
  void Acepta_Seleccion() override {
    seleccion = Fila_Seleccionada();
    if (seleccion < 0) return;
    Accion_Mapa_Lista(visor_, filas.At(seleccion));
    // The action may change which maps are loaded and so their order, hence the full refill, with
    // no row selected because the old index may now be another map.
    Rellena();
    Rellena_Lista(-1);
  }
  // The extra button does the same as a double tap on the row.
  void Boton_Extra() override { Acepta_Seleccion(); }
  void Mueve(int paso) override {
    const int f = Fila_Seleccionada();
    const int destino = f + paso;
    // Moves stay among the loaded maps. With cargados_ = 3, row 2 down gives 3 and row 0 up gives
    // -1, both refused. The test of f catches no selection, where -1 + 1 would pass as row 0.
    if (f < 0 || f >= cargados_ || destino < 0 || destino >= cargados_) return;
    Reenvia_Lista(visor_, filas.At(f), paso);
    Rellena();
    // Selects the place the map moved to, so pressing the arrow again moves the same map on.
    Rellena_Lista(destino);
  }

 private:
  int cargados_ = 0;
};

class TForm_Lista_DEMs : public TForm_Lista {
 public:
  TForm_Lista_DEMs(TVisor_Tarvolin_Comun& v, TServiciosLista& s) : TForm_Lista(v, s, kTipoRelieve) {
    titulo = LanguageText("Menu", 63);
    campos = {1601};
    Rellena();
  }
  // The rows are the collection's children, read anew at each call.
  void Rellena() override { Hijos(visor_.Coleccion_Relieves, filas); }
  void Comandos(TVectorComandas& l) override { Menu(l, menus_lista::kRelieves, nullptr); }
};

class TForm_Lista_Moviles : public TForm_Lista {
 public:
  TForm_Lista_Moviles(TVisor_Tarvolin_Comun& v, TServiciosLista& s) : TForm_Lista(v, s, kTipoMovil) {
    titulo = LanguageText("DaviriRev", 84);
    campos = {605, 904, 21, 607};
    Rellena();
  }
  // The vehicles are read from the fleet again after each command, so ones added meanwhile appear.
  void Rellena() override { Hijos(visor_.Flota, filas); }
  void Comandos(TVectorComandas& l) override { Menu(l, menus_lista::kMoviles, nullptr); }
};

class TForm_Lista_Capas : public TForm_Lista {
 public:
  TForm_Lista_Capas(TVisor_Tarvolin_Comun& v, TServiciosLista& s, TMapaVectorialBase& mapa)
      : TForm_Lista(v, s, kTipoCapaPolilineas) {
    titulo = LanguageText("Mapas", 119);
    campos = {1102, 1103, 1104, 1105, 1106, 1112};
    contexto = &mapa;
    // Filled once, here; a map without layers shows an empty list. A command on a layer keeps
    // these rows, and the refill asks for their texts again.
    if (TCapasPolilineas* capas = mapa.Retorna_Capas()) capas->Anyade_Hijos(filas, 0);
  }
  void Comandos(TVectorComandas& l) override { l.Anyade_Comando(151, true, nullptr); }
};

template <class F, class... A>
void Muestra(TVisor_Tarvolin_Comun& v, TServiciosLista& s, A&&... a) {
  // ShowList returns when the dialog has ended, so the form outlives its window and the references
  // passed in are needed no longer than this call.
  F form(v, s, std::forward<A>(a)...);
  form.ShowList();
}

}  // namespace

void Muestra_Lista_Tracks(TVisor_Tarvolin_Comun& v, TServiciosLista& s) { Muestra<TForm_Lista_Tracks>(v, s); }

void Muestra_Lista_Balizas(TVisor_Tarvolin_Comun& v, TServiciosLista& s) {
  Muestra<TForm_Lista_Balizas>(v, s, *v.Retorna_Balizas_Actual());
}

int Elige_Baliza_Track(TVisor_Tarvolin_Comun& v, TServiciosLista& s, TBalizas& balizas) {
  TForm_Lista_Preg_Balizas form("Balizas", 8, v, s, balizas);
  // Answers with the row's index, not the waypoint: a place among the set's children as
  // Anyade_Hijos listed them. -1 means cancelled.
  return form.ShowList() == 1 ? form.seleccion : -1;
}

void Muestra_Lista_Rutas(TVisor_Tarvolin_Comun& v, TServiciosLista& s) { Muestra<TForm_Lista_Rutas>(v, s); }

TRuta* Elige_Ruta(TVisor_Tarvolin_Comun& v, TServiciosLista& s) {
  TForm_Lista_Preg_Rutas form("Rutas", 20, v, s);
  // An OK implies a route was found, as the form does not accept without one.
  return form.ShowList() == 1 ? form.elegida : nullptr;
}

bool Muestra_Edicion_Ruta(TVisor_Tarvolin_Comun& v, TServiciosLista& s, TRuta& ruta) {
  TForm_Edit_Ruta form(v, s, ruta);
  // True for OK. The form works on the route itself and not on a copy, so the result tells how it
  // was closed, not whether the route changed.
  return form.ShowList() == 1;
}

void Muestra_Lista_Mapas(TVisor_Tarvolin_Comun& v, TServiciosLista& s) { Muestra<TForm_Lista_Mapas>(v, s); }

bool Elige_Mapa_Disponible(TVisor_Tarvolin_Comun& v, TServiciosLista& s, const TPuntoCoord& posicion,
                           DString& fichero) {
  TForm_Lista_Mapas_Disp form(v, s, posicion);
  if (form.ShowList() != 1 || form.seleccion < 0) return false;
  // Read while the form and its rows still exist. On a false return `fichero` is left untouched.
  fichero = form.filas.At(form.seleccion)->Nombre();
  return true;
}

void Muestra_Gestor_Mapas(TVisor_Tarvolin_Comun& v, TServiciosLista& s) { Muestra<TForm_Maps_Manager>(v, s); }
void Muestra_Lista_DEMs(TVisor_Tarvolin_Comun& v, TServiciosLista& s) { Muestra<TForm_Lista_DEMs>(v, s); }
void Muestra_Lista_Moviles(TVisor_Tarvolin_Comun& v, TServiciosLista& s) { Muestra<TForm_Lista_Moviles>(v, s); }

void Muestra_Lista_Capas(TVisor_Tarvolin_Comun& v, TServiciosLista& s, TElementoGPS& mapa) {
  // Only a vector map has layers to list; for any other element nothing opens.
  if (auto* vectorial = dynamic_cast<TMapaVectorialBase*>(&mapa)) Muestra<TForm_Lista_Capas>(v, s, *vectorial);
}
