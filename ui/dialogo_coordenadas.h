#pragma once
// The coordinate entry of a waypoint (dialog 145, also a page of the waypoint
// sheet): a position shown and read in the user's coordinate system (setting
// Coordenadas/Sistema: 0 UTM with zone and hemisphere, 1 latitude and
// longitude in the degree format setting, any other value a projection of the
// projection list, in whole metres with its grid zone where it has one) and
// the altitude in the user's altitude unit.
//
// A position that does not read keeps the page (and the dialog) open after a
// message of the kinds of TForm_DialogUTM::MsgError; the position being edited
// is then left as it was.
//
// Threads: the UI thread.
#include <memory>

#include "core/dstring.h"
#include "geodesy/puntos.h"
#include "platform/dialog.h"
#include "platform/property_sheet.h"

class TDatos_Tarvolin;

// One coordinate field of the page: its edit, label and unit label, whether it
// holds degrees and which axis it is.
class TForm_DialogUTM {
 public:
  // Message kinds: an empty x (or longitude) field, an empty y (or latitude)
  // field, a bad UTM zone, a text that does not read (the reason follows), a
  // bad altitude.
  enum Tipo { kVacioX = 0, kVacioY = 1, kZona = 2, kTexto = 3, kAltitud = 4 };

  TForm_DialogUTM(int edit, int etiqueta, int unidad) : edit_(edit), etiqueta_(etiqueta), unidad_(unidad) {}

  // Degrees (latitude for eje 1) or metres (y for eje 1); with the labels they show.
  void Pon_Modo(platform::Dialog& dialogo, bool grados, int eje, const char* etiqueta);
  int Edit() const { return edit_; }
  // The field's text; an empty one is told (MsgError 0 or 1) and refused.
  bool Lee_Texto(platform::Dialog& dialogo, DString& texto) const;
  // A degree field: its value, signed (south and west negative); false after
  // the message when it is empty or does not read as this axis.
  bool Lee_Grados(platform::Dialog& dialogo, double& valor) const;
  // A metre field: its value; false after the message when it is empty or no number.
  bool Lee_Metros(platform::Dialog& dialogo, double& valor) const;

  // Shows the message of a kind (`texto` follows kind 3), owned by the current
  // owner window.
  static void MsgError(int tipo, const char* texto);

 private:
  int edit_, etiqueta_, unidad_;
  bool grados_ = false;
  int eje_ = 0;
};

// The page's state: the position being edited and the system it is shown in.
class TPaginaCoordenadas {
 public:
  // `modelo` gives the relief altitude of button 1147 (null: the button shows none).
  TPaginaCoordenadas(const TPuntoCoord& posicion, TDatos_Tarvolin* modelo);

  // The position as last read (the one given until a read succeeds).
  const TPuntoCoord& Posicion() const { return posicion_; }
  // The page's procedure: fills the page, reads it when it is left (a failed
  // read keeps the page), answers the hemisphere combo and button 1147.
  platform::DialogProc Procedimiento();

  // The page's controls filled from the position.
  void Muestra(platform::Dialog& dialogo);
  // Reads the position and altitude; on success they become the page's
  // position. False, after the message, when anything does not read.
  bool Lee(platform::Dialog& dialogo);

 private:
  bool Lee_UTM(platform::Dialog& d, TPuntoCoord& p);
  bool Lee_Grados(platform::Dialog& d, TPuntoCoord& p);
  bool Lee_Proyeccion(platform::Dialog& d, TPuntoCoord& p);
  bool Lee_Altitud(platform::Dialog& d, float& altitud);
  void Muestra_Altitud(platform::Dialog& d, double metros);
  void Cambia_Hemisferio(platform::Dialog& d);
  void Altitud_Relieve(platform::Dialog& d);

  TPuntoCoord posicion_;
  TDatos_Tarvolin* modelo_;
  TForm_DialogUTM primero_{1060, 1062, 1064};
  TForm_DialogUTM segundo_{1061, 1063, 1065};
  int sistema_ = 0;
  bool zona_visible_ = false;
  bool hemisferio_visible_ = false;
};

// Registers the template of dialog 145 (the page's template too).
void Registra_Dialogo_Coordenadas();

// Runs the page alone as dialog 145: true on OK, the position (and altitude)
// then written back; Cancel leaves it.
bool Dialogo_Coordenadas(TPuntoCoord& posicion, TDatos_Tarvolin* modelo = nullptr);
