#pragma once
// The command states' questions about the data model, its fleet and the device
// protocols, answered from the program's own objects. Nothing is created or
// selected while answering: where the model's own lookup would make what it
// looks for (the current waypoint file, the current mobile's index), the answer
// is worked out without it.
#include "app/estado_comandos.h"

class TDatos_Tarvolin;
class TListaProtocolos;

class TEstadoComandosModelo : public TEstadoComandosDatos {
 public:
  // Neither is owned. The port configurations are those of the settings object.
  TEstadoComandosModelo(TDatos_Tarvolin& modelo, const TListaProtocolos& protocolos)
      : modelo_(modelo), protocolos_(protocolos) {}

  bool Fuente_Activa(int fuente) const override;
  bool Hay_Moviles_Activos() const override;
  bool Hay_Moviles_Visibles() const override;
  bool Puede_Activar() const override;
  bool Opcion_Flota() const override;
  TMovilActual Movil_Actual() const override;

  const TProtocolo* Protocolo_Actual() const override;
  const TProtocolo* Protocolo_Fuente1() const override;

  int Num_Mapas() const override;
  int Num_Mapas_Orden() const override;
  bool Solo_Mapa_Vacio() const override;
  bool Hay_Mapa_Vectorial() const override;
  int Num_Tracks() const override;
  int Num_Rutas() const override;
  int Num_Ficheros_Balizas() const override;
  bool Balizas_Actual_Con_Datos() const override;
  bool Primer_Fichero_Con_Baliza() const override;
  bool Esta_Vacio() const override;
  // No operation of the program sets an edit kind: it is always 0.
  int Tipo_Edicion() const override { return 0; }

 private:
  // The model's lookups are not const, though the ones used here change nothing.
  TDatos_Tarvolin& modelo_;
  const TListaProtocolos& protocolos_;
};
