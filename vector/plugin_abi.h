/* The plug-in interface: the records and entry points shared by the program
 * and the plug-in libraries ("TarvoPlugIn_<name>.so" in the plug-in folder).
 * Plain C, so a plug-in may be written in C or C++; the layout is the natural
 * one of the platform (pointers of their own size), every record opens with
 * its own size in bytes, set by whoever builds it, and a reader never touches
 * fields beyond the size it was given. A plug-in answers TARVO_PLUGIN_VERSION
 * from TarvoPlugIn_Version; a change of layout raises that number.
 *
 * Texts are UTF-8, zero-terminated; file names are full paths, passed byte for
 * byte as the system gave them.
 * Texts reach the program only through text records (TTextoPlugIn): the
 * plug-in calls the record's setter, which copies the text; the plug-in never
 * frees or keeps a text of the program. Every entry point answers nonzero on
 * success unless its comment says otherwise; none may let a C++ exception out.
 *
 * In C++ the records live in the namespace plugin_abi. */
#ifndef TARVOLIN_PLUGIN_ABI_H
#define TARVOLIN_PLUGIN_ABI_H

#include <stdint.h>

#define TARVO_PLUGIN_VERSION 6

/* Codes of the file-type list (code % 1000); code / 1000 == 1 marks a raster
 * type offered in the open dialog for images. */
#define TARVO_TIPO_RASTER 1
#define TARVO_TIPO_CALIBRACION 2
#define TARVO_TIPO_DEM 3
#define TARVO_TIPO_VECTORIAL 6
#define TARVO_TIPO_OTRO 7
#define TARVO_TIPO_TRACK 8
#define TARVO_TIPO_WPTS 9

/* Results of TarvoPlugIn_Abre_Zona. */
#define TARVO_ZONA_ERROR 0
#define TARVO_ZONA_OK 1
#define TARVO_ZONA_SIN_DATOS 2

#define TARVO_NOMBRE_ZONA 512

/* Marks an entry point of a plug-in as exported. */
#if defined(__GNUC__)
#define TARVO_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define TARVO_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
namespace plugin_abi {
extern "C" {
#endif

/* A text going to the program. */
typedef struct TTextoPlugIn {
  int32_t size;
  /* Replaces the record's text by a copy of `text` (null empties it). */
  void (*Pon)(struct TTextoPlugIn* record, const char* text);
} TTextoPlugIn;

/* Progress and cancel of a long call; the plug-in calls through the table. */
typedef struct TMonitorProcessPlugIn TMonitorProcessPlugIn;
typedef struct TMonitorProcessPlugInTabla {
  /* Begins a range of `total` steps (the second number is not used). */
  void (*Start)(TMonitorProcessPlugIn* monitor, int32_t total, int32_t unused);
  /* Advances by `steps` (the second number is not used). */
  void (*Advance)(TMonitorProcessPlugIn* monitor, int32_t steps, int32_t unused);
  void (*Nada)(TMonitorProcessPlugIn* monitor);
  /* Nonzero when the user asked to cancel. */
  int32_t (*Cancelled)(TMonitorProcessPlugIn* monitor);
} TMonitorProcessPlugInTabla;
struct TMonitorProcessPlugIn {
  int32_t size;
  const TMonitorProcessPlugInTabla* tabla;
};

typedef struct TServicioDescargaPlugIn TServicioDescargaPlugIn;

/* An open raster image; built by the program, filled by the plug-in on open. */
typedef struct TRasterPlugIn {
  int32_t size;
  int32_t reservado;      /* 0 */
  int32_t ancho;          /* image width in pixels (plug-in, on open) */
  int32_t alto;           /* image height in pixels (plug-in, on open) */
  uint8_t pequena;        /* nonzero: read the image whole (plug-in, on open) */
  int32_t indice_plugin;  /* the plug-in that opened it; -1 while closed */
  int32_t bits_pixel;     /* depth of the zones delivered (plug-in, on open) */
  /* During TarvoPlugIn_Abre_Raster only: receives the per-map option text,
   * lines "key=value" (see the option keys of the raster viewer). */
  TTextoPlugIn* opciones;
  /* During TarvoPlugIn_GetLocalizacion only: points at the detail level (10). */
  int32_t* nivel_geocodigo;
  /* The program's download service for this image, or null. */
  TServicioDescargaPlugIn* descarga;
  /* For the plug-in's own use (its state of the open image); the program
   * neither sets nor reads it. */
  void* propio;
} TRasterPlugIn;

/* One download the plug-in asks of the program's HTTP client (see
 * TServicioDescargaPlugIn). The plug-in fills the fields up to tamano_memoria;
 * the program writes the answers. */
typedef struct TPeticionDescargaPlugIn {
  int32_t size;
  int32_t a_fichero;        /* nonzero: into the file `fichero`; 0: into `memoria` */
  const char* url;          /* http or https only */
  /* The progress record the program gave the plug-in with its current call:
   * the download reports to it and is cancelled through it; null: none. */
  TMonitorProcessPlugIn* progreso;
  /* File mode: the full name of the file to write, directly inside the
   * temporary folder the program gave the plug-in (any other is refused). */
  const char* fichero;
  uint8_t* memoria;         /* memory mode: receives the answer's first bytes, no terminator added */
  int32_t tamano_memoria;   /* memory mode: bytes `memoria` holds */
  /* Answers, file mode: the file name the server announced (a base name, for
   * the plug-in's information only) and the content type; terminated. */
  char nombre_servidor[100];
  char tipo_contenido[100];
  char error[90];           /* answer on failure: the reason, terminated */
  /* Answer: the bytes the server sent (memory mode: more than tamano_memoria
   * when the answer was cut to the buffer). */
  int64_t longitud;
} TPeticionDescargaPlugIn;

/* The download service the program lends the plug-in of an open raster
 * image (TRasterPlugIn::descarga), valid while the image is open. Downloads
 * go through the program's HTTP client: certificates verified, https never
 * continued over http, answers capped in size. */
struct TServicioDescargaPlugIn {
  int32_t size;
  /* Runs one download on the calling thread; nonzero on success, 0 with the
   * reason in peticion->error. */
  int32_t (*Descarga)(void* contexto, TPeticionDescargaPlugIn* peticion);
  void* contexto;           /* passed back to Descarga as it stands */
};

/* One zone request. The plug-in sets ancho, alto, bits, num_colores and paleta,
 * then calls CrearImagen, which makes the target image and sets pixels and
 * bytes_fila (pixels stays null when the image cannot be made, e.g. a size
 * above the program's cap). The pixels come uncleared: a plug-in that answers
 * TARVO_ZONA_OK has written every one of them (after any other answer the
 * program drops the image). Rows are bottom-up unless alto is negative. Instead
 * the plug-in may write the zone into an image file inside the temporary folder
 * the program gave it and put the file's full name in nombre_fichero. */
typedef struct TPeticionZonaPlugIn {
  int32_t size;
  void* imagen;  /* the target image: opaque */
  void (*CrearImagen)(struct TPeticionZonaPlugIn* peticion);
  int32_t ancho;
  int32_t alto;
  int32_t bits;         /* 1, 2, 4, 8, 16, 24 or 32 */
  int32_t num_colores;  /* in: palette entries; out: 565 for a 16-bit image */
  const uint8_t* paleta;  /* 4 bytes an entry (blue, green, red, 0); null: grey ramp */
  uint8_t* pixels;      /* out: the first byte of memory row 0 */
  float valor;          /* handed back to the caller; -1 by default */
  int32_t bytes_fila;   /* out: bytes of one row (a multiple of 4) */
  char nombre_fichero[TARVO_NOMBRE_ZONA];
} TPeticionZonaPlugIn;

/* One layer or one polyline of a vector map, in both directions. */
typedef struct TElementoVectorPlugIn {
  int32_t size;
  const char* simbolo;    /* symbol file name, or null */
  int32_t id;             /* polyline: the plug-in's element id */
  int32_t color;          /* 0x00BBGGRR; -1 unset */
  int32_t color2;
  int32_t forma;          /* polyline shape: 1 polygon, 2 band, 3 point, 7 kind 7 */
  int32_t capa;           /* layer number */
  const char* nombre;
  float ancho_pixels;     /* width in pixels (an integer) */
  const void* fuente;     /* label font record, or null */
  int32_t num_puntos;     /* points that follow; -1 not given */
  float escala_min;       /* layer: display limits, 0 none */
  float escala_max;
  float ancho_linea;      /* line width or fill opacity; -1 unset */
  int32_t estilo_pluma;   /* -1 unset */
  int32_t estilo_relleno; /* -1 unset */
  int32_t conjunto_capas; /* layer: below 1 the main set */
  float ancho_metros;     /* -1 unset */
  int32_t visible_escala; /* layer: visibility follows the limits */
  int32_t tipo_auxiliar;  /* polyline: 2 = a kilometre value per vertex */
  int32_t sentido_unico;
  float elevacion;        /* -9999 unset */
  float ultimo_valor;     /* -9999 unset */
  /* A polyline written: the sizes of its `num_partes` parts (rings or
   * pieces, in order, adding up to its points); 0 and null: one part. */
  int32_t num_partes;
  const int32_t* partes;
} TElementoVectorPlugIn;

/* The label font of a polyline (pointed to by TElementoVectorPlugIn.fuente);
 * built by the plug-in. The program reads the two sizes and the style only. */
typedef struct TFuentePlugIn {
  int32_t size;
  int32_t reservado;
  float alto;     /* label height */
  float alto_2;   /* second size */
  int32_t estilo; /* style byte */
} TFuentePlugIn;

/* One point of a polyline (packed: the doubles follow the size directly). */
#pragma pack(push, 4)
typedef struct TPuntoPlugIn {
  int32_t size;
  double x, y, z;
  double valor; /* -1 none */
} TPuntoPlugIn;
#pragma pack(pop)

/* A vector map open in a plug-in; allocated by the program. */
typedef struct TMapaVectorPlugIn {
  int32_t size;
  const char* carpeta_programa;
  int32_t lectura;
  int32_t escritura;
  int32_t crear;
  int32_t sigue_abierto;  /* plug-in: nonzero keeps the map open (editable) */
  int32_t indice_plugin;
  void* propio;           /* the plug-in's own (its state of the open map) */
  /* program: set before closing a map being written whose writing failed or
   * was cancelled: the plug-in then leaves the target as it was. */
  int32_t abandonar;
  /* plug-in, after a read: nonzero when the file holds more than the read
   * delivered (values the program does not model), so that writing the map
   * back whole would lose it. */
  int32_t incompleto;
  /* program: set before a map is opened for writing, or null. The plug-in
   * then closes the finished map by handing the files it wrote (complete,
   * under temporary names beside their targets) to this call, which puts
   * them in place together with the program's own files of the same set;
   * the call's answer is the close's, and a temporary it did not take the
   * plug-in removes. */
  int32_t (*Pon_En_Su_Sitio)(struct TMapaVectorPlugIn* mapa, int32_t num, const char* const* temporales,
                             const char* const* destinos, TTextoPlugIn* error);
  void* programa; /* the program's own, for that call */
} TMapaVectorPlugIn;

/* Callbacks of a vector map read. */
typedef struct TLectorVectorPlugIn {
  int32_t size;
  TTextoPlugIn* texto;
  void* contexto;
  int32_t (*Capa)(struct TLectorVectorPlugIn* lector, const TElementoVectorPlugIn* capa);
  int32_t (*Polilinea)(struct TLectorVectorPlugIn* lector, const TElementoVectorPlugIn* polilinea);
  int32_t (*Punto)(struct TLectorVectorPlugIn* lector, int32_t polilinea, const TPuntoPlugIn* punto,
                   int32_t ultimo);
  /* The caller's filter text, or null: "inpoint=<x>,<y>;" asks for the
   * polygons around that point (in the file's coordinates) only. */
  const char* filtro;
  /* After a polyline's last point: the sizes of its `num_partes` parts (its
   * rings or pieces, in order, adding up to its points). A plug-in calls it
   * only when the record's size reaches it. */
  int32_t (*Partes)(struct TLectorVectorPlugIn* lector, int32_t polilinea, int32_t num_partes,
                    const int32_t* tamanyos);
} TLectorVectorPlugIn;

/* The answer of an elevation model read. */
typedef struct TDemPlugIn {
  int32_t size;
  TTextoPlugIn* cabecera;    /* receives the ENVI header text */
  TTextoPlugIn* proyeccion;  /* receives the projection header text */
  void* datos;               /* out: the data block, allocated through Reserva */
  /* Allocates the data block (null when it cannot); the program frees it. */
  void* (*Reserva)(struct TDemPlugIn* dem, uint64_t bytes);
} TDemPlugIn;

/* The receiver of tracks and waypoints read point by point. */
typedef struct TReceptorPlugIn {
  int32_t size;
  void* contexto;
  int32_t (*Recibe)(struct TReceptorPlugIn* receptor, const void* cabecera, const void* punto);
} TReceptorPlugIn;

/* What TarvoPlugIn_Read_Track2 hands the receiver with each point: the
 * track's header (the same record every time; the program reads it with the
 * first point) and the point. */
typedef struct TCabeceraTrackPlugIn {
  int32_t size;
  int32_t puntos;           /* the points the plug-in will deliver; 0 unknown */
  const char* nombre_corto; /* each may be null */
  const char* descripcion;
  const char* lugar;
} TCabeceraTrackPlugIn;

typedef struct TPuntoTrackPlugIn {
  int32_t size;
  double lon, lat;          /* WGS 84 degrees */
  double altitud_gps;       /* metres */
  double altitud_baro;      /* metres */
  double segundos;          /* UTC seconds since 1970-01-01 */
} TPuntoTrackPlugIn;

/* Entry points (the names a plug-in exports). */
typedef int32_t (*TarvoPlugIn_Version_t)(void);
typedef const char* (*TarvoPlugIn_VersionStr_t)(void);
typedef int32_t (*TarvoPlugIn_VersionPriv_t)(void);
typedef void (*TarvoPlugIn_SetTempFolder_t)(const char* folder);
typedef int32_t (*TarvoPlugIn_Init_t)(int32_t* value);
typedef const char* (*TarvoPlugIn_GetTipoArchivos_t)(void);
typedef int32_t (*TarvoPlugIn_Abre_Raster_t)(const char* file, TRasterPlugIn* raster, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Abre_Zona_t)(TRasterPlugIn* raster, int32_t left, int32_t right, int32_t top,
                                           int32_t bottom, int32_t* width, int32_t* height,
                                           TPeticionZonaPlugIn* request, TTextoPlugIn* error,
                                           TMonitorProcessPlugIn* progress);
typedef void (*TarvoPlugIn_Cierra_Raster_t)(TRasterPlugIn* raster);
/* Decodes a whole JPEG image held in memory (a tile of the program's tiled
 * files) into the request, as a zone is delivered; optional. */
typedef int32_t (*TarvoPlugIn_Abre_Jpeg_Memoria_t)(const uint8_t* data, uint64_t length,
                                                   TPeticionZonaPlugIn* request, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_GetLocalizacion_t)(TRasterPlugIn* raster, double lon, double lat, int32_t a,
                                                 int32_t b, char* buffer, int32_t limit, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_CalculaRuta_t)(TRasterPlugIn* raster, double lon1, double lat1, double lon2,
                                             double lat2, TTextoPlugIn* route, TTextoPlugIn* second);
typedef int32_t (*TarvoPlugIn_Lee_Calibracion_t)(const char* file, TTextoPlugIn* calibration, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Lee_DEM_t)(const char* file, TDemPlugIn* dem, TTextoPlugIn* error,
                                         TMonitorProcessPlugIn* progress, int32_t want_data);
typedef int32_t (*TarvoPlugIn_Read_Text_t)(const char* file, TTextoPlugIn* text, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Read_Receiver_t)(const char* file, TReceptorPlugIn* receiver, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Open_Vector_Map_t)(const char* file, TMapaVectorPlugIn* map, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Read_Vector_Map3_t)(TMapaVectorPlugIn* map, TLectorVectorPlugIn* reader,
                                                  TTextoPlugIn* error, TMonitorProcessPlugIn* progress);
typedef int32_t (*TarvoPlugIn_Add_Layer_t)(TMapaVectorPlugIn* map, TElementoVectorPlugIn* layer,
                                           TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Add_Poliline_Vector_Map_t)(TMapaVectorPlugIn* map, TElementoVectorPlugIn* line,
                                                         int32_t count, const TPuntoPlugIn* points,
                                                         TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Delete_Poliline_Vector_Map_t)(TMapaVectorPlugIn* map, int32_t id, TTextoPlugIn* error);
typedef int32_t (*TarvoPlugIn_Close_Vector_Map_t)(TMapaVectorPlugIn* map, TTextoPlugIn* error);

#ifdef __cplusplus
}  // extern "C"
}  // namespace plugin_abi
#endif

#endif
