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

// The name shown for a device: its persistent USB name, else its driver.
DString NombreAmigable(const platform::SerialDeviceInfo& info) {
  DString n;
  if (!info.by_id.empty()) n = info.by_id.c_str();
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
}

int Anyade_Dispositivo(const char* ruta, DString& error) {
  const std::string camino = ruta;
  const std::vector<std::string> antes = platform::SerialDevicePaths();
  const auto ya = std::find(antes.begin(), antes.end(), camino);
  if (ya != antes.end()) return static_cast<int>(ya - antes.begin());
  auto Falla = [&] {
    error = FormatLanguageText(LanguageText("Comunicaciones", 69).Text(), ruta);
    return -1;
  };
  if (camino.empty() || camino[0] != '/' || camino.find_first_of("*?[") != std::string::npos) return Falla();
  const std::vector<std::string> previos = platform::SerialDevicePatterns();
  std::vector<std::string> patrones{camino};
  for (const std::string& p : previos)
    if (p != camino) patrones.push_back(p);
  platform::SetSerialDevicePatterns(patrones);
  const std::vector<std::string> despues = platform::SerialDevicePaths();
  const auto nuevo = std::find(despues.begin(), despues.end(), camino);
  if (nuevo == despues.end()) {
    platform::SetSerialDevicePatterns(previos);
    return Falla();
  }
  TConfigPuertos& puertos = Config().Puertos;
  for (int i = 0; i < puertos.Count(); ++i) {
    int32_t& numero = puertos.At(i).puerto;
    if (numero < 0 || numero >= static_cast<int>(antes.size())) continue;
    const auto sigue = std::find(despues.begin(), despues.end(), antes[static_cast<size_t>(numero)]);
    if (sigue != despues.end()) numero = static_cast<int32_t>(sigue - despues.begin());
  }
  DString texto;
  for (const std::string& p : patrones) {
    if (!texto.IsEmpty()) texto.AppendChar(';');
    texto.Append(p.c_str());
  }
  Config().Comm_Device_Patterns.Set(texto);
  return static_cast<int>(nuevo - despues.begin());
}

