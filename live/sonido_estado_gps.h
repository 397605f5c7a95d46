#pragma once
// The status sounds of the own GPS source (connected, position, lost), which the
// real-time thread asks for and the sound thread plays. Until the application
// installs the sound thread's player, nothing is played.
class TSonidoEstadoGPS {
 public:
  // The sounds, by the number the player knows them by.
  enum Sonido : int { kPosicionValida = 1, kConectado = 2, kDesconectado = 3, kSinPosicion = 4 };

  virtual ~TSonidoEstadoGPS() = default;
  // Queues the sound; called on a real-time thread, so it must not block.
  virtual void Sonido_Estado_GPS(int sonido) = 0;

  // The installed player (null: none); it must outlive every real-time thread.
  static void Instala(TSonidoEstadoGPS* sonido);
  static TSonidoEstadoGPS* Instalado();
};
