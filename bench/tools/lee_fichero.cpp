// Reads one track or GPX/KML file the way the program opens it and prints what
// it found: the whole process is what the track reading benchmark times against
// gpsbabel reading the same file.
//   bench_lee_fichero FILE
//   bench_lee_fichero --points FILE   (also prints each track point: "lat,lon")
//   bench_lee_fichero --trk GPX TRK   (writes the GPX's track in the own format)
//   bench_lee_fichero --save GPX OUT FIGURES   (the GPX's track edited and saved
//       as OUT; FIGURES gets the save's CPU seconds, the resident memory before
//       it and the peak during it, in KiB, the kernel's peak reset first)
// GPX, KML and KMZ go through the open command's reader (waypoints, routes and
// tracks, like gpsbabel's -i gpx); TRK, PLE, PLT and IGC through the track's.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

double Cpu_Segundos() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in KiB.
long Estado_KiB(const char* campo) {
  std::ifstream f("/proc/self/status");
  std::string linea;
  while (std::getline(f, linea))
    if (linea.rfind(campo, 0) == 0 && linea[std::strlen(campo)] == ':') return std::atol(linea.c_str() + std::strlen(campo) + 1);
  return -1;
}

// Opens the GPX as the open command does, marks its track edited and saves it
// as `salida`, as Save all saves an edited file; the save's figures go to `cifras`.
int Guarda(const char* fichero, const char* salida, const char* cifras) {
  DString error;
  TListaElementos lista;
  if (!Lee_GPX_KML(fichero, lista, error, nullptr) || lista.Count() != 1 || dynamic_cast<TVolGPS*>(lista.At(0)) == nullptr) {
    std::fprintf(stderr, "%s: not a GPX of one track %s\n", fichero, error.Text());
    return 1;
  }
  TVolGPS* t = static_cast<TVolGPS*>(lista.At(0));
  t->Pon_Nombre(fichero);
  t->Marca_Modificado();
  // The peak from here on is the save's.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long antes = Estado_KiB("VmRSS");
  const double cpu = Cpu_Segundos();
  if (!t->Guarda_Como(salida, error, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", salida, error.Text());
    return 1;
  }
  std::ofstream(cifras) << (Cpu_Segundos() - cpu) << " " << antes << " " << Estado_KiB("VmHWM") << "\n";
  delete t;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool a_trk = argc == 4 && std::strcmp(argv[1], "--trk") == 0;
  const bool puntos_a_la_vista = argc == 3 && std::strcmp(argv[1], "--points") == 0;
  const bool guarda = argc == 5 && std::strcmp(argv[1], "--save") == 0;
  if (argc != 2 && !a_trk && !puntos_a_la_vista && !guarda) {
    std::fprintf(stderr, "usage: %s FILE | --points FILE | --trk GPX TRK | --save GPX OUT FIGURES\n", argv[0]);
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
  if (guarda) return Guarda(fichero, argv[3], argv[4]);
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
