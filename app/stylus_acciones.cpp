// The element actions of the handheld viewer's pop-up menus, as rows of the
// command table: the field editor, polyline editing, maps' vector maps and
// layers, waypoints and routes, and the deletion and renaming of track files.
#include "app/acciones_elemento.h"
#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "app/ficheros_modelo.h"
#include "app/registro_formatos.h"
#include "app/visor_pocket.h"
#include "core/filenames.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "raster/mapa.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"

namespace {

// The element's fields, in the field editor.
void Puntos(TVisor_TarvolinPocket& v, const TLlamadaComando& l) {
  v.Muestra_Puntos(l.elemento, 0, -1);
  v.RedrawView(nullptr);
}

}  // namespace

// ---- The operations of the catalogue's rows ----

void TComandosPocket::PuntosElemento(M v, L l) { Puntos(v, l); }
// A mobile's properties are its fields.
void TComandosPocket::PropiedadesMovil(M v, L l) { Puntos(v, l); }
void TComandosPocket::PuntosRelieve(M v, L l) { Puntos(v, l); }
void TComandosPocket::PuntosRuta(M v, L l) { Puntos(v, l); }
// The element's map; with a single map open, that one.
void TComandosPocket::PropiedadesMapa(M v, L l) {
  if (TChartBase* m = v.Mapa_De(l.elemento)) v.Muestra_Puntos(m, 0, -1);
  else if (v.Coleccion_Mapas.Num_Mapas() == 1) v.Muestra_Puntos(v.Coleccion_Mapas.Mapa(0), 0, -1);
}
void TComandosPocket::EditaMapaElemento(M v, L l) {
  if (v.edicion != nullptr) v.edicion->Edita_Mapa_Elemento(l.elemento);
}
void TComandosPocket::GuardaMapaVectorial(M v, L l) { v.Guarda_Mapa_Vectorial(l.elemento); }
void TComandosPocket::InsertaElemento(M v, L l) { v.Inserta_Elemento(l.elemento); }
void TComandosPocket::RecalculaTrack(M v, L l) {
  if (TVolGPS* t = v.Busca_Track(l.elemento)) {
    {
      WaitCursor espera;
      t->Recalculate();
    }
    v.Muestra_Puntos(t, 0, -1);
    v.RedrawView(nullptr);
  }
}
void TComandosPocket::GraficaTrack(M v, L l) {
  if (TVolGPS* t = v.Busca_Track(l.elemento); t != nullptr && v.dialogos != nullptr) v.dialogos->Grafica_Track(*t);
}
void TComandosPocket::BorraFicheroTrack(M v, L l) { v.Borra_Fichero_Track(l.elemento); }
void TComandosPocket::RenombraTrack(M v, L l) { v.Renombra_Track(l.elemento); }
void TComandosPocket::TramoBajoToque(M v, L) { v.Tramo_Bajo_Toque(); }
void TComandosPocket::EditaRutaLista(M v, L l) {
  if (TRuta* r = v.Busca_Ruta(l.elemento); r != nullptr && v.dialogos != nullptr) {
    v.dialogos->Edicion_Ruta(*r);
    v.RedrawView(nullptr);
  }
}
void TComandosPocket::InvierteRuta(M v, L l) {
  if (TRuta* r = v.Busca_Ruta(l.elemento)) {
    r->Invierte();
    v.RedrawView(nullptr);
  }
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
  const std::vector<TVolGPS*> tracks = Tracks_Abiertos();
  if (track < 0 || punto < 0 || track >= static_cast<int>(tracks.size())) return;
  if (dialogos->Tramo_Track(*tracks[static_cast<size_t>(track)], punto)) RedrawView(nullptr);
}

// 456: the waypoint goes into the current element at the current point.
void TVisor_TarvolinPocket::Inserta_Elemento(TElementoGPS* elemento) {
  if (elemento_actual == nullptr) return;
  DString error;
  const bool bien =
      elemento_actual->Inserta_Punto(TPuntoCoord(), std::nullopt, punto_actual, subpunto_actual, elemento, error,
                                     vista.GetProyeccion());
  RedrawView(nullptr);
  if (bien) ApplyAction(0, nullptr);
  if (!error.IsEmpty()) Mensaje(error, LanguageText("ZarerADE", 0), 0);
}

// 758: after a Yes the track leaves the model and its file is deleted. A
// link is removed itself, never the file it points to. The GPX file of
// several elements a track was read from holds others too: it is kept, and a
// Yes only closes the track. A track without a file of its own deletes nothing.
void TVisor_TarvolinPocket::Borra_Fichero_Track(TElementoGPS* elemento) {
  TVolGPS* t = Busca_Track(elemento);
  if (t == nullptr) return;
  const DString fichero = t->Nombre();
  const TFicheroComun* comun = t->Comun_Propio();
  const bool propio = comun == nullptr && IsAbsolutePath(fichero.Text());
  const int texto = comun != nullptr ? 363 : propio ? 104 : 365;
  const DString pregunta = FormatLanguageText(LanguageText("ZarerADE", texto).Text(),
                                              FileNameOf(comun != nullptr ? comun->Fichero().Text() : fichero.Text()).Text());
  if (Muestra_Mensaje(pregunta, LanguageText("ZarerADE", 0), kMensajeYesNo) != platform::kIdYes) return;
  Quita(t);
  if (propio) platform::DeleteFileNarrow(fichero.Text());
}

// 759: the new name stays in the track's folder: a name with a folder in it,
// or one that is a link, is refused with a message and nothing changes. A
// track of a GPX file of several elements is renamed inside that file, which
// is written back whole; one without a file of its own only changes its name.
void TVisor_TarvolinPocket::Renombra_Track(TElementoGPS* elemento) {
  TVolGPS* t = Busca_Track(elemento);
  if (t == nullptr) return;
  const DString viejo = t->Nombre();
  const bool comun = t->Comun_Propio() != nullptr, propio = !comun && IsAbsolutePath(viejo.Text());
  DString nombre = IsAbsolutePath(viejo.Text()) ? FileNameOf(viejo.Text()) : viejo;
  const DString titulo = LanguageText("ZarerADE", 0);
  if (!Ficheros().Pide_Texto(LanguageText("ZarerADE", 311), titulo, nombre)) return;
  if (!propio) {
    if (nombre.IsEmpty() || nombre.FindChar('/') >= 0) {
      Mensaje(LanguageText("ZarerADE", 364), titulo, kMensajeError);
      return;
    }
    // Written back as the track's Save writes it (its browser proposing the
    // shared file, or a free name beside it once that is not held whole);
    // the old name comes back when that save is cancelled or fails.
    t->Pon_Nombre(nombre.Text());
    if (comun && !Guarda_Elemento(t, false)) t->Pon_Nombre(viejo.Text());
    RedrawView(nullptr);
    return;
  }
  const DString nuevo = JoinPath(DirectoryOf(viejo.Text()).Text(), nombre.Text());
  if (nombre.IsEmpty() || nombre.FindChar('/') >= 0 || nombre == "." || nombre == ".." ||
      platform::GetPathKind(nuevo.Text(), false) == platform::PathKind::kLink) {
    Mensaje(LanguageText("ZarerADE", 312), titulo, kMensajeError);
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
