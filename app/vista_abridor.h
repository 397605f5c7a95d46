#pragma once
// What the file opener needs of the main viewer: its messages and questions,
// the file browser, the placing of the map view, and the viewer services that
// load a relief or a workspace and show a picture or play a sound. The main
// viewer implements it; tests put a recorder.
//
// Threads: the user-interface thread.
#include <functional>

#include "core/dstring.h"

class IDCcoord;
class TElementoGPS;
class TFitxCont;
class TProyeccion;
class TPuntoCoord;
class TRectProy;
class TVecFitxCont;

class TVistaAbridor {
 public:
  virtual ~TVistaAbridor() = default;

  // Message flags the opener uses.
  static constexpr int kMensajeOk = 0;
  static constexpr int kMensajeSiNo = 4;
  static constexpr int kMensajeError = 16;
  static constexpr int kMensajeInformacion = 64;

  // A message box with the program's caption; `flags` as the message boxes
  // take them (0 OK, 4 Yes/No, 16 error, 64 information). The button pressed
  // (platform::kIdOk, kIdYes, kIdNo ...).
  virtual int Mensaje(const DString& texto, int flags) = 0;
  // The open command's file browser (data files, every kind the program
  // reads); false when cancelled.
  virtual bool Pide_Fichero(DString& path) = 0;
  // The projection dialog for maps under `titulo` (the projection and datum
  // shown first, and the user's); false when cancelled or there is no window.
  virtual bool Pide_Proyeccion(const DString& /*titulo*/, TProyeccion& /*proyeccion*/, int& /*datum*/) {
    return false;
  }

  // The map view new maps draw into (null before the viewer has one).
  virtual IDCcoord* Vista_Mapas() = 0;
  // The extent the view shows and its scale (metres per pixel); false when
  // the view shows nothing yet.
  virtual bool Extension_Visible(TRectProy& extension, double& escala) = 0;
  // After the maps changed: the view takes the last map's projection and, with
  // `mantener`, comes back to `extension` at `escala`; else it shows all data.
  virtual void Coloca_Vista_Mapa(bool mantener, const TRectProy& extension, double escala) = 0;

  // Zooms the view to the element's extent.
  virtual void Zoom_Elemento(TElementoGPS* elemento) = 0;
  // An element the user just opened: the view goes to it when it shows none
  // of it (a flight far from the map on view would be opened unseen), unless
  // the user locked the view.
  virtual void Muestra_Elemento(TElementoGPS*) {}
  // The same for what a file of several elements brought: their joint extent.
  virtual void Muestra_Extension(const TRectProy&) {}
  // Saves the element under its own file (`como`: under a name the user
  // chooses); false when it failed (told) or was cancelled.
  virtual bool Guarda_Elemento(TElementoGPS* elemento, bool como) = 0;

  // Loads an elevation model (with the recent list); null when it failed (told,
  // or with `error` put there and told to nobody).
  virtual TElementoGPS* Carga_Relieve(const char* path, DString* error) = 0;
  // Closes the work (asking to save) and loads the workspace profile. 1 done,
  // 0 cancelled by the user, -1 failed with `error`.
  virtual int Carga_Perfil(const char* path, DString& error) = 0;

  // Shows an attached picture or video.
  virtual void Muestra_Imagen_Adjunta(TVecFitxCont* adjuntos, const TFitxCont& fichero, int flag,
                                      const DString& nombre) = 0;
  // Queues a sound file on the sound thread.
  virtual void Reproduce_Sonido(const DString& path) = 0;

  // The element actions: the view comes to a position unless the user locked
  // it. Nothing to do for a viewer without one.
  virtual void Centra_En(const TPuntoCoord&) {}
  // A device transfer: the viewer stops GPS source 0 around it and starts it
  // again afterwards, also when the transfer throws.
  virtual void Con_GPS_Pausado(const std::function<void()>& transferencia) { transferencia(); }
};
