#pragma once
// What the handheld viewer's commands ask of the windows beyond a message box
// and a line of text: the list forms, the field editor and chooser, the
// satellites, the broadcast channel chooser, the file browser, the projection
// of an image, the shift of a map, the options sheet, a track's graph and
// segment, a route's editing list and the picture viewer. The user-interface
// layer supplies the real dialogs (ui/dialogos_pocket.h); without them those
// commands do nothing.
//
// Threads: the user-interface thread.
#include <vector>

#include "core/dstring.h"
#include "core/vectores.h"

class TElementoGPS;
class TProyeccion;
class TPuntoCoord;
class TRuta;
class TVolGPS;
class TstringConfig;

class TDialogosPocket {
 public:
  // The list forms of the viewer's commands.
  enum class TLista { kTracks, kBalizas, kRutas, kMapas, kGestorMapas, kRelieves, kMoviles };

  virtual ~TDialogosPocket() = default;
  virtual void Muestra_Lista(TLista lista) = 0;
  // A map of the index covering the position, chosen by the user; false when none was.
  virtual bool Elige_Mapa_Disponible(const TPuntoCoord& posicion, DString& fichero) = 0;
  // The layer list of a vector map (the map's attached object).
  virtual void Muestra_Capas(TElementoGPS& vectorial) = 0;
  // The field editor of the element; true when it ended with OK.
  virtual bool Editor_Campos(TElementoGPS* elemento) = 0;
  // The data-field chooser on a field list setting; true when it was changed.
  virtual bool Elige_Campos(TstringConfig& campos) = 0;
  virtual void Satelites() = 0;
  // Follows a broadcast channel the user chooses, or stops following.
  virtual void Elige_Canal() = 0;
  // The file browser for files of purpose `tipo` (elements/tipos_fichero.h),
  // under `titulo`. Opening: the chosen files (one unless `varios`). Saving:
  // `rutas` holds the proposed name and gets the chosen one. False on Cancel.
  virtual bool Pide_Ficheros(int tipo, const DString& titulo, bool varios, bool guardar,
                             std::vector<DString>& rutas) = 0;
  // The projection and datum of a map (`datum` in and out); true on OK. A zone
  // the projection leaves unset is proposed as the zone of `lugar` when given
  // (a place the map is likely to cover).
  virtual bool Parametros_Proyeccion(const DString& titulo, TProyeccion& proyeccion, int& datum,
                                     const TPuntoCoord* lugar) = 0;
  // The two numbers of the map's shift; true on OK (false too when the map
  // was closed meanwhile).
  virtual bool Desplazamiento_Mapa(TElementoGPS& mapa, vector2D& desplazamiento) = 0;
  // The options sheet: `modo` 0 every page, 1 the communication page alone.
  // Its settings are stored as they change; what they mean for what is open
  // is the viewer's to do afterwards.
  virtual void Opciones(int modo) = 0;
  // The profile graph of a track.
  virtual void Grafica_Track(TVolGPS& track) = 0;
  // The properties of the segment holding point `punto`; true on OK (false
  // too when the track was closed meanwhile).
  virtual bool Tramo_Track(TVolGPS& track, int punto) = 0;
  // The editing list of a route's waypoints.
  virtual void Edicion_Ruta(TRuta& ruta) = 0;
  // A picture file in the picture viewer.
  virtual void Muestra_Imagen(const DString& fichero) = 0;
};
