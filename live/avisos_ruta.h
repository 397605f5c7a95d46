#pragma once
// Turn-by-turn prompts: the pictures and voice files of the maneuver codes, the
// spoken distance ("after 800 meters"), and the prompt of a route waypoint that
// is passed or approached, composed as a list of sound files that the sound
// player plays one after another.
//
// Files lie below the waypoint symbols folder (setting IconosBalizas_Tot_2):
// pictures in "navigation" (.bmp), voices in "sounds/es" (.wav).
#include "core/containers.h"
#include "core/dstring.h"
#include "live/servicios_movil.h"

class TBaliza;
class TRuta;

// A prompt: sound file paths in playing order.
using TListaSonidos = Vector<DString>;

// Maneuver codes with a picture or a voice (the others have neither).
constexpr int kManiobraEntonces = 600;  // "then", between two chained prompts

// [in] maneuver code, [out] the picture's path; false (path unchanged) for a
// code without a picture.
bool Nombre_Icono_Maniobra(int codigo, DString& ruta);
// [in] maneuver code, [out] the voice file's path; false (path unchanged) for a
// code without a voice.
bool Nombre_Sonido_Maniobra(int codigo, DString& ruta);
// Appends the voice of a maneuver: a roundabout exit n (codes 505-512) is
// "RbCross.wav" then "RbExit<n>.wav"; other codes their voice file. False when
// nothing was appended.
bool Anyade_Sonidos_Maniobra(int codigo, TListaSonidos& lista);
// Appends the announcement of a distance in metres: "after.wav", then 100.wav to
// 800.wav, 80.wav or 50.wav and "meters.wav" below 1000 m, else 1Km.wav or
// 3Km.wav (above 1500 m).
void Anyade_Sonidos_Distancia(double distancia, TListaSonidos& lista);

// What a prompt needs of the mobile that asks for it.
struct TContextoAviso {
  double velocidad = 0;          // m/s; the approach prompt comes about 5 s early
  const TRuta* ruta = nullptr;   // the followed route, for the "then" chaining
};

// Composes the prompt of route waypoint `w` (passed when `inmediato`, else
// approached at `distancia` metres) into `lista` (emptied first). Approaching
// consumes the waypoint's announcement distances above the corrected distance;
// none consumed means no prompt. True when the list is to be played: it ends in
// a "WAV" or "OGG" file (never a program or another file). Holds the waypoint's
// element lock exclusively meanwhile (the caller must not hold it); a lock that
// times out gives no prompt.
bool Compone_Aviso_Ruta(TBaliza& w, bool inmediato, double distancia, const TContextoAviso& contexto,
                        TListaSonidos& lista);

// Where prompts go: the sound player replaces its queue with the list and plays
// it (no repetition). The default plays nothing; the sound thread installs
// itself.
class TReproductorAvisos {
 public:
  virtual ~TReproductorAvisos() = default;
  virtual void Anyade_Lista_Sonidos(const TListaSonidos& lista) = 0;
};
// Installs the player (not owned); null restores the silent one.
void InstallReproductorAvisos(TReproductorAvisos* reproductor);
TReproductorAvisos& ReproductorAvisos();

// Composes the prompt and hands it to the installed player when it is to be
// played; true when it was handed over.
bool Emite_Aviso_Ruta(TBaliza& w, bool inmediato, double distancia, const TContextoAviso& contexto);

// A mobile's route prompts composed here and handed to the installed player
// (the application installs one for every new mobile).
class TAvisosRutaVoz : public TAvisadorRuta {
 public:
  void Aviso_Ruta(TDatosMovilMovingMap& movil, TBaliza* baliza, bool inmediato, double distancia) override;
};
