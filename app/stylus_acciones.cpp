// The element actions of the handheld viewer's pop-up menus: the field
// editor, polyline editing, waypoints and routes, reliefs, and the deletion
// and renaming of track files. Ids not taken here go to the shared element
// actions.
#include "app/acciones_elemento.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "app/ficheros_modelo.h"
#include "app/registro_formatos.h"
#include "app/visor_pocket.h"
#include "core/filenames.h"
#include "elements/ruta.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "raster/mapa.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"

int TVisor_TarvolinPocket::Accion_Elemento(int id, TElementoGPS* elemento, int extra) {
  Marca_Actividad();
  switch (id) {
    case 151: case 653: case 851: Muestra_Puntos(elemento, 0, -1); RedrawView(nullptr); return 1;
    case 354:
      if (TChartBase* m = Mapa_De(elemento)) {
        Muestra_Puntos(m, 0, -1);
      } else if (Coleccion_Mapas.Num_Mapas() == 1) {
        Muestra_Puntos(Coleccion_Mapas.Mapa(0), 0, -1);
      }
      return 1;
    case 362: if (edicion != nullptr) edicion->Edita_Mapa_Elemento(elemento); return 1;
    case 363: Guarda_Mapa_Vectorial(elemento); return 1;
    case 364: if (Mapa_De(elemento) != nullptr) Muestra_Capas_Mapa(elemento); return 1;
    case 456: Inserta_Elemento(elemento); return 1;
    case 650: if (elemento != nullptr && elemento->Tipo() == kTipoRelieve) Quita(elemento); return 1;
    case 751:
      if (TVolGPS* t = Busca_Track(elemento)) {
        {
          WaitCursor espera;
          t->Recalculate();
        }
        Muestra_Puntos(t, 0, -1);
        RedrawView(nullptr);
      }
      return 1;
    case 755:
      if (TVolGPS* t = Busca_Track(elemento); t != nullptr && dialogos != nullptr) dialogos->Grafica_Track(*t);
      return 1;
    case 757: case 760: case 856: return 1;
    case 758: Borra_Fichero_Track(elemento); return 1;
    case 759: Renombra_Track(elemento); return 1;
    case 767: Tramo_Bajo_Toque(); return 1;
    case 871:
      if (TRuta* r = Busca_Ruta(elemento); r != nullptr && dialogos != nullptr) {
        dialogos->Edicion_Ruta(*r);
        RedrawView(nullptr);
      }
      return 1;
    case 854:
      if (TRuta* r = Busca_Ruta(elemento)) {
        r->Invierte();
        RedrawView(nullptr);
      }
      return 1;
    case 1607: case 1609: case 1610:
      if (edicion != nullptr) edicion->Ejecuta_Comando(id, 0);
      return 1;
    default:
      break;
  }
  if (creacion != nullptr && creacion->Accion_Elemento(id, elemento)) return 1;
  if (acciones != nullptr && acciones->Accion_Elemento(id, elemento, extra, "")) return 1;
  return Ejecuta_Comando(id, extra, "") ? 1 : 0;
}

// 363: the vector map of the element's map (the delegate map's when the
// element is none) saved under a name the user gives.
void TVisor_TarvolinPocket::Guarda_Mapa_Vectorial(TElementoGPS* elemento) {
  TChartBase* mapa = Mapa_De(elemento);
  if (mapa == nullptr) mapa = Coleccion_Mapas.Busca_Mapa_Delegado();
  auto* raster = dynamic_cast<TMapa*>(mapa);
  if (raster == nullptr || !raster->adjunto || raster->adjunto->Tipo() != kTipoMapaVectorial) return;
  Guarda_Elemento(raster->adjunto.get(), true);
}

// 767: the segment of the track point under the last tap; its dialog's OK redraws.
void TVisor_TarvolinPocket::Tramo_Bajo_Toque() {
  double distancia = 0;
  int track = -1, punto = -1;
  if (dialogos == nullptr) return;
  Busca_Punto_Track(ultimo_toque, distancia, track, punto);
  if (track < 0 || punto < 0 || track >= Coleccion_Tracks.Num_Tracks()) return;
  if (dialogos->Tramo_Track(*Coleccion_Tracks.Track(track), punto)) RedrawView(nullptr);
}

// 456: the waypoint goes into the current element at the current point.
void TVisor_TarvolinPocket::Inserta_Elemento(TElementoGPS* elemento) {
  if (elemento_actual == nullptr) return;
  DString error;
  const bool bien =
      elemento_actual->Inserta_Punto(TPuntoCoord(), punto_actual, subpunto_actual, elemento, error, vista.GetProyeccion());
  RedrawView(nullptr);
  if (bien) ApplyAction(0, nullptr);
  if (!error.IsEmpty()) Mensaje(error, LanguageText("ZarerADE", 0), 0);
}

// 758: after a Yes the track leaves the model and its file is deleted. A
// link is removed itself, never the file it points to.
void TVisor_TarvolinPocket::Borra_Fichero_Track(TElementoGPS* elemento) {
  TVolGPS* t = Busca_Track(elemento);
  if (t == nullptr) return;
  const DString fichero = t->Nombre();
  const DString pregunta = FormatLanguageText(LanguageText("ZarerADE", 104).Text(), FileNameOf(fichero.Text()).Text());
  if (Muestra_Mensaje(pregunta, LanguageText("ZarerADE", 0), kMensajeYesNo) != platform::kIdYes) return;
  Quita(t);
  if (!fichero.IsEmpty()) platform::DeleteFileNarrow(fichero.Text());
}

// 759: the new name stays in the track's folder: a name with a folder in it,
// or one that is a link, is refused with a message and nothing changes.
void TVisor_TarvolinPocket::Renombra_Track(TElementoGPS* elemento) {
  TVolGPS* t = Busca_Track(elemento);
  if (t == nullptr) return;
  const DString viejo = t->Nombre();
  DString nombre = FileNameOf(viejo.Text());
  const DString titulo = LanguageText("ZarerADE", 0);
  if (!Ficheros().Pide_Texto("Type the new name", titulo, nombre)) return;
  const DString nuevo = JoinPath(DirectoryOf(viejo.Text()).Text(), nombre.Text());
  if (nombre.IsEmpty() || nombre.FindChar('/') >= 0 || nombre == "." || nombre == ".." ||
      platform::GetPathKind(nuevo.Text(), false) == platform::PathKind::kLink) {
    Mensaje("The name must be a file name in the track's folder, not a link", titulo, kMensajeError);
    return;
  }
  t->Pon_Nombre(nuevo.Text());
  DString error;
  if (!t->Guarda(error, nullptr)) {
    t->Pon_Nombre(viejo.Text());
    Mensaje(error, titulo, kMensajeError);
    return;
  }
  // Names differing in case are different files here.
  if (nuevo != viejo) platform::DeleteFileNarrow(viejo.Text());
}
