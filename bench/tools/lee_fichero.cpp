// Reads one track or GPX/KML file the way the program opens it and prints what
// it found: the whole process is what the track reading benchmark times against
// gpsbabel reading the same file.
//   bench_lee_fichero FILE
//   bench_lee_fichero --points FILE   (also prints each track point: "lat,lon")
//   bench_lee_fichero --trk GPX TRK   (writes the GPX's track in the own format)
// GPX, KML and KMZ go through the open command's reader (waypoints, routes and
// tracks, like gpsbabel's -i gpx); TRK, PLE, PLT and IGC through the track's.
#include <cstdio>
#include <cstring>

#include "core/filenames.h"
#include "elements/elemento_gps.h"
#include "geodesy/datum.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tracks/lector_gpx_kml.h"
#include "tracks/vol_gps.h"

namespace {

// Every point of the track, as the benchmarks compare them with gpsbabel's.
void Imprime_Puntos(TVolGPS& t) {
  for (int i = 0; i < t.Num_Puntos(); ++i)
    std::printf("%.9f,%.9f\n", t.puntos.At(i)->posicion.lat, t.puntos.At(i)->posicion.lon);
}

}  // namespace

int main(int argc, char** argv) {
  const bool a_trk = argc == 4 && std::strcmp(argv[1], "--trk") == 0;
  const bool puntos_a_la_vista = argc == 3 && std::strcmp(argv[1], "--points") == 0;
  if (argc != 2 && !a_trk && !puntos_a_la_vista) {
    std::fprintf(stderr, "usage: %s FILE | --points FILE | --trk GPX TRK\n", argv[0]);
    return 2;
  }
  const char* fichero = argv[argc == 2 ? 1 : 2];
  DString error;
  // A user's program has its language and datum list loaded before any file
  // is opened (a track's task declaration names its route from a language text).
  if (!Idioma().Configure(Config().num_idioma < 0 ? 0 : Config().num_idioma, error)) {
    std::fprintf(stderr, "language: %s\n", error.Text());
    return 1;
  }
  if (!ListaDatums().Lee_Datums(error)) {
    std::fprintf(stderr, "datum list: %s\n", error.Text());
    return 1;
  }
  if (a_trk) {
    TVolGPS t(nullptr);
    if (!t.Lee_Fichero(fichero, error, nullptr, false) || !t.Guarda_Como(argv[3], error, nullptr)) {
      std::fprintf(stderr, "%s: %s\n", fichero, error.Text());
      return 1;
    }
    return 0;
  }
  long long puntos = 0;
  int elementos = 0;
  if (HasExtension(fichero, "gpx") || HasExtension(fichero, "kml") || HasExtension(fichero, "kmz")) {
    TListaElementos lista;
    const bool ok = Lee_GPX_KML(fichero, lista, error, nullptr);
    for (int i = 0; i < lista.Count(); ++i) {
      if (auto* t = dynamic_cast<TVolGPS*>(lista.At(i))) {
        puntos += t->Num_Puntos();
        if (puntos_a_la_vista) Imprime_Puntos(*t);
      }
      delete lista.At(i);
      ++elementos;
    }
    if (!ok) {
      std::fprintf(stderr, "%s: %s\n", fichero, error.Text());
      return 1;
    }
  } else {
    TVolGPS t(nullptr);
    if (!t.Lee_Fichero(fichero, error, nullptr, false)) {
      std::fprintf(stderr, "%s: %s\n", fichero, error.Text());
      return 1;
    }
    puntos = t.Num_Puntos();
    elementos = 1;
    if (puntos_a_la_vista) Imprime_Puntos(t);
  }
  std::printf("%d elements, %lld track points\n", elementos, puntos);
  return 0;
}
