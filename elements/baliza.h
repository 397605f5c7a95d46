#pragma once
// TBaliza: one waypoint, a named position with a comment, a symbol, a label
// style, a proximity radius, attached files and optional extra fields. Its
// waypoint set (TBalizas) owns it and is its parent.
//
// Text forms (the program's own waypoint file and the foreign ones):
//   W  <name> <zone> <coord> <coord> 27-MAR-62 00:00:00 <altitude> <comment>
//   w <symbol>,<text pos>,<max scale>,<background>,<text colour>,<transparent>,
//     <label flags>,<link>,<radius>,<database id>
//   t "<face>",<height>,<italic>,<underline>,<pitch and family>, <weight>
//   m,<name>,<comment>,<zone>,<coord>,<coord>,<altitude>,<symbol>,...   (read only)
//   the OziExplorer waypoint line (read only)
// Writers replace ';' (which starts a comment for the line reader) and line
// breaks inside free texts, so that every line written reads back; a link keeps
// its meaning by writing ';' and ',' as %3B and %2C.
//
// Positions are in the current datum; the altitude is in metres, kSinAltitud
// (or anything at or below -9998) when unknown.
#include <cstdint>

#include "core/dstring.h"
#include "core/rect.h"
#include "core/temps.h"
#include "elements/elemento_gps.h"
#include "geodesy/puntos.h"

class IDCcoord;
class TDibIGGirable;
class TFicheroQJX;
class TPolilineaCoords;
struct TLogFont;

// The program that opens web addresses (default "xdg-open"; tests put a recorder).
void Pon_Programa_Enlaces(const char* programa);

class TBaliza : public TElementoGPS {
 public:
  static constexpr float kSinAltitud = -9999.0f;
  // Label flags.
  static constexpr uint8_t kVerNombre = 0x01;
  static constexpr uint8_t kVerComentario = 0x02;
  static constexpr uint8_t kVerSimbolo = 0x04;
  static constexpr uint8_t kVerAltitud = 0x08;
  static constexpr uint8_t kVerEnlace = 0x10;
  static constexpr uint8_t kVerCirculo = 0x20;
  static constexpr uint8_t kEtiquetaDefecto = 0x27;
  // Language texts of section Balizas.
  static constexpr int kTextoSinSimbolo = 26;
  static constexpr int kTextoSiempre = 27;
  static constexpr int kTextoTransparente = 28;
  static constexpr int kTextoPosicion0 = 29;  // then the codes 1 to 4

  explicit TBaliza(TElementoGPS* padre = nullptr);
  ~TBaliza() override;
  TBaliza(const TBaliza&) = delete;
  TBaliza& operator=(const TBaliza&) = delete;

  bool Tiene_Altitud() const { return posicion.altitud > -9998.0f; }

  // ---- The leg to the next waypoint of a route ----
  // The road or path the leg follows; null for a straight leg. Owned.
  TPolilineaCoords* Polilinea_Tramo() const { return polilinea_tramo_; }
  // Deletes the leg polyline; the leg is straight again.
  void Borra_Polilinea_Tramo();
  // Hands the leg polyline over (null when none); the waypoint no longer owns it.
  TPolilineaCoords* Quita_Polilinea_Tramo();
  // Takes ownership of p (null: none), deleting the one held.
  void Pon_Polilinea_Tramo(TPolilineaCoords* p);

  // ---- Copies and comparisons ----
  // Everything but the link, the database id, the extra record and the cached
  // symbol image (resolved again); what a GPX file held of it goes along.
  void Copia(const TBaliza& otra);
  // The style of a template (the `w` line before the first waypoint of a file);
  // the comment only when this one has none.
  void Copia_Estilo(const TBaliza& plantilla);
  bool Mismo_Nombre(const TBaliza& otra) const { return nombre == otra.nombre; }
  // Metres: with label bit 5, the own radius above 0.1 m, else the default radius
  // when there are attachments, else 0; 0 without bit 5.
  double Radio_Proximidad() const;
  // Whether anything of the style differs from the defaults (a `w` line is due).
  bool Estilo_Propio() const;
  // Name or comment folded to plain upper-case ASCII (for GPS devices).
  DString Nombre_ASCII() const;
  DString Comentario_ASCII() const;
  // The altitude in the user's unit: up to 10 with decimals, above as a whole number.
  DString Texto_Altitud() const;
  // A new symbol name: the image is looked up again.
  void Pon_Simbolo(const char* nombre_simbolo);
  void Pon_Fuente(const TLogFont& f);
  const TLogFont* Fuente() const { return fuente_; }

  // ---- Text forms ----
  // The W line and, with estilo, the w and t lines, each ended by CR LF, in the
  // coordinate system sistema (0 UTM, 1 degrees); datum >= 0 converts the
  // position from the current datum first.
  void Escribe_Linea_WPT(DString& out, int sistema, int datum, bool estilo) const;
  // Those lines and, with estilo, one "a" line per attachment. False when the
  // file reports a write error.
  bool Escribe_WPT(TFicheroQJX& fichero, int sistema, int datum, bool estilo) const;
  // Line readers: the line as the file's line reader gives it; datum is the
  // file's (-1 current). False with "Error in WPT file" or "Error in OziExplorer
  // waypoint format" for too few fields, false without text for an unreadable
  // position.
  bool Lee_Linea_W(const DString& linea, int datum, DString& error, int sistema);
  // A w line; a t line goes to Lee_Linea_Fuente, so the font survives a save.
  void Lee_Linea_Estilo(const DString& linea);
  void Lee_Linea_Fuente(const DString& linea);
  bool Lee_Linea_M(const DString& linea, int datum, DString& error, int sistema);
  bool Lee_Linea_Ozi(const DString& linea, int datum, DString& error);
  // Lines separated by CR LF: W lines give the data (the last counts), w lines the style.
  bool Lee_Texto_WPT(const DString& texto, int datum, DString& error, int sistema);
  // An "a ..." line added to the attachments.
  void Lee_Adjunto(const DString& linea);

  // ---- Drawing (on the map view) ----
  // Mark bits: 2 selected (rings), 4 highlighted (red dot).
  // The waypoint at its screen point, unless the scale limit hides it or it lies
  // off the screen; false when it was not drawn.
  bool Dibuja_Punto(IDCcoord& vista, bool nombre, bool comentario, int marcas, bool completo);
  // At a screen point p with the proximity radius rpx in pixels: without
  // `completo` a single black pixel. The symbol image, else the Garmin icon of
  // the symbol number, else a cross stands for the symbol.
  void Dibuja_Marca(IDCcoord& vista, PointI p, int rpx, bool nombre, bool comentario, int marcas, bool completo);
  // Whether the scale limit hides the waypoint at that scale; never while the
  // settings' switch that shows every waypoint is on.
  bool Fuera_De_Escala(double pixeles_por_metro) const;
  // The proximity circle (nothing when it would be 4 pixels or smaller).
  void Dibuja_Radio(IDCcoord& vista);
  // The top-left corner of a label box of w x h pixels for a placement code (0:
  // the setting TextPos; 1 above, 2 below, 3 left, 5 centred, other right) at
  // the offset o from the point p.
  static PointI Posicion_Etiqueta(int codigo, int ancho, int alto, PointI p, int desplazamiento);
  // The symbol image from the symbol cache: looked up by its title, else the
  // symbol name resolved in the symbols folder or beside the waypoint's file.
  // A failure is remembered until the symbol name changes. The image belongs to
  // the cache.
  bool Carga_Simbolo();
  TDibIGGirable* Imagen_Simbolo() const { return imagen_simbolo_; }
  // The file of the symbol name (the symbols folder, else the folder of the
  // waypoint's file); the symbols-folder candidate when none exists.
  DString Fichero_Simbolo_Baliza() const;
  // The icon "iconGarmin<symbol number>.ico" of the icons folder (setting
  // IconsPlay, else the program's folders); null when there is none. Each
  // folder and number is looked up once in a run.
  TDibIGGirable* Icono_Garmin() const;

  // ---- The link ----
  // Whether the link is one the program offers to open: http or https only.
  bool Enlace_Abrible() const;
  // Opens the link with the desktop's URL handler after the user says yes to
  // the question (the message function of services/shell_hooks.h); the address
  // is one argument of the handler, never seen by a shell, and the handler is
  // not waited for (its late failure is a notice). False with a text for a
  // link that is no web address or a handler that could not start; false with
  // an empty text when the user said no.
  bool Abre_Enlace(DString& error);

  // ---- Element operations ----
  DString& Retorna_Descripcion(DString& out) override;
  DString& Retorna_Nombre(DString& out) override;
  TVecFitxCont* Retorna_FitxCont(int punto) override;
  void Vacia() override;
  bool Guarda_Stream(TFicheroQJX&) override { return false; }
  bool Lee_Stream(TFicheroQJX&) override { return false; }
  bool Valida(DString& error) override;
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  bool Copia_En(int tipo_destino, TElementoGPS* destino) override;
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override;
  bool Asigna_Val_Campo(int campo, const TValCampo& valor) override;
  bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) override;
  int Permite_Edicion(int) override { return 3; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  void Mueve_A(const TPuntoCoord& nueva, int indice) override;
  bool Anyade_Soltado(TElementoGPS* item) override;
  uint32_t Operaciones() override { return 11; }
  bool Se_Puede_Mover() override { return true; }
  void Guarda_Estilo_Defecto() override;
  // Dibuja: the point with name and comment, `flags` as mark bits, in full.
  void Dibuja(IDCcoord* vista, int flags) override;
  // A black line from the waypoint to the screen point.
  void Dibuja_Seleccion(IDCcoord* vista, const PointI& punto, int indice) override;
  TPuntoCoord* Retorna_Posicion(int) override { return &posicion; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  // The context menu with the two flags of the waypoint's callers.
  void Construye_Menu_Baliza(TVectorComandas& lista, bool flag, bool flag2);

  // ---- The record ----
  DString nombre;
  DString comentario;
  DString descripcion;       // a GPX file's "desc", kept to be written back
  TPuntoCoord posicion;
  TTemps tiempo;             // a file's time of the waypoint; unset when none
  int32_t simbolo = 18;      // Garmin symbol number
  DString nombre_simbolo;    // symbol file or name
  uint8_t simbolo_fallido = 0;
  int32_t posicion_texto = 0;
  float escala_maxima = -1;  // metres per pixel times 100; -1 = always shown
  uint32_t color_fondo;
  uint32_t color_texto;
  uint8_t texto_transparente;
  uint8_t etiqueta;          // label flags
  DString enlace;
  DString texto_enlace;      // the link's own text (GPX "text"); empty when none
  float radio;               // proximity radius, metres
  TVecFitxCont* adjuntos = nullptr;  // owned; null when none
  DString id_base_datos;
  TElementoGPS* registro_extra = nullptr;  // owned attribute record; null
  float distancia = 0;       // metres to a reference position (field 713)
  float velocidad = -1;      // field 1306; -1 = unknown

 private:
  // The symbol image centred on p; false when there is none to draw.
  bool Dibuja_Simbolo(IDCcoord& vista, PointI p);
  // `imagen` centred on p at a symbol's size; false for none.
  bool Dibuja_Imagen(IDCcoord& vista, PointI p, TDibIGGirable* imagen);
  // The image of the default symbol (setting Balizas/Simbolo); null when the
  // symbols folder has none.
  static TDibIGGirable* Simbolo_Defecto();
  void Dibuja_Etiqueta(IDCcoord& vista, PointI p, int codigo, bool nombre, bool comentario);
  void Copia_Campos_Estilo(const TBaliza& otra);
  void Copia_Adjuntos(const TBaliza& otra);

  TLogFont* fuente_ = nullptr;  // own label font; null = the setting
  TDibIGGirable* imagen_simbolo_ = nullptr;  // in the symbol cache; null until resolved
  TPolilineaCoords* polilinea_tramo_ = nullptr;
};

// An attachment line "a ..." added to a list, which is made when missing and
// dropped again when the line could not be read.
void Lee_Adjunto_En(TVecFitxCont*& lista, TElementoGPS* propietario, const DString& linea);
