#pragma once
// The status sounds of the own GPS source (connected, position, lost), which the
// real-time thread asks for and the sound thread plays. Until the application
// installs the sound thread as the player, nothing is played.

// The status sounds by type, with the file each plays.
enum TTipoSonidoGPS : int {
  kSonidoPosicionOk = 1,    // "posokgps": the fix is back
  kSonidoConectado = 2,     // "conngps": the source connected
  kSonidoDesconectado = 3,  // "discgps": the source disconnected
  kSonidoSinPosicion = 4,   // "noposgps": the fix was lost
  kSonidoError = 5,         // "errorgps"
};

class TSonidoEstadoGPS {
 public:
  virtual ~TSonidoEstadoGPS() = default;
  // Queues the sound of a type (TTipoSonidoGPS); called on a real-time thread,
  // so it must not block.
  virtual void Sonido_Estado_GPS(int tipo) = 0;

  // The installed player (null: none); it must outlive every real-time thread.
  static void Instala(TSonidoEstadoGPS* sonido);
  static TSonidoEstadoGPS* Instalado();
};
