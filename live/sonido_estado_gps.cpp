/*
 * Publishes the sound player across threads through one atomic pointer.
 */
#include "live/sonido_estado_gps.h"

#include <atomic>

namespace {

std::atomic<TSonidoEstadoGPS*> instalado{nullptr};

}  // namespace

// A replaced player is not deleted here.
void TSonidoEstadoGPS::Instala(TSonidoEstadoGPS* sonido) { instalado.store(sonido); }

TSonidoEstadoGPS* TSonidoEstadoGPS::Instalado() { return instalado.load(); }
