#pragma once
// TVistaAbridorVisor: the main viewer as its file opener sees it. Each call
// goes to the viewer's own operation of that meaning; the names differ from
// the viewer's (the opener's Carga_Relieve, Extension_Visible and
// Zoom_Elemento take other arguments), so the viewer owns one of these rather
// than deriving from TVistaAbridor.
//
// Threads: the user-interface thread.
#include "app/vista_abridor.h"

class TVisor_Tarvolin_Comun;

class TVistaAbridorVisor : public TVistaAbridor {
 public:
  // The viewer is not owned; it owns this.
  explicit TVistaAbridorVisor(TVisor_Tarvolin_Comun& visor) : visor_(visor) {}

  int Mensaje(const DString& texto, int flags) override;
  // The open command's browser: every kind the program reads.
  bool Pide_Fichero(DString& path) override;
  bool Pide_Proyeccion(const DString& titulo, TProyeccion& proyeccion, int& datum) override;
  IDCcoord* Vista_Mapas() override;
  // The scale in metres per pixel.
  bool Extension_Visible(TRectProy& extension, double& escala) override;
  void Coloca_Vista_Mapa(bool mantener, const TRectProy& extension, double escala) override;
  void Zoom_Elemento(TElementoGPS* elemento) override;
  bool Guarda_Elemento(TElementoGPS* elemento, bool como) override;
  TElementoGPS* Carga_Relieve(const char* path, DString* error) override;
  int Carga_Perfil(const char* path, DString& error) override;
  void Muestra_Imagen_Adjunta(TVecFitxCont* adjuntos, const TFitxCont& fichero, int flag,
                              const DString& nombre) override;
  // Queued on the sound thread's prompt player.
  void Reproduce_Sonido(const DString& path) override;
  // The viewer lets go of the element wherever it holds it (selected, current,
  // dragged, last announced).
  // The view pans to the position unless the user locked it.
  void Centra_En(const TPuntoCoord& posicion) override;
  void Muestra_Elemento(TElementoGPS* elemento) override;
  void Muestra_Extension(const TRectProy& caja) override;
  void Con_GPS_Pausado(const std::function<void()>& transferencia) override;

 private:
  TVisor_Tarvolin_Comun& visor_;
};
