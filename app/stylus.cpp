// The stylus on the handheld viewer's map: what lies under a tap, selection,
// dragging elements and points, taps that create or insert, the tap-and-hold
// menu. The map window decides tap, hold, drag and release and calls these.
#include <chrono>
#include <cstdlib>

#include "app/command_ids.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "app/visor_pocket.h"
#include "elements/baliza.h"
#include "elements/mapa.h"
#include "elements/ruta.h"
#include "elements/vector_comandas.h"
#include "geodesy/coord_texto.h"
#include "live/movil_moving_map.h"
#include "raster/indice_mapas.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"
#include "vector/cjto_polilineas.h"

namespace {

// The position under a screen point; false when the view has none there.
bool Posicion_En(IDC_Tarvolin& vista, const PointI& punto, TPuntoCoord& posicion) {
  try {
    return vista.ScreenToWorld(punto, posicion) && posicion.Valida();
  } catch (...) {
    return false;  // beyond the projection's domain
  }
}

constexpr double kCerca = 10.0;

}  // namespace

TElementoGPS* TVisor_TarvolinPocket::Busca_Elemento_Punto(const PointI& punto, int& indice, int& subindice) {
  const auto inicio = std::chrono::steady_clock::now();
  struct Cronometro {
    const std::chrono::steady_clock::time_point& t;
    double& destino;
    ~Cronometro() { destino = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count(); }
  } cronometro{inicio, tiempo_busqueda};
  indice = -1;
  subindice = -1;
  TPuntoCoord pos;
  if (!Posicion_En(vista, punto, pos)) return nullptr;
  // 1. A vertex of the current polyline.
  int vertice = -1;
  if (elemento_actual != nullptr && elemento_actual->Tipo() == kTipoPolilinea &&
      elemento_actual->Busca_Punto(&vista, punto, vertice)) {
    indice = vertice;
    return elemento_actual;
  }
  // 2. A waypoint of a route, a waypoint file or a mobile.
  double mejor = -1.0;
  if (TBaliza* b = Busca_Baliza_Punto(punto, pos, mejor, vista)) return b;
  // 3. A mobile.
  const int movil = Flota.Busca_Movil_Cercano(vista, static_cast<int>(kCerca), punto);
  if (movil >= 0) {
    if (auto m = Flota.Retorna_Movil(movil)) return m.get();
  }
  // 4. A route's waypoint or leg.
  mejor = -1.0;
  int ruta = -1, baliza = -1, tramo = -1;
  Busca_Ruta_Punto(pos, mejor, ruta, baliza, punto, tramo, vista);
  if (ruta >= 0 && mejor >= 0.0 && mejor < kCerca) {
    indice = tramo >= 0 ? -1 - tramo : -1;
    return Coleccion_Rutas.Ruta(ruta);
  }
  // 5. A track point.
  double distancia = -1.0;
  int track = -1, punto_track = -1;
  Busca_Punto_Track(punto, distancia, track, punto_track);
  const std::vector<TVolGPS*> tracks = Tracks_Abiertos();
  if (track >= 0 && track < static_cast<int>(tracks.size()) && distancia > 0.0 && distancia < kCerca) {
    indice = punto_track;
    return tracks[static_cast<size_t>(track)];
  }
  // 6. The outline of a map of the index: a hit on a border polyline, or a
  // tap right on a side, is at distance 0.
  if (Indice_Mapas) {
    double borde = -1.0;
    int entrada = -1;
    Busca_Mapa_Indice_Punto(punto, borde, entrada, vista);
    if (entrada >= 0 && borde >= 0.0 && borde < 4.0) return Indice_Mapas->Mapa(entrada);
  }
  // 7. The topmost open map under the position (the edited set's own map first).
  if (TElementoGPS* mapa = Mapa_Bajo(pos, indice)) return mapa;
  // 8. A relief.
  const int relieve = Coleccion_Relieves.Busca_Relieve_Punto(pos, false);
  if (relieve >= 0) return Coleccion_Relieves.Relieve(relieve);
  return nullptr;
}

TElementoGPS* TVisor_TarvolinPocket::Mapa_Bajo(const TPuntoCoord& pos, int& indice) {
  auto* editado = dynamic_cast<TCjtoPolilineasCoords*>(polilineas_editadas);
  TChartBase* mapa = nullptr;
  for (int i = Coleccion_Mapas.Num_Orden() - 1; i >= 0 && mapa == nullptr; --i) {
    TChartBase* m = Coleccion_Mapas.Orden(i);
    if (m->Es_Visible() && m->Contiene_Punto(pos, 0)) mapa = m;
  }
  if (editado != nullptr) {
    for (int i = 0; i < Coleccion_Mapas.Num_Mapas(); ++i) {
      TChartBase* m = Coleccion_Mapas.Mapa(i);
      if (Polilineas_Mapa(m) == editado && m->Contiene_Punto(pos, 0)) mapa = m;
    }
  }
  if (mapa == nullptr) return nullptr;
  if (TCjtoPolilineasCoords* set = Polilineas_Mapa(mapa)) {
    const double ppm = vista.ScaleAtPosition(pos);
    int64_t p = -1;
    int insercion = -1, vertice = -1, segmento = -1;
    // The default tolerance of the vector maps: 10 m.
    if (ppm > 0)
      set->Busca_Polilinea_Cercana(pos, p, insercion, vertice, segmento, Proyeccion_Busqueda(*set, vista), 10.0,
                                   1.0 / ppm, false);
    if (p >= 0 && set == editado) {
      indice = vertice;
      return set->Polilinea(static_cast<int>(p));
    }
    indice = static_cast<int>(p);
  }
  return mapa;
}

bool TVisor_TarvolinPocket::Selecciona_Punto(const PointI& punto) {
  TElementoGPS* const antes = elemento_actual;
  const int punto_antes = punto_actual, subpunto_antes = subpunto_actual;
  int p = -1, q = -1;
  TElementoGPS* e = Busca_Elemento_Punto(punto, p, q);
  if (polilineas_editadas != nullptr && subestado_edicion != 0 && e != elemento_actual) return false;
  if (e == elemento_actual && p == punto_actual && q == subpunto_actual) return false;
  if (polilineas_editadas != nullptr && e != nullptr && e->Tipo() == kTipoPolilinea) {
    elemento_actual = e;
    punto_actual = p;
    subpunto_actual = q;
  }
  elemento_seleccionado = e;
  indice_seleccionado = p;
  subindice_seleccionado = q;
  if (modo_edicion != kModoEditaElemento) {
    elemento_actual = e;
    punto_actual = p;
    subpunto_actual = q;
  }
  if (elemento_actual != antes || punto_actual != punto_antes || subpunto_actual != subpunto_antes) {
    RedrawView(nullptr);
  }
  ultimo_toque = punto;
  return true;
}

void TVisor_TarvolinPocket::Pulsa_Lapiz(int x, int y, int tipo_arrastre) {
  const PointI punto(x, y);
  punto_lapiz = punto;
  lapiz_abajo = tipo_arrastre != 0 ? tipo_arrastre : 1;
  switch (modo_edicion) {
    case kModoDireccion: {
      TPuntoCoord pos;
      texto_direccion.Clear();
      if (Posicion_En(vista, punto, pos)) {
        // A place is named by its texts or road; a shape's number alone names nothing.
        TDireccion d;
        if (Lugar_En_Vista(pos, d) && !(d.texto1.IsEmpty() && d.texto2.IsEmpty() && d.carretera.IsEmpty()))
          d.Texto(texto_direccion);
        punto_direccion = pos;
      }
      vista.BeginDrag(punto);
      return;
    }
    case kModoEditaPuntos:
      Selecciona_Punto(punto);
      if (elemento_actual != nullptr && elemento_actual->Permite_Edicion(1) != 0) {
        elemento_arrastrado = elemento_actual;
        punto_arrastrado = -1;
        return;
      }
      vista.BeginDrag(punto);
      return;
    case kModoEditaElemento:
      if (elemento_actual != nullptr && Arrastre_Edicion(punto)) return;
      vista.BeginDrag(punto);
      return;
    default:
      vista.BeginDrag(punto);
  }
}

// Mode 4: a child of the edited element (a route's waypoint) or a point of it
// becomes what the stylus drags, or a freehand stroke starts. False when the
// view is to drag instead.
bool TVisor_TarvolinPocket::Arrastre_Edicion(const PointI& punto) {
  int p = -1, q = -1;
  TElementoGPS* e = Busca_Elemento_Punto(punto, p, q);
  auto Hace_Actual = [&](int i) {
    if (i == punto_actual) return;
    punto_actual = i;
    subpunto_actual = 0;
    RedrawView(nullptr);
  };
  if (e != nullptr && e != elemento_actual && elemento_actual->Indice_Hijo(e) != -1) {
    elemento_arrastrado = e;
    punto_arrastrado = -1;
    Hace_Actual(elemento_actual->Indice_Hijo(e));
    return true;
  }
  if (polilineas_editadas != nullptr && subestado_edicion == 3 && edicion != nullptr &&
      (e == elemento_actual || (elemento_actual->Tipo() == kTipoPolilinea &&
                                static_cast<TPolilineaVectorial*>(elemento_actual)->tipo == kPolArea))) {
    edicion->Empieza_Trazo(punto);
    return true;
  }
  if (e == elemento_actual && p >= 0) {
    elemento_arrastrado = e;
    punto_arrastrado = p;
    Hace_Actual(p);
    return true;
  }
  return false;
}

void TVisor_TarvolinPocket::Mueve_Lapiz(int x, int y) {
  if (lapiz_abajo == 0) return;
  const PointI punto(x, y);
  if (elemento_arrastrado != nullptr) {
    Dibuja();
    elemento_arrastrado->Dibuja_Seleccion(&vista, punto, punto_arrastrado);
  } else if (edicion != nullptr && edicion->Trazo_Activo()) {
    edicion->Mueve_Trazo(punto);
  } else {
    vista.DragMove(punto, true);
  }
}

void TVisor_TarvolinPocket::Suelta_Lapiz(int x, int y) {
  if (lapiz_abajo == 0) return;
  lapiz_abajo = 0;
  const PointI suelta(x, y);
  if (edicion != nullptr && edicion->Trazo_Activo()) {
    edicion->Termina_Trazo(suelta);
    return;
  }
  if (elemento_arrastrado != nullptr) {
    TElementoGPS* const e = elemento_arrastrado;
    const int indice = punto_arrastrado;
    elemento_arrastrado = nullptr;
    punto_arrastrado = -1;
    if (std::abs(x - punto_lapiz.x) > kUmbralArrastre || std::abs(y - punto_lapiz.y) > kUmbralArrastre) {
      Mueve_Elemento(e, indice, suelta);
      RedrawView(nullptr);
    }
    return;
  }
  if (vista.EndDrag(suelta)) return;
  if (modo_edicion == kModoDireccion) {
    Dice_Direccion();
    return;
  }
  if (!Coleccion_Mapas.Hay_Mapas()) return;
  TPuntoCoord pos;
  if (!Posicion_En(vista, suelta, pos)) return;
  switch (modo_edicion) {
    case kModoCreaBalizas:
      if (creacion != nullptr) creacion->Baliza_Tocada(suelta);
      break;
    case kModoCoordenadas: {
      DString texto;
      Texto(pos, texto, false);
      Mensaje(texto, "!!!", 0);
      break;
    }
    case kModoEditaElemento:
      if (elemento_actual != nullptr && (polilineas_editadas == nullptr || subestado_edicion != 0)) {
        Inserta_En_Actual(suelta);
      }
      break;
    default:
      break;
  }
}

// The tapped place is marked, then named in words: what the maps open call
// it, or that none of them names it.
void TVisor_TarvolinPocket::Dice_Direccion() {
  if (!punto_direccion.Definida()) return;
  RedrawView(nullptr);
  DString titulo = LanguageText("DaviriRev", 114);
  titulo.RemoveAmpersand();
  DString texto = texto_direccion;
  texto.Trim();
  Mensaje(texto.IsEmpty() ? LanguageText("DaviriRev", 140) : texto, titulo, kMensajeInformacion);
}

void TVisor_TarvolinPocket::Mueve_Elemento(TElementoGPS* e, int indice, const PointI& suelta) {
  if (edicion != nullptr) {
    edicion->Mueve_Punto(e, indice, suelta);  // records the undo step of a polyline
    return;
  }
  TPuntoCoord pos;
  if (Posicion_En(vista, suelta, pos)) e->Mueve_A(pos, indice);
}

void TVisor_TarvolinPocket::Inserta_En_Actual(const PointI& suelta) {
  int p = -1, q = -1;
  TElementoGPS* tocado = Busca_Elemento_Punto(suelta, p, q);
  // The editing marks the point, keeps the index conventions of the
  // sub-states, records the undo step and shows an insertion error.
  if (edicion != nullptr) edicion->Inserta_Punto(suelta, tocado);
}

void TVisor_TarvolinPocket::Menu_Contextual(TVectorComandas& lista) {
  lista.Clear(true);
  if (Vista_Vacia()) {
    if (pantalla_completa != 0) lista.Anyade_Comando(kCmdPantallaCompleta, false, "");
    return;
  }
  const int escala = pantalla.ShellScale();
  const int derecha = vista.GetRect().right;
  if (ultimo_toque.y < 16 * escala && ultimo_toque.x >= derecha - 96 * escala &&
      ultimo_toque.x <= derecha - 32 * escala) {
    for (int id : {kCmdZoom200, kCmdZoom100, kCmdZoom75, kCmdZoom50, kCmdZoom25}) lista.Anyade_Comando(id, false, "");
    return;
  }
  if (auto* set = dynamic_cast<TCjtoPolilineasCoords*>(polilineas_editadas)) {
    TElementoGPS* e = elemento_seleccionado;
    if (e != nullptr && e->Tipo() == kTipoPolilinea) {
      set->polilinea_sel = set->Indice_Polilinea(static_cast<TPolilineaVectorial*>(e));
    }
    Menu_Polilineas(lista, e != nullptr && e->Tipo() == kTipoPolilinea, *set);
    return;
  }
  if (elemento_actual != nullptr) elemento_actual->Construye_Menu(lista, 0);
  // Making waypoints by tapping, dragging them and finding the place at a tap
  // are offered wherever the map is held, and so is the end of route editing
  // while it goes on (hidden otherwise).
  lista.Anyade_Comando(TComanda::kSeparador, false, "");
  for (int id : {kCmdTerminaEdicionPuntos, kCmdCreaBalizasTocando, kCmdArrastraObjetos, kCmdModoBuscaDireccion})
    lista.Anyade_Comando(id, false, "");
  if (elemento_seleccionado != nullptr && elemento_seleccionado->Tipo() == kTipoBaliza &&
      elemento_actual != nullptr && elemento_actual->Tipo() == kTipoRuta && modo_edicion == kModoEditaElemento) {
    lista.Anyade_Comando(kCmdInsertaElemento, false, "");
  }
}

bool TVisor_TarvolinPocket::Quita_Baliza(TElementoGPS* elemento) {
  TRuta* ruta = nullptr;
  int i = -1;
  if (!Borra_Baliza(elemento, &ruta, &i)) return false;
  // As the edit list has it: the waypoint before the deleted one becomes
  // current (-1 when the first went).
  if (ruta != nullptr && ruta == elemento_actual && punto_actual >= i) punto_actual = i - 1;
  return true;
}

void TVisor_TarvolinPocket::Quita_Elemento(TElementoGPS* elemento) { Quita(elemento); }

bool TVisor_TarvolinPocket::Quita(TElementoGPS* elemento) {
  if (elemento == nullptr) return false;
  bool hecho = false;
  switch (elemento->Tipo()) {
    case kTipoTrack: hecho = Borra_Track(elemento); break;
    case kTipoBaliza: hecho = Quita_Baliza(elemento); break;
    case kTipoRuta: hecho = Borra_Ruta(elemento); break;
    case kTipoRelieve:
    case kTipoDem: hecho = Borra_Relieve(elemento); break;
    default: break;
  }
  if (hecho) ApplyAction(0, nullptr);
  return hecho;
}
