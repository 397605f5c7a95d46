/*
 * Gives elements their fallback behaviour: many operations simply decline or answer empty, so
 * callers can use them on an element of another kind. Some defaults do real work through another
 * virtual method, so that one override serves two entry points: Guarda and Guarda_Como call each
 * other, Lee_Fichero calls Lee, and the view's limits come from Anyade_Limites. Adding, deleting
 * and the modified mark climb the parent chain instead. Where a save goes depends on the name, the
 * no-file flag and the shared file taken together.
 */
#include "elements/elemento_gps.h"

#include <atomic>

#include "core/filenames.h"
#include "elements/fichero_comun.h"
#include "elements/valcampo.h"

namespace {

// One counter for the whole program: names made from a pattern never repeat
// within a run.
std::atomic<int> g_contador_nombres{1};

// How far the free-name search counts before it gives up.
constexpr int kMaxIntentosNombre = 100000;

}  // namespace

TElementoGPS::TElementoGPS(uint8_t tipo, TElementoGPS* padre) : flags_(kFlagVisible), padre_(padre), tipo_(tipo) {}

TElementoGPS::~TElementoGPS() = default;

TElementoGPS* TElementoGPS::Ascendiente_Tipo(int tipo) {
  // Starts at the element itself and climbs to a null parent, so the parent links must never form
  // a ring.
  for (TElementoGPS* e = this; e != nullptr; e = e->padre_)
    if (e->tipo_ == tipo) return e;
  return nullptr;
}

bool TElementoGPS::Nombre_Fichero_Libre(const char* patron, DString* error) {
  const DString plantilla(patron);
  // Only the first "%d" is replaced: with "/t/ruta%d.gpx" and the counter at 7 the candidate is
  // "/t/ruta7.gpx", and if that exists a later number is tried.
  const int marca = plantilla.FindText("%d");
  if (marca < 0) {
    if (error) error->Assign("No number mark in the file name pattern");
    return false;
  }
  // The number is put in as text: the rest of the pattern (a folder, a language
  // text) may hold '%' and is never used as a format.
  const DString antes = plantilla.Substring(0, marca);
  const DString despues = plantilla.Substring(marca + 2, plantilla.Length());
  for (int intento = 0; intento < kMaxIntentosNombre; ++intento) {
    DString candidato(antes);
    // fetch_add hands out each number once, even across threads; a number that met an existing
    // file is used up too.
    candidato.AppendInt(g_contador_nombres.fetch_add(1));
    candidato.Append(despues);
    if (!FileExists(candidato.Text()) && !DirectoryExists(candidato.Text())) {
      nombre_ = candidato;
      return true;
    }
  }
  if (error) {
    error->Assign("No free file name for ");
    error->Append(patron);
  }
  return false;
}

void TElementoGPS::Dibuja(IDCcoord*, int) {}
void TElementoGPS::Dibuja_Seleccion(IDCcoord*, const PointI&, int) {}

DString& TElementoGPS::Retorna_Descripcion(DString& out) {
  out.Clear();
  return out;
}

DString& TElementoGPS::Retorna_Nombre(DString& out) {
  out.Clear();
  return out;
}

DString& TElementoGPS::Retorna_Fichero_Guardar(DString& out) {
  // While the shared file applies, nombre_ may be a mere title such as "Ruta 1", which is no path
  // to save to.
  if (const TFicheroComun* comun = Comun_Propio()) out = Fichero_Guardar_Comun(*comun);
  else out.Assign(nombre_);
  return out;
}

DString TElementoGPS::Fichero_Propio() {
  // A shared file that is no longer complete gives an empty string rather than nombre_, which
  // makes Pide_Nombre_Al_Guardar answer true.
  if (const TFicheroComun* comun = Comun_Propio()) return Fichero_Comun_Completo(*comun) ? comun->Fichero() : DString();
  return Tiene_Flag(kFlagSinFichero) ? DString() : nombre_;
}

const TFicheroComun* TElementoGPS::Comun_Propio() const {
  const TFicheroComun* comun = fichero_comun_.get();
  if (comun == nullptr) return nullptr;
  // With the shared file "/a/x.gpx", the names "/a/x.gpx" and "Ruta 1" still belong to it, while
  // "/a/y.gpx" gives null. A leading slash is the whole test for a path.
  return nombre_ == comun->Fichero() || nombre_.Text()[0] != '/' ? comun : nullptr;
}

bool TElementoGPS::Anyade_A_GPX(TItemXML&, TSalidaGPX&) const { return false; }

void TElementoGPS::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = -1;
  fichero_simbolo.Clear();
}

// Only the flags change here: the name, the shared file and the GPX nodes stay, and a class with
// contents has to empty them in its override.
void TElementoGPS::Vacia() {
  Pon_Flag(kFlagModificado, false);
  Pon_Flag(kFlagSinFichero);
}

namespace {

constexpr const char* kSinGuardar = "Save: Command not implemented";

// The end of one half of the Guarda/Guarda_Como pair: a failure that nobody
// explained becomes "not implemented".
bool ResultadoGuardado(bool ok, DString& error) {
  if (ok) return true;
  // The marker still in place means that the save failed without writing a text; a text it did
  // write is kept.
  if (error.Compare(TElementoGPS::kMarcaGuardado) == 0) error.Assign(kSinGuardar);
  return false;
}

}  // namespace

bool TElementoGPS::Guarda(DString& error, TMonitorProc* monitor) {
  // Finding the marker here means that the default Guarda_Como called back, so neither method is
  // overridden; returning now stops an endless recursion.
  if (error.Compare(kMarcaGuardado) == 0) {
    error.Assign(kSinGuardar);
    return false;
  }
  error.Assign(kMarcaGuardado);
  const TFicheroComun* comun = Comun_Propio();
  // A copy, because Guarda_Como may assign nombre_ while it is still using the path it was given.
  const DString fichero(comun != nullptr ? comun->Fichero() : nombre_);
  return ResultadoGuardado(Guarda_Como(fichero.Text(), error, monitor), error);
}

bool TElementoGPS::Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) {
  if (error.Compare(kMarcaGuardado) == 0) {
    error.Assign(kSinGuardar);
    return false;
  }
  error.Assign(kMarcaGuardado);
  DString anterior(nombre_);
  // The name is set before the save because Guarda receives no path: an override finds its target
  // in the element.
  nombre_.Assign(fichero);
  const bool ok = ResultadoGuardado(Guarda(error, monitor), error);
  // Nothing was written under the new name: the element keeps its file.
  if (!ok) anterior.MoveTo(nombre_);
  return ok;
}

bool TElementoGPS::Lee(const char*, DString& error, TMonitorProc*) {
  error.Assign("Load: Command not implemented");
  return false;
}

// The header-only request is not passed on to Lee; a class that can read just the header has to
// override this method.
bool TElementoGPS::Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool) {
  return Lee(fichero, error, monitor);
}

bool TElementoGPS::Guarda_Stream(TFicheroQJX&) { return false; }
bool TElementoGPS::Lee_Stream(TFicheroQJX&) { return false; }
bool TElementoGPS::Valida(DString&) { return true; }
bool TElementoGPS::Es_Formato_Exportacion(const char*) { return false; }

// The call on the parent is virtual, so an ancestor's override takes part and decides whether the
// mark climbs further.
void TElementoGPS::Marca_Modificado() {
  Pon_Flag(kFlagModificado);
  if (padre_) padre_->Marca_Modificado();
}

// Both bits are cleared in one atomic step. Ancestors marked by Marca_Modificado keep their mark
// until they clear it themselves.
void TElementoGPS::Desmarca_Modificado() { Pon_Flag(kFlagModificado | kFlagSinFichero, false); }

bool TElementoGPS::Retorna_Val_Campo_Global(int, TValCampo&, bool, bool) { return false; }
bool TElementoGPS::Retorna_Val_Campo_Punto(int, int, TValCampo&, bool, bool) { return false; }
void TElementoGPS::Retorna_Lista_Campos(TListaCampos&) {}
bool TElementoGPS::Es_Campo_Editable(int) { return false; }

// The result is true whatever the field, even where Asigna_Val_Campo_Texto is the empty default.
bool TElementoGPS::Asigna_Val_Campo(int campo, const TValCampo& valor) {
  Asigna_Val_Campo_Texto(campo, valor.texto.Text(), valor.valor);
  return true;
}

void TElementoGPS::Asigna_Val_Campo_Texto(int, const char*, double) {}
bool TElementoGPS::Retorna_Opciones_Campo(int, VectorP<TValCampo>&) { return false; }

void TElementoGPS::Cambia_Datum(int, int) {}
bool TElementoGPS::Anyade_Limites(TRectProy&, int) { return false; }

// Only the box takes part: the projection and the x/y extent stay as they came, and hay_xy is not
// set here.
bool TElementoGPS::Anyade_Limites_Vista(TLimitesVista& vista, int flag) {
  return vista.caja != nullptr && Anyade_Limites(*vista.caja, flag);
}

bool TElementoGPS::Retorna_Proyeccion(TProyeccion&) { return false; }
TPuntoCoord* TElementoGPS::Retorna_Posicion(int) { return nullptr; }
TVecFitxCont* TElementoGPS::Retorna_FitxCont(int) { return nullptr; }

int TElementoGPS::Indice_Hijo(const TElementoGPS*) { return -1; }
int TElementoGPS::Indice_Elemento(const TElementoGPS*) { return -1; }
void TElementoGPS::Anyade_Hijos(TListaElementos&, int) {}
// Goes one level down only; a class whose children have children of their own must override it to
// list them too.
void TElementoGPS::Anyade_Descendientes(TListaElementos& lista, int flag) { Anyade_Hijos(lista, flag); }
bool TElementoGPS::Contiene(const TElementoGPS*) { return false; }

bool TElementoGPS::Es_Parte_De(const TElementoGPS* todo) const {
  if (todo == nullptr) return false;
  for (const TElementoGPS* e = this; e != nullptr; e = e->padre_)
    if (e == todo) return true;
  return false;
}
bool TElementoGPS::Mueve_Hijo(TElementoGPS*, int) { return false; }
bool TElementoGPS::Quita_Hijo(TElementoGPS*) { return false; }

// Each parent without an override passes the request further up; the first one that overrides it
// answers, and an element without a parent refuses.
bool TElementoGPS::Anyade_Elemento(TElementoGPS* item, int flag) {
  return padre_ != nullptr && padre_->Anyade_Elemento(item, flag);
}

bool TElementoGPS::Borra_Elemento(TElementoGPS* item, int flag) {
  return padre_ != nullptr && padre_->Borra_Elemento(item, flag);
}

bool TElementoGPS::Copia_En(int, TElementoGPS*) { return false; }

int TElementoGPS::Permite_Edicion(int) { return 0; }
bool TElementoGPS::Acepta_Elemento(TElementoGPS*, bool) { return false; }
bool TElementoGPS::Anyade_Soltado(TElementoGPS*) { return false; }
void TElementoGPS::Mueve_A(const TPuntoCoord&, int) {}

// Refuses with an empty error, so that a text left from an earlier call is not taken for the
// reason.
bool TElementoGPS::Inserta_Punto(const TPuntoCoord&, std::optional<float>, int&, int&, TElementoGPS*, DString& error,
                                 TProyeccion*) {
  error.Clear();
  return false;
}

bool TElementoGPS::Busca_Punto(IDCcoord*, const PointI&, int&) { return false; }
bool TElementoGPS::Borra_Punto(int) { return false; }
// True, unlike the defaults around it: with the default Estado_Seguridad of 0 there is nothing to
// lose, so the operation may go on.
bool TElementoGPS::Cambia_Seguridad(int) { return true; }
bool TElementoGPS::Construye_Menu(TVectorComandas&, int) { return false; }
