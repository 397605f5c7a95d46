// Drawing a live mobile on the map view: what it gathers from its state for the
// painting of live/movil_dibujo.cpp, its images, and the selection mark.
#include <cmath>
#include <cstdio>

#include "core/filenames.h"
#include "elements/pantalla.h"
#include "elements/thread_block_elem.h"
#include "geodesy/distancias.h"
#include "graphics/beep.h"
#include "graphics/idc_coord.h"
#include "graphics/symbol_cache.h"
#include "live/movil_dibujo.h"
#include "live/movil_moving_map.h"
#include "services/config.h"
#include "services/registra.h"

namespace {

// A named mobile silent this long (seconds) is drawn in the error state.
constexpr double kSilencioMaximo = 600.0;

bool A_Pantalla(IDCcoord& vista, const TPuntoCoord& p, PointI& s) { return p.Valida() && vista.WorldToScreen(p, s); }

}  // namespace

// Returns true only when every step has run. It gives false with no track point, when inactive,
// without a position, not visible, or when the position does not project. The mobile's lock is
// held throughout, and it must be recursive because Pinta_Con_Track already holds it when it calls
// here.
bool TDatosMovilMovingMap::Pinta(IDCcoord& vista, bool actual_flota, bool etiqueta) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  int paso = 0;
  try {
    TPuntoCoord pos;
    {
      // The track's lock is taken inside the mobile's and covers only the copy of the last point,
      // so the slower drawing below runs without it.
      TThreadBlockElem cerrojo(&rastro, false);
      if (!cerrojo.Adquirido()) return false;
      const int n = rastro.puntos.Count();
      if (n == 0) return false;
      // Noted before the visibility tests, so it advances even when nothing ends up painted.
      ultimo_dibujado = rastro.puntos[n - 1].Tiempo();
      pos = rastro.puntos[n - 1].posicion;
    }
    paso = 1;
    if (!activo || !tiene_posicion || !Es_Visible()) return false;
    paso = 2;
    const double rumbo_movil = Retorna_Rumbo();
    PointI pantalla;
    vector2D precisa;
    if (!A_Pantalla(vista, pos, pantalla) || !vista.WorldToScreenD(pos, precisa)) return false;
    // On the road, a mobile a little off the leg is shown on it.
    if (Config().OffRoadOnRoadMode != 0 && ruta != nullptr && distancia_transversal > 1.0 &&
        distancia_transversal < 20.0) {
      // Only the whole-pixel point moves to the leg; `precisa` keeps the measured position. An
      // offset of 5 snaps, while 0.5 or 25 does not. If the leg point fails to project, the
      // mobile's own pixel stays.
      PointI en_tramo;
      if (A_Pantalla(vista, destino_sintetico.posicion, en_tramo)) pantalla = en_tramo;
    }
    // Kept for Dibuja, which draws the selection circle from these pixels without projecting
    // again.
    pantalla_x = pantalla.x, pantalla_y = pantalla.y;
    pantalla_precisa_x = precisa.x, pantalla_precisa_y = precisa.y;
    paso = 3;
    TPantalla p(vista);
    if (casa) casa->Dibuja_Punto(vista, true, false, 0, true);
    if (ruta != nullptr) ruta->Dibuja_Tramos(p, static_cast<int>(posicion_ruta));
    paso = 4;
    Dibuja_Track_Reciente(vista);
    if (copia_track != nullptr) copia_track->Dibuja_Coloreado(0, p, 0, copia_track->puntos.Count() - 1, nullptr, false);
    paso = 5;
    // Painted after the route and tracks, so the icon lies over them. The rotation goes in negated
    // here, whereas `a.rotacion` below keeps its sign.
    Dibuja_Icono(pantalla, vista, actual_flota, rumbo_movil, -vista.GetRotation(), etiqueta);
    paso = 6;
    TLineasAuxMovil a;
    a.pantalla = pantalla;
    a.pantalla_precisa = precisa;
    a.rumbo = rumbo_movil;
    a.rotacion = vista.GetRotation();
    a.escala = std::max(0.0, vista.ScaleAtPosition(pos));
    a.velocidad = velocidad;
    a.radio_giro = radio_giro[0];
    a.acel_tangencial = aceleracion_tangencial;
    a.acel_lateral = aceleracion_lateral;
    a.viento_direccion = viento_direccion;
    a.viento_velocidad = viento_velocidad;
    // The null test must come first. `a.destino` holds a usable pixel only when the flag is true.
    a.hay_destino = destino != nullptr && A_Pantalla(vista, destino->posicion, a.destino);
    // With posicion_ruta 3 this gives index 5, so the route needs at least six waypoints for a
    // following leg. The range test also stops a negative index.
    const int tras_destino = static_cast<int>(posicion_ruta) + 2;
    a.hay_siguiente = a.hay_destino && ruta != nullptr && tras_destino >= 0 && tras_destino < ruta->Num_Balizas() &&
                      A_Pantalla(vista, ruta->Retorna_Baliza(tras_destino)->posicion, a.siguiente);
    a.fuera_de_ruta = fuera_ruta != 0;
    a.hay_ancla = true;
    a.ancla = PointI(ancla_elastica_x, ancla_elastica_y);
    a.hay_colision = aviso_valido && A_Pantalla(vista, punto_colision, a.colision);
    a.imagen_colision = &imagen_colision;
    paso = 7;
    vista.SetPen(TColorIG(0, 0, 0), 1, kPenSolid);
    Dibuja_Lineas_Auxiliares(vista, a);
    paso = 8;
    return true;
  } catch (...) {
    // The number is the last step begun: 5, for example, means the icon drawing threw. The
    // exception ends here, and the caller just gets false.
    char texto[80];
    std::snprintf(texto, sizeof texto, "catch(...) en  TDatosMovilMovingMap::Pinta %d", paso);
    ProgramLog().Write(texto, true);
    MessageBeepIG(0, texto);
    return false;
  }
}

// The recent track is drawn even when Pinta then returns false, for instance for a mobile that is
// not visible.
bool TDatosMovilMovingMap::Pinta_Con_Track(IDCcoord& vista, bool actual_flota, bool etiqueta) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  Dibuja_Track_Reciente(vista);
  return Pinta(vista, actual_flota, etiqueta);
}

void TDatosMovilMovingMap::Dibuja(IDCcoord* vista, int flags) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  // Only the bit of value 2 asks for the mark: flags 2 or 3 draw it, 4 does not.
  if (vista == nullptr || !(flags & 2) || !activo || !tiene_posicion) return;
  vista->SetPen(TColorIG(255, 0, 0), 1, kPenSolid);
  vista->Circle(PointI(pantalla_x, pantalla_y), 15);
  vista->RestorePen();
}

void TDatosMovilMovingMap::Dibuja_Icono(const PointI& punto, IDC& dc, bool actual_flota, double rumbo_icono,
                                        double menos_rotacion, bool etiqueta) {
  TIconoMovil i;
  i.pantalla = punto;
  // Age counts only for a named mobile: after 601 seconds of silence it shows the error, while an
  // unnamed one needs an invalid fix or the no-data status.
  i.error = !actual.fix_valid || actual.status == kEstadoSinDatos ||
            (!nombre.IsEmpty() && Tiempo_Desde_Ultimo_Punto() > kSilencioMaximo);
  const DString recibido = Texto_Guardado(fichero_icono), corto = Texto_Guardado(nombre_corto);
  // This choice must match the one in Carga_Bitmaps. If they differed, the comparison below would
  // keep failing and the files would be loaded again at each paint.
  const DString imagen = !nombre.IsEmpty() && !recibido.IsEmpty() ? recibido : Config().Nom_Bitmap_MovingMap.Get();
  if (!(imagen == icono_cargado)) Carga_Bitmaps();
  // Zero width means no picture was loaded, so `i.imagen` is left unset.
  if (icono.GetWidth() > 0) {
    Calcula_Bitmap_Girado(rumbo_icono, menos_rotacion);
    i.imagen = &icono;
  }
  if (!nombre.IsEmpty()) {
    // A named mobile is labelled whatever `etiqueta` says, by its short name if it has one; the
    // flag decides only for the unnamed one.
    i.etiqueta = corto.IsEmpty() ? nombre : corto;
  } else if (etiqueta) {
    i.etiqueta = "MyGPS:";
    i.etiqueta.Append(Config().GPRS_Sending_Nick.Get());
  }
  i.actual = actual_flota;
  i.estado = Texto_Guardado(texto_estado);
  i.tamanyo_cursor = Config().Cursor_Size;
  Dibuja_Icono_Movil(dc, i);
}

void TDatosMovilMovingMap::Carga_Bitmaps() {
  angulo_icono = 0;
  icono.Free();
  const DString fichero = Texto_Guardado(fichero_icono);
  const bool recibido = !nombre.IsEmpty() && !fichero.IsEmpty();
  DString nombre_imagen = recibido ? fichero : Config().Nom_Bitmap_MovingMap.Get();
  // Stored before the default name and the folder are applied, because Dibuja_Icono compares it
  // with the raw name.
  icono_cargado = nombre_imagen;
  if (nombre_imagen.IsEmpty()) nombre_imagen = "arrow.bmp";
  // Another mobile's icon name arrives from outside (a tracking server): only a
  // picture of the icon folder is taken, never a path it names. The user's own
  // setting is taken as it stands.
  if (recibido) nombre_imagen = FileNameOf(nombre_imagen.Text());
  // A received name has lost its folders by now, so it is looked up in the icon folder; an
  // absolute path from the user's setting is kept.
  if (!IsAbsolutePath(nombre_imagen.Text()))
    nombre_imagen = JoinPath(Config().dir_icons__movingmap_2.Get().Text(), nombre_imagen.Text());
  AddDefaultExtension(nombre_imagen, "bmp");
  DString error;
  icono.Load(nombre_imagen.Text(), error);  // a missing icon leaves the cross
  imagen_colision.Free();
  DString colision;
  if (Fichero_Interno("symbols/internal/colision.bmp", colision)) imagen_colision.Load(colision.Text(), error);
}

void TDatosMovilMovingMap::Calcula_Bitmap_Girado(double rumbo_icono, double menos_rotacion) {
  try {
    // The icon turns clockwise on the screen by the heading as the turned view shows it.
    const double angulo = gira_icono ? AngleNormalizePi(rumbo_icono, menos_rotacion) : 0.0;
    icono.Rotate(angulo);
    // Set only after Rotate succeeds, so a throw leaves the previous angle recorded.
    angulo_icono = angulo;
  } catch (...) {
    ProgramLog().Write("Error turning the mobile's icon in TDatosMovilMovingMap::Calcula_Bitmap_Girado", true);
  }
}

// Draws only for the unnamed mobile, and only while it has a flight. The leading :: below picks
// the free function; without it the name would resolve to this method.
void TDatosMovilMovingMap::Dibuja_Track_Reciente(IDCcoord& vista) {
  if (!nombre.IsEmpty() || vuelo == nullptr) return;
  TPantalla p(vista);
  ::Dibuja_Track_Reciente(*vuelo, p);
}
