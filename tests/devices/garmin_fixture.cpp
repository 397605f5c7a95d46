/*
 * Plays a GPS receiver for the tests by launching a Python script, and turns GPX text into plain
 * structs. The constructor writes the script's configuration, starts it through a pipe and takes
 * the terminal path and process id from its first output line; the destructor uses that id to stop
 * it. The GPX readers work by string search, cutting out one element at a time and handing it to
 * Etiqueta and Atributo.
 */
#include "tests/devices/garmin_fixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"

namespace devtest {

// The 2 stands for the angle brackets: in "<ele>12</ele>" a is 0 and b is 7, so two characters are
// taken from position 5. Without a closing tag the length overshoots and substr stops at the end
// of the block.
std::string Etiqueta(const std::string& bloque, const std::string& tag) {
  const size_t a = bloque.find("<" + tag + ">");
  if (a == std::string::npos) return "";
  const size_t b = bloque.find("</" + tag + ">", a);
  return bloque.substr(a + tag.size() + 2, b - a - tag.size() - 2);
}

// The 2 skips the equals sign and the opening quote; atof then stops by itself at the closing
// quote.
double Atributo(const std::string& bloque, const std::string& nombre) {
  const size_t a = bloque.find(nombre + "=\"");
  return a == std::string::npos ? NAN : std::atof(bloque.c_str() + a + nombre.size() + 2);
}

namespace {

std::string Entrecomilla(const std::string& s) { return "'" + s + "'"; }

}  // namespace

ReceptorGarmin::ReceptorGarmin(const std::string& config) {
  // Numbers the receivers of this process, so that two alive at once do not share files.
  static std::atomic<int> contador{0};
  const int n = contador++;
  const std::string script = testenv::SourceDir() + "/tests/devices/garmin_device.py";
  // The system's interpreter starts at once; a version manager's shim takes seconds.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // Each early return leaves ruta_ empty, which is what Listo() looks at.
  if (!testenv::HaveTool("python3") && python == "python3") return;
  almacen_ = testenv::ScratchDir() + "garmin-" + std::to_string(n) + ".txt";
  const std::string fichero = testenv::ScratchDir() + "garmin-" + std::to_string(n) + ".json";
  // A file left by an earlier run would show up in Almacen() as fresh uploads.
  std::remove(almacen_.c_str());
  {
    // The inner scope closes, and so flushes, the file before the script is started to read it.
    std::ofstream f(fichero);
    // {"a": 1} becomes {"a": 1, "store": "..."}. The added comma needs `config` to have at least
    // one member already.
    const size_t llave = config.rfind('}');
    f << config.substr(0, llave) << ", \"store\": \"" << almacen_ << "\"}";
  }
  const std::string orden = python + " " + Entrecomilla(script) + " " + Entrecomilla(fichero) + " 2> " +
                            Entrecomilla(fichero + ".log");
  proceso_ = ::popen(orden.c_str(), "r");
  if (proceso_ == nullptr) return;
  char linea[256];
  // Blocks until the script prints its first line; if it exits without printing, the result is
  // null and the receiver stays not ready.
  if (std::fgets(linea, sizeof linea, proceso_) == nullptr) return;
  std::istringstream in(linea);
  in >> ruta_ >> pid_;
}

ReceptorGarmin::~ReceptorGarmin() {
  // The signal has to come first: pclose waits for the child to end, and would hang on a script
  // still serving.
  if (pid_ > 0) ::kill(pid_, SIGTERM);
  if (proceso_ != nullptr) ::pclose(proceso_);
}

std::vector<std::string> ReceptorGarmin::Almacen(const std::string& prefijo) const {
  std::vector<std::string> out;
  std::ifstream f(almacen_);
  std::string linea;
  while (std::getline(f, linea))
    if (linea.compare(0, prefijo.size(), prefijo) == 0) out.push_back(linea.substr(prefijo.size()));
  return out;
}

std::vector<ElementoGpx> De(const std::vector<ElementoGpx>& v, const char* tipo) {
  std::vector<ElementoGpx> out;
  for (const ElementoGpx& e : v)
    if (e.tipo == tipo) out.push_back(e);
  return out;
}

std::vector<ElementoGpx> LeeGpx(const std::string& fichero) {
  std::ifstream f(fichero);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string gpx = ss.str();
  std::vector<ElementoGpx> out;
  int rutas = -1, tracks = -1;
  std::string nombre_grupo;
  for (size_t a = gpx.find('<'); a != std::string::npos; a = gpx.find('<', a + 1)) {
    std::string tipo;
    // The '>' in "rte>" and "trk>" keeps them from matching "<rtept" or "<trkseg". Closing tags
    // match nothing, as their '<' is followed by '/'.
    for (const char* t : {"wpt", "rtept", "trkpt", "rte>", "trk>"})
      if (gpx.compare(a + 1, std::strlen(t), t) == 0) tipo = t;
    if (tipo.empty()) continue;
    if (tipo == "rte>" || tipo == "trk>") {
      (tipo == "rte>" ? rutas : tracks)++;
      // The search for the group's name ends at its first point or segment, so an unnamed route
      // does not take the name of its first point.
      const size_t fin = gpx.find(tipo == "rte>" ? "<rtept" : "<trkseg", a);
      nombre_grupo = Etiqueta(gpx.substr(a, fin - a), "name");
      continue;
    }
    const size_t fin = gpx.find("</" + tipo + ">", a);
    const std::string bloque = gpx.substr(a, fin - a);
    ElementoGpx e;
    e.tipo = tipo;
    e.lat = Atributo(bloque, "lat");
    e.lon = Atributo(bloque, "lon");
    const std::string ele = Etiqueta(bloque, "ele"), t = Etiqueta(bloque, "time");
    if (!ele.empty()) e.ele = std::atof(ele.c_str());
    if (!t.empty()) e.t = SegundosIso(t);
    e.nombre = Etiqueta(bloque, "name");
    // The counters start at -1 and grow at each group's opening tag, so points of the first route
    // get 0. Waypoints keep -1 and no group name.
    e.grupo = tipo == "rtept" ? rutas : tipo == "trkpt" ? tracks : -1;
    if (e.grupo >= 0) e.nombre_grupo = nombre_grupo;
    out.push_back(e);
  }
  return out;
}

// A command the shell cannot find still counts as run and gives 127; -1 is left for a failed
// system() or a shell ended by a signal.
int Ejecuta(const std::string& orden) {
  const int r = std::system(orden.c_str());
  return r == -1 || !WIFEXITED(r) ? -1 : WEXITSTATUS(r);
}

std::vector<PuntoGpx> Track_Gpsbabel(const std::string& formato, const std::string& fichero) {
  const std::string salida = testenv::ScratchDir() + "babel.gpx";
  const std::string orden = "gpsbabel -t -i " + formato + " -f '" + fichero + "' -o gpx -F '" + salida + "' 2> /dev/null";
  std::vector<PuntoGpx> puntos;
  // Leaving here also avoids reading a babel.gpx that an earlier conversion left under the same
  // name.
  if (std::system(orden.c_str()) != 0) return puntos;
  std::ifstream f(salida);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string gpx = ss.str();
  for (size_t a = gpx.find("<trkpt "); a != std::string::npos; a = gpx.find("<trkpt ", a + 1)) {
    const std::string bloque = gpx.substr(a, gpx.find("</trkpt>", a) - a);
    PuntoGpx p;
    p.lat = Atributo(bloque, "lat");
    p.lon = Atributo(bloque, "lon");
    const std::string ele = Etiqueta(bloque, "ele"), t = Etiqueta(bloque, "time");
    if (!ele.empty()) p.ele = std::atof(ele.c_str());
    if (!t.empty()) p.t = SegundosIso(t);
    puntos.push_back(p);
  }
  return puntos;
}

}  // namespace devtest
