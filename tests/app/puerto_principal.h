#pragma once
// The main source's port (configuration 0) on a pseudo-terminal, speaking a
// protocol of the list, while the object lives; the settings and the serial
// device patterns come back afterwards.
#include <string>
#include <vector>

#include "devices/lista_protocolos.h"
#include "platform/serial.h"
#include "services/config.h"

namespace apptest {

class PuertoPrincipal {
 public:
  PuertoPrincipal(const std::string& ruta, const char* protocolo) : patrones_(platform::SerialDevicePatterns()) {
    ListaProtocolos().FillProtocolList();
    platform::SetSerialDevicePatterns({ruta});
    guardada_.Copia(Config().Puertos.At(0));
    TConfigPuerto& c = Config().Puertos.At(0);
    c.puerto = 0;
    c.baudios = 4800;
    c.nombre_protocolo = protocolo;
  }
  ~PuertoPrincipal() {
    platform::SetSerialDevicePatterns(patrones_);
    Config().Puertos.At(0).Copia(guardada_);
  }
  PuertoPrincipal(const PuertoPrincipal&) = delete;
  PuertoPrincipal& operator=(const PuertoPrincipal&) = delete;

 private:
  std::vector<std::string> patrones_;
  TConfigPuerto guardada_;
};

}  // namespace apptest
