#pragma once
// What a live mobile asks of the program around it, as small interfaces with
// harmless defaults: the application data model (reliefs, geocoding), the fleet
// that owns the mobiles, the live-position sender that takes batches of recorded
// positions, and the turn-by-turn prompts asked for while a route is followed.
// The application installs the real ones; a mobile without them records and
// navigates all the same, it only sends nothing, says nothing and finds no terrain.
#include <cstdint>
#include <functional>

#include "core/dstring.h"
#include "elements/elemento_gps.h"
#include "live/mlp_data.h"

class TBaliza;
class TDatosMovilMovingMap;
class TDireccion;
class TPuntoCoord;
class TRelieves;
class TVolGPS;

// The application data model as a mobile sees it.
class TModeloMovil {
 public:
  virtual ~TModeloMovil() = default;
  // The relief set whose altitudes the course-ahead profile samples; null: none.
  virtual TRelieves* Relieves() { return nullptr; }
  // Fills the place description of a position (reverse geocoding); false when
  // nothing is known there. Called on the real-time threads: it never waits
  // for the interface, and answers false while the maps are changing.
  virtual bool Coords_a_Geocode(const TPuntoCoord&, TDireccion&) { return false; }
  // The notice before the fleet lets a mobile go: what shows it (its fields'
  // dialog) or points at it (the view's selection) lets go of it. UI thread.
  virtual void Antes_De_Quitar(const TElementoGPS*) {}
};

// The tracks of the application data model, where the fleet finds the live
// track of each mobile. Called on the real-time threads.
class TTracksModelo {
 public:
  virtual ~TTracksModelo() = default;
  // How a mobile sets up its recording track (colour, name, live mark).
  using TPreparaTrack = std::function<void(TVolGPS&)>;
  // The model's track of that file name, made (and added to the model) when it
  // has none; null when none can be had. `prepara` sets the track up once: a
  // new track before the model's other threads can see it, an open one under
  // the locks its readers take.
  virtual TVolGPS* Busca_o_Crea_Track(const DString& fichero, const TPreparaTrack& prepara) = 0;
  // Whether the track is still one of the model's.
  virtual bool Busca_Track(const TVolGPS* track) = 0;
};

// The fleet: the parent element of every mobile (element kind 30).
class TFlotaMoviles : public TElementoGPS {
 public:
  explicit TFlotaMoviles(TElementoGPS* padre = nullptr) : TElementoGPS(kTipoFlota, padre) {}
  // How many mobiles the fleet holds (the own GPS names itself by it).
  virtual int Num_Moviles() { return 1; }
};

// The live-position sender (a worker that sends batches to a tracking server).
class TEmisorPosiciones {
 public:
  virtual ~TEmisorPosiciones() = default;
  // Whether a batch may be handed over now (false while busy or not ready).
  virtual bool Puede_Enviar() = 0;
  // Takes a copy of `n` records, oldest first.
  virtual void Envia(const TMLP_data* registros, int n) = 0;
  // The status word the data field of the sender shows; empty until it has one.
  virtual DString Estado() { return DString(); }

  // The process's sender, made on first use by the installed maker; null when
  // none is installed (nothing is sent).
  using Fabrica = TEmisorPosiciones* (*)();
  static void Instala_Fabrica(Fabrica f);
  static TEmisorPosiciones* Emisor();
  // The sender when it was made, never making it (for what only shows it).
  static TEmisorPosiciones* Existente();
  // Deletes the sender made (at exit, and between tests).
  static void Libera();
};

// The turn-by-turn prompts of a followed route.
class TAvisadorRuta {
 public:
  virtual ~TAvisadorRuta() = default;
  // The prompt of route waypoint `baliza`: at once when it was passed
  // (`inmediato`), else while approaching it at `distancia` metres.
  virtual void Aviso_Ruta(TDatosMovilMovingMap& movil, TBaliza* baliza, bool inmediato, double distancia) = 0;

  // The prompts every new mobile starts with; null: none.
  static void Instala(TAvisadorRuta* a);
  static TAvisadorRuta* Instalado();
};
