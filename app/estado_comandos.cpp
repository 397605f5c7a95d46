#include "app/estado_comandos.h"

#include <functional>
#include <unordered_map>
#include <vector>

#include "app/command_ids.h"
#include "elements/elemento_gps.h"
#include "services/config.h"

namespace {

// What a rule reads.
struct TLectura {
  const TEstadoComandosVisor& visor;
  const TEstadoComandosDatos& datos;
  const TConfig& config;
};

// One column of a rule: `a` is the argument the catalogue row gives its rule
// (the value its setting or mode compares with, the capability, the id's
// place in its range).
using Pregunta = std::function<bool(const TLectura&, int a)>;

// A state rule: an empty column keeps the default.
struct TRegla {
  Pregunta checked, visible, enabled;
};

// ---- Column builders ----

bool Vista_Lista(const TLectura& l, int) { return !l.visor.Vista_Vacia(); }
bool Nunca(const TLectura&, int) { return false; }
bool Siempre(const TLectura&, int) { return true; }
bool No_Modo_Simple(const TLectura& l, int) { return !l.config.Simple_File_Mode; }
bool Moviles_Activos(const TLectura& l, int) { return l.datos.Hay_Moviles_Activos(); }
bool Moviles_Visibles(const TLectura& l, int) { return l.datos.Hay_Moviles_Visibles(); }
bool No_Puede_Activar(const TLectura& l, int) { return !l.datos.Puede_Activar(); }
bool Hay_Track(const TLectura& l, int) { return l.datos.Num_Tracks() > 0; }
bool Hay_Mapa_Vectorial(const TLectura& l, int) { return l.datos.Hay_Mapa_Vectorial(); }
bool No_Solo_Mapa_Vacio(const TLectura& l, int) { return !l.datos.Solo_Mapa_Vacio(); }
bool Editando_Polilineas(const TLectura& l, int) { return l.visor.Edicion_Polilineas().editando; }
bool Movil_Navegando(const TLectura& l, int) {
  const auto m = l.datos.Movil_Actual();
  return m.existe && m.navegando;
}
// The current element is not locked, or there is none.
bool Actual_No_Bloqueado(const TLectura& l, int) {
  const TElementoGPS* e = l.visor.Elemento_Actual();
  return e == nullptr || !e->Tiene_Flag(kFlagElementoBloqueado);
}

Pregunta Ajuste(const TboolConfig TConfig::*variable) {
  return [variable](const TLectura& l, int) { return static_cast<bool>(l.config.*variable); };
}
Pregunta Ajuste_No_Cero(const TintConfig TConfig::*variable) {
  return [variable](const TLectura& l, int) { return static_cast<int>(l.config.*variable) != 0; };
}
// The setting equals the argument.
Pregunta Ajuste_Igual(const TintConfig TConfig::*variable) {
  return [variable](const TLectura& l, int a) { return static_cast<int>(l.config.*variable) == a; };
}
Pregunta Tipo_Edicion_En(std::vector<int> tipos) {
  return [tipos](const TLectura& l, int) {
    const int t = l.datos.Tipo_Edicion();
    for (int v : tipos)
      if (v == t) return true;
    return false;
  };
}
Pregunta Y(Pregunta a, Pregunta b) {
  return [a, b](const TLectura& l, int x) { return a(l, x) && b(l, x); };
}
// The protocol answers the capability; no protocol: no.
Pregunta Protocolo_Admite(Capacidad c) {
  return [c](const TLectura& l, int) {
    const TProtocolo* p = l.datos.Protocolo_Actual();
    return p != nullptr && p->Admite(c, nullptr) != 0;
  };
}
// Device commands stay visible while no protocol is known; the argument is the capability.
bool Dispositivo_Admite(const TLectura& l, int a) {
  const TProtocolo* p = l.datos.Protocolo_Actual();
  return p == nullptr || p->Admite(static_cast<Capacidad>(a), nullptr) != 0;
}

// The state rules the catalogue's rows name ("state: Rule [ARGUMENT]",
// app/command_catalogue.tsv): checked, visible, enabled.
namespace regla {
using C = TConfig;
const TRegla Por_Defecto{};
const TRegla Vista_Lista{{}, {}, ::Vista_Lista};
// Items this program has no operation for, or that it never shows.
const TRegla Oculto{{}, Nunca, {}};
// The map view's interaction mode is the argument.
const TRegla Modo_Interaccion{[](const TLectura& l, int a) { return l.visor.Modo_Interaccion() == a; }, {}, ::Vista_Lista};
const TRegla Ver_Hints_Mapa{Ajuste(&C::Ver_Hints_Mapa), {}, {}};
const TRegla Ver_Mapa_Miniatura{Ajuste(&C::Ver_Mapa_Miniatura), {}, ::Vista_Lista};
const TRegla Menu_Vista_Vacia{[](const TLectura& l, int) { return l.visor.Menu_Vista_Vacia(); }, {}, {}};
const TRegla Vision_Nocturna{Ajuste(&C::Vision_Nocturna), {}, {}};
const TRegla Redibuja_Paneles{[](const TLectura& l, int) { return l.visor.Redibuja_Paneles(); }, {}, {}};
const TRegla Tiempo_Real{[](const TLectura& l, int) { return l.datos.Fuente_Activa(0); }, {},
                         Protocolo_Admite(kAdmiteTiempoReal)};
const TRegla Tiempo_Real_Fuente1{[](const TLectura& l, int) { return l.datos.Fuente_Activa(1); }, {},
                                 [](const TLectura& l, int) {
                                   const TProtocolo* p = l.datos.Protocolo_Fuente1();
                                   return p != nullptr && p->Admite_Tiempo_Real(nullptr) != 0;
                                 }};
const TRegla Opcion_Flota{[](const TLectura& l, int) { return l.datos.Opcion_Flota(); }, {}, ::Moviles_Activos};
const TRegla Moviles_Visibles{{}, {}, ::Moviles_Visibles};
// The map change of the moving map is the argument.
const TRegla Cambio_Mapa{Ajuste_Igual(&C::CambioMapa_MovingMap), {}, {}};
const TRegla Anillo_Variable{Ajuste(&C::Usar_Anillo_Variable), {}, ::Moviles_Activos};
const TRegla Anillo_Fijo{Ajuste(&C::Usar_Anillo_Fijo), {}, ::Moviles_Activos};
const TRegla Vectores_Vel_Accel{Ajuste(&C::Mostrar_Vectores_Vel_Accel), {}, ::Moviles_Activos};
const TRegla Elastic_Line{Ajuste(&C::Elastic_Line), {}, ::Moviles_Activos};
// The centring mode of the moving map is the argument.
const TRegla Modo_Centro{Ajuste_Igual(&C::CenterMode_MovingMap), {}, {}};
const TRegla Radio_Giro{Ajuste(&C::Mostrar_Radio_Giro), {}, {}};
const TRegla Track_Up{Ajuste(&C::TrackUp_MovingMap), {}, {}};
const TRegla Linea_Proa{Ajuste(&C::Usar_Linea_Proa), {}, {}};
const TRegla Marcado{Siempre, {}, {}};
const TRegla Tramo_Anterior{{}, Movil_Navegando, [](const TLectura& l, int) {
                              const auto m = l.datos.Movil_Actual();
                              return m.existe && m.sigue_ruta && m.tramo_no_primero;
                            }};
const TRegla Tramo_Siguiente{{}, Movil_Navegando, [](const TLectura& l, int) {
                               const auto m = l.datos.Movil_Actual();
                               return m.existe && m.hay_tramo_siguiente;
                             }};
const TRegla Navegando{{}, Movil_Navegando, Movil_Navegando};
const TRegla Log_NMEA{[](const TLectura& l, int) { return l.config.Log_NMEA.load(); }, {}, {}};
const TRegla Fuente2{[](const TLectura& l, int) { return l.datos.Fuente_Activa(2); }, {}, {}};
// Broadcast viewing starts only once the live-tracking settings are done.
const TRegla Ver_Broadcast{[](const TLectura& l, int) { return l.datos.Fuente_Activa(2); }, {},
                           Ajuste(&C::GPRS_Sending_Config_Ok)};
const TRegla GPRS_Sending{Ajuste(&C::GPRS_Sending_Enabled), {}, {}};
// Acting on the live track, its mobile or the trip: greyed without a mobile.
const TRegla Moviles_Activos{{}, {}, ::Moviles_Activos};
const TRegla Copia_Track{[](const TLectura& l, int) {
                           const auto m = l.datos.Movil_Actual();
                           return m.existe && m.copia_track;
                         },
                         {}, ::Moviles_Visibles};
// The tilt animation's direction decides; at rest the view's perspective flag.
const TRegla Perspectiva{[](const TLectura& l, int) {
                           const double paso = l.visor.Paso_Inclinacion();
                           if (paso > 0.0001) return true;
                           if (paso < -0.0001) return false;
                           return l.visor.Vista_En_Perspectiva();
                         },
                         {}, {}};
const TRegla Autozoom{Ajuste_No_Cero(&C::Autozoom_MovingMap), {}, {}};
const TRegla Off_Road{Ajuste_No_Cero(&C::OffRoadOnRoadMode), {}, {}};
const TRegla Hay_Mapas{{}, {}, [](const TLectura& l, int) { return l.datos.Num_Mapas() > 0; }};
const TRegla Varios_Mapas{{}, {}, [](const TLectura& l, int) { return l.datos.Num_Mapas() > 1; }};
const TRegla Edicion_Vectorial{Editando_Polilineas, {}, Hay_Mapa_Vectorial};
const TRegla Capas{{}, [](const TLectura& l, int) { return l.datos.Tipo_Edicion() != 16; }, Hay_Mapa_Vectorial};
const TRegla Recuadros_Mapas{Ajuste(&C::Pintar_RecuadrosMapas), {}, {}};
const TRegla Varios_Mapas_Orden{{}, {}, [](const TLectura& l, int) { return l.datos.Num_Mapas_Orden() > 1; }};
const TRegla Mapa_Editable{{}, {}, Y(Actual_No_Bloqueado, ::No_Solo_Mapa_Vacio)};
const TRegla Modo_Completo{{}, No_Modo_Simple, {}};
const TRegla Fichero_Balizas{{}, No_Modo_Simple, [](const TLectura& l, int) { return l.datos.Balizas_Actual_Con_Datos(); }};
const TRegla Varios_Ficheros_Balizas{{}, Y(Ajuste(&C::Multiples_WaypointFiles), No_Modo_Simple), {}};
const TRegla Varios_Ficheros_Con_Baliza{
    {}, Y(Ajuste(&C::Multiples_WaypointFiles), No_Modo_Simple),
    [](const TLectura& l, int) { return l.datos.Num_Ficheros_Balizas() > 0 && l.datos.Primer_Fichero_Con_Baliza(); }};
// The argument is the entry's place in the recent-files list.
const TRegla Reciente{{}, [](const TLectura& l, int a) { return l.config.Ficheros_Recientes.Tiene_Entrada(a); }, {}};
const TRegla Modelo_Con_Datos{{}, No_Modo_Simple, [](const TLectura& l, int) { return !l.datos.Esta_Vacio(); }};
const TRegla Grid_DEM{Ajuste(&C::Pintar_Grid_Todo__DEM), {}, {}};
// The replay state is the argument.
const TRegla Reproduccion{[](const TLectura& l, int a) { return l.visor.Estado_Reproduccion() == a; }, No_Puede_Activar,
                          Hay_Track};
const TRegla Tracks_Modo_Completo{{}, No_Modo_Simple, Hay_Track};
const TRegla Envio_Tracks{{}, {}, Protocolo_Admite(kAdmiteEnvioTracks)};
const TRegla Sin_Activar{{}, {}, No_Puede_Activar};
const TRegla Editando_Puntos{{}, [](const TLectura& l, int) { return l.visor.Editando_Puntos(); }, {}};
// Checked while the mode it starts is on: choosing it again ends the mode.
const TRegla Edicion_Ruta{[](const TLectura& l, int) { return l.visor.Editando_Puntos(); }, {}, {}};
const TRegla Busca_Direccion{[](const TLectura& l, int) { return l.visor.Buscando_Direccion(); }, {}, ::Vista_Lista};
const TRegla Hay_Rutas{{}, {}, [](const TLectura& l, int) { return l.datos.Num_Rutas() > 0; }};
// The capability the protocol must answer is the argument.
const TRegla Dispositivo{{}, Dispositivo_Admite, {}};
const TRegla Prueba_Tiempo_Real{{}, [](const TLectura& l, int) {
                                  const TProtocolo* p = l.datos.Protocolo_Actual();
                                  return p == nullptr || p->Admite_Prueba_Tiempo_Real(nullptr) != 0;
                                },
                                {}};
const TRegla Editando_Polilineas{{}, ::Editando_Polilineas, {}};
const TRegla Editando_Tipo_13{{}, Y(::Editando_Polilineas, Tipo_Edicion_En({13})), {}};
// A shapefile holds one kind of polyline: only its own kind (the argument) can be drawn.
const TRegla Dibuja_Tipo{{}, {}, [](const TLectura& l, int a) {
                           const auto e = l.visor.Edicion_Polilineas();
                           return e.editando && (!e.shapefile || e.polilineas == 0 || e.tipo_primera == a);
                         }};
const TRegla Edicion_O_Vectorial{
    {}, [](const TLectura& l, int a) { return ::Editando_Polilineas(l, a) || Hay_Mapa_Vectorial(l, a); }, {}};
const TRegla Tipo_Edicion_Lineas{{}, Tipo_Edicion_En({13, 15, 16, 18}), {}};
const TRegla Polilinea_Elegida{{},
                               Y([](const TLectura& l, int) {
                                   const auto e = l.visor.Edicion_Polilineas();
                                   return e.editando && e.polilinea_actual >= 0;
                                 },
                                 Tipo_Edicion_En({13, 15, 18})),
                               {}};
// The polyline-editing sub-state is the argument.
const TRegla Subestado{[](const TLectura& l, int a) { return l.visor.Subestado_Edicion() == a; }, ::Editando_Polilineas,
                       {}};
// Undo: hidden while nothing is edited, yet enabled for the keys.
const TRegla Deshacer{{}, ::Editando_Polilineas, [](const TLectura& l, int) {
                        const auto e = l.visor.Edicion_Polilineas();
                        return !e.editando || e.pasos_deshacer > 0;
                      }};
const TRegla Crea_Balizas{Tipo_Edicion_En({1}), {}, ::Vista_Lista};
// The graphs' x axis is the argument.
const TRegla Eje_X{Ajuste_Igual(&C::ParamX_Graficas), {}, {}};
}  // namespace regla

// One row of the catalogue's state column.
struct TFilaEstado {
  int id;
  const TRegla* regla;
  int argumento;
  const char* nombre;
};

#include "command_states.inc"

const TFilaEstado* Busca_Fila(int id) {
  static const std::unordered_map<int, const TFilaEstado*> indice = [] {
    std::unordered_map<int, const TFilaEstado*> m;
    for (const TFilaEstado& f : kFilasEstado) m.emplace(f.id, &f);
    return m;
  }();
  const auto it = indice.find(id);
  return it == indice.end() ? nullptr : it->second;
}

}  // namespace

TEstadoComando TEstadoComandos::CommandState(int id) const {
  TEstadoComando estado;
  const TFilaEstado* f = Busca_Fila(id);
  if (f == nullptr) {
    estado.known = 0;
    return estado;
  }
  if (id == kCmdMuestraTodo) estado.known = 2;
  const TLectura l{visor_, datos_, config_};
  const TRegla& r = *f->regla;
  if (r.checked) estado.checked = r.checked(l, f->argumento);
  if (r.visible) estado.visible = r.visible(l, f->argumento);
  if (r.enabled) estado.enabled = r.enabled(l, f->argumento);
  return estado;
}

const char* CommandStateRule(int id) {
  const TFilaEstado* f = Busca_Fila(id);
  return f ? f->nombre : nullptr;
}
