#pragma once
// TAbridorFicheros: how the main viewer opens files of every kind into the
// data model (maps with the view placed, tracks, routes, waypoint files,
// elevation models, workspaces, GPX/KML/KMZ files), takes in the tracks a
// device sent, and opens the files attached to an element.
//
// Every path is first identified by the format registry
// (app/registro_formatos.h): code is refused with a message whatever its name
// (nothing is ever executed or loaded as a library), a web address fails with
// its text, and only a format the registry knows is opened. Documents attached
// to waypoints open only on the user's tap, for the document and media kinds
// of kDocumentosPermitidos, after a confirmation, through "xdg-open" started
// with its argument vector (no shell); the approach to a waypoint plays its
// sound and shows its picture and nothing else.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"

class TBalizas;
class TChartBase;
class TDatos_Tarvolin;
class TElementoGPS;
class TRectProy;
class TVecFitxCont;
class TVistaAbridor;
class TVolGPS;

class TAbridorFicheros {
 public:
  // Flags of Abre_Fichero.
  static constexpr uint32_t kModoAbrir = 0x1;     // a map opens at once (mode 2), else in the background (mode 1)
  // No message box: errors are told by the caller. A long read of a track or of
  // a GPX/KML/KMZ file still runs behind the progress dialog, which may cancel it.
  static constexpr uint32_t kSilencioso = 0x2;
  static constexpr uint32_t kPeticionExterna = 0x4;  // from another program or instance (logged as such)
  static constexpr uint32_t kComoTrack = 0x8;  // the track dialog's choice: a GPX file opens as a track

  // Where Abre_Adjuntos is called from.
  enum class TOrigen { kToque, kProximidad };

  // Extensions of the documents an attachment may open with the desktop
  // (upper case, ','): documents, pictures, sound and video.
  static constexpr const char* kDocumentosPermitidos =
      "PDF,TXT,HTM,HTML,ODT,ODS,DOC,DOCX,XLS,XLSX,RTF,JPG,JPEG,PNG,BMP,GIF,WAV,OGG,MP3,AVI,WMV,MPG,MPEG,MP4,ASF,VOB";

  // Neither is owned; both outlive the opener.
  TAbridorFicheros(TDatos_Tarvolin& modelo, TVistaAbridor& vista);

  // Opens any file the registry knows: the element opened (a track, route,
  // waypoint set, relief or map), null when nothing was opened, which is also
  // the answer for a workspace or a GPX/KML/KMZ file (their elements go into
  // the model). A path in double quotes may carry text after the closing
  // quote; that text is ignored (nothing here takes arguments).
  TElementoGPS* Abre_Fichero(const char* path, uint32_t flags);
  // Another program's request: Abre_Fichero, quiet (no message box; a long read
  // shows its progress); what went wrong goes into `error` for the answer
  // (empty when all went well).
  TElementoGPS* Abre_Fichero_Peticion(const char* path, DString& error);
  // The open command: an empty name asks the browser; false when cancelled.
  bool Abre_Fichero_Pide(const char* nombre);
  // Opens entry n (1-10) of the recent files and moves it to the front.
  TElementoGPS* Abre_Reciente(int n);
  // A GPX, KML or KMZ file as elements, or a workspace profile. True when done.
  bool Abre_Espacio_Trabajo(const char* path, bool muestra_errores);
  // The three below are also what a workspace opens its entries through
  // (app/espacio_trabajo.h): each refuses code with its message as
  // Abre_Fichero does.
  // Opens a map or brings the open one of that file to the front, and places
  // the view; null when it could not be opened. `modo` as TCjtoCharts::Anyade_Mapa.
  TChartBase* Abre_Mapa(const char* path, int modo, bool muestra_errores, bool silencioso);
  // A map the user picked among those the map index knows (an entry of the
  // index, a row of the maps manager, a map available at a place): opened and
  // shown whole, its errors told, and put first in the recent files once read.
  TChartBase* Abre_Mapa_Indice(const char* path);
  // Loads a track and adds it; null when it failed or one of that file is open.
  TVolGPS* Anyadir_Vuelo_GPS(const char* path, bool silencioso);
  // The file chosen in the track dialog: Abre_Fichero, with a GPX file read
  // as a track (anything else, the tracks of a KML or KMZ file say, opens as
  // from any other way).
  void Abre_Fichero_Track(const char* path);
  // Adds a track (taken over when true) unless one of the same file is open.
  bool Anyade_Track(TVolGPS* track);
  // Opens a waypoint file into the model; null when it failed or is open. With
  // `error`, a failure to read it goes there instead of to the user.
  TBalizas* Abre_Balizas(const char* path, DString* error = nullptr);

  // Takes in the tracks read from a device (the list's tracks are taken over,
  // the list emptied): empty ones dropped, split at pauses over 600 s when the
  // user agrees, named with a counter per day that never reuses a loaded
  // track's name or an existing file (a track left without a free name keeps
  // none, so saving asks for one), stationary ends cut, then added.
  void Anyade_Tracks_Dispositivo(bool descarga_correcta, VectorP<TVolGPS>& tracks);

  // Opens an element's attachments: `indice` -1 all of them (the first sound,
  // the first picture and video, the first document), else that one.
  // From kProximidad only sounds and pictures; a document never.
  void Abre_Adjuntos(TVecFitxCont* adjuntos, int tipo, int indice, int flag, const DString& nombre,
                     TOrigen origen);
  // Opens a document with the desktop after the user confirmed it: only the
  // kinds of kDocumentosPermitidos, never code. False when refused, declined
  // or the desktop could not start (told).
  bool Abre_Documento(const char* path);

  // How a document is handed to the desktop (default: the desktop's opener,
  // services/escritorio.h, not waited for); true when it started. Tests put a spy.
  std::function<bool(const std::string& path, DString& error)> lanzador;

  // The highest counter a downloaded track's name takes.
  static constexpr int kMaximoContador = 98;

  // Whether the file is code: then refused with its message.
  bool Es_Codigo(const char* path);

 private:
  // A map that failed for want of a projection (`motivo`), opened with the one
  // the user gives; null when not given or it failed (told).
  TChartBase* Abre_Con_Proyeccion(const char* path, const DString& motivo, int modo);
  // Whether the view shows every corner of the box.
  bool Se_Ve_Entera(const TRectProy& caja);
  // Shows `texto` as an error unless empty or silent.
  void Error(const DString& texto, bool mostrar);
  // The element just opened, with the view brought to it when it shows none of it.
  TElementoGPS* Mostrado(TElementoGPS* elemento);
  // Hands an element read from a GPX/KML/KMZ file to the model; false when it
  // was not taken (the caller deletes it).
  bool Anyade_Elemento(TElementoGPS* elemento);
  // Step 5 of the device intake: a free name for each track.
  void Nombra_Tracks_Dispositivo(VectorP<TVolGPS>& tracks);
  bool Nombre_Libre(const DString& nombre) const;

  TDatos_Tarvolin& modelo_;
  TVistaAbridor& vista_;
  DString* error_peticion_ = nullptr;  // where Error puts its text during a request
};
