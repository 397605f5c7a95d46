#pragma once
// TFrameCenterThermals: the thermal-centring panel. It feeds the sector model
// from the fleet's current mobile (heading, turn direction, vertical speed)
// and draws the ring of sectors coloured by climb, the aircraft's place on its
// circle, the turn arrow, the strongest and weakest climb at their sectors,
// and the vertical speed and altitude as text. Command 241 maximises it.
//
// Threading: the UI thread only.
#include "core/dstring.h"
#include "graphics/color_variable.h"
#include "graphics/dib.h"
#include "ui/frame_poliv.h"
#include "ui/modelo_termica.h"

class TFrameCenterThermals : public TFramePoliv {
 public:
  static constexpr int kCmdMaximiza = 241;
  static constexpr int kCampoVario = 62, kCampoAltitud = 41;

  TFrameCenterThermals();

  void Paint(IDC& dc, const RectI& rect, int titulos) override;
  void Refresh() override;
  void Attach(TDatos_Tarvolin* modelo) override { modelo_ = modelo; }
  int GetHeight() override { return maximizado_ ? 1000 : 100; }
  void GetContextMenu(int x, int y, TVectorComandas& lista) override;
  bool OnCommand(int id, int codigo) override;

  TModeloTermica& Modelo() { return modelo_termica_; }
  bool Maximizado() const { return maximizado_; }
  const DString& Texto_Vario() const { return texto_vario_; }
  const DString& Texto_Altitud() const { return texto_altitud_; }

 private:
  void Pinta_Circulo(IDC& dc, const RectI& area);
  void Pinta_Flecha(IDC& dc, const PointI& c);
  void Pinta_Etiqueta(IDC& dc, const PointI& c, int q, double angulo, double valor, bool signo);
  // Loads both arrow pictures; false (and nothing kept) when either fails.
  bool Carga_Flechas();

  TDatos_Tarvolin* modelo_ = nullptr;
  TModeloTermica modelo_termica_;
  TColorVariableParams rampa_;
  bool maximizado_ = false;
  TDibIG flecha_izquierda_, flecha_derecha_;
  bool flechas_ = false;
  TColorIG clave_;
  DString texto_vario_, texto_altitud_;
};
