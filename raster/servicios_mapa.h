#pragma once
// What opening and loading a map asks of the layers above the raster layer: the
// plug-in host's calibration and elevation readers and the slow-task runner.
// Each layer installs its part at start-up; until then a map file of a
// plug-in's calibration or elevation kind is not taken (a clear error, never a
// silent success) and a slow task runs at once on the caller's thread. (The
// vector map element reaches a map through the attached-map factory.)
#include <cstdint>
#include <functional>
#include <memory>

#include "core/dstring.h"

class TMonitorProc;

struct TServiciosMapa {
  // The map definition text the plug-in makes of the calibration file.
  std::function<bool(const char* ruta, DString& definicion, DString& error)> lee_calibracion;
  // The plug-in's elevation model: its header text, its projection header
  // text and, with `con_datos`, the sample block and its size in bytes.
  std::function<bool(const char* ruta, DString& cabecera, DString& proyeccion, std::unique_ptr<uint8_t[]>& datos,
                     uint64_t& bytes, DString& error, bool con_datos, TMonitorProc* monitor)>
      lee_dem;
  // Runs `tarea` as a slow task under a progress dialog with the caption and
  // text; false with the task's error text when it failed or was cancelled.
  std::function<bool(const DString& titulo, const DString& texto, bool segundo_plano,
                     const std::function<bool(DString& error)>& tarea, DString& error)>
      tarea_lenta;
};

// Installs the services: an empty member keeps its default.
void Instala_Servicios_Mapa(const TServiciosMapa& servicios);
// The services in force, every member set (the defaults where none was installed).
const TServiciosMapa& Servicios_Mapa();
