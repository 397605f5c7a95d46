// The handheld viewer's commands that open a dialog: the list forms, the
// field editor and chooser, the satellites, broadcast viewing, the file
// browser's open commands, calibrating an image as a map, the layers of a
// map and the shift of a map.
#include "app/abridor_ficheros.h"
#include "app/canales_broadcast.h"
#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/dialogos_pocket.h"
#include "app/edicion_polilineas.h"
#include "app/visor_pocket.h"
#include "core/filenames.h"
#include "elements/tipos_fichero.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial_base.h"

namespace {

// File browser purposes of the commands that have no name of their own.
constexpr int kFicherosImagenCalibrar = kFicherosRaster;

}  // namespace

// ---- The operations of the catalogue's rows ----

void TComandosPocket::EligeCamposEstado(M v, L) {
  if (v.dialogos) v.dialogos->Elige_Campos(Config().Campos_Status_MovingMap);
}
void TComandosPocket::EligeCamposEstadoAire(M v, L) {
  if (v.dialogos) v.dialogos->Elige_Campos(Config().Campos_Status_MovingMap2__Air);
}
void TComandosPocket::Satelites(M v, L) { if (v.dialogos) v.dialogos->Satelites(); }
void TComandosPocket::ListaMoviles(M v, L) { v.Lista(TDialogosPocket::TLista::kMoviles, false); }
void TComandosPocket::ListaMapas(M v, L) { v.Lista(TDialogosPocket::TLista::kMapas, false); }
void TComandosPocket::GestorMapas(M v, L) { v.Lista(TDialogosPocket::TLista::kGestorMapas, false); }
void TComandosPocket::ListaBalizas(M v, L) { v.Lista(TDialogosPocket::TLista::kBalizas, true); }
void TComandosPocket::ListaRelieves(M v, L) {
  v.Lista(TDialogosPocket::TLista::kRelieves, false);
  v.Actualiza_Interfaz();
}
void TComandosPocket::ListaTracks(M v, L) { v.Lista(TDialogosPocket::TLista::kTracks, true); }
void TComandosPocket::ListaRutas(M v, L) { v.Lista(TDialogosPocket::TLista::kRutas, true); }
void TComandosPocket::ComandoBroadcast(M v, L) { Comando_Broadcast(v); }
void TComandosPocket::EligeCanal(M v, L) { if (v.dialogos) v.dialogos->Elige_Canal(); }
void TComandosPocket::AbreMapa(M v, L) {
  v.Abre_Con_Navegador(kFicherosMapas, LanguageText("Menu", 3),
                       [&v](const DString& f) { v.Abre_Mapa(f.Text(), 1, true, false); });
}
void TComandosPocket::AbreBalizas(M v, L) {
  v.Abre_Con_Navegador(kFicherosBalizas, LanguageText("Menu", 12), [&v](const DString& f) {
    if (v.Abridor().Abre_Balizas(f.Text()) != nullptr) v.ApplyAction(1, nullptr);
  });
}
void TComandosPocket::AbreFicheroPide(M v, L l) { v.Abridor().Abre_Fichero_Pide(l.texto.Text()); }
void TComandosPocket::CargaRelievesPide(M v, L) { v.Carga_Relieves_Pide(); }
void TComandosPocket::AbreTrack(M v, L) {
  v.Abre_Con_Navegador(kFicherosTracks, LanguageText("Menu", 6),
                       [&v](const DString& f) { v.Abridor().Abre_Fichero_Track(f.Text()); });
}
void TComandosPocket::AbreRuta(M v, L) {
  v.Abre_Con_Navegador(kFicherosRutas, LanguageText("Menu", 18), [&v](const DString& f) { v.Abre_Ruta(f.Text()); });
}
void TComandosPocket::CalibraImagen(M v, L) { v.Calibra_Imagen(); }
void TComandosPocket::CapasMapaActual(M v, L) { v.Muestra_Capas_Mapa(v.elemento_actual); }
// From a menu, the current element's map (else the shown one); from an
// element's menu, that element's map only.
void TComandosPocket::CapasMapa(M v, L l) {
  if (l.elemento == nullptr) v.Muestra_Capas_Mapa(v.elemento_actual);
  else if (v.Mapa_De(l.elemento) != nullptr) v.Muestra_Capas_Mapa(l.elemento);
}
void TComandosPocket::AbreMapaDisponible(M v, L) { v.Abre_Mapa_Disponible(true); }
void TComandosPocket::AbreMapaDisponibleAqui(M v, L) { v.Abre_Mapa_Disponible(false); }
void TComandosPocket::MuestraPuntos(M v, L) {
  v.Muestra_Puntos(&v.Coleccion_Mapas, 0, -1);
  v.RedrawView(nullptr);
}
void TComandosPocket::DesplazaMapa(M v, L) { v.Desplaza_Mapa(); }


int TVisor_TarvolinPocket::Muestra_Puntos(TElementoGPS* elemento, int, int) {
  if (dialogos == nullptr || elemento == nullptr) return 0;
  const bool ok = dialogos->Editor_Campos(elemento);
  RedrawView(nullptr);
  return ok ? 1 : 0;
}

void TVisor_TarvolinPocket::Muestra_Imagen_Adjunta(TVecFitxCont*, const DString& fichero, int, const DString&) {
  if (dialogos != nullptr) dialogos->Muestra_Imagen(fichero);
}

bool TVisor_TarvolinPocket::Pide_Ficheros(int tipo, const DString& titulo, bool varios, std::vector<DString>& rutas) {
  return dialogos != nullptr && dialogos->Pide_Ficheros(tipo, titulo, varios, false, rutas);
}

// A map given its projection here is most likely of the place on view (which
// follows the receiver's position when it moves): its UTM zone is proposed.
bool TVisor_TarvolinPocket::Pide_Proyeccion(const DString& titulo, TProyeccion& proyeccion, int& datum) {
  TPuntoCoord centro;
  const bool con_centro = Posicion_Centro(centro);
  return dialogos != nullptr && dialogos->Parametros_Proyeccion(titulo, proyeccion, datum, con_centro ? &centro : nullptr);
}

// The lists that show elements the user may change redraw the view after.
void TVisor_TarvolinPocket::Lista(TDialogosPocket::TLista lista, bool redibuja) {
  if (dialogos == nullptr) return;
  dialogos->Muestra_Lista(lista);
  if (!redibuja) return;
  RedrawView(nullptr);
  Actualiza_Interfaz();
}

void TVisor_TarvolinPocket::Abre_Con_Navegador(int tipo, const DString& titulo,
                                               const std::function<void(const DString&)>& abre) {
  std::vector<DString> rutas;
  if (Pide_Ficheros(tipo, titulo, false, rutas) && !rutas.empty()) abre(rutas.front());
}

// 316: the image's projection is asked, written as the calibration file
// beside it (the name the user confirms) and that file opened as a map.
void TVisor_TarvolinPocket::Calibra_Imagen() {
  if (dialogos == nullptr) return;
  std::vector<DString> rutas;
  if (!dialogos->Pide_Ficheros(kFicherosImagenCalibrar, LanguageText("Mapas", 23), false, false, rutas) ||
      rutas.empty())
    return;
  const DString imagen = rutas.front();
  TProyeccion proyeccion;
  int datum = Config().Datum;
  const DString titulo = FormatLanguageText(LanguageText("Mapas", 73).Text(), FileNameOf(imagen.Text()).Text());
  if (!Pide_Proyeccion(titulo, proyeccion, datum)) return;
  DString calibracion = imagen;
  ChangeExtension(calibracion, "IMP");
  rutas.assign(1, calibracion);
  if (!dialogos->Pide_Ficheros(kFicherosMapas, LanguageText("Mapas", 78), false, true, rutas) || rutas.empty())
    return;
  calibracion = rutas.front();
  DString error;
  if (Guarda_Definicion_Nueva(calibracion.Text(), imagen, DString(), proyeccion, datum, error)) {
    Abridor().Abre_Fichero(calibracion.Text(), TAbridorFicheros::kModoAbrir);
  } else {
    Mensaje(error, LanguageText("ZarerADE", 0), kMensajeError);
  }
}

// The open map that is, or holds, the element.
TChartBase* TVisor_TarvolinPocket::Mapa_De(TElementoGPS* elemento) {
  if (elemento == nullptr) return nullptr;
  for (int i = 0; i < Coleccion_Mapas.Num_Mapas(); ++i) {
    TChartBase* mapa = Coleccion_Mapas.Mapa(i);
    if (mapa == elemento || mapa->Indice_Elemento(elemento) >= 0) return mapa;
    if (TCjtoPolilineasCoords* c = Polilineas_Mapa(mapa)) {
      if (c == elemento || c->Indice_Elemento(elemento) >= 0) return mapa;
    }
  }
  return nullptr;
}

// 322, 364: a shapefile's one layer goes to the field editor; the layers of
// any other vector map are listed. A shapefile is a map through a definition
// naming it, so the vector map's own file tells.
void TVisor_TarvolinPocket::Muestra_Capas_Mapa(TElementoGPS* elemento) {
  TChartBase* mapa = Mapa_De(elemento);
  if (mapa == nullptr) mapa = Coleccion_Mapas.Busca_Mapa_Delegado();
  auto* raster = dynamic_cast<TMapa*>(mapa);
  if (raster == nullptr || dialogos == nullptr) return;
  auto* vectorial = dynamic_cast<TMapaVectorialBase*>(raster->adjunto.get());
  if (vectorial == nullptr) return;
  TCapasPolilineas* capas = vectorial->Retorna_Capas();
  if (HasExtension(vectorial->Nombre().Text(), "SHP") && capas != nullptr && capas->Num_Capas() > 0) {
    Muestra_Puntos(capas->Capa(0), 0, -1);
  } else {
    dialogos->Muestra_Capas(*vectorial);
  }
  RedrawView(nullptr);
}

// 327 at the view's centre, 352 at the last tap point.
void TVisor_TarvolinPocket::Abre_Mapa_Disponible(bool centro) {
  if (dialogos == nullptr) return;
  TPuntoCoord posicion;
  if (centro) {
    if (Vista_Vacia() || !Posicion_Centro(posicion)) return;
  } else if (!vista.ScreenToWorldD(vector2D(ultimo_toque.x, ultimo_toque.y), posicion)) {
    return;
  }
  DString fichero;
  if (!dialogos->Elige_Mapa_Disponible(posicion, fichero)) return;
  Abridor().Abre_Mapa_Indice(fichero.Text());
  if (centro) Actualiza_Interfaz();
}

// 365: the shifted map is saved under a calibration file of its own.
void TVisor_TarvolinPocket::Desplaza_Mapa() {
  TChartBase* mapa = Mapa_De(elemento_actual);
  if (mapa == nullptr && Coleccion_Mapas.Num_Mapas() == 1) mapa = Coleccion_Mapas.Mapa(0);
  auto* raster = dynamic_cast<TMapa*>(mapa);
  if (raster == nullptr || dialogos == nullptr) return;
  vector2D desplazamiento = raster->offset;
  if (!dialogos->Desplazamiento_Mapa(*raster, desplazamiento)) return;
  raster->offset = desplazamiento;
  raster->Pon_Flag(kFlagSinFichero);
  DString nombre = raster->Nombre();
  ChangeExtension(nombre, "imp");
  raster->Pon_Nombre(nombre.Text());
  raster->Marca_Modificado();
  Recalibra_Mapa(raster);
}
