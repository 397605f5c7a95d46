// A plug-in for the host's tests, built in several variants (compile
// definitions leave entry points out). What it answers is scripted:
//  - at load, by the environment: TARVO_TEST_VERSION (the version it gives),
//    TARVO_TEST_INIT (0: Init fails), TARVO_TEST_TYPES (its type list, "null"
//    for none);
//  - per file, by the opened file's lines "key=value" (see Guion below).
// It counts the zone calls running at once (TestPlugIn_MaxSimultaneas).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vector/plugin_abi.h"

using namespace plugin_abi;

namespace {

std::string g_carpeta_temporal;
std::atomic<int> g_simultaneas{0};
std::atomic<int> g_max_simultaneas{0};
std::atomic<int> g_zonas{0};
std::atomic<int> g_aperturas{0};
std::string g_descarga;  // what the last download answered

using Guion = std::map<std::string, std::string>;

Guion LeeGuion(const char* fichero) {
  Guion g;
  std::ifstream f(fichero);
  std::string linea;
  while (std::getline(f, linea)) {
    const size_t igual = linea.find('=');
    if (igual != std::string::npos) g[linea.substr(0, igual)] = linea.substr(igual + 1);
  }
  return g;
}

std::string Valor(const Guion& g, const char* clave, const char* defecto = "") {
  const auto it = g.find(clave);
  return it == g.end() ? defecto : it->second;
}

int Entero(const Guion& g, const char* clave, int defecto) {
  const auto it = g.find(clave);
  return it == g.end() ? defecto : std::atoi(it->second.c_str());
}

// "\n" in a scripted value stands for a line break.
std::string Lineas(std::string s) {
  for (size_t i; (i = s.find("\\n")) != std::string::npos;) s.replace(i, 2, "\n");
  return s;
}

void Texto(TTextoPlugIn* t, const std::string& s) {
  if (t) t->Pon(t, s.c_str());
}

// A 2 x 2 24-bit BMP: red, green / blue, white (top row first).
void EscribeBmp(const std::string& fichero) {
  const unsigned char bmp[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0,
      // bottom row: blue, white (+2 padding)
      255, 0, 0, 255, 255, 255, 0, 0,
      // top row: red, green
      0, 0, 255, 0, 255, 0, 0, 0};
  std::FILE* f = std::fopen(fichero.c_str(), "wb");
  if (!f) return;
  std::fwrite(bmp, 1, sizeof bmp, f);
  std::fclose(f);
}

struct Abierta {
  Guion guion;
};

// A download through the program's service, as a web-map plug-in makes one
// (script keys url, modo fichero or memoria, destino: a name in the temporary
// folder or an absolute path, buffer: bytes of the memory buffer, progreso 1:
// with the call's progress record). What it answered goes to g_descarga; in
// file mode the file's name to `fichero`.
int32_t Descarga(TRasterPlugIn* raster, const Guion& g, TMonitorProcessPlugIn* progreso, std::string& fichero,
                 std::string& error) {
  TPeticionDescargaPlugIn p{};
  p.size = sizeof p;
  const std::string url = Valor(g, "url");
  p.url = url.c_str();
  p.a_fichero = Valor(g, "modo") == "fichero" ? 1 : 0;
  if (Entero(g, "progreso", 0)) p.progreso = progreso;
  fichero = Valor(g, "destino");
  if (!fichero.empty() && fichero[0] != '/') fichero = g_carpeta_temporal + "/" + fichero;
  p.fichero = fichero.c_str();
  // Guard bytes after the buffer show whether the service wrote beyond it.
  const int tam = Entero(g, "buffer", 0);
  std::string memoria(static_cast<size_t>(tam) + 4, '\xEE');
  p.memoria = reinterpret_cast<uint8_t*>(memoria.data());
  p.tamano_memoria = tam;
  std::memset(p.error, 'Z', sizeof p.error);
  const int32_t r = raster->descarga->Descarga(raster->descarga->contexto, &p);
  char hex[3];
  std::string bytes;
  for (int i = 0; i < tam; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(memoria[static_cast<size_t>(i)]));
    bytes += hex;
  }
  const bool terminados = std::memchr(p.error, 0, sizeof p.error) && std::memchr(p.nombre_servidor, 0, 100) &&
                          std::memchr(p.tipo_contenido, 0, 100);
  g_descarga = "resultado=" + std::to_string(r) + "\nlongitud=" + std::to_string(p.longitud) +
               "\nnombre=" + (terminados ? p.nombre_servidor : "?") + "\ntipo=" +
               (terminados ? p.tipo_contenido : "?") + "\nguarda=" +
               (memoria.compare(static_cast<size_t>(tam), 4, "\xEE\xEE\xEE\xEE") == 0 ? "1" : "0") +
               "\nbytes=" + bytes;
  error = terminados ? p.error : "unterminated error text";
  return r;
}

// ---- Vector maps ----

// One layer, polyline or point of a scripted vector file: its class and its
// fields by key (a polyline keeps its points).
struct Elemento {
  std::string clase;
  std::map<std::string, std::string> campos;
  std::vector<TPuntoPlugIn> puntos;

  double Numero(const char* k, double defecto) const {
    const auto it = campos.find(k);
    return it == campos.end() ? defecto : std::atof(it->second.c_str());
  }
  int32_t Entero_(const char* k, int32_t defecto) const { return static_cast<int32_t>(Numero(k, defecto)); }
  float Real(const char* k, float defecto) const { return static_cast<float>(Numero(k, defecto)); }

  // The record, with the program's defaults for fields not given ("size"
  // gives a shorter record; "alto" a label font).
  TElementoVectorPlugIn Registro(TFuentePlugIn& fuente) const {
    TElementoVectorPlugIn r{};
    r.size = Entero_("size", sizeof r);
    r.simbolo = campos.count("simbolo") ? campos.at("simbolo").c_str() : nullptr;
    r.id = Entero_("id", 0);
    r.color = Entero_("color", -1);
    r.color2 = Entero_("color2", -1);
    r.forma = Entero_("forma", 0);
    r.capa = Entero_("num", 0);
    r.nombre = campos.count("nombre") ? campos.at("nombre").c_str() : nullptr;
    r.ancho_pixels = Real("ancho", 1.0f);
    if (campos.count("alto")) {
      fuente.size = sizeof fuente;
      fuente.alto = Real("alto", 0);
      fuente.alto_2 = Real("alto2", 0);
      fuente.estilo = Entero_("estilo", 0);
      r.fuente = &fuente;
    }
    r.num_puntos = Entero_("puntos", -1);
    r.escala_min = Real("min", 0);
    r.escala_max = Real("max", 0);
    r.ancho_linea = Real("opacidad", -1);
    r.estilo_pluma = Entero_("pluma", -1);
    r.estilo_relleno = Entero_("relleno", -1);
    r.conjunto_capas = Entero_("conjunto", -1);
    r.ancho_metros = Real("metros", -1);
    r.visible_escala = Entero_("visible", 1);
    r.tipo_auxiliar = Entero_("aux", 0);
    r.sentido_unico = Entero_("sentido", 0);
    r.elevacion = Real("elev", -9999);
    r.ultimo_valor = Real("ultimo", -9999);
    return r;
  }
  TPuntoPlugIn Punto() const {
    TPuntoPlugIn p{};
    p.size = Entero_("size", sizeof p);
    p.x = Numero("x", 0);
    p.y = Numero("y", 0);
    p.z = Numero("z", 0);
    p.valor = Numero("v", -1);
    return p;
  }

  static Elemento De_Registro(const char* clase, const TElementoVectorPlugIn& r) {
    Elemento e;
    e.clase = clase;
    auto pon = [&e](const char* k, double v) {
      char b[64];
      std::snprintf(b, sizeof b, "%.10g", v);
      e.campos[k] = b;
    };
    pon("id", r.id);
    pon("color", r.color);
    pon("color2", r.color2);
    pon("forma", r.forma);
    pon("num", r.capa);
    pon("ancho", r.ancho_pixels);
    pon("min", r.escala_min);
    pon("max", r.escala_max);
    pon("opacidad", r.ancho_linea);
    pon("pluma", r.estilo_pluma);
    pon("relleno", r.estilo_relleno);
    pon("metros", r.ancho_metros);
    pon("visible", r.visible_escala);
    pon("aux", r.tipo_auxiliar);
    pon("sentido", r.sentido_unico);
    if (r.nombre) e.campos["nombre"] = r.nombre;
    if (r.simbolo) e.campos["simbolo"] = r.simbolo;
    return e;
  }
};

// "k:v,k:v" into the element's fields.
Elemento Parte(const std::string& clase, const std::string& texto) {
  Elemento e;
  e.clase = clase;
  size_t i = 0;
  while (i <= texto.size()) {
    size_t fin = texto.find(',', i);
    if (fin == std::string::npos) fin = texto.size();
    const std::string campo = texto.substr(i, fin - i);
    const size_t dos = campo.find(':');
    if (dos != std::string::npos) e.campos[campo.substr(0, dos)] = campo.substr(dos + 1);
    i = fin + 1;
  }
  return e;
}

struct EstadoVectorial {
  std::string fichero;
  bool crear = false;
  bool cambiado = false;
  bool con_elementos = false;
  int32_t siguiente_id = 42;
  Guion guion;
  std::vector<std::string> otras;  // the file's lines that are not elements
  std::vector<Elemento> orden;     // as read: layers, polylines and points
  std::vector<Elemento> escritos;  // layers and polylines (with their points) to write back

  void Anyade(Elemento e) {
    escritos.push_back(std::move(e));
    cambiado = true;
  }
  bool Borra(int32_t id) {
    for (size_t i = 0; i < escritos.size(); ++i)
      if (escritos[i].clase == "linea" && escritos[i].Entero_("id", 0) == id) {
        escritos.erase(escritos.begin() + static_cast<long>(i));
        cambiado = true;
        return true;
      }
    return false;
  }
  void Escribe() const {
    std::ofstream f(fichero, std::ios::trunc);
    for (const std::string& l : otras) f << l << "\n";
    int linea = 0;
    for (const Elemento& e : escritos) {
      f << e.clase << "=";
      bool primero = true;
      for (const auto& [k, v] : e.campos) {
        f << (primero ? "" : ",") << k << ":" << v;
        primero = false;
      }
      f << "\n";
      if (e.clase != "linea") continue;
      for (size_t i = 0; i < e.puntos.size(); ++i) {
        char b[200];
        std::snprintf(b, sizeof b, "punto=i:%d,x:%.10g,y:%.10g,z:%.10g,v:%.10g,fin:%d\n", linea, e.puntos[i].x,
                      e.puntos[i].y, e.puntos[i].z, e.puntos[i].valor, i + 1 == e.puntos.size() ? 1 : 0);
        f << b;
      }
      ++linea;
    }
  }
};

void LeeElementos(const char* fichero, EstadoVectorial& estado) {
  std::ifstream f(fichero);
  std::string linea;
  while (std::getline(f, linea)) {
    const size_t igual = linea.find('=');
    const std::string clave = igual == std::string::npos ? "" : linea.substr(0, igual);
    if (clave != "capa" && clave != "linea" && clave != "punto") {
      estado.otras.push_back(linea);
      continue;
    }
    estado.con_elementos = true;
    Elemento e = Parte(clave, linea.substr(igual + 1));
    estado.orden.push_back(e);
    if (clave == "punto") {
      const int i = e.Entero_("i", -1);
      int n = -1;
      for (Elemento& w : estado.escritos)
        if (w.clase == "linea" && ++n == i) w.puntos.push_back(e.Punto());
    } else {
      estado.escritos.push_back(e);
    }
  }
}

std::map<const void*, std::unique_ptr<EstadoVectorial>> g_mapas;

EstadoVectorial* Estado(const TMapaVectorPlugIn* mapa) {
  const auto it = g_mapas.find(mapa->propio);
  return it == g_mapas.end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" {

#ifndef SIN_VERSION
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Version(void) {
  const char* v = std::getenv("TARVO_TEST_VERSION");
  return v ? std::atoi(v) : TARVO_PLUGIN_VERSION;
}
#endif

TARVO_PLUGIN_EXPORT const char* TarvoPlugIn_VersionStr(void) { return NOMBRE_PRUEBA; }

TARVO_PLUGIN_EXPORT void TarvoPlugIn_SetTempFolder(const char* carpeta) { g_carpeta_temporal = carpeta ? carpeta : ""; }

#ifndef SIN_INIT
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Init(int32_t* valor) {
  *valor = 7;
  const char* i = std::getenv("TARVO_TEST_INIT");
  return i ? std::atoi(i) : 1;
}
#endif

#ifndef SIN_TIPOS
TARVO_PLUGIN_EXPORT const char* TarvoPlugIn_GetTipoArchivos(void) {
  const char* t = std::getenv("TARVO_TEST_TYPES");
  if (t && std::strcmp(t, "null") == 0) return nullptr;
  return t ? t : TIPOS_PRUEBA;
}
#endif

TARVO_PLUGIN_EXPORT int32_t TestPlugIn_MaxSimultaneas(void) { return g_max_simultaneas; }
TARVO_PLUGIN_EXPORT int32_t TestPlugIn_Zonas(void) { return g_zonas; }
TARVO_PLUGIN_EXPORT int32_t TestPlugIn_Aperturas(void) { return g_aperturas; }
TARVO_PLUGIN_EXPORT const char* TestPlugIn_Descarga(void) { return g_descarga.c_str(); }
TARVO_PLUGIN_EXPORT void TestPlugIn_Reinicia(void) { g_max_simultaneas = 0, g_zonas = 0, g_aperturas = 0; }

// Script keys: abre (0 fails), excepcion (1 throws), ancho, alto, pequena,
// bits, opciones (the option text), error (the error text given).
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Abre_Raster(const char* fichero, TRasterPlugIn* raster, TTextoPlugIn* error) {
  ++g_aperturas;
  Abierta* a = new Abierta{LeeGuion(fichero)};
  const Guion& g = a->guion;
  if (Valor(g, "excepcion") == "1") {
    delete a;
    throw std::runtime_error("scripted");
  }
  if (!Valor(g, "error").empty()) Texto(error, Valor(g, "error"));
  if (!Valor(g, "opciones").empty() && raster->opciones) Texto(raster->opciones, Lineas(Valor(g, "opciones")));
  if (Entero(g, "abre", 1) == 0) {
    delete a;
    return 0;
  }
  raster->ancho = Entero(g, "ancho", 100);
  raster->alto = Entero(g, "alto", 80);
  raster->pequena = static_cast<uint8_t>(Entero(g, "pequena", 1));
  raster->bits_pixel = Entero(g, "bits", 24);
  raster->propio = a;
  return 1;
}

// Script key zona: ok (a 24-bit zone whose pixel (x, y) is red x, green y,
// blue 7), sindatos, error, excepcion, otro (result 5), fichero (a BMP in the
// temporary folder), html (an HTML page there), fuera (the name in ruta),
// enlace (the name enlace.bmp in the folder), sinterminar (512
// characters without terminator), enorme (asks for 100000 x 100000),
// descarga (a download, see Descarga; file mode hands the file back as the
// zone, memory mode gives an ok zone);
// espera (milliseconds each call lasts); valor (the value handed back).
#ifndef SIN_CIERRE
TARVO_PLUGIN_EXPORT void TarvoPlugIn_Cierra_Raster(TRasterPlugIn* raster) {
  delete static_cast<Abierta*>(raster->propio);
  raster->propio = nullptr;
}
#endif

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Abre_Zona(TRasterPlugIn* raster, int32_t left, int32_t right, int32_t top,
                                                  int32_t bottom, int32_t* width, int32_t* height,
                                                  TPeticionZonaPlugIn* p, TTextoPlugIn* error,
                                                  TMonitorProcessPlugIn* progreso) {
  const Guion& g = static_cast<Abierta*>(raster->propio)->guion;
  const int ahora = ++g_simultaneas;
  ++g_zonas;
  for (int m = g_max_simultaneas; ahora > m && !g_max_simultaneas.compare_exchange_weak(m, ahora);) {
  }
  const int espera = Entero(g, "espera", 0);
  if (espera > 0) std::this_thread::sleep_for(std::chrono::milliseconds(espera));
  --g_simultaneas;
  p->valor = static_cast<float>(std::atof(Valor(g, "valor", "-1").c_str()));
  const std::string zona = Valor(g, "zona", "ok");
  // A download reports its own progress.
  if (progreso && zona != "descarga") progreso->tabla->Start(progreso, 10, 0);
  const std::string carpeta = g_carpeta_temporal;
  if (zona == "sindatos") return TARVO_ZONA_SIN_DATOS;
  if (zona == "error") {
    Texto(error, "scripted zone failure");
    return TARVO_ZONA_ERROR;
  }
  if (zona == "excepcion") throw std::runtime_error("scripted");
  if (zona == "otro") return 5;
  if (zona == "sinterminar") {
    std::memset(p->nombre_fichero, 'A', sizeof p->nombre_fichero);
    return TARVO_ZONA_OK;
  }
  std::string nombre;
  if (zona == "descarga") {
    std::string fichero, texto;
    if (Descarga(raster, g, progreso, fichero, texto) == 0) {
      Texto(error, texto);
      return TARVO_ZONA_ERROR;
    }
    if (Valor(g, "modo") == "fichero") nombre = fichero;
  } else if (zona == "fichero") {
    nombre = carpeta + "/zona.bmp";
    EscribeBmp(nombre);
  } else if (zona == "html") {
    nombre = carpeta + "/zona.bmp";
    std::FILE* f = std::fopen(nombre.c_str(), "wb");
    std::fputs("<html><head><title>404 Not Found</title></head><body>gone</body></html>", f);
    std::fclose(f);
  } else if (zona == "fuera") {
    nombre = Valor(g, "ruta");
  } else if (zona == "enlace") {
    nombre = carpeta + "/enlace.bmp";  // the test makes the link
  }
  if (!nombre.empty()) {
    std::snprintf(p->nombre_fichero, sizeof p->nombre_fichero, "%s", nombre.c_str());
    p->alto = Entero(g, "alto_fichero", 0);
    return TARVO_ZONA_OK;
  }
  const bool enorme = zona == "enorme";
  p->ancho = enorme ? 100000 : *width;
  p->alto = enorme ? 100000 : -*height;
  p->bits = 24;
  p->CrearImagen(p);
  if (p->pixels == nullptr) {
    Texto(error, "no image");
    return TARVO_ZONA_ERROR;
  }
  if (zona == "imagen_y_error") {
    Texto(error, "scripted failure after the image was made");
    return TARVO_ZONA_ERROR;
  }
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      uint8_t* px = p->pixels + static_cast<long>(y) * p->bytes_fila + x * 3;
      px[0] = 7;
      px[1] = static_cast<uint8_t>(top + y * (bottom - top) / *height);
      px[2] = static_cast<uint8_t>(left + x * (right - left) / *width);
    }
  return TARVO_ZONA_OK;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_GetLocalizacion(TRasterPlugIn* raster, double lon, double lat, int32_t,
                                                        int32_t, char* buffer, int32_t limite, TTextoPlugIn* error) {
  if (raster->nivel_geocodigo == nullptr || *raster->nivel_geocodigo != 10) {
    Texto(error, "no detail level");
    return 0;
  }
  if (lon > 100) {
    // Fills the whole buffer, terminator left out.
    std::memset(buffer, 'x', static_cast<size_t>(limite));
    return 1;
  }
  std::snprintf(buffer, static_cast<size_t>(limite), "Street at %.2f %.2f", lon, lat);
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Lee_Calibracion(const char* fichero, TTextoPlugIn* calibracion,
                                                        TTextoPlugIn* error) {
  const Guion g = LeeGuion(fichero);
  if (!Valor(g, "calibracion").empty()) Texto(calibracion, Lineas(Valor(g, "calibracion")));
  if (!Valor(g, "error").empty()) Texto(error, Valor(g, "error"));
  return Entero(g, "abre", 1);
}

// Script keys: abre, cabecera and proyeccion (the two header texts), and four
// int16 values 100 to 400 allocated through the program (ajeno=1: a block of
// its own instead).
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Lee_DEM(const char* fichero, TDemPlugIn* dem, TTextoPlugIn* error,
                                                TMonitorProcessPlugIn*, int32_t con_datos) {
  const Guion g = LeeGuion(fichero);
  if (Entero(g, "abre", 1) == 0) {
    Texto(error, "scripted DEM failure");
    return 0;
  }
  Texto(dem->cabecera, Lineas(Valor(g, "cabecera", "ENVI\\nsamples = 2\\nlines = 2\\n")));
  Texto(dem->proyeccion, Lineas(Valor(g, "proyeccion", "Projection=UTM\\nZone=30\\n")));
  if (con_datos) {
    // A block of its own is kept here (and freed at unload): the program refuses it.
    static std::unique_ptr<int16_t[]> ajeno;
    if (Entero(g, "ajeno", 0)) ajeno.reset(new int16_t[4]);
    int16_t* datos = Entero(g, "ajeno", 0) ? ajeno.get() : static_cast<int16_t*>(dem->Reserva(dem, 8));
    if (!datos) return 0;
    for (int i = 0; i < 4; ++i) datos[i] = static_cast<int16_t>(100 * (i + 1));
    dem->datos = datos;
  }
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Read_Track(const char* fichero, TTextoPlugIn* texto, TTextoPlugIn* error) {
  const Guion g = LeeGuion(fichero);
  if (Entero(g, "abre", 1) == 0) {
    Texto(error, "scripted track failure");
    return 0;
  }
  // "igc=<path>": the text of that flight log, as a converting plug-in answers.
  const std::string igc = Valor(g, "igc");
  if (!igc.empty()) {
    std::ifstream f(igc, std::ios::binary);
    Texto(texto, std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
    return 1;
  }
  Texto(texto, "AXXX scripted\nHFDTE010203\n");
  return 1;
}

#ifdef CON_TRACK2
// Point by point: "puntos=lon,lat,gps,baro,seconds;..." under a header of
// "corto=", "descripcion=" and "lugar=" announcing "anuncia=" points (default:
// those given); "registro_corto=1" sends point records shorter than their
// fields.
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Read_Track2(const char* fichero, TReceptorPlugIn* receptor,
                                                    TTextoPlugIn* error) {
  const Guion g = LeeGuion(fichero);
  std::vector<TPuntoTrackPlugIn> puntos;
  const std::string lista = Valor(g, "puntos");
  for (size_t desde = 0; desde < lista.size();) {
    size_t fin = lista.find(';', desde);
    if (fin == std::string::npos) fin = lista.size();
    TPuntoTrackPlugIn p{};
    p.size = Entero(g, "registro_corto", 0) ? 8 : static_cast<int32_t>(sizeof(p));
    if (std::sscanf(lista.substr(desde, fin - desde).c_str(), "%lf,%lf,%lf,%lf,%lf", &p.lon, &p.lat, &p.altitud_gps,
                    &p.altitud_baro, &p.segundos) == 5)
      puntos.push_back(p);
    desde = fin + 1;
  }
  const std::string corto = Valor(g, "corto"), descripcion = Valor(g, "descripcion"), lugar = Valor(g, "lugar");
  const int32_t anuncia = Entero(g, "anuncia", static_cast<int>(puntos.size()));
  const TCabeceraTrackPlugIn cabecera{sizeof(TCabeceraTrackPlugIn), anuncia, corto.c_str(), descripcion.c_str(),
                                      lugar.c_str()};
  for (const TPuntoTrackPlugIn& p : puntos)
    if (!receptor->Recibe(receptor, &cabecera, &p)) {
      Texto(error, "scripted track: a point was refused");
      return 0;
    }
  return 1;
}
#endif

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Read_Wpts2(const char*, TReceptorPlugIn* receptor, TTextoPlugIn*) {
  int cabecera = 1, punto = 2;
  receptor->Recibe(receptor, &cabecera, &punto);
  receptor->Recibe(receptor, &cabecera, &punto);
  return 1;
}

// Vector maps. A file with the lines "capa=...", "linea=..." and "punto=..."
// (fields "key:value" joined by ','; see Elemento) delivers those, in order;
// one without delivers one layer "Roads" with a two-point polyline. Keys:
// abre (0: the open fails), sigue (0: the map is closed after reading), leer
// (0: the read fails), primer_id (the first element id given, 42),
// rechaza_x (a polyline with a point of that x is refused). A file opened for
// creating, or edited, is written back at close in the same form.
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Open_Vector_Map(const char* fichero, TMapaVectorPlugIn* mapa,
                                                        TTextoPlugIn* error) {
  if (mapa->carpeta_programa == nullptr) {
    Texto(error, "scripted vector failure");
    return 0;
  }
  auto estado = std::make_unique<EstadoVectorial>();
  estado->fichero = fichero;
  estado->crear = mapa->crear != 0;
  if (!estado->crear) {
    estado->guion = LeeGuion(fichero);
    if (Entero(estado->guion, "abre", 1) == 0) {
      Texto(error, "scripted vector failure");
      return 0;
    }
    LeeElementos(fichero, *estado);
  }
  estado->siguiente_id = Entero(estado->guion, "primer_id", 42);
  mapa->sigue_abierto = estado->crear ? 0 : Entero(estado->guion, "sigue", 1);
  mapa->propio = estado.get();
  g_mapas[mapa->propio] = std::move(estado);
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Read_Vector_Map3(TMapaVectorPlugIn* mapa, TLectorVectorPlugIn* lector,
                                                         TTextoPlugIn* error, TMonitorProcessPlugIn*) {
  EstadoVectorial* estado = Estado(mapa);
  if (estado == nullptr || Entero(estado->guion, "leer", 1) == 0) {
    Texto(error, "scripted read failure");
    return 0;
  }
  if (!estado->con_elementos) {
    TElementoVectorPlugIn capa{};
    capa.size = sizeof capa;
    capa.nombre = "Roads";
    capa.capa = 3;
    lector->Capa(lector, &capa);
    TElementoVectorPlugIn linea = capa;
    linea.nombre = "A road";
    linea.num_puntos = 2;
    lector->Polilinea(lector, &linea);
    for (int i = 0; i < 2; ++i) {
      TPuntoPlugIn punto{};
      punto.size = sizeof punto;
      punto.x = 10.0 * i;
      punto.y = 20.0 * i;
      punto.valor = -1.0;
      lector->Punto(lector, 0, &punto, i == 1);
    }
    return 1;
  }
  for (const Elemento& e : estado->orden) {
    if (e.clase == "punto") {
      TPuntoPlugIn p = e.Punto();
      lector->Punto(lector, static_cast<int32_t>(e.Numero("i", 0)), &p, static_cast<int32_t>(e.Numero("fin", 0)));
      continue;
    }
    TFuentePlugIn fuente{};
    TElementoVectorPlugIn r = e.Registro(fuente);
    if (e.clase == "capa") lector->Capa(lector, &r);
    else lector->Polilinea(lector, &r);
  }
  return 1;
}

#ifdef CON_CAPAS
TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Add_Layer(TMapaVectorPlugIn* mapa, TElementoVectorPlugIn* capa,
                                                  TTextoPlugIn* error) {
  EstadoVectorial* estado = Estado(mapa);
  if (estado == nullptr) {
    Texto(error, "not open");
    return 0;
  }
  estado->Anyade(Elemento::De_Registro("capa", *capa));
  return 1;
}
#endif

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Add_Poliline_Vector_Map(TMapaVectorPlugIn* mapa, TElementoVectorPlugIn* linea,
                                                                int32_t n, const TPuntoPlugIn* puntos,
                                                                TTextoPlugIn* error) {
  EstadoVectorial* estado = Estado(mapa);
  const std::string rechaza = estado ? Valor(estado->guion, "rechaza_x") : "";
  bool rechazada = n < 1 || estado == nullptr;
  for (int i = 0; !rechazada && i < n; ++i)
    rechazada = !rechaza.empty() && puntos[i].x == std::atof(rechaza.c_str());
  if (rechazada) {
    Texto(error, "bad points");
    return 0;
  }
  linea->id = estado->siguiente_id++;
  Elemento e = Elemento::De_Registro("linea", *linea);
  for (int i = 0; i < n; ++i) e.puntos.push_back(puntos[i]);
  estado->Anyade(std::move(e));
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Delete_Poliline_Vector_Map(TMapaVectorPlugIn* mapa, int32_t id,
                                                                   TTextoPlugIn*) {
  EstadoVectorial* estado = Estado(mapa);
  if (estado == nullptr || !estado->Borra(id)) throw std::runtime_error("unknown id");
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Close_Vector_Map(TMapaVectorPlugIn* mapa, TTextoPlugIn*) {
  EstadoVectorial* estado = Estado(mapa);
  if (estado != nullptr && estado->cambiado) estado->Escribe();
  g_mapas.erase(mapa->propio);
  return 1;
}

}  // extern "C"
