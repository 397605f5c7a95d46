#pragma once
// The handheld viewer's dialogs (app/dialogos_pocket.h) as this layer shows
// them: the list forms of dialog 112 with the viewer as their command
// handler, the field editor (143), the field chooser (114), the satellites
// (131), the channel chooser, the file browser, the projection parameters
// (185), the map shift (159), the options sheet, the track graph (130), the
// segment dialog, the route editing list and the picture viewer (173). The
// host makes one for its viewer and sets the viewer's `dialogos` to it.
//
// Threads: the user-interface thread.
#include "app/dialogos_pocket.h"
#include "ui/form_lista.h"

class TEstadoComandos;
class TVisor_TarvolinPocket;

class TDialogosPocketVentana : public TDialogosPocket, public TServiciosLista {
 public:
  // Neither is owned; both outlive this. `estados` gives the list menus'
  // command states.
  TDialogosPocketVentana(TVisor_TarvolinPocket& visor, const TEstadoComandos& estados);

  // ---- TDialogosPocket ----
  void Muestra_Lista(TLista lista) override;
  bool Elige_Mapa_Disponible(const TPuntoCoord& posicion, DString& fichero) override;
  void Muestra_Capas(TElementoGPS& vectorial) override;
  bool Editor_Campos(TElementoGPS* elemento) override;
  bool Elige_Campos(TstringConfig& campos) override;
  void Satelites() override;
  void Elige_Canal() override;
  bool Pide_Ficheros(int tipo, const DString& titulo, bool varios, bool guardar,
                     std::vector<DString>& rutas) override;
  bool Parametros_Proyeccion(const DString& titulo, TProyeccion& proyeccion, int& datum,
                             const TPuntoCoord* lugar) override;
  bool Desplazamiento_Mapa(TElementoGPS& mapa, vector2D& desplazamiento) override;
  void Opciones(int modo) override;
  void Grafica_Track(TVolGPS& track) override;
  bool Tramo_Track(TVolGPS& track, int punto) override;
  void Edicion_Ruta(TRuta& ruta) override;
  void Muestra_Imagen(const DString& fichero) override;

  // ---- TServiciosLista: the list forms' commands go to the viewer ----
  void Ejecuta_Comando(int id) override;
  void Comando_Elemento(int id, TElementoGPS* elemento) override;
  platform::MenuRef Construye_Menu(const TVectorComandas& lista) override;

 private:
  TVisor_TarvolinPocket& visor_;
  const TEstadoComandos& estados_;
};
