#pragma once
// The viewer of the viewer tests: a 480 x 640 map view that counts its
// invalidations, scripted message-box answers, a map opener that reads the
// definition and adds the map without its image (or with it, on request, or,
// with `abridor_real`, the viewer's own opener), and records of what the viewer
// asked of the window and of the workspace writer, which then writes the workspace.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/visor_base.h"
#include "graphics/map_view.h"
#include "platform/clock.h"

class TAccionesElemento;
class TVisor_TarvolinPocket;

namespace visortest {

// The northing of the test flights and maps (UTM zone 31).
constexpr double kNorte = 4600000.0;

class VistaPrueba : public IDC_Tarvolin {
 public:
  void Invalidate(const TRedrawOptions* o) override { ++(o != nullptr && o->throttled ? limitadas : inmediatas); }
  int limitadas = 0;
  int inmediatas = 0;
};

struct Mensaje {
  std::string texto;
  int flags = 0;
};

class VisorPrueba : public TVisor_Tarvolin_Comun {
 public:
  static constexpr int kAncho = 480;
  static constexpr int kAlto = 640;

  VisorPrueba();

  void Quita_Elemento(TElementoGPS*) override {}
  void Actualiza_Interfaz() override { ++interfaz; }
  void Dibuja() override {}
  // The next scripted answer (Yes when the script is used up); `al_mostrar`
  // runs inside, as a message box's own message loop would.
  int Mensaje(const DString& texto, const DString& titulo, int flags) override;
  // Notices are noted as messages with the error flag.
  void Avisa(int, const DString& texto) override { Mensaje(texto, DString(), kMensajeError); }
  TChartBase* Abre_Mapa(const char* ruta, int modo, bool muestra_errores, bool silencioso) override;
  bool Guarda_Espacio_Trabajo(const DString& fichero) override;
  void Muestra_Imagen_Adjunta(TVecFitxCont*, const DString& fichero, int, const DString&) override {
    imagenes.push_back(fichero.Text());
  }
  void Notifica_Host() override { ++sin_proximidad; }
  bool Ventana_Activa() override {
    ++ventana_activa;
    return true;
  }
  bool Arranca_Timer() override { return con_timer; }
  bool Pregunta_Guardar_Todo(bool permite_no) override {
    return guardar_cancela ? false : TVisor_Tarvolin_Comun::Pregunta_Guardar_Todo(permite_no);
  }

  // The view on the last map's projection, centred on `centro` at `escala`
  // pixels per metre.
  void Coloca(const TPuntoCoord& centro, double escala);
  // The screen point of a position.
  vector2D Pantalla(const TPuntoCoord& p);

  VistaPrueba vista;
  std::vector<int> respuestas;
  std::function<void()> al_mostrar;
  std::vector<visortest::Mensaje> mensajes;
  std::vector<std::string> abiertos;
  struct Espacio {
    std::string fichero;
    int tracks = 0, mapas = 0, moviles = 0;
  };
  std::vector<Espacio> espacios;
  std::vector<std::string> imagenes;
  int interfaz = 0;
  int sin_proximidad = 0;
  int ventana_activa = 0;
  bool con_timer = false;
  bool con_imagenes = false;  // maps open with their pictures, so the view can be drawn
  bool guardar_cancela = false;
  bool abridor_real = false;
};

// The viewer tests' settings: nothing recorded, centre mode 3 north-up, no
// automatic map change, no autozoom (their defaults come back afterwards); a
// clock at 2024-06-01 10:00 UTC; the coarse map of 100 m a pixel over 100 km
// around (500000, kNorte).
class PruebaVisor : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // An empty map index on a scratch file.
  static std::unique_ptr<TIndiceMapas> Indice();

  static constexpr double t0_ = 1717236000.0;
  platform::ManualClock reloj_{static_cast<int64_t>(t0_ * 1000.0)};
  platform::ScopedClock instalado_{reloj_};
  std::string grueso_;
};

// A map definition of 1000 x 1000 pixels in UTM zone 31 (WGS 84) centred on
// (este, norte) metres at `ppm` pixels per metre, written to a scratch file.
std::string Mapa_Utm(const std::string& nombre, double este, double norte, double ppm);
// The position of a UTM zone 31 point.
TPuntoCoord Utm(double este, double norte);
// A UTM zone 31 grid of 20 x 20 samples of one height in the scratch folder
// (header, samples and projection); the header's path.
std::string Rejilla(const std::string& nombre, double ulx, double uly, double dim, int altura);

// Runs a command id from a menu on the viewer as the program's command table
// runs it (the row generated from the id's catalogue row); false when the id
// has no operation or acts on an element only.
bool Comando(TVisor_Tarvolin_Comun& visor, int id, int parametro = 0, const char* texto = "");

// Runs an element action as an element's menu runs it: the id through a
// handheld viewer's command table, which reaches the actions installed in it.
class DespachoAcciones {
 public:
  explicit DespachoAcciones(TAccionesElemento& acciones);
  ~DespachoAcciones();
  // False when the id has no operation, or acts on an element and none is given.
  bool operator()(int id, TElementoGPS* elemento, int parametro = 0, const DString& texto = DString());

 private:
  std::unique_ptr<TVisor_TarvolinPocket> visor_;
};

}  // namespace visortest
