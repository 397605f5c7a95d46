#pragma once
// TRuta: a route, the waypoints travelled in order, each joined to the next by a
// leg. A leg is straight unless the waypoint at its start carries a leg
// polyline (the road or path it follows), which then describes the leg to the
// next waypoint. The route is a waypoint set whose order matters: every
// insertion, deletion, exchange and reversal keeps the leg polylines in step
// with the waypoints (a leg polyline whose ends no longer fit is dropped or
// emptied).
//
// On top of the set: distances that honour the leg polylines, the FAI-triangle
// flag with its cylinder radii and reduced distance, the area, drawing with
// direction arrows, the description and context menu, the flat point index
// over waypoints and leg vertices with its data fields, the route files (own
// RTE text format, GPX rte, IGC task C records) and the progress of a live
// position along the route.
//
// Plane computations (area, bisectors) use one plane for the whole route: the
// UTM zone of the first waypoint (area) or of the waypoint concerned
// (bisector), into which every other point is carried, so a route that crosses
// a zone boundary is measured correctly.
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/dstring.h"
#include "core/temps.h"
#include "core/vectores.h"
#include "elements/balizas.h"
#include "elements/polilinea_coords.h"

class TFicheroQJX;
class TItemXML;
class TPantalla;
class TProyeccion;

// The bisector of a waypoint: a line through its plane position.
struct TBisectriz {
  vector2D origen;     // the waypoint, metres in its UTM zone
  vector2D direccion;  // any length
  // Which side of the line a point of the same plane lies on.
  bool A_La_Derecha(const vector2D& p) const {
    const vector2D d = p - origen;
    return direccion.x * d.y - direccion.y * d.x < 0.0;
  }
};

class TRuta : public TBalizas {
 public:
  // Language texts.
  static constexpr int kTextoNombreRuta = 17;  // section Rutas: the default file name

  explicit TRuta(TElementoGPS* padre = nullptr);
  ~TRuta() override;

  // ---- The route's own record ----
  int32_t tag = -1;           // carried through the route file only
  int32_t ancho_linea = 1;    // pixels
  float ancho_metros = -1.0f; // metres; -1 unset
  TTemps tiempo_declaracion;  // IGC task declaration; unset
  DString id_tarea;           // IGC task number
  int32_t fai = 0;            // 1: FAI triangle
  uint8_t numero_ruta = 1;    // the number a device stores the route under

  // ---- Distances (metres) ----
  // From waypoint `de` to waypoint `a` (clamped); a leg is the straight
  // distance, or its polyline's length when that is longer.
  double Distancia(int de, int a) const;
  double Distancia_Desde_Inicio(int i) const { return Distancia(0, i); }
  // While one of these lives on a thread, the route's distances asked on that
  // thread come from sums of its leg lengths made once: a caller that asks many
  // distances of a route that does not change meanwhile (the navigation after
  // each fix, under the route's lock) pays for the legs once, not for every
  // question. The sums are kept between uses and made again only when the
  // route's change count moved (a waypoint, a leg or the list changed).
  class TDistanciasFijas {
   public:
    explicit TDistanciasFijas(const TRuta& ruta);
    ~TDistanciasFijas();
    TDistanciasFijas(const TDistanciasFijas&) = delete;
    TDistanciasFijas& operator=(const TDistanciasFijas&) = delete;

   private:
    const TRuta* ruta_anterior_;
    const void* sumas_anteriores_;
    std::shared_ptr<const void> sumas_;
  };
  double Distancia_Hasta_Final(int i) const { return Distancia(i, Num_Balizas() - 1); }
  double Longitud_Tramo(int i) const;
  // The route length less each cylinder (first and last waypoint once, the
  // others twice), in single precision.
  double Distancia_FAI() const;
  // Square metres, positive for a clockwise polygon.
  double Area() const;

  // ---- Editing with the legs in step ----
  TBaliza* Anyade_Baliza_En(const TPuntoCoord& posicion, const char* nombre);
  // Attaches p (owned from now on; null: a straight leg) to the leg of waypoint i.
  void Asigna_Polilinea_Tramo(TPolilineaCoords* p, int i);
  // Deletes waypoint i and the leg that ended at it.
  void Borra_Baliza(int i);
  // Exchanges waypoints a and b.
  virtual void Mueve_Baliza(int a, int b);
  // Reverses the route.
  virtual void Invierte();
  // Sets the FAI flag; non-zero also gives the cylinder radii.
  void Pon_FAI(int valor);
  // The route's elevation profile, made empty on the first call.
  TPolilineaCoords* Retorna_Polilinea();
  // The same, null while it was never made.
  const TPolilineaCoords* Polilinea() const { return perfil_.get(); }
  // Empties this route and appends copies of the source's waypoints.
  void Copia_Ruta(const TRuta& origen);

  // ---- Drawing ----
  // The element's drawing on the map view: the full form with no highlighted
  // waypoint, every leg and the waypoints drawn.
  void Dibuja(IDCcoord* vista, int flags) override;
  // Waypoints f to l (l < 0: the last), h the highlighted waypoint (0: none).
  void Dibuja(TPantalla& vista, int h, int flag, int f = 0, int l = -1, bool balizas = true);
  void Dibuja_Tramo_Flecha(TPantalla& vista, PointI a, PointI b);
  void Marca_Baliza(TPantalla& vista, int a);
  // The legs already completed (before the progress index), faded.
  void Dibuja_Tramos(TPantalla& vista, int indice_progreso);

  // ---- Files ----
  bool Abre_RTE(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  bool Lee_RTE(TFicheroQJX& fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  bool Guarda_RTE(DString& error, TMonitorProc* monitor);
  bool Escribe_RTE(TFicheroQJX& fichero, DString& error, TMonitorProc* monitor);
  // The C records of an IGC task; false when the file reports a write error.
  bool Escribe_Declaracion_IGC(TFicheroQJX& fichero, const TTemps& fecha_vuelo);
  void Lee_Declaracion_IGC(const DString& linea, bool primero);
  bool Lee_Tramo_GPX(const TItemXML& rte);

  // ---- Route progress (see ruta_progreso.cpp) ----
  bool Calcula_Progreso(double& indice, double& distancia, const TPuntoCoord& posicion, uint8_t& encontrado,
                        TPuntoCoord& cercano, const TProyeccion* proyeccion);
  bool Bisectriz_Baliza(int a, TBisectriz& out) const;

  // ---- Per-waypoint fields ----
  virtual bool Retorna_Val_Campo_Baliza(int a, int campo, TValCampo& valor, bool bruto, bool con_unidad);

  // ---- Element operations ----
  DString& Retorna_Descripcion(DString& out) override { return Retorna_Descripcion(out, 0); }
  DString& Retorna_Descripcion(DString& out, int64_t sub);
  void Vacia() override;
  // RTE, or GPX: into the file of several elements it was read from, that file
  // whole (elements/fichero_comun.h); into another, the route alone.
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) override;
  // An "rte": the route's name (without a folder or extension when it is a
  // file's) and an "rtept" per waypoint.
  bool Anyade_A_GPX(TItemXML& gpx, TSalidaGPX& salida) const override;
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor) override;
  bool Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) override;
  bool Guarda_Stream(TFicheroQJX&) override { return false; }
  bool Lee_Stream(TFicheroQJX&) override { return false; }
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  int Indice_Hijo(const TElementoGPS* hijo) override;
  bool Copia_En(int tipo_destino, TElementoGPS* destino) override;
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  void Marca_Modificado() override;
  bool Esta_Modificado() override;
  int Permite_Edicion(int operacion) override { return operacion == 2 ? 2 : 0; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Inserta_Punto(const TPuntoCoord& posicion, std::optional<float> altitud, int& indice, int& sub_indice,
                     TElementoGPS* insertar, DString& error, TProyeccion* proyeccion) override;
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  // The insertion with the 64-bit index of the route's callers.
  bool Inserta_Baliza(const TPuntoCoord& posicion, int64_t& n, TElementoGPS* origen, DString& error);

  // ---- Data fields and the flat point index ----
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override { return campo >= 1204 && campo <= 1207; }
  bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) override;
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override;
  int Num_Puntos() override;
  bool Es_Punto_Valido(int) override { return true; }
  bool Rango_Valor(int cantidad, double& minimo, double& maximo, int flags, int primero, int ultimo) override;
  double Distancia_Total() override { return Distancia(0, Num_Balizas() - 1); }
  double Distancia_Hasta(int punto) override;
  double Distancia_Hasta_Sub(int baliza, int sub_punto) override;
  const char* Nombre_Punto(int numero, int indice) override;
  int Indice_Punto_Distancia(double distancia) override;
  bool Descompone_Indice(int indice, int& baliza, int& sub_punto) override;
  bool Retorna_Val_Campo_Subpunto(int campo, int baliza, int sub_punto, TValCampo& valor, int flags) override;
  bool Retorna_Indicador_3() override { return true; }

 private:
  // Gives every leg polyline the route's colour and widths.
  void Estilo_A_Tramos();
  void Estilo_A_Tramo(TPolilineaCoords& p) const;
  // The FAI closing point follows whichever end of the triangle was moved.
  void Ata_Cierre_FAI();
  // A p line: a vertex appended to the leg polyline of waypoint `baliza`.
  void Lee_Linea_P(const DString& linea, int datum, int sistema, int baliza);

  std::unique_ptr<TPolilineaCoords> perfil_;
  // The sums of TDistanciasFijas and what they were made from.
  struct TSumasTramos;
  mutable std::mutex cerrojo_sumas_;
  mutable std::shared_ptr<const TSumasTramos> sumas_;
  // The plane geometry the passing test needs of one waypoint, kept while the
  // change count and the datum stand (a position near a waypoint asks for it
  // at every fix); under cerrojo_sumas_.
  struct TGeometriaPaso;
  mutable std::shared_ptr<const TGeometriaPaso> paso_;
  std::shared_ptr<const TGeometriaPaso> Geometria_Paso(int baliza) const;
  TPuntoCoord inicio_recordado_;  // undefined until the first change
};

// Appends the distance and bearing text of the leg from a to b.
void Texto_Distancia_Rumbo(const TPuntoCoord& a, const TPuntoCoord& b, DString& texto);
