#pragma once
// TBalizas: a waypoint set, the ordered owning list of waypoints that is usually
// one waypoint file. It answers the element operations of a set, finds
// waypoints by name and position, gives unique names, runs the proximity search
// of every GPS fix, and reads and writes its waypoints as XML children (GPX
// "wpt" and "rtept", KML placemarks) and as files.
//
// Files, by extension: WPT, MRK and MMK (the program's own text format; only WPT
// is written), OziExplorer waypoint files (recognised by their first line; read
// only), GPX (read and written), KML and KMZ (read). Every file is written to a
// temporary file in the same folder that replaces the old one only when every
// write worked; a failure or a cancel leaves the old file as it was.
//
// Threads: the user-interface thread, or a loader thread before the set is
// handed to the data model; sets take no element lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/containers.h"
#include "core/dstring.h"
#include "elements/baliza.h"
#include "elements/track_ruta_base.h"
#include "elements/vector_creciente.h"
#include "geodesy/rect_proy.h"

class TIndiceBalizas;
class TItemXML;
class TMonitorProc;

class TBalizas : public TTrackRutaBase {
 public:
  // A set of more waypoints is skipped by the proximity search.
  static constexpr int kMaxProximidad = 2000;
  static constexpr const char* kErrorOzi =
      "Tarvolin cannot save waypoints in the OZI original format. To save in Tarvolin format, select 'Save "
      "Waypoints As'";

  // modo 0: a plain set; 2: the set inside a route (no default file name).
  explicit TBalizas(TElementoGPS* padre = nullptr, int modo = 0);
  ~TBalizas() override;
  TBalizas(const TBalizas&) = delete;
  TBalizas& operator=(const TBalizas&) = delete;

  // ---- The list ----
  int Num_Balizas() const { return balizas_.Count(); }
  // Inserts at indice (-1 at the end); the set becomes the parent. Gives the index.
  int Anyade_Baliza(TBaliza* baliza, int indice = -1, bool marcar = true);
  // A bad index is a fatal container error.
  TBaliza* Retorna_Baliza(int indice) const { return balizas_.At(indice); }
  int Indice_Baliza(const TBaliza* baliza) const { return balizas_.IndexOf(baliza); }
  // Deletes waypoint i (an index outside the list does nothing).
  void Elimina_Baliza(int i) {
    if (i >= 0 && i < balizas_.Count()) balizas_.RemoveAt(i);
    Anota_Cambio();
  }
  // Exchanges the places of two waypoints (valid indexes).
  void Intercambia_Balizas(int a, int b) {
    balizas_.Swap(a, b);
    Anota_Cambio();
  }
  // A count that every change of the list, of a waypoint (through its modified
  // mark), of a leg polyline, of the datum or of the extent moves on: values
  // made from the waypoints stay valid while it stands still, which costs one
  // comparison to know.
  uint64_t Cambios() const { return cambios_.load(std::memory_order_acquire); }
  void Anota_Cambio() { cambios_.fetch_add(1, std::memory_order_acq_rel); }
  // The first waypoint of that name ignoring case; -1 when none.
  int Busca_Baliza(const char* nombre) const;
  bool Contiene_Baliza(const TBaliza& baliza) const;
  // The nearest waypoint by distance method 1 (first of equals); waypoints
  // without a valid position are never nearest; -1 when there is none. A large
  // set searches a tree of its positions, made again on the first search after
  // its change count moved.
  int Baliza_Mas_Cercana(const TPuntoCoord& posicion) const;
  // Gives the waypoint a name no waypoint of the set has: the prefix (default
  // the setting Default_Wpt_Name) and a program-wide counter, "%s%03d".
  void Nombre_Unico(TBaliza& baliza, const char* prefijo = nullptr) const;
  // A new waypoint at the position with a unique name and the symbol, appended
  // and, with a view, drawn on it at once.
  TBaliza* Crea_Baliza(IDCcoord* vista, const TPuntoCoord& posicion, const char* simbolo = nullptr);
  // Appends a copy of every waypoint of the other set.
  void Copia_Balizas(const TBalizas& otro);
  // Moves every waypoint of the other set to the end of this one.
  void Mueve_Balizas(TBalizas& otro);
  // The waypoint with attachments within its radius of the position and nearest
  // to it; null when none, or for an empty set or one above kMaxProximidad.
  TBaliza* Calcula_Proximidades(const TPuntoCoord& posicion);
  // The stored extent (recomputed on load and on every change).
  const TRectProy& Extension() const { return extension_; }
  void Recalcula_Extension();
  // The extent a file header gives, for a set read without its waypoints.
  void Fija_Extension(const TRectProy& caja) {
    extension_ = caja;
    extension_cambios_ = kExtensionAjena;
  }
  // The box of the waypoints in WGS 84 degrees; false for an empty set.
  bool Limites_WGS84(TLimitesGrados& box) const;
  void Lee_Adjunto(const DString& linea);

  // Draws the set (nothing while it is hidden): sets of more than 500 waypoints
  // not while the view moves, nor of more than 20 in a small view; no labels in a
  // small view, while a set of more than 100 moves, or with more than 10
  // waypoints in sight; single dots above 5000. With solo_con_nombre waypoints
  // with neither symbol nor name are left out. Gives the number in sight.
  int Dibuja_Balizas(IDCcoord& vista, bool vista_pequenya, bool solo_con_nombre);

  // ---- XML children ----
  // Reads the children tagged `tag` ("wpt", "rtept" or "Placemark") of a node.
  bool Lee_Balizas_XML(const TItemXML& nodo, const char* tag);
  // One "wpt", "rtept" or "Placemark" node into a new waypoint; false (nothing
  // added) without a position. Readers that stream call it per element,
  // between Empieza_Lectura_XML and Termina_Lectura_XML.
  bool Lee_Baliza_XML(const TItemXML& nodo);
  void Empieza_Lectura_XML() { origen_simple_ = 1; }
  // Drops the symbol look-ups of the reading and recomputes the extent.
  void Termina_Lectura_XML();
  // Appends one child per waypoint (Escribe_Baliza_GPX), with what the file
  // it was read from held of it and the program does not model, in place.
  bool Escribe_Balizas_XML(TItemXML& nodo, const char* tag, DString& error) const;

  // ---- Files ----
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor) override;
  bool Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) override;
  // A GPX file the set was read from with routes or tracks is written whole
  // (elements/fichero_comun.h).
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) override;
  bool Anyade_A_GPX(TItemXML& gpx, TSalidaGPX& salida) const override;
  int64_t Puntos_GPX() const override { return balizas_.Count(); }
  bool Abre_WPT(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  bool Lee_WPT(TFicheroQJX& fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  bool Lee_WPT_Ozi(const DString& primera, TFicheroQJX& fichero, DString& error);
  bool Guarda_Fichero_WPT(const char* fichero, DString& error, TMonitorProc* monitor);
  bool Guarda_WPT(TFicheroQJX& fichero, TMonitorProc* monitor);
  bool Lee_GPX(const char* fichero, DString& error);
  bool Guarda_GPX(DString& error, TMonitorProc* monitor);
  bool Lee_Base_Datos(const char* fichero, DString& error);
  bool Origen_Ozi() const { return origen_ozi_ != 0; }
  bool Origen_Simple() const { return origen_simple_ != 0; }
  const DString& Base_Datos() const { return base_datos_; }

  // ---- Element operations ----
  // Dibuja: the set with labels, only for the plain drawing (flags 4).
  void Dibuja(IDCcoord* vista, int flags) override;
  TVecFitxCont* Retorna_FitxCont(int) override { return adjuntos_; }
  void Vacia() override;
  bool Guarda_Stream(TFicheroQJX&) override { return false; }
  bool Lee_Stream(TFicheroQJX&) override { return false; }
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  bool Copia_En(int tipo_destino, TElementoGPS* destino) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  int Num_Hijos() override { return Num_Balizas(); }
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  bool Se_Puede_Guardar() override { return true; }
  bool Es_Formato_Exportacion(const char*) override { return false; }
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override { return campo == 1804 || campo == 1805; }
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override;
  bool Mueve_Hijo(TElementoGPS*, int) override { return false; }
  bool Tiene_Datos() override { return true; }
  void Asigna_Nombre_Defecto() override;
  bool Contiene(const TElementoGPS* elemento) override;
  void Marca_Modificado() override;
  bool Esta_Modificado() override;
  void Desmarca_Modificado() override;
  int Permite_Edicion(int) override { return 3; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Anyade_Soltado(TElementoGPS*) override { return false; }
  bool Quita_Hijo(TElementoGPS* hijo) override;
  uint32_t Operaciones() override { return 15; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  int Num_Puntos() override { return Num_Balizas(); }

 protected:
  // A set that is an element of another kind (a route is kind 1): the dialogs,
  // the drop checks and the copies go by the kind, so each class gives its own.
  TBalizas(TElementoGPS* padre, int modo, uint8_t tipo);
  // A waypoint moved inside the modified mark of an addition: the extent is
  // made again in full.
  void Extension_Cambiada() { extension_ensanchada_ = false; }

 private:
  // Reads the Placemarks found anywhere below a KML element (Document, Folder or any other).
  void Lee_Carpeta_KML(const TItemXML& carpeta);

  int modo_;
  int origen_ozi_ = 0;
  TRectProy extension_;
  // The change count at which the extent was last made over exactly the list;
  // kExtensionAjena while it is a header's or is being read.
  static constexpr uint64_t kExtensionAjena = ~uint64_t{0};
  uint64_t extension_cambios_ = kExtensionAjena;
  // Set only while the modified mark of a marked append runs: the extent
  // already holds the added waypoint and nothing else changed.
  bool extension_ensanchada_ = false;
  DString base_datos_;  // the database named by a D line; empty when none
  TVecFitxCont* adjuntos_ = nullptr;
  uint8_t origen_simple_ = 0;
  // The set held waypoints when it was last read or saved: emptying it since
  // is a change to save, wherever it came from.
  bool tenia_balizas_ = false;
  VectorCreciente<TBaliza> balizas_{20, 10};
  std::atomic<uint64_t> cambios_{0};
  // The tree of Baliza_Mas_Cercana and the change count it was made at.
  struct TIndiceCercania {
    uint64_t cambios;
    std::shared_ptr<const TIndiceBalizas> indice;
  };
  mutable std::mutex cerrojo_indice_;
  mutable std::shared_ptr<const TIndiceCercania> indice_;
  // GPX symbol names already looked up while a file is read, and their names.
  std::unordered_map<std::string, DString> simbolos_gpx_;
};

// The GPX children the program writes of one waypoint: lat and lon (WGS 84),
// ele, time, name, cmt, desc, the link and sym, in the order of the GPX schema;
// without simbolo_defecto, no sym for the default symbol (the settings').
void Escribe_Baliza_GPX(const TBaliza& baliza, TItemXML& nodo, bool simbolo_defecto = true);
// The same merged with what the waypoint's file held of it (its node as read).
void Escribe_Baliza_GPX_Leida(const TBaliza& baliza, TItemXML& nodo);
