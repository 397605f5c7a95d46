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
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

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
  Texto(texto, "AXXX scripted\nHFDTE010203\n");
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Read_Wpts2(const char*, TReceptorPlugIn* receptor, TTextoPlugIn*) {
  int cabecera = 1, punto = 2;
  receptor->Recibe(receptor, &cabecera, &punto);
  receptor->Recibe(receptor, &cabecera, &punto);
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Open_Vector_Map(const char* fichero, TMapaVectorPlugIn* mapa,
                                                        TTextoPlugIn* error) {
  const Guion g = LeeGuion(fichero);
  if (Entero(g, "abre", 1) == 0 || mapa->carpeta_programa == nullptr) {
    Texto(error, "scripted vector failure");
    return 0;
  }
  mapa->sigue_abierto = 1;
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Read_Vector_Map3(TMapaVectorPlugIn*, TLectorVectorPlugIn* lector,
                                                         TTextoPlugIn*, TMonitorProcessPlugIn*) {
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

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Add_Poliline_Vector_Map(TMapaVectorPlugIn*, TElementoVectorPlugIn* linea,
                                                                int32_t n, const TPuntoPlugIn* puntos,
                                                                TTextoPlugIn* error) {
  if (n < 2 || puntos[1].x != 5.0) {
    Texto(error, "bad points");
    return 0;
  }
  linea->id = 42;
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Delete_Poliline_Vector_Map(TMapaVectorPlugIn*, int32_t id, TTextoPlugIn*) {
  if (id != 42) throw std::runtime_error("unknown id");
  return 1;
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Close_Vector_Map(TMapaVectorPlugIn*, TTextoPlugIn*) { return 1; }

}  // extern "C"
