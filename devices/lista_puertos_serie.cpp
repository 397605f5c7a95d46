#include "devices/lista_puertos_serie.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/dstring_parse.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

TDescPuertoSerie* Descripcion(int numero) {
  auto* d = new TDescPuertoSerie();
  d->port_number = numero;
  d->port_name = "COM";
  d->port_name.AppendInt(numero + 1);
  return d;
}

// The name shown for a device: the product name it gives, its persistent USB
// name, else its driver.
DString NombreAmigable(const platform::SerialDeviceInfo& info) {
  DString n;
  if (!info.product.empty()) n = info.product.c_str();
  else if (!info.by_id.empty()) n = info.by_id.c_str();
  else if (info.bluetooth) n = "Bluetooth";
  else n = info.driver.c_str();
  return n;
}

}  // namespace

void ListaPuertosSerie::Actualiza(const std::string& sys_class_tty, const std::string& by_id) {
  const std::vector<platform::SerialDeviceInfo> dispositivos = platform::DescribeSerialDevices(sys_class_tty, by_id);
  std::lock_guard<std::mutex> guard(lock_);
  puertos_.RemoveAll();
  for (size_t n = 0; n < dispositivos.size(); ++n) {
    if (!dispositivos[n].present) continue;
    TDescPuertoSerie* d = Descripcion(static_cast<int>(n));
    d->friendly_name = NombreAmigable(dispositivos[n]);
    d->device_path = dispositivos[n].path.c_str();
    d->stable_path = dispositivos[n].stable_path.c_str();
    puertos_.Insert(d, -1);
  }
}

void ListaPuertosSerie::Anyade_Puerto(int numero) {
  std::lock_guard<std::mutex> guard(lock_);
  puertos_.Insert(Descripcion(numero), -1);
}

void ListaPuertosSerie::Pon_Nombre(int numero, const char* texto) {
  std::lock_guard<std::mutex> guard(lock_);
  for (int i = 0; i < puertos_.Count(); ++i)
    if (puertos_.At(i + puertos_.Base())->port_number == numero) puertos_.At(i + puertos_.Base())->friendly_name = texto;
}

int ListaPuertosSerie::BuscaLocked(int numero) const {
  if (puertos_.Count() == 0) return 0;
  if (numero >= 0)
    for (int i = 0; i < puertos_.Count(); ++i)
      if (puertos_.At(i + puertos_.Base())->port_number == numero) return numero;
  return puertos_.At(puertos_.Base())->port_number;
}

int ListaPuertosSerie::Busca(int numero) const {
  std::lock_guard<std::mutex> guard(lock_);
  return BuscaLocked(numero);
}

int ListaPuertosSerie::Siguiente(int numero) const {
  std::lock_guard<std::mutex> guard(lock_);
  const int n = puertos_.Count();
  if (n == 0) return 0;
  for (int i = 0; i < n; ++i)
    if (puertos_.At(i + puertos_.Base())->port_number == numero)
      return puertos_.At((i + 1) % n + puertos_.Base())->port_number;
  return BuscaLocked(-1);
}

int ListaPuertosSerie::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return puertos_.Count();
}

TDescPuertoSerie ListaPuertosSerie::At(int i) const {
  std::lock_guard<std::mutex> guard(lock_);
  return *puertos_.At(i + puertos_.Base());
}

ListaPuertosSerie& Lista_Puertos_Serie() {
  static ListaPuertosSerie lista;
  return lista;
}

void Aplica_Patrones_Dispositivos() {
  Vector<DString> campos;
  SplitFieldsTrimmed(Config().Comm_Device_Patterns.Get().Text(), ";", campos);
  std::vector<std::string> patrones;
  for (int i = 0; i < campos.Count(); ++i) patrones.emplace_back(campos[i].Text());
  if (!patrones.empty()) platform::SetSerialDevicePatterns(patrones);
  TConfigPuertos& puertos = Config().Puertos;
  const std::vector<std::string> lugares = platform::SerialDeviceSlots();
  bool cambiado = false;
  for (int i = 0; i < puertos.Count(); ++i) {
    if (!puertos.Existe(i)) continue;
    TConfigPuerto& config = puertos.At(i);
    if (!Lugar_Nombrado(config.puerto)) continue;
    Pon_Dispositivo(config, lugares[static_cast<size_t>(config.puerto)].c_str());
    cambiado = true;
  }
  if (cambiado) puertos.Save();
}

bool Lugar_Nombrado(int numero) {
  const std::vector<std::string> lugares = platform::SerialDeviceSlots();
  if (numero < 0 || static_cast<size_t>(numero) >= lugares.size()) return false;
  const std::string& lugar = lugares[static_cast<size_t>(numero)];
  const std::vector<std::string> patrones = platform::SerialDevicePatterns();
  return std::find(patrones.begin(), patrones.end(), lugar) != patrones.end();
}

void Guarda_Receptor_Hallado(int fuente, const char* ruta) {
  TConfigPuertos& puertos = Config().Puertos;
  if (!puertos.Existe(fuente)) return;
  TConfigPuerto& config = puertos.At(fuente);
  // A port chosen in the options meanwhile is the user's: it stays.
  if (config.puerto < 0 || Lugar_Nombrado(config.puerto)) return;
  Pon_Dispositivo(config, ruta);
  puertos.Save();
}

DString Nombre_Dispositivo(const TConfigPuerto& config) {
  if (config.puerto == PUERTO_RUTA) return config.dispositivo;
  if (config.puerto < 0) {
    DString nombre;
    config.Descripcion(nombre);
    return nombre;
  }
  return Nombre_Puerto_Serie(config.puerto);
}

DString Nombre_Puerto_Serie(int numero) {
  const std::string ruta = platform::SerialDevicePath(numero);
  if (!ruta.empty()) return DString(ruta.c_str());
  DString nombre;
  for (const std::string& patron : platform::SerialDevicePatterns()) {
    if (!nombre.IsEmpty()) nombre += ", ";
    nombre += patron.c_str();
  }
  return nombre;
}

void Pon_Dispositivo(TConfigPuerto& config, const char* ruta) {
  config.puerto = PUERTO_RUTA;
  config.puerto_actual = PUERTO_RUTA;
  config.dispositivo = platform::SerialStablePath(ruta).c_str();
}
