#pragma once
// TElementoGPS: the root of every object of the data model (waypoints, waypoint
// sets, routes, tracks, maps, layers, mobiles, the collections that hold them,
// attachments). It keeps the common record (file name, kind, flags, parent) and
// declares the operations the viewer, the dialogs and the collections call on
// any element, each with a harmless default, so that a class overrides only what
// it can do.
//
// Ownership runs downwards: a parent owns its children and deletes them through
// the virtual destructor; the parent pointer is a plain back link.
//
// Threads: elements are used by the user-interface thread. Where a worker thread
// and the UI thread can both reach an element (the live track, a track being
// recalculated) they take the element lock (TThreadBlockElem, below) around
// every read or write of its points; nothing else in the element is guarded.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/rect.h"

// The map view and the drawing context belong to the drawing layer; elements
// only pass them on, so a declaration is all this layer needs.
class IDCcoord;
class IDCvar;
class TDibIG;

class TFicheroComun;
class TFicheroQJX;
class TItemXML;
class TSalidaGPX;
class TMonitorProc;
class TProyeccion;
class TPuntoCoord;
class TRectProy;
class TValCampo;
class TListaCampos;
class TVecFitxCont;
class TVectorComandas;

// Kind codes of the elements (fixed by the class; never changed afterwards).
enum TipoElemento : uint8_t {
  kTipoTrack = 0,
  kTipoRuta = 1,
  kTipoBaliza = 2,
  kTipoBalizas = 3,
  kTipoRelieve = 6,
  kTipoPolilinea = 7,
  kTipoMapa = 8,
  kTipoCjtoPolilineas = 9,
  kTipoZonaMapa = 10,
  kTipoMovil = 12,
  kTipoCapaPolilineas = 18,
  kTipoMapaVectorial = 20,
  kTipoIndiceMapas = 21,
  kTipoDem = 23,
  kTipoVisor = 24,
  kTipoCjtoCharts = 25,
  kTipoVecVuelos = 26,
  kTipoVecBalizas = 27,
  kTipoVecRutas = 28,
  kTipoRelieves = 29,
  kTipoFlota = 30,
  kTipoCapasPolilineas = 31,
  kTipoShapesDBF = 32,
  kTipoItem = 255,  // attachments, plug-in lists: elements only for fields and menus
};

// Kinds of items dropped on or offered to an element.
enum TipoSoltado : uint8_t {
  kSoltadoPuntoTrack = 33,
  kSoltadoFichero = 36,  // a file, which becomes an attachment
};

// Flag bits of an element.
enum FlagElemento : uint32_t {
  kFlagSinFichero = 0x01,     // no file of its own yet: saving asks for a name
  kFlagGuardarSinPreguntar = 0x02,  // closing saves a modified element at once
  kFlagVisible = 0x04,        // drawn; set at construction
  kFlagModificado = 0x20,     // changed since loaded or saved
};

// What the view hands to Anyade_Limites_Vista: the box to extend, the view's
// projection (may be null) and the projected extent the caller collects.
struct TLimitesVista {
  TRectProy* caja = nullptr;
  TProyeccion* proyeccion = nullptr;
  bool hay_xy = false;  // the x/y extent below has been set
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

class TElementoGPS;

// A list of elements gathered from others (children, descendants): it never owns them.
class TListaElementos : public VectorI<TElementoGPS> {
 public:
  TListaElementos() : VectorI<TElementoGPS>(10, 10, false) {}
};

// The reader/writer lock every element carries (see TThreadBlockElem). A copy of
// an element gets a lock of its own.
class TCerrojoElemento {
 public:
  TCerrojoElemento() = default;
  TCerrojoElemento(const TCerrojoElemento&) {}
  TCerrojoElemento& operator=(const TCerrojoElemento&) { return *this; }
  std::shared_timed_mutex& Mutex() const { return mutex_; }
  // Writers waiting for the lock: new readers hold back while there are any.
  std::atomic<int>& Escritores_Esperando() const { return escritores_esperando_; }

 private:
  mutable std::shared_timed_mutex mutex_;
  mutable std::atomic<int> escritores_esperando_{0};
};

class TElementoGPS {
 public:
  // The marker an error text holds while Guarda and Guarda_Como call each other.
  static constexpr const char* kMarcaGuardado = "wlkdqwpkqiodaweodi13122qwpo";

  TElementoGPS(uint8_t tipo, TElementoGPS* padre);
  virtual ~TElementoGPS();

  // ---- The common record ----
  const DString& Nombre() const { return nombre_; }
  void Pon_Nombre(const char* path) { nombre_.Assign(path); }
  uint8_t Tipo() const { return tipo_; }
  TElementoGPS* Padre() const { return padre_; }
  void Pon_Padre(TElementoGPS* padre) { padre_ = padre; }
  // Whether this element is `todo` or lies within it, by its chain of parents
  // (what a delete of `todo` takes with it); false for a null `todo`.
  bool Es_Parte_De(const TElementoGPS* todo) const;
  // The flags are read and changed whole, one step each: the live track's
  // recorder marks it modified while a save clears the mark and the view reads
  // its visible bit from the same word.
  uint32_t Flags() const { return Palabra_Flags().load(std::memory_order_acquire); }
  bool Tiene_Flag(uint32_t bits) const { return (Flags() & bits) != 0; }
  void Pon_Flag(uint32_t bits, bool on = true) {
    if (on) Palabra_Flags().fetch_or(bits, std::memory_order_acq_rel);
    else Palabra_Flags().fetch_and(~bits, std::memory_order_acq_rel);
  }
  bool Es_Visible() const { return Tiene_Flag(kFlagVisible); }
  const TCerrojoElemento& Cerrojo() const { return cerrojo_; }

  // The element itself when its kind matches, else the nearest ancestor of that
  // kind; null when none.
  TElementoGPS* Ascendiente_Tipo(int tipo);

  // Gives the element a file name made from a pattern holding "%d": a program-wide
  // counter (from 1, never reset) replaces the "%d" as plain text and counts on
  // until the name is of no existing file or folder. False, the name unchanged,
  // when the pattern holds no "%d" or no free name turns up (error says why).
  bool Nombre_Fichero_Libre(const char* patron, DString* error = nullptr);

  // ---- Drawing ----
  // flags: the class's own; 4 is the plain drawing of the map view.
  virtual void Dibuja(IDCcoord* vista, int flags);
  virtual void Dibuja_Seleccion(IDCcoord* vista, const PointI& punto, int indice);

  // ---- Names ----
  virtual DString& Retorna_Descripcion(DString& out);
  virtual DString& Retorna_Nombre(DString& out);
  // The file a save should propose: the file of several elements the element
  // belongs to (Comun_Propio; once that is no longer held whole, a free name
  // beside it, so that the save does not drop what else it holds), else the name.
  virtual DString& Retorna_Fichero_Guardar(DString& out);
  // The file the element may be written over without asking, because it holds
  // nothing the element's save would not write back: the file of several
  // elements it belongs to while its save writes that whole (empty when it
  // would not), else its name, unless it has no file of its own (empty then).
  virtual DString Fichero_Propio();
  // Whether a save must ask for a file: no name, no file of its own, or a file
  // of its own that a save would no longer write whole.
  bool Pide_Nombre_Al_Guardar() { return Tiene_Flag(kFlagSinFichero) || Fichero_Propio().IsEmpty(); }
  // The file of several elements this one was read from with others (null when
  // none): a save into it writes them all back (elements/fichero_comun.h).
  const std::shared_ptr<const TFicheroComun>& Fichero_Comun() const { return fichero_comun_; }
  void Pon_Fichero_Comun(std::shared_ptr<const TFicheroComun> comun) { fichero_comun_ = std::move(comun); }
  // That file while it is still the element's: a set named after it, or a
  // route or track going by its own name (not a path) as it does in the file;
  // null when none, or once the element was saved under a file of its own.
  const TFicheroComun* Comun_Propio() const;
  // What a GPX file held of this element that the program does not model: its
  // own node as read (a route's without its points, a track's without its
  // segments; null when it held nothing more), and the file's document element
  // less its waypoints, routes and tracks. A GPX save merges them back in place
  // (elements/gpx_conservado.h). Nodes read are never changed, so copies share them.
  const std::shared_ptr<const TItemXML>& Leido_GPX() const { return leido_gpx_; }
  void Pon_Leido_GPX(std::shared_ptr<const TItemXML> nodo) { leido_gpx_ = std::move(nodo); }
  const std::shared_ptr<const TItemXML>& Documento_GPX() const { return documento_gpx_; }
  void Pon_Documento_GPX(std::shared_ptr<const TItemXML> nodo) { documento_gpx_ = std::move(nodo); }
  // Appends to a GPX document an empty "wpt", "rte" or "trk" that stands for
  // the element, whose nodes `salida` writes in its place a point at a time
  // (elements/salida_gpx.h); false for an element that a GPX file cannot hold.
  virtual bool Anyade_A_GPX(TItemXML& gpx, TSalidaGPX& salida) const;
  // The points a GPX document of the element holds (a save's progress).
  virtual int64_t Puntos_GPX() const { return 0; }
  virtual void Asigna_Nombre_Defecto() {}
  // icon -1 and no symbol file.
  virtual void Retorna_Icono(int& icono, DString& fichero_simbolo);

  // ---- Loading and saving (results with an error text for the caller to show) ----
  // Back to the empty state without a file: modified clear, no-file set.
  virtual void Vacia();
  // Guarda saves under the element's name (into the file of several elements
  // it belongs to, if any), Guarda_Como to a named file (format by
  // extension); each is defined through the other, so a class overrides one and
  // gets both. A class that overrides neither reports "Save: Command not
  // implemented". A failed save-as keeps the element's old name.
  virtual bool Guarda(DString& error, TMonitorProc* monitor);
  virtual bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor);
  // "Load: Command not implemented".
  virtual bool Lee(const char* fichero, DString& error, TMonitorProc* monitor);
  // By extension; the default calls Lee.
  virtual bool Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  virtual bool Guarda_Stream(TFicheroQJX& stream);
  virtual bool Lee_Stream(TFicheroQJX& stream);
  virtual bool Recarga() { return true; }
  // An empty placeholder that needs no saving.
  virtual bool Es_Vacio() { return false; }
  virtual bool Valida(DString& error);
  virtual bool Se_Puede_Guardar() { return true; }
  virtual bool Es_Formato_Exportacion(const char* fichero);
  virtual void Guarda_Estilo_Defecto() {}

  // ---- Modified mark ----
  // Sets the mark here and on every ancestor.
  virtual void Marca_Modificado();
  virtual bool Esta_Modificado() { return Tiene_Flag(kFlagModificado); }
  // Clears modified and no-file on this element alone.
  virtual void Desmarca_Modificado();

  // ---- Data fields ----
  virtual bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad);
  virtual bool Retorna_Val_Campo_Punto(int campo, int punto, TValCampo& valor, bool bruto, bool con_unidad);
  virtual void Retorna_Lista_Campos(TListaCampos& lista);
  virtual bool Es_Campo_Editable(int campo);
  // Default: Asigna_Val_Campo_Texto with the value's text and number; true.
  virtual bool Asigna_Val_Campo(int campo, const TValCampo& valor);
  virtual void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero);
  // Fills the choices of a field (value = code, text = caption).
  virtual bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones);

  // ---- Geography ----
  virtual void Cambia_Datum(int datum_de, int datum_a);
  virtual bool Anyade_Limites(TRectProy& caja, int flag);
  // Default: Anyade_Limites on the record's box.
  virtual bool Anyade_Limites_Vista(TLimitesVista& vista, int flag);
  virtual bool Retorna_Proyeccion(TProyeccion& out);
  // The position of a point (-1: the element's own); null when none.
  virtual TPuntoCoord* Retorna_Posicion(int punto);
  virtual TVecFitxCont* Retorna_FitxCont(int punto);

  // ---- Children ----
  virtual int Indice_Hijo(const TElementoGPS* hijo);
  virtual int Indice_Elemento(const TElementoGPS* polilinea);
  virtual int Num_Hijos() { return 0; }
  virtual int Tipo_Hijos() { return -1; }
  virtual void Anyade_Hijos(TListaElementos& lista, int flag);
  // Default: Anyade_Hijos.
  virtual void Anyade_Descendientes(TListaElementos& lista, int flag);
  virtual bool Contiene(const TElementoGPS* elemento);
  virtual bool Mueve_Hijo(TElementoGPS* hijo, int desplazamiento);
  // Removed without deleting.
  virtual bool Quita_Hijo(TElementoGPS* hijo);
  // Default: the parent's; false without parent.
  virtual bool Anyade_Elemento(TElementoGPS* item, int flag);
  virtual bool Borra_Elemento(TElementoGPS* item, int flag);
  virtual bool Copia_En(int tipo_destino, TElementoGPS* destino);

  // ---- Editing ----
  virtual int Permite_Edicion(int operacion);
  virtual bool Acepta_Elemento(TElementoGPS* item, bool soltar);
  virtual bool Anyade_Soltado(TElementoGPS* item);
  // Moves the element (indice -1) or one of its points.
  virtual void Mueve_A(const TPuntoCoord& posicion, int indice);
  // Default: error emptied, false. `altitud`: the point's, when one is known
  // (the relief's at the position); none is made up for it.
  virtual bool Inserta_Punto(const TPuntoCoord& posicion, std::optional<float> altitud, int& indice, int& sub_indice,
                             TElementoGPS* insertar, DString& error, TProyeccion* proyeccion);
  virtual bool Busca_Punto(IDCcoord* vista, const PointI& punto, int& vertice);
  virtual bool Borra_Punto(int vertice);
  // Bit mask of the operations the element allows.
  virtual uint32_t Operaciones() { return 0; }
  virtual bool Se_Puede_Mover() { return false; }
  // Security state of a track for an operation: 0 nothing to lose.
  virtual int Estado_Seguridad() const { return 0; }
  virtual bool Cambia_Seguridad(int operacion);
  virtual bool Consulta_Imagen() { return false; }
  virtual bool Tiene_Datos() { return false; }

  // ---- Menu ----
  // Adds the element's own commands; true when it added any.
  virtual bool Construye_Menu(TVectorComandas& lista, int flags);

 protected:
  DString nombre_;
  // Written through Pon_Flag (or before the element is shared).
  uint32_t flags_ = 0;
  std::atomic_ref<uint32_t> Palabra_Flags() const { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(flags_)); }

 private:
  TElementoGPS* padre_;
  uint8_t tipo_;
  TCerrojoElemento cerrojo_;
  std::shared_ptr<const TFicheroComun> fichero_comun_;
  std::shared_ptr<const TItemXML> leido_gpx_;
  std::shared_ptr<const TItemXML> documento_gpx_;
};
