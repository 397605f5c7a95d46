#pragma once
// TMapa: a map of the data model, element kind 8: a calibrated picture of the
// ground (an image, an attached vector map, or a group of sub-maps) with its
// projection, datum, border and display limits.
//
// The calibration (calibracion.cpp) fits a plane transform from the projected
// calibration positions (plus the offset) to "work pixels" (x, -y), so that the
// transform keeps the orientation of the projected plane; every conversion
// between positions, pixels and the screen goes through it. The files that
// describe a map (the definition text and its older line format, the
// OziExplorer calibration file, the binary record of the map index) are read and
// written in definicion_texto.cpp, mapa_ozi.cpp and imp_binario.cpp.
//
// Paths named inside a map file are taken only inside the map file's folder
// tree, except an image that is a plain image file the user can read; the path
// the user opens is taken as given.
//
// Threads: the user-interface thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/matriz.h"
#include "core/temps.h"
#include "elements/mapa.h"
#include "raster/mapa_adjunto.h"

class TDibIGformat;
class TFicheroQJX;

class TMapa : public TChartBase {
 public:
  // The program's version, which "ReqVersion" of a definition is held against.
  static constexpr int kVersionPrograma = 261;
  // Deepest chain of definitions read through "File" and package layers, and of
  // sub-map records nested in a binary record.
  static constexpr int kProfundidadMaxima = 8;
  // Most calibration points a binary record may hold.
  static constexpr int kPuntosMaximos = 1000;

  explicit TMapa(TElementoGPS* padre = nullptr, uint8_t tipo = kTipoMapa);
  ~TMapa() override;

  // ---- Fields of the open map ----
  uint8_t marca_indice = 0;
  int64_t memoria = -1;          // "MemoryUse", bytes; -1 unknown
  uint8_t remoto = 0;            // "Remote"
  TMatriz3 directa;              // projected (+offset) to work pixels
  TMatriz3 inversa;
  double error_calibracion = 0.0;  // mean check-point error / larger side
  uint8_t mundo = 0;             // spans the whole world
  std::unique_ptr<TMapaAdjunto> adjunto;
  uint8_t tolerancia_transparente = 0;
  double recarga = 0.0;          // seconds; 0 never
  TTemps hora_carga;
  std::unique_ptr<TDibIGformat> visor;
  int32_t calibracion_proyectada = 0;  // the points were given in the map's projection
  // The view told to redraw when a threaded read of the image ends; set on the
  // user-interface thread, read by the reader threads.
  std::atomic<IDCcoord*> vista_avisar{nullptr};
  // The share of the image's tiles in sight that are loaded (0 to 1), written
  // by the reader threads too.
  std::atomic<double> progreso_carga{1.0};
  double valor_decodificador = -1.0;
  uint8_t mapa_rectangulo = 0;   // calibrated from a rectangle, no image of its own
  float max_metros_pixel = -1.0f;  // "MaxZoomLevel"
  float min_metros_pixel = -1.0f;  // "MinZoomLevel"
  // "VectorMapDatum": the datum of the vector map's coordinates, which are taken
  // to the current datum as they are read; -1: the map's datum.
  int32_t datum_vectorial = -1;

  // ---- Map operations ----
  uint32_t Actualiza_Tipo(uint32_t tipo) override;
  void Actualiza_Tipo() { tipo_bits = Actualiza_Tipo(tipo_bits); }
  bool Tiene_Visor() override { return visor != nullptr; }
  bool Tiene_Mapa_Vectorial() override { return adjunto != nullptr; }
  bool Tiene_Objeto() override { return adjunto != nullptr; }
  bool Objeto_Sustituye_Mapa() override { return Vectorial_Autonomo(); }
  // The attached object; when none, one is created for the vector map file
  // (null when that cannot be done).
  TMapaAdjunto* Crea_Mapa_Vectorial();
  bool Vectorial_Autonomo();
  void Vacia_Mapa();
  int64_t Memoria_Estimada() override;
  int64_t Memoria_Ocupada() override { return Memoria_Ocupada(false); }
  int64_t Memoria_Ocupada(bool con_estimada);
  void Completa_Bits_Pixel();
  TChartBase* Busca_Submapa(TChartBase* mapa);
  const TProyeccion& Proyeccion_Vista() const { return proyeccion_vista ? *proyeccion_vista : proyeccion; }
  bool Nombre_Menor(const TMapa& otro) const { return nombre_.Compare(otro.nombre_) < 0; }
  bool Mismo_Nombre(const TElementoGPS& otro) const { return nombre_.Compare(otro.Nombre()) == 0; }
  // Raises the element's modified flag; with a fast vector map attached the map
  // is never marked (its files are read-only).
  void Marca_Modificado() override;

  // ---- Calibration and transforms ----
  bool Calcula_Calibracion(DString& error);
  bool Ajusta_Calibracion();
  bool Error_Calibracion(DString& error);
  bool Recalcula_Desde_Proyectadas(DString& error);
  bool Calibra_Desde_Vectorial();
  bool Calibra_Por_Rectangulo(const TPuntoCoord& esquina1, const TPuntoCoord& esquina2, double ancho_pixeles,
                              double alto_pixeles, const TProyeccion* proyeccion_dada);
  bool Coord_a_Pixel(const TPuntoCoord& posicion, vector2D& pixel) const;
  bool Pixel_a_Coord(const vector2D& pixel, TPuntoCoord& posicion) const;
  bool Pixel_a_Pantalla(IDCcoord* vista, const vector2D& pixel, vector2D& pantalla) const;
  bool Pantalla_a_Pixel(IDCcoord* vista, const vector2D& pantalla, vector2D& pixel) const;
  bool Pantalla_a_Pixeles(IDCcoord* vista, const vector2D* pantalla, vector2D* pixeles) const;
  bool Esquinas_Pantalla(IDCcoord* vista, vector2D* pantalla, double margen) const;
  bool Esquinas_Proy(TPuntoCoord* esquinas) const;
  bool Puntos_Medios_Proy(TPuntoCoord* puntos_medios) const;
  void Rect_Imagen_Proy(BoxD& caja);
  bool Contiene_Punto(const TPuntoCoord& posicion, int modo) override;
  // The place at a position (current datum): the attached object's
  // identification, or without one the image reader's place text (in the
  // record's road or place name); false without either or when none answers.
  bool Geocodifica(const TPuntoCoord& posicion, TDireccion& direccion, const TVistaLugar& vista) override;
  // The positions at a kilometre of a road (the query's road name and
  // kilometre) that the attached object finds, appended to `resultado`; 1 when
  // one was found, 0 otherwise and without an attached object.
  int Busca_Punto_Kilometrico(const TDireccion& consulta, VectorP<TDireccion>& resultado);
  double Calcula_Escala() const;  // pixels per metre
  double Escala();                // pixels per metre
  double Escala_Metros_Pixel() override;
  void Calcula_Mundo();
  double Angulo_Pantalla(IDCcoord* vista) const;
  double Angulo_Imagen(IDCcoord* vista) override { return Angulo_Pantalla(vista); }
  void Matriz_Vista_Imagen(TMatriz3& matriz, double& angulo) const;

  // ---- Files ----
  bool Lee_Definicion(const char* fichero, DString& error);
  bool Lee_Definicion_Texto(const char* fichero, TFicheroQJX& f, DString& error, bool& aceptada);
  bool Escribe_Definicion(TFicheroQJX& f);
  bool Guarda_IMP(const char* fichero, DString& error);
  bool Lee_Ozi(const char* fichero, DString& error);
  // Written with version 8; an older version writes only that version's fields.
  bool Escribe_IMP_Binario(TFicheroQJX& f, int version = 8);
  bool Lee_IMP_Binario(TFicheroQJX& f, DString& error);
  bool Guarda_Vectorial(const char* fichero, DString& error, TMonitorProc* monitor);
  // Opens the vector map part (the map's vector map file with its layer
  // definition file) and calibrates the map from it. flags 2: a reload. With
  // a monitor the open runs at once, otherwise as a slow task.
  bool Abre_Vectorial(int flags, DString& error, bool segundo_plano, TMonitorProc* monitor);
  // A vector map file opened as a map of its own: its outline and extent.
  bool Abre_Vectorial_Como_Mapa(const char* fichero, DString& error, TMonitorProc* monitor);
  // A path named inside the map file `referencia`, resolved against its folder:
  // false with the error text when it leads outside that folder tree (by its
  // text or through a link) or names a device, a FIFO or a socket.
  static bool Resuelve_Ruta_Interna(const char* referencia, const DString& ruta, DString& out, DString& error);
  // The same for the map's image, which may also lie outside the tree when it
  // is a plain image file the user can read, in no hidden folder.
  static bool Resuelve_Ruta_Imagen(const char* referencia, const DString& ruta, DString& out, DString& error);

  // ---- Loading for display ----
  // Loads the image and the vector map (or every sub-map of a group, which is
  // then calibrated on their joint extent). `falta_imagen` tells that the image
  // file was not found; `segundo_plano` lets the open run in the background.
  virtual bool Carga(int flags, DString& error, bool& falta_imagen, bool segundo_plano, TMonitorProc* monitor);
  bool Abre_Imagen(DString& error, bool segundo_plano, bool& falta_imagen, TMonitorProc* monitor);
  // The image file as it is opened: addresses as they stand (http and https
  // ones only while the setting Allow_Online_Map_Images is on), files through
  // Resuelve_Ruta; false without image file or when the path is refused (the
  // reason in `error`).
  bool Ruta_Imagen(DString& ruta, DString* error = nullptr);
  // The image path named by this map, resolved against the map file's folder:
  // an absolute path that is gone is taken by its file name there. False, with
  // the reason, for a path Resuelve_Ruta_Imagen refuses.
  bool Resuelve_Ruta(const DString& ruta, DString& out, DString& error) const;
  // 3: an address image open without a reader; 2: a remote map; else 0.
  int Estado_Carga() const;
  // Why the last Abre or Recarga failed.
  DString error_carga;

  // ---- Drawing ----
  // Shown, and the view's metres per pixel within the display-scale limits
  // (a limit of -1 or 0 is none).
  bool Visible_A_Escala(double metros_pixel) const;
  // What the map collection asks while it draws: overlay, vector overlay, an
  // unused flag, and the opacity.
  void Modo_Transparencia(bool& superpuesto, bool& vectorial, bool& tercero, int& opacidad_out) const;
  // The image, the attached object's polylines and the child elements; whether
  // the image was drawn or an object is attached.
  bool Dibuja_Contenido(IDCcoord* vista, DString& texto, int palabra1, int palabra2, TMonitorProc* monitor,
                        TParamsLeeRaster* peticion, int flag);
  // The image through its viewer into the view, turned, in perspective or with
  // the request's transparent colour; true when something was drawn (or the
  // image lies turned and cannot be drawn on this view).
  bool Dibuja_Imagen(IDCcoord* vista, TMonitorProc* monitor, int flag, TParamsLeeRaster* peticion);
  // The border: red for flag 1, blue for flag 2, else the setting's colour.
  void Dibuja_Borde(IDCcoord* vista, int flags);
  // The read request's point callback: the screen point of an image point and
  // the screen pixels per image pixel there.
  static bool Escala_Pantalla(std::intptr_t contexto, const vector2D& pixel, vector2D& pantalla, double& escala);
  // The read request's listener: at the end of a threaded read, the progress
  // and a redraw notice posted to the view.
  static void Fin_Lectura(std::intptr_t contexto, float valor);
  // Once it returns, no read of this map's tiles or its sub-maps' notifies
  // `vista` (the notices run under the tile cache's lock, taken here): for a
  // view that goes before its maps.
  void Deja_De_Avisar(IDCcoord* vista);

  // ---- Outline ----
  // The kind of the border polyline: a closed line, drawn closed, not filled.
  static constexpr int8_t kBordeCerrado = 6;
  // The bitmap polygon becomes the four image corners when empty; then the border follows it.
  void Poligono_Imagen_Defecto();
  // The border from the bitmap polygon's pixels (altitude -1), emptied when a
  // pixel has no position; nothing for a vector map or an empty polygon.
  void Borde_Desde_Poligono();
  // The bitmap polygon from the border's positions.
  void Poligono_Desde_Borde();

  // ---- Element operations ----
  using TChartBase::Dibuja;
  // flags other than 0 draw the border; flag 4 draws the content.
  void Dibuja(IDCcoord* vista, DString& texto, int flags, bool paso, TParamsLeeRaster* peticion) override;
  void Dibuja(IDCcoord* vista, int flags) override;
  bool Abre(int modo, void* argumentos, bool& marca) override;
  DString& Retorna_Descripcion(DString& out) override;
  DString& Retorna_Nombre(DString& out) override;
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) override;
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor) override;
  bool Es_Vacio() override;
  DString& Retorna_Fichero_Guardar(DString& out) override;
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Anyade_Hijos(TListaElementos&, int) override {}
  int Num_Hijos() override { return 0; }
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  bool Se_Puede_Guardar() override;
  bool Es_Formato_Exportacion(const char*) override { return false; }
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override;
  bool Asigna_Val_Campo(int, const TValCampo&) override { return true; }
  bool Mueve_Hijo(TElementoGPS* hijo, int desplazamiento) override;
  bool Consulta_Imagen() override { return false; }
  bool Tiene_Datos() override { return true; }
  bool Contiene(const TElementoGPS* elemento) override;
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Anyade_Soltado(TElementoGPS*) override { return false; }
  bool Quita_Hijo(TElementoGPS* hijo) override;
  uint32_t Operaciones() override { return 15; }
  bool Recarga() override;
  bool Retorna_Proyeccion(TProyeccion& out) override;
  // flags: the mode in the low byte, the flag in bit 8.
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  virtual bool Es_Indice() { return false; }

 private:
  // The reading state of one chain of definitions: the files open in it (by
  // their normalised paths) and how deep it is.
  struct TLectura {
    std::set<std::string> abiertos;
    int profundidad = 0;
  };
  bool Lee_Con(const char* fichero, DString& error, TLectura& lectura, TMonitorProc* monitor = nullptr);
  bool Lee_Definicion_Memoria(const char* fichero, const DString& texto, DString& error, TLectura& lectura);
  // After a map object's files are read: the fit, the whole-world flag and the
  // kind bits.
  bool Termina_Lectura(DString& error);
  bool Lee_Definicion_Con(const char* fichero, DString& error, TLectura& lectura);
  bool Lee_Texto(const char* fichero, TFicheroQJX& f, DString& error, bool& aceptada, TLectura& lectura);
  bool Lee_Formato_Antiguo(const char* fichero, TFicheroQJX& f, const DString& primera, DString& error);
  bool Lee_Capas_Paquete(const char* fichero, TFicheroQJX& f, DString& error, TLectura& lectura);
  bool Lee_Capa_GPX(const char* ruta, DString& error);
  bool Lee_IMP_Binario_Con(TFicheroQJX& f, DString& error, int profundidad);
  bool Calibra_Ozi(DString& error);
  bool Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad);
  bool Rect_Pantalla(IDCcoord* vista, int ancho_fuente, int alto_fuente, RectI& pantalla, RectI& origen) const;
  bool Matriz_Pixel_Pantalla(IDCcoord* vista, TMatriz3& matriz);
  bool Abre_Fichero_Vectorial(TMapaAdjunto& objeto, DString& error, TMonitorProc* monitor);
};

// A new map definition `fichero` (an .IMP) naming its image or its vector map
// (a path beside it) in the projection and datum given, written through a
// temporary file; false with `error` when it could not be. A vector map's
// datum, when not the current one, is the definition's "VectorMapDatum": the
// definition itself is on the current datum, and opens.
bool Guarda_Definicion_Nueva(const char* fichero, const DString& imagen, const DString& vectorial,
                             const TProyeccion& proyeccion, int datum, DString& error);
