#pragma once
// The handheld viewer as the command-state rules see it.
#include "app/estado_comandos.h"

class TVisor_TarvolinPocket;

class TEstadoComandosPocket : public TEstadoComandosVisor {
 public:
  // The viewer is not owned and outlives this.
  explicit TEstadoComandosPocket(TVisor_TarvolinPocket& visor) : visor_(visor) {}

  bool Vista_Vacia() const override;
  int Modo_Interaccion() const override;
  bool Menu_Vista_Vacia() const override;
  bool Redibuja_Paneles() const override;
  bool Editando_Puntos() const override;
  bool Buscando_Direccion() const override;
  int Subestado_Edicion() const override;
  int Estado_Reproduccion() const override;
  double Paso_Inclinacion() const override;
  bool Vista_En_Perspectiva() const override;
  const TElementoGPS* Elemento_Actual() const override;
  TEdicionPolilineas Edicion_Polilineas() const override;

 private:
  TVisor_TarvolinPocket& visor_;
};
