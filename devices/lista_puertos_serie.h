#pragma once
// The serial port list: the ports a GPS can be attached to, numbered as the device
// list numbers them (port n is "COM" + (n + 1)), each with the name the system gives
// it (the persistent USB name, the driver, Bluetooth). It feeds the port choice of
// the options page and the port search. Rebuilt by any thread that needs it, under
// one lock.
#include <mutex>
#include <string>

#include "core/containers.h"
#include "core/dstring.h"

struct TDescPuertoSerie {
  int port_number = 0;
  DString port_name;      // "COM" + (port_number + 1)
  DString friendly_name;  // "" when the system names nothing
  DString device_path;    // the device it stands for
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
void Aplica_Patrones_Dispositivos();

// A receiver named by its device path, one the patterns need not give (a
// Bluetooth serial device under its own name, a pseudo-terminal): the path
// becomes the first of the patterns and of the setting "Comm_Device_Patterns",
// so that it stays port 0 whatever other devices come and go, and the port
// records that named another device by its number are renumbered to keep it.
// A path the list already gives keeps its number and changes nothing. Gives
// the port number, or -1 with `error` set, nothing changed, when no device is
// there (a literal path only: no pattern characters).
int Anyade_Dispositivo(const char* ruta, DString& error);
