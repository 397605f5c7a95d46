#pragma once
// What the common commands (TVisor_Tarvolin_Comun::Comandos, comandos_comunes.cpp)
// share with the derived viewers.
class TVisor_Tarvolin_Comun;

// A device operation's pause of GPS source 0: stopped on construction when a
// mobile is active, restarted through Reanuda_MovingMap when the scope ends,
// also when the operation throws.
class TGPSPausado {
 public:
  explicit TGPSPausado(TVisor_Tarvolin_Comun& visor);
  ~TGPSPausado();
  TGPSPausado(const TGPSPausado&) = delete;
  TGPSPausado& operator=(const TGPSPausado&) = delete;

 private:
  TVisor_Tarvolin_Comun& visor_;
  bool pausado_;
};
