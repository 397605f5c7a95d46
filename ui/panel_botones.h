#pragma once
// PanelBotones: a full-screen page of large finger-sized buttons, two a row,
// offering the commands of one page of a command list; a title band shows the
// page's name between two arrows that page back and forth. Its host dialog
// feeds it pen and key events and ends when it reports a chosen command.
//
// Positions: -2 the title band, -3 the left arrow, -4 the right arrow, -1
// nothing, 0 and above a button in drawing order.
//
// Threading: the UI thread only.
#include <functional>
#include <vector>

#include "core/rect.h"
#include "graphics/dib.h"

class IDC;
class TEstadoComandos;
class TVectorComandas;

class PanelBotones {
 public:
  static constexpr int kTitulo = -2, kFlechaIzquierda = -3, kFlechaDerecha = -4, kNada = -1;
  static constexpr int kTeclaEnter = 13, kTeclaIzquierda = 37, kTeclaArriba = 38, kTeclaDerecha = 39,
                       kTeclaAbajo = 40;

  // Everything back to the start: title highlighted, nothing pressed or chosen,
  // keys off.
  void Reinicia();
  void Fija_Habilitado(bool habilitado) { teclas_ = habilitado; }
  // The pages (one item each, its submenu the page's buttons; not owned), the
  // command states (null: every command shown and enabled) and the page shown.
  void Fija_Paginas(const TVectorComandas* paginas, const TEstadoComandos* estado, int pagina);
  // Where the panel is and the screen's dots per inch: the resolution factor
  // and the scale follow from them.
  void Fija_Rect(const RectI& rect, int dpi);
  // Called for every change that wants the panel painted again.
  void Fija_Repinta(std::function<void()> repinta) { repinta_ = std::move(repinta); }

  int Retorna_Comando() const { return comando_; }
  int Pagina() const { return pagina_; }
  int Resaltado() const { return resaltado_; }
  int Pulsado() const { return pulsado_; }
  int Num_Botones() const { return num_botones_; }
  double Escala() const { return escala_; }
  int Ancho_Flecha() const;
  // The bottom of the title band.
  int Fondo_Titulo() const;
  RectI Rect_Boton(int j) const;
  // The position under a point of the panel.
  int Posicion(const PointI& p) const;

  void Dibuja(IDC& dc);
  void Pulsa(const PointI& p);
  void Mueve(const PointI& p);
  // True when the lift chose a command (the host ends).
  bool Suelta(const PointI& p);
  bool Tecla(int tecla);
  bool Activa(int posicion);

 private:
  void Cambia_Pagina(int paso);
  void Resalta(int posicion);
  void Repinta();
  void Carga_Imagenes();
  // The page's buttons: the commands shown and enabled, in order.
  std::vector<int> Comandos_Pagina() const;
  void Dibuja_Boton(IDC& dc, int j, int comando);

  const TVectorComandas* paginas_ = nullptr;
  const TEstadoComandos* estado_ = nullptr;
  RectI rect_;
  int pagina_ = 0;
  int primera_fila_ = 0;
  int resaltado_ = kTitulo;
  int pulsado_ = kNada;
  int num_botones_ = 0;
  int factor_ = 1;
  double escala_ = 1.0;
  int comando_ = -1;
  bool teclas_ = false;
  std::vector<int> botones_;  // the command of each button drawn
  std::function<void()> repinta_;
  // center_on, center_sel, right_on, right_sel, bot_on, bot_sel.
  TDibIG imagenes_[6];
  int estado_imagenes_ = 0;  // 0 not tried, 1 all loaded, 2 one failed: plain fills
};
