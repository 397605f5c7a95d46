#pragma once
// The serial port list: the ports a GPS can be attached to, numbered as the device
// list numbers them (port n is "COM" + (n + 1)), each with the name the system gives
// it (the USB product name, the persistent USB name, the driver, Bluetooth). It
// feeds the port choice of the options page and the port search. Rebuilt by any
// thread that needs it, under one lock.
#include <mutex>
#include <string>

#include "core/containers.h"
#include "core/dstring.h"
#include "services/config_puertos.h"

struct TDescPuertoSerie {
  int port_number = 0;
  DString port_name;      // "COM" + (port_number + 1)
  DString friendly_name;  // "" when the system names nothing
  DString device_path;    // the device it stands for
  DString stable_path;    // the name to keep it by (its by-id path when it has one)
};

class ListaPuertosSerie {
 public:
  // Rebuilds the list from the devices present (built-in UART slots without a chip
  // are left out; their numbers stay as the device list gives them). The folders
  // are those of the system unless a test stands in its own.
  void Actualiza(const std::string& sys_class_tty = "/sys/class/tty",
                 const std::string& by_id = "/dev/serial/by-id");
  // Appends a port of that number with no friendly name.
  void Anyade_Puerto(int numero);
  // Sets the friendly name of every entry with that number.
  void Pon_Nombre(int numero, const char* texto);
  // The number itself when listed (only numbers 0 or more are searched), else the
  // first entry's number, else 0 for an empty list.
  int Busca(int numero) const;
  // The number after that one, wrapping to the first; Busca(-1) when not listed;
  // 0 for an empty list.
  int Siguiente(int numero) const;

  // A copy of the entries, for the options page ("COMn: friendly name").
  int Count() const;
  TDescPuertoSerie At(int i) const;

 private:
  int BuscaLocked(int numero) const;

  mutable std::mutex lock_;
  VectorP<TDescPuertoSerie> puertos_{256, 256, true};
};

// The process's port list.
ListaPuertosSerie& Lista_Puertos_Serie();

// The device list that port numbers index becomes the patterns of the setting
// "Comm_Device_Patterns" (';' between them; an empty setting keeps the list).
// A port record that names a serial device by its number in that list (as
// settings were once written) is given that device's path, and keeps it from
// then on, when the place is one a pattern names by its path (a path named on
// its own counts as there, so the receiver it names keeps its number). A place
// among the devices a wildcard finds named whatever was there: the record
// stays as it is, and the receiver is searched for from that place.
void Aplica_Patrones_Dispositivos();

// Whether port number `numero` is the place of a device a pattern names by its
// path (no wildcard), in the numbering of SerialDeviceSlots.
bool Lugar_Nombrado(int numero);

// The receiver a search found for source `fuente` is kept by its path (its
// by-id name where it has one), in the settings too, unless the user chose a
// port for the source meanwhile.
void Guarda_Receptor_Hallado(int fuente, const char* ruta);

// The device a port record names, as the system names it: its path; for a
// serial port by number the device at that number, else the paths a device
// is looked for in; for the other kinds the record's description.
DString Nombre_Dispositivo(const TConfigPuerto& config);
// The serial device at port number `numero` (0 and up) as the system names it:
// its path, else the paths a device is looked for in.
DString Nombre_Puerto_Serie(int numero);

// The port record names the serial device at `ruta`, kept by that path.
void Pon_Dispositivo(TConfigPuerto& config, const char* ruta);
