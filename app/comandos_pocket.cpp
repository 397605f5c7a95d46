// The handheld viewer's own commands: view modes, the GPS sources, distance
// rings, the options sheet's aftermath, downloads from the device, the edit
// modes and the recent files, as rows of the command table.
#include <cstdio>

#include "app/abridor_ficheros.h"
#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "app/ficheros_modelo.h"
#include "app/visor_pocket.h"
#include "core/units.h"
#include "devices/ordenes_gps.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "platform/files.h"
#include "services/config.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tracks/vol_gps.h"

namespace {

// Asks for a number with the model's one-line input; false on Cancel or
// when the text is not a number.
bool Pide_Numero(TDatos_Tarvolin& modelo, const DString& pregunta, double& valor) {
  char inicial[64];
  std::snprintf(inicial, sizeof inicial, "%g", valor);
  DString texto = inicial;
  if (!modelo.Ficheros().Pide_Texto(pregunta, LanguageText("ZarerADE", 0), texto)) return false;
  char* fin = nullptr;
  const double v = std::strtod(texto.Text(), &fin);
  if (fin == texto.Text()) return false;
  valor = v;
  return true;
}

DString Pregunta_Unidad(const char* seccion, int entrada) {
  DString p = LanguageText(seccion, entrada);
  p += " [";
  p += CurrentUnitName(kMagShortDistance);
  p += "]";
  return p;
}

// A stylus mode of the map view; the polyline sub-state ends.
// The zoom and rotate modes are checked items: choosing the checked one again
// goes back to panning, the mode a start is in.
void Modo(TVisor_TarvolinPocket& v, int modo) {
  v.subestado_edicion = 0;
  v.vista.mode = v.vista.mode == modo ? TZoomScrolls::kModePan : modo;
  v.Actualiza_Interfaz();
}

// Creating waypoints by tapping is switched on and off (`conmuta`) or ended.
void Crea_Balizas(TVisor_TarvolinPocket& v, bool conmuta) {
  constexpr int kCrea = TVisor_TarvolinPocket::kModoCreaBalizas;
  v.modo_edicion = conmuta && v.modo_edicion != kCrea ? kCrea : TVisor_TarvolinPocket::kModoNormal;
  // The banner names, from the start, a file the waypoints can be saved in.
  if (v.modo_edicion == kCrea && v.Coleccion_Balizas.Num_Balizas() > 0) v.Balizas_Actual_Para_Nuevas();
  v.punto_direccion = TPuntoCoord();
  v.RedrawView(nullptr);  // the mode's text comes and goes
}

}  // namespace

// ---- The operations of the catalogue's rows ----

void TComandosPocket::ModoZoomVentana(M v, L) {
  Modo(v, TZoomScrolls::kModeZoomRect);
  v.vista.zoom_changed = 3;
}
void TComandosPocket::ModoDesplaza(M v, L) { Modo(v, TZoomScrolls::kModePan); }
void TComandosPocket::ModoGira(M v, L) { Modo(v, TZoomScrolls::kModeRotate); }
void TComandosPocket::MenuSiguienteToque(M v, L) {
  v.siguiente_toque = 1;
  v.Actualiza_Interfaz();
}
void TComandosPocket::ConmutaVistaGeneral(M v, L) { v.Conmuta_Vista_General(); }
void TComandosPocket::ConmutaCursor(M v, L) { v.Conmuta_Cursor(); }
void TComandosPocket::Rotacion(M v, L) { v.Rotacion(); }
void TComandosPocket::Fuente0(M v, L) {
  v.Conmuta_MovingMap();
  v.Actualiza_Interfaz();
}
void TComandosPocket::AnillosVariables(M v, L) { v.Anillos_Variables(); }
void TComandosPocket::AnilloFijo(M v, L) { v.Anillo_Fijo(); }
void TComandosPocket::ConmutaLogNMEA(M, L) {
  auto& c = Config();
  c.Log_NMEA = !c.Log_NMEA;
  LogGlobal(c.Log_NMEA ? "Log NMEA on" : "Log NMEA off");
}
void TComandosPocket::Fuente1(M v, L) {
  v.Activa_Fuente_GPS(true, true, 1);
  v.RedrawView(nullptr);
  v.Actualiza_Interfaz();
}
void TComandosPocket::ModoBuscaDireccion(M v, L) { v.Modo_Busca_Direccion(); }
void TComandosPocket::CambiaMapaPuntoPantalla(M v, L) {
  v.Cambia_Mapa_Punto_Pantalla(v.ultimo_toque, 1);
  v.Actualiza_Interfaz();
}
void TComandosPocket::Opciones(M v, L) { v.Opciones(0); }
void TComandosPocket::OpcionesGPS(M v, L) { v.Opciones(1); }
void TComandosPocket::CierraTodo(M v, L) {
  v.Cierra(false);
  v.modo_edicion = TVisor_TarvolinPocket::kModoNormal;
  v.RedrawView(nullptr);
  v.ApplyAction(1, nullptr);
}
void TComandosPocket::TerminaEdicionPuntos(M v, L) { v.Termina_Edicion_Puntos(); }
void TComandosPocket::DescargaTracks(M v, L) { v.Descarga_Tracks(); }
void TComandosPocket::DescargaBalizas(M v, L) { v.Descarga_Balizas(); }
void TComandosPocket::DescargaRutas(M v, L) { v.Descarga_Rutas(); }
void TComandosPocket::ModoNormal(M v, L) { Crea_Balizas(v, false); }
void TComandosPocket::CreaBalizasTocando(M v, L) { Crea_Balizas(v, true); }
void TComandosPocket::ArrastraObjetos(M v, L) {
  constexpr int kEdita = TVisor_TarvolinPocket::kModoEditaPuntos;
  v.modo_edicion = v.modo_edicion == kEdita ? TVisor_TarvolinPocket::kModoNormal : kEdita;
  v.RedrawView(nullptr);  // the mode's banner comes and goes
}
// The recent files, the most recent first.
void TComandosPocket::AbreReciente(M v, L, int k) { v.Abridor().Abre_Reciente(k + 1); }

void TVisor_TarvolinPocket::Conmuta_MovingMap() {
  if (reproduccion.Activa()) return;
  if (Flota.Hay_Moviles_Activos() || Flota.Fuente_Activa(0)) {
    {
      WaitCursor espera;
      Activa_Fuente_GPS(true, true, 0);
    }
    RedrawView(nullptr);
    return;
  }
  Activa_Fuente_GPS(true, true, 0);
  RedrawView(nullptr);
  Actualiza_Interfaz();
}

void TVisor_TarvolinPocket::Rotacion() {
  double grados = vista.rotation * 57.29577951308232;
  if (!Pide_Numero(*this, LanguageText("Mapas", 39), grados)) return;
  vista.rotation = grados * 0.017453292519943295;
  vista.ZoomBy(1.0, nullptr);
  Actualiza_Interfaz();
}

// A tap then looks up the place under it; the view lies flat so that the
// place under the stylus is the one shown, and keeps its heading. Its item
// is checked while the mode is on: chosen again, the mode ends.
void TVisor_TarvolinPocket::Modo_Busca_Direccion() {
  const bool entra = modo_edicion != kModoDireccion;
  modo_edicion = entra ? kModoDireccion : kModoNormal;
  punto_direccion = TPuntoCoord();
  if (entra) {
    vista.mode = TZoomScrolls::kModePan;
    vista.SetPerspective(false);
    vista.ZoomBy(1.0, nullptr);
  }
  RedrawView(nullptr);
  Actualiza_Interfaz();
}

void TVisor_TarvolinPocket::Anillos_Variables() {
  auto& c = Config();
  if (c.Usar_Anillo_Variable) {
    c.Usar_Anillo_Variable.Set(false);
  } else {
    double radio = ToDisplayUnits(c.Radio_Anillo_Variable, kMagShortDistance);
    if (Pide_Numero(*this, Pregunta_Unidad("DaviriRev", 44), radio)) {
      c.Radio_Anillo_Variable.Set(FromDisplayUnits(radio, kMagShortDistance));
      double n = c.Numero_Anillos_Variable;
      if (Pide_Numero(*this, LanguageText("DaviriRev", 45), n) && n >= 1) {
        c.Numero_Anillos_Variable.Set(n > kMaxAnillos ? kMaxAnillos : static_cast<int>(n));
      }
      c.Usar_Anillo_Variable.Set(true);
    }
  }
  RedrawView(nullptr);
}

void TVisor_TarvolinPocket::Anillo_Fijo() {
  auto& c = Config();
  if (c.Usar_Anillo_Fijo) {
    c.Usar_Anillo_Fijo.Set(false);
  } else {
    double radio = ToDisplayUnits(c.Radio_Anillo_Fijo, kMagShortDistance);
    if (Pide_Numero(*this, Pregunta_Unidad("Opciones", 50), radio)) {
      c.Radio_Anillo_Fijo.Set(FromDisplayUnits(radio, kMagShortDistance));
      c.Usar_Anillo_Fijo.Set(true);
    }
  }
  c.Usar_Paralelas_Proa.Set(c.Usar_Anillo_Fijo);
  RedrawView(nullptr);
}

void TVisor_TarvolinPocket::Opciones(int modo) {
  auto& c = Config();
  const int datum = c.Datum, idioma = c.num_idioma;
  const bool fuente = Flota.Hay_Moviles_Activos();
  if (dialogos != nullptr) dialogos->Opciones(modo);
  if (c.Datum != datum) Cambia_Datum(datum, c.Datum);
  if (c.num_idioma != idioma) {
    WaitCursor espera;
    DString error;
    if (!Idioma().Configure(c.num_idioma, error)) LogGlobal(error.Text());
  }
  if (fuente) {
    Pausa_GPS();
    Reanuda_MovingMap();
  }
  Actualiza_Interfaz();
  RedrawView(nullptr);
}

// A downloaded set never replaces the open one before the download has
// succeeded: a cut link leaves the current file as it was.
void TVisor_TarvolinPocket::Descarga_Balizas() {
  const bool activo = Pausa_GPS();
  auto nuevo = std::make_unique<TBalizas>();
  const bool bien = Orden_Descarga_Balizas(Ventana, *nuevo);
  if (bien) {
    char nombre[32];
    std::snprintf(nombre, sizeof nombre, " %d", descargas_balizas_++);
    nuevo->Pon_Nombre((LanguageText("Balizas", 11) + nombre).Text());
    nuevo->Pon_Flag(kFlagSinFichero);
    TBalizas* viejo = Retorna_Balizas_Actual();
    // Replacing the open file asks to save it first; a Cancel keeps it.
    if (Config().Multiples_WaypointFiles || Ficheros().Pregunta_Guardar(viejo, true)) {
      TBalizas* set = nuevo.release();
      if (!Anyade_Balizas(set)) delete set;
      ApplyAction(1, nullptr);
    }
  }
  if (activo) Reanuda_MovingMap();
}

void TVisor_TarvolinPocket::Descarga_Tracks() {
  const bool activo = Pausa_GPS();
  auto* recibido = new TVolGPS(nullptr);
  recibido->Pon_Color(TColorIG::Red.Value());
  tracks_recibidos.Insert(recibido);
  bool bien = false;
  {
    // While the transfer runs the new track is also in the model's collection
    // (the device protocols look it up there); it leaves it whatever happens.
    {
      std::lock_guard<std::recursive_mutex> l(Cerrojo_Tracks());
      Coleccion_Tracks.Anyade_Track(recibido);
    }
    struct Sale {
      TVisor_TarvolinPocket& v;
      TVolGPS* t;
      ~Sale() {
        v.Antes_De_Quitar(t);
        std::lock_guard<std::recursive_mutex> l(v.Cerrojo_Tracks());
        v.Coleccion_Tracks.Quita_Hijo(t);
      }
    } sale{*this, recibido};
    bien = Orden_Descarga_Tracks(Ventana, tracks_recibidos, 0);
  }
  Abridor().Anyade_Tracks_Dispositivo(bien, tracks_recibidos);
  tracks_recibidos.Clear(true);
  if (activo) Reanuda_MovingMap();
}

void TVisor_TarvolinPocket::Descarga_Rutas() {
  if (modo_edicion != kModoNormal) return;
  const bool activo = Pausa_GPS();
  VectorP<TRuta> rutas{5, 5, true};
  if (Orden_Descarga_Rutas(Ventana, rutas)) {
    while (rutas.Count() > 0) {
      TRuta* r = rutas.Extract(0);
      r->Marca_Modificado();
      Coleccion_Rutas.Anyade_Ruta(r);
    }
  }
  ApplyAction(1, nullptr);
  if (activo) Reanuda_MovingMap();
}

void TVisor_TarvolinPocket::Conmuta_Vista_General() {
  Config().Ver_Mapa_Miniatura.Set(!Config().Ver_Mapa_Miniatura);
  if (vista_general != nullptr && Config().Ver_Mapa_Miniatura) {
    vista_general->Muestra();
    Actualiza_Vista_General();
    RedrawView(nullptr);
  } else if (vista_general != nullptr) {
    vista_general->Oculta();
  }
  Actualiza_Interfaz();
}
