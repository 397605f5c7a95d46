// The intake of the tracks a device sent (TAbridorFicheros::Anyade_Tracks_Dispositivo).
#include <memory>
#include <mutex>

#include "app/abridor_ficheros.h"
#include "app/datos_tarvolin.h"
#include "app/vista_abridor.h"
#include "core/filenames.h"
#include "platform/dialog.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/idioma.h"
#include "tracks/firma_igc.h"
#include "tracks/vol_gps.h"

namespace {

// Moves every track of `de` to the end of `a`.
void Pasa_Todos(VectorP<TVolGPS>& de, VectorP<TVolGPS>& a) {
  while (de.Count() > 0) a.Insert(de.Extract(0));
}

bool Mismo_Dia_Local(const TVolGPS& a, const TVolGPS& b) {
  const TTemps x = a.Hora_Inicio_Local(), y = b.Hora_Inicio_Local();
  return x.year == y.year && x.month == y.month && x.day == y.day;
}

}  // namespace

bool TAbridorFicheros::Nombre_Libre(const DString& nombre) const {
  {
    std::lock_guard<std::recursive_mutex> l(modelo_.Cerrojo_Tracks());
    if (modelo_.Coleccion_Tracks.Busca(nombre.Text()) >= 0) return false;
  }
  return !FileExists(nombre.Text());
}

void TAbridorFicheros::Nombra_Tracks_Dispositivo(VectorP<TVolGPS>& tracks) {
  const DString carpeta = Carpeta_Tracks(Config().Vuelos);
  bool sin_nombre = false;
  for (int i = 0; i < tracks.Count(); ++i) {
    TVolGPS* t = tracks.At(i);
    DString original = t->Nombre();
    if (DirectoryOf(original.Text()).IsEmpty()) original = JoinPath(carpeta.Text(), original.Text());
    const int desde = i > 0 && Mismo_Dia_Local(*tracks.At(i - 1), *t) ? 2 : 1;
    bool libre = false;
    for (int n = desde; n <= kMaximoContador && !libre; ++n) {
      t->Pon_Nombre(original.Text());
      t->Asigna_Nombre_Descarga(n, nullptr);
      libre = Nombre_Libre(t->Nombre());
      // Two tracks of this download never share a name either.
      for (int j = 0; j < i && libre; ++j) libre = !tracks.At(j)->Nombre().EqualsNoCase(t->Nombre());
    }
    if (!libre) {
      // Every counter is taken: the track keeps no name, so saving it asks for
      // one instead of writing over a file or a loaded track.
      t->Pon_Nombre("");
      sin_nombre = true;
    }
    t->Pon_Flag(kFlagSinFichero);
  }
  if (sin_nombre)
    vista_.Mensaje(LanguageText("ZarerADE", 310),
                   TVistaAbridor::kMensajeInformacion);
}

void TAbridorFicheros::Anyade_Tracks_Dispositivo(bool descarga_correcta, VectorP<TVolGPS>& tracks) {
  for (int i = tracks.Count() - 1; i >= 0; --i)
    if (!descarga_correcta || tracks.At(i)->puntos.Count() == 0) tracks.Delete(i);
  if (tracks.Count() == 0) {
    modelo_.Redibuja(nullptr, 0);
    return;
  }
  bool sin_hora = false, con_pausas = false;
  for (int i = 0; i < tracks.Count(); ++i) {
    TVolGPS* t = tracks.At(i);
    sin_hora = sin_hora || t->tiempos_invalidos != 0;
    if (!t->zona_propia) t->Pon_Zona_Horaria(t->Retorna_Zona_Horaria());
    t->Pon_Flag(kFlagSinFichero);
    con_pausas = con_pausas || t->Tiene_Pausas();
  }
  if (sin_hora) vista_.Mensaje(LanguageText("Vuelos", 224), TVistaAbridor::kMensajeInformacion);

  VectorP<TVolGPS> trabajo(10, 10, true);
  bool dijo_no = false;
  if (con_pausas && vista_.Mensaje(LanguageText("Vuelos", 53), TVistaAbridor::kMensajeSiNo) == platform::kIdYes) {
    while (tracks.Count() > 0) {
      std::unique_ptr<TVolGPS> t(tracks.Extract(0));
      if (!t->Tiene_Pausas()) {
        trabajo.Insert(t.release());
        continue;
      }
      t->Divide(0, [&](TVolGPS* pieza) { return trabajo.Insert(pieza) >= 0; }, 0);
    }
  } else {
    dijo_no = con_pausas;
    Pasa_Todos(tracks, trabajo);
  }

  Nombra_Tracks_Dispositivo(trabajo);

  bool paradas = false;
  for (int i = 0; i < trabajo.Count(); ++i) {
    TVolGPS* t = trabajo.At(i);
    // A signed record must stay as the instrument wrote it.
    if (t->firma.IsEmpty() && t->Tiene_Paradas()) paradas = true;
  }
  // After a No to the split the answer stands for this question too: the
  // tracks stay as the device sent them.
  if (paradas && !dijo_no &&
      vista_.Mensaje(LanguageText("Vuelos", 122), TVistaAbridor::kMensajeSiNo) == platform::kIdYes)
    for (int i = 0; i < trabajo.Count(); ++i)
      if (trabajo.At(i)->firma.IsEmpty()) trabajo.At(i)->Corta_Paradas(false);
  for (int i = trabajo.Count() - 1; i >= 0; --i) {
    TVolGPS* t = trabajo.At(i);
    if (t->puntos.Count() < 2) {
      trabajo.Delete(i);
      continue;
    }
    if (t->firma.IsEmpty()) {
      t->firma = kFirmaPendienteIGC;
      t->firma_propia = 1;
    }
  }
  {
    std::lock_guard<std::recursive_mutex> l(modelo_.Cerrojo_Tracks());
    while (trabajo.Count() > 0) modelo_.Coleccion_Tracks.Anyade_Track(trabajo.Extract(0));
  }
  modelo_.Actualiza(0, nullptr);
}
