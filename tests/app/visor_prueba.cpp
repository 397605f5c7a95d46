/*
 * Supplies what the viewer tests stand on: a viewer whose window requests are answered from
 * scripts and recorded, and small map and height-grid files written to the scratch folder. A test
 * fills the scripts, lets the base viewer run its own logic, then reads the records and the view.
 * Settings are global to the program, so the fixture's SetUp must run before a viewer is used and
 * its TearDown after.
 */
#include "tests/app/visor_prueba.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "app/visor_pocket.h"
#include "raster/abre_mapa.h"
#include "raster/indice_mapas.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/graphics/map_view_util.h"

namespace visortest {

// The base is built before the member `vista`, so it receives only an address here; the view can
// be sized no earlier than the body.
VisorPrueba::VisorPrueba() : TVisor_Tarvolin_Comun(&vista) {
  vista.SetFixedRect(RectI(0, 0, kAncho, kAlto));
  vista.SetViewRect();
}

int VisorPrueba::Mensaje(const DString& texto, const DString&, int flags) {
  mensajes.push_back({texto.Text(), flags});
  if (al_mostrar) {
    // Runs from a local, so the callback may set `al_mostrar` again from inside without destroying
    // the function that is running.
    auto bucle = std::move(al_mostrar);
    bucle();
  }
  // Answers are taken after the callback, so a message shown inside it is served first: with {6,
  // 2} scripted, the inner message gets 6 and this one 2.
  if (respuestas.empty()) return platform::kIdYes;
  const int r = respuestas.front();
  respuestas.erase(respuestas.begin());
  return r;
}

// The opener reads the definition and adds the map without opening its
// image (with `con_imagenes`, as the file opener does, picture and all); the
// view takes the map's projection and keeps its centre and scale.
TChartBase* VisorPrueba::Abre_Mapa(const char* ruta, int modo, bool muestra_errores, bool silencioso) {
  // Noted before the attempt, so maps that fail to open are listed too, in the order tried.
  abiertos.push_back(ruta);
  if (abridor_real) return TVisor_Tarvolin_Comun::Abre_Mapa(ruta, modo, muestra_errores, silencioso);
  DString error;
  std::unique_ptr<TMapa> mapa;
  if (con_imagenes) {
    mapa = std::make_unique<TMapa>(&Coleccion_Mapas);
    if (!mapa->Lee(ruta, error, nullptr)) return nullptr;
    mapa->vista_avisar = &vista;
  } else {
    mapa = ::Abre_Mapa(ruta, error);
  }
  bool marca = false;
  // Until the collection accepts the map the unique_ptr owns it, and a refusal destroys it; the
  // release at the end gives up that ownership.
  if (!mapa || !Coleccion_Mapas.Anyade_Mapa(mapa.get(), con_imagenes ? 1 : 0, nullptr, marca)) return nullptr;
  TPuntoCoord centro;
  double escala = 0.0;
  // Read before the projection is changed, then put back, so that opening a map doesn't move the
  // view.
  const bool habia = vista.GetCentreAndScale(centro, escala);
  Proyeccion_Vista_Mapa();
  if (habia) vista.CentreAt(centro, escala);
  return mapa.release();
}

bool VisorPrueba::Guarda_Espacio_Trabajo(const DString& fichero) {
  // The counts are taken before the base writes, so they show what was loaded at the moment of the
  // request.
  espacios.push_back({fichero.Text(), Coleccion_Tracks.Num_Tracks(), Coleccion_Mapas.Num_Mapas(), Flota.Num_Moviles()});
  return TVisor_Tarvolin_Comun::Guarda_Espacio_Trabajo(fichero);
}

void VisorPrueba::Coloca(const TPuntoCoord& centro, double escala) {
  Proyeccion_Vista_Mapa();
  vista.rotation = 0.0;
  vista.UpdateTransform();
  vista.CentreAt(centro, escala);
  vista.SetViewRect();
}

vector2D VisorPrueba::Pantalla(const TPuntoCoord& p) {
  // If the conversion writes nothing, the point stays far off the screen and position checks fail.
  vector2D q(-1e9, -1e9);
  vista.WorldToScreenD(p, q);
  return q;
}

void PruebaVisor::SetUp() {
  geotest::CargaProyecciones();
  elemtest::CargaEntorno();
  TConfig& c = Config();
  c.Datum.Set(0);
  c.GravarTrack_MovingMap.Set(false);
  c.Vuelos_moving_map.Set(testenv::ScratchDir().c_str());
  c.AskMovingMapTrackName.Set(false);
  c.Mark_Home_WPT.Set(false);
  c.GPRS_Sending_Enabled.Set(false);
  c.Cargar_Ultimos_Objetos.Set(true);
  c.CambioMapa_MovingMap.Set(0);
  c.Autozoom_MovingMap.Set(0);
  c.TrackUp_MovingMap.Set(false);
  c.CenterMode_MovingMap.Set(3);
  c.Nombre_Fitx_Alarma.Set("");
  grueso_ = Mapa_Utm("grueso", 500000, kNorte, 0.01);
}

// Writes fixed values, not the ones SetUp found; a derived fixture that wants others must set them
// after this call.
void PruebaVisor::TearDown() {
  TConfig& c = Config();
  c.GravarTrack_MovingMap.Set(true);
  c.Cargar_Ultimos_Objetos.Set(true);
  c.CambioMapa_MovingMap.Set(1);
  c.Autozoom_MovingMap.Set(0);
  c.TrackUp_MovingMap.Set(true);
  c.CenterMode_MovingMap.Set(2);
}

std::unique_ptr<TIndiceMapas> PruebaVisor::Indice() {
  return std::make_unique<TIndiceMapas>((testenv::ScratchDir() + "visor_indice.dat").c_str());
}

std::string Mapa_Utm(const std::string& nombre, double este, double norte, double ppm) {
  // The side in metres: at 0.01 pixels per metre it is 100000, so around (500000, 4600000) P0 is
  // (450000, 4650000) and P1 (550000, 4550000).
  const double lado = 1000.0 / ppm;
  char puntos[200];
  std::snprintf(puntos, sizeof puntos, "P0=0,0,31T,%.3f,%.3f\r\nP1=1000,1000,31T,%.3f,%.3f\r\n", este - lado / 2,
                norte + lado / 2, este + lado / 2, norte - lado / 2);
  const std::string texto =
      "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
      "<Map>\r\nBitmap=" + nombre + ".jpg\r\nBitmapWidth=1000\r\nBitmapHeight=1000\r\nBitsPerPixel=24\r\n"
      "</Map>\r\n<Calibration>\r\n" + std::string(puntos) + "</Calibration>\r\n";
  // The same `nombre` overwrites the earlier definition. The .jpg it names isn't written here, so
  // the map suits openings that skip the picture.
  const std::string ruta = testenv::ScratchDir() + "visor_" + nombre + ".imp";
  std::ofstream(ruta, std::ios::binary) << texto;
  return ruta;
}

TPuntoCoord Utm(double este, double norte) {
  const TProyeccion utm = viewtest::Projection("0,UTM,31,N,");
  TPuntoCoord p;
  EXPECT_TRUE(utm.Desproyecta(vector3D(este, norte, 0.0), p, -1));
  return p;
}

std::string Rejilla(const std::string& nombre, double ulx, double uly, double dim, int altura) {
  const std::string base = testenv::ScratchDir() + nombre;
  std::ofstream(base + ".hdr") << "BYTEORDER I\nNROWS 20\nNCOLS 20\nNBITS 16\nULXMAP " << ulx << "\nULYMAP " << uly
                               << "\nXDIM " << dim << "\nYDIM " << dim << "\nNODATA -9999\n";
  std::string datos;
  for (int k = 0; k < 400; ++k) {
    datos.push_back(static_cast<char>(altura & 0xFF));
    datos.push_back(static_cast<char>((altura >> 8) & 0xFF));
  }
  std::ofstream(base + ".bil", std::ios::binary) << datos;
  std::ofstream(base + ".prj") << "Projection UTM\nZone 31\nDatum WGS 84\nUnits METERS\n";
  return base + ".hdr";
}

bool Comando(TVisor_Tarvolin_Comun& visor, int id, int parametro, const char* texto) {
  const TVisor_TarvolinPocket::TComando* c = TVisor_TarvolinPocket::Busca_Comando(id);
  // The call below passes a null element, so rows that need one are refused first.
  if (c == nullptr || c->con_elemento) return false;
  c->corre(visor, TLlamadaComando{nullptr, parametro, texto});
  return true;
}

DespachoAcciones::DespachoAcciones(TAccionesElemento& acciones) {
  platform::ScreenModel pantalla;
  pantalla.dpi = 96;
  pantalla.width = 240;
  pantalla.height = 320;
  visor_ = std::make_unique<TVisor_TarvolinPocket>(pantalla);
  // Only the address is kept, so `acciones` must outlive this object.
  visor_->acciones = &acciones;
}

// Defined here because the header only forward-declares the viewer, and unique_ptr needs the full
// type to delete it.
DespachoAcciones::~DespachoAcciones() = default;

bool DespachoAcciones::operator()(int id, TElementoGPS* elemento, int parametro, const DString& texto) {
  return visor_->Ejecuta(id, TLlamadaComando{elemento, parametro, texto});
}

}  // namespace visortest
