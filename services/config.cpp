#include "services/config.h"

#include <atomic>
#include <mutex>

#include "core/color.h"
#include "core/memory_limits.h"
#include "core/units.h"
#include "platform/settings_store.h"

TConfig* g_config = nullptr;

namespace {

// The unit choices of the settings object, for the units code below it.
class ConfigUnitSettings : public TUnitSettings {
 public:
  int Choice(int magnitude) const override {
    const TintConfig* v = g_config ? Variable(*g_config, magnitude) : nullptr;
    return v ? v->Value() : -1;
  }
  void SetChoice(int magnitude, int value) override {
    if (TintConfig* v = g_config ? Variable(*g_config, magnitude) : nullptr) v->Set(value);
  }
  double ScreenMmPerPixel() const override {
    return g_config ? g_config->Resolucion_Pant_mmPIX.Value() : 0.48;
  }

 private:
  static TintConfig* Variable(TConfig& c, int magnitude) {
    switch (magnitude) {
      case kMagDistance: return &c.Unidad_Distancia;
      case kMagAltitude: return &c.Unidad_Alturas;
      case kMagSpeed: return &c.Unidad_Velocidad;
      case kMagVario: return &c.Unidad_Vario;
      case kMagTemperature: return &c.Unidad_Temperatura;
      case kMagAcceleration: return &c.Unidad_Aceleracion;
      case kMagShortDistance: return &c.Unidad_Anillo;
      case kMagMapScale: return &c.Unidad_Escala_Mapa;
      case kMagArea: return &c.Unidad_Area;
      case kMagEnergy: return &c.Unidad_Energia;
      default: return nullptr;
    }
  }
};

int MapMemorySetting() { return g_config ? g_config->Maximum_MegaRAM_for_Maps.Value() : 0; }

std::mutex& GlobalLock() {
  static std::mutex m;
  return m;
}

void ConnectLowerLayers() {
  static ConfigUnitSettings units;
  InstallUnitSettings(&units);
  InstallMemoryLimitSource(MapMemorySetting);
}

}  // namespace

TConfig::TConfig(platform::SettingsStore* settings, platform::SettingsStore* secrets)
    : TConfiguracion("", settings),
      credenciales_("credentials", secrets ? secrets : &platform::SettingsStore::Credentials()) {
  // Values every start begins with; each setter writes only when the stored value differs.
  Pintar_en_BitmapBase.Set(true);
  GPRS_Sending_Enabled.Set(false);
  Log_NMEA = false;
  Waypoint_Zoom_Levels = false;
  SetPalette(Basic_Colors.Get().Text());
  Algoritmo_Rutas.Set(1);
  Precision_Display.Set(2);
  // Written by the real-time thread of the live fixes, which must not wait for the disk.
  LastGPSPosition.WriteInBackground();
  Total_Odometer.WriteInBackground();
  // Stamped by the maps folder scan of every start without a maps index (a
  // user with no maps of their own): the start does not wait for the disk.
  LastTime_Scan_forMaps.WriteInBackground();
}

TConfig::~TConfig() = default;

void TConfig::AddRecentFile(const char* name) { Ficheros_Recientes.AddRecentFile(name, Temporal.Get().Text()); }

TConfig& Config() {
  // Once built, a call only reads the pointer: settings are read many times per
  // GPS fix, and a lock per read was a good part of a fix's time.
  if (TConfig* c = std::atomic_ref<TConfig*>(g_config).load(std::memory_order_acquire)) return *c;
  std::lock_guard<std::mutex> lock(GlobalLock());
  if (g_config == nullptr) {
    TConfig* nuevo = new TConfig();
    ConnectLowerLayers();
    std::atomic_ref<TConfig*>(g_config).store(nuevo, std::memory_order_release);
  }
  return *g_config;
}

TConfig* InstallConfig(TConfig* config) {
  std::lock_guard<std::mutex> lock(GlobalLock());
  TConfig* previous = g_config;
  std::atomic_ref<TConfig*>(g_config).store(config, std::memory_order_release);
  ConnectLowerLayers();
  return previous;
}
