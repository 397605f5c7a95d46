#include "app/estado_comandos.h"

#include <functional>
#include <unordered_map>
#include <vector>

#include "elements/elemento_gps.h"
#include "services/config.h"

namespace {

// What a rule reads.
struct TLectura {
  const TEstadoComandosVisor& visor;
  const TEstadoComandosDatos& datos;
  const TConfig& config;
};

// One column of a rule row; k is the position of the asked id in its row, for
// the rows whose ids compare with a value each ("respectively").
using Pregunta = std::function<bool(const TLectura&, int k)>;

// Ids sharing a rule; an empty column keeps the default.
struct TRegla {
  std::vector<int> ids;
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
// The setting equals the value of the asked id's place.
Pregunta Ajuste_Igual(const TintConfig TConfig::*variable, std::vector<int> valores) {
  return [variable, valores](const TLectura& l, int k) { return static_cast<int>(l.config.*variable) == valores[k]; };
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
  return [a, b](const TLectura& l, int k) { return a(l, k) && b(l, k); };
}
// The protocol answers the capability; no protocol: no.
Pregunta Protocolo_Admite(Capacidad c) {
  return [c](const TLectura& l, int) {
    const TProtocolo* p = l.datos.Protocolo_Actual();
    return p != nullptr && p->Admite(c, nullptr) != 0;
  };
}
// Device commands stay visible while no protocol is known.
Pregunta Dispositivo_Admite(std::vector<Capacidad> capacidades) {
  return [capacidades](const TLectura& l, int k) {
    const TProtocolo* p = l.datos.Protocolo_Actual();
    return p == nullptr || p->Admite(capacidades[k], nullptr) != 0;
  };
}

const std::vector<TRegla>& Reglas() {
  using C = TConfig;
  static const std::vector<TRegla> reglas = {
      {{101, 102, 106, 111, 116, 119, 120, 121, 122, 124, 314, 321, 323, 327, 330, 331, 504, 505, 550, 803},
       {}, {}, Vista_Lista},
      {{104, 105, 110, 138, 142, 144},
       [](const TLectura& l, int k) {
         static constexpr int kModos[] = {0, 1, 3, 4, 5, 6};
         return l.visor.Modo_Interaccion() == kModos[k];
       },
       {}, Vista_Lista},
      {{107}, Ajuste(&C::Ver_Hints_Mapa), {}, {}},
      {{108}, Ajuste(&C::Ver_Vista_Lupa), {}, Vista_Lista},
      {{109}, Ajuste(&C::Ver_Mapa_Miniatura), {}, Vista_Lista},
      {{128}, [](const TLectura& l, int) { return l.visor.Menu_Vista_Vacia(); }, {}, {}},
      {{129}, Ajuste(&C::Vision_Nocturna), {}, {}},
      {{143}, [](const TLectura& l, int) { return l.visor.Redibuja_Paneles(); }, {}, {}},
      {{152, 551, 1502, 1507}, {}, Nunca, {}},
      // Items of the elements' menus that this program has no operation for
      // (a 3D view, competition tasks, databases, fuel, the maps' folder, the
      // tracks' extra items, a map-index entry's item without a caption, a
      // route's guide and its waypoint inserted here): never shown.
      {{305, 338, 367, 418, 455, 703, 720, 729, 856, 862, 870, 872}, {}, Nunca, {}},
      {{201, 237}, [](const TLectura& l, int) { return l.datos.Fuente_Activa(0); }, {},
       Protocolo_Admite(kAdmiteTiempoReal)},
      {{242}, [](const TLectura& l, int) { return l.datos.Fuente_Activa(1); }, {},
       [](const TLectura& l, int) {
         const TProtocolo* p = l.datos.Protocolo_Fuente1();
         return p != nullptr && p->Admite_Tiempo_Real(nullptr) != 0;
       }},
      {{202}, [](const TLectura& l, int) { return l.datos.Opcion_Flota(); }, {}, Moviles_Activos},
      {{203, 205, 209, 210, 229, 266}, {}, {}, Moviles_Visibles},
      {{206, 231}, Ajuste_Igual(&C::CambioMapa_MovingMap, {1, 2}), {}, {}},
      {{211}, Ajuste(&C::Usar_Anillo_Variable), {}, Moviles_Activos},
      {{212}, Ajuste(&C::Usar_Anillo_Fijo), {}, Moviles_Activos},
      {{213}, Ajuste(&C::Mostrar_Vectores_Vel_Accel), {}, Moviles_Activos},
      {{226}, Ajuste(&C::Elastic_Line), {}, Moviles_Activos},
      {{216, 217, 218, 219}, Ajuste_Igual(&C::CenterMode_MovingMap, {3, 2, 1, 0}), {}, {}},
      {{220}, Ajuste(&C::Mostrar_Radio_Giro), {}, {}},
      {{221}, Ajuste(&C::TrackUp_MovingMap), {}, {}},
      {{222}, Ajuste(&C::Usar_Linea_Proa), {}, {}},
      {{223}, Siempre, {}, {}},
      {{224}, {}, Movil_Navegando,
       [](const TLectura& l, int) {
         const auto m = l.datos.Movil_Actual();
         return m.existe && m.sigue_ruta && m.tramo_no_primero;
       }},
      {{225}, {}, Movil_Navegando,
       [](const TLectura& l, int) {
         const auto m = l.datos.Movil_Actual();
         return m.existe && m.hay_tramo_siguiente;
       }},
      {{235}, {}, Movil_Navegando, Movil_Navegando},
      {{277}, {}, {}, Movil_Navegando},
      {{233}, [](const TLectura& l, int) { return l.config.Log_NMEA.load(); }, {}, {}},
      {{252, 258}, [](const TLectura& l, int) { return l.datos.Fuente_Activa(2); }, {}, {}},
      // Broadcast viewing starts only once the live-tracking settings are done.
      {{251}, [](const TLectura& l, int) { return l.datos.Fuente_Activa(2); }, {}, Ajuste(&C::GPRS_Sending_Config_Ok)},
      {{253}, {}, {}, [](const TLectura& l, int) { return !l.datos.Fuente_Activa(2); }},
      {{260}, Ajuste(&C::GPRS_Sending_Enabled), {}, {}},
      // Acting on the live track, its mobile or the trip: greyed without a mobile.
      {{204, 236, 239, 245, 246, 263}, {}, {}, Moviles_Activos},
      {{265, 267},
       [](const TLectura& l, int) {
         const auto m = l.datos.Movil_Actual();
         return m.existe && m.copia_track;
       },
       {}, Moviles_Visibles},
      // The tilt animation's direction decides; at rest the view's perspective flag.
      {{269},
       [](const TLectura& l, int) {
         const double paso = l.visor.Paso_Inclinacion();
         if (paso > 0.0001) return true;
         if (paso < -0.0001) return false;
         return l.visor.Vista_En_Perspectiva();
       },
       {}, {}},
      {{270}, Ajuste_No_Cero(&C::Autozoom_MovingMap), {}, {}},
      {{276}, Ajuste_No_Cero(&C::OffRoadOnRoadMode), {}, {}},
      {{302, 304, 354}, {}, {}, [](const TLectura& l, int) { return l.datos.Num_Mapas() > 0; }},
      {{355}, {}, {}, [](const TLectura& l, int) { return l.datos.Num_Mapas() > 1; }},
      {{307, 317}, {}, {}, No_Solo_Mapa_Vacio},
      {{318, 362}, Editando_Polilineas, {}, Hay_Mapa_Vectorial},
      {{322, 364}, {}, [](const TLectura& l, int) { return l.datos.Tipo_Edicion() != 16; }, Hay_Mapa_Vectorial},
      {{329}, Ajuste(&C::Pintar_RecuadrosMapas), {}, {}},
      {{339}, {}, Ajuste(&C::Pintar_RecuadrosMapas), {}},
      {{333, 334, 335, 357, 358}, {}, {}, [](const TLectura& l, int) { return l.datos.Num_Mapas_Orden() > 1; }},
      {{356}, {}, {}, [](const TLectura& l, int) { return l.datos.Num_Mapas_Visibles() > 1; }},
      {{359, 360, 363, 365}, {}, {}, Y(Actual_No_Bloqueado, No_Solo_Mapa_Vacio)},
      {{401}, [](const TLectura& l, int) { return l.config.Waypoint_Zoom_Levels.load(); }, {}, {}},
      {{402, 701, 720, 750, 752, 753, 759, 786}, {}, No_Modo_Simple, {}},
      {{403, 404, 406, 407, 410, 412}, {}, No_Modo_Simple,
       [](const TLectura& l, int) { return l.datos.Balizas_Actual_Con_Datos(); }},
      {{413}, {}, Y(Ajuste(&C::Multiples_WaypointFiles), No_Modo_Simple), {}},
      {{414}, {}, Y(Ajuste(&C::Multiples_WaypointFiles), No_Modo_Simple),
       [](const TLectura& l, int) { return l.datos.Num_Ficheros_Balizas() > 0 && l.datos.Primer_Fichero_Con_Baliza(); }},
      {{510, 511, 512, 513, 514, 515, 516, 517, 518, 519}, {},
       [](const TLectura& l, int k) { return l.config.Ficheros_Recientes.Tiene_Entrada(k); }, {}},
      {{502, 503}, {}, No_Modo_Simple, [](const TLectura& l, int) { return !l.datos.Esta_Vacio(); }},
      {{652}, Ajuste(&C::Pintar_Grid_Todo__DEM), {}, {}},
      {{658, 659, 661}, {}, {}, Actual_No_Bloqueado},
      {{706, 707, 708, 714, 715},
       [](const TLectura& l, int k) { return l.visor.Estado_Reproduccion() == k + 1; },
       No_Puede_Activar, Hay_Track},
      {{716, 717}, {}, No_Puede_Activar, Hay_Track},
      {{709}, {}, No_Modo_Simple, Hay_Track},
      {{710}, Ajuste(&C::Ignore_Error_Points2), {}, Hay_Track},
      {{756}, {}, {}, Protocolo_Admite(kAdmiteEnvioTracks)},
      {{761}, {}, {}, No_Puede_Activar},
      {{805}, {}, [](const TLectura& l, int) { return l.visor.Editando_Puntos(); }, {}},
      {{806}, {}, {}, [](const TLectura& l, int) { return l.datos.Num_Rutas() > 0; }},
      {{1001, 1002, 1003, 1005, 1006, 1010, 1011, 1014, 1015, 1016, 1017, 1018, 1020}, {},
       Dispositivo_Admite({kAdmiteDescargaTracks, kAdmiteDescargaBalizas, kAdmiteDescargaRutas, kAdmiteEnvioBalizas,
                           kAdmiteEnvioRutas, kAdmiteIdentificar, kAdmiteOrden1011, kAdmiteEnvioTracks,
                           kAdmiteBorrarTracks, kAdmiteBorrarBalizas, kAdmiteBorrarRutas, kAdmiteOrden1018,
                           kAdmiteOrden1020}),
       {}},
      {{1012}, {},
       [](const TLectura& l, int) {
         const TProtocolo* p = l.datos.Protocolo_Actual();
         return p == nullptr || p->Admite_Prueba_Tiempo_Real(nullptr) != 0;
       },
       {}},
      {{1601, 1607, 1609, 1649}, {}, Editando_Polilineas, {}},
      {{1602, 1603, 1604}, {}, Y(Editando_Polilineas, Tipo_Edicion_En({13})), {}},
      // A shapefile holds one kind of polyline: only its own kind can be drawn.
      {{1605, 1606, 1637}, {}, {},
       [](const TLectura& l, int k) {
         static constexpr int kTipos[] = {3, 4, 9};
         const auto e = l.visor.Edicion_Polilineas();
         return e.editando && (!e.shapefile || e.polilineas == 0 || e.tipo_primera == kTipos[k]);
       }},
      {{1610}, {}, [](const TLectura& l, int k) { return Editando_Polilineas(l, k) || Hay_Mapa_Vectorial(l, k); }, {}},
      {{1611}, {}, Tipo_Edicion_En({13, 15, 16, 18}), {}},
      {{1612}, {},
       Y([](const TLectura& l, int) {
           const auto e = l.visor.Edicion_Polilineas();
           return e.editando && e.polilinea_actual >= 0;
         },
         Tipo_Edicion_En({13, 15, 18})),
       {}},
      {{1613}, {}, Y(Editando_Polilineas, Tipo_Edicion_En({13, 15, 18})), {}},
      {{1629, 1634, 1635},
       [](const TLectura& l, int k) {
         static constexpr int kSubestados[] = {3, 2, 1};
         return l.visor.Subestado_Edicion() == kSubestados[k];
       },
       Editando_Polilineas, {}},
      {{1806}, Tipo_Edicion_En({15}), {},
       [](const TLectura& l, int k) { return Vista_Lista(l, k) && !l.datos.Hay_Mapa_No_Editable(); }},
      {{1807}, {}, {}, Y(Vista_Lista, Tipo_Edicion_En({15}))},
      // Undo and redo: hidden while nothing is edited, yet enabled for the keys.
      {{1901}, {}, Editando_Polilineas,
       [](const TLectura& l, int) {
         const auto e = l.visor.Edicion_Polilineas();
         return !e.editando || e.pasos_deshacer > 0;
       }},
      {{1902}, {}, Editando_Polilineas,
       [](const TLectura& l, int) {
         const auto e = l.visor.Edicion_Polilineas();
         return !e.editando || e.pasos_rehacer > 0;
       }},
      {{1904}, Tipo_Edicion_En({1}), {}, Vista_Lista},
      {{1906, 1907}, {}, {}, [](const TLectura& l, int) { return l.visor.Elemento_Actual() != nullptr; }},
      {{2101, 2102}, Ajuste_Igual(&C::ParamX_Graficas, {1, 0}), {}, {}},
      {{2501, 2502}, Ajuste_Igual(&C::Algorithm_Shortest_Route, {0, 1}), {}, {}},
      {{2503, 2504, 2505, 2506, 2507},
       [](const TLectura& l, int k) {
         static constexpr int kBits[] = {1, 2, 16, 8, 64};
         return (static_cast<int>(l.config.Params_Shortest_Route) & kBits[k]) != 0;
       },
       {}, {}},
      {{2510, 2511}, Ajuste_Igual(&C::Vehicle_Type, {1, 2}), {}, {}},
      // Known, with the default states.
      {{247, 316, 366, 369, 603, 604, 605, 1801, 1802, 1803, 1804, 1805, 1908}, {}, {}, {}},
  };
  return reglas;
}

struct TPosicion {
  const TRegla* regla;
  int k;
};

// Every id with a rule, and its place in its row.
const std::unordered_map<int, TPosicion>& Indice_Reglas() {
  static const std::unordered_map<int, TPosicion> indice = [] {
    std::unordered_map<int, TPosicion> m;
    for (const TRegla& r : Reglas())
      for (size_t k = 0; k < r.ids.size(); ++k) m.emplace(r.ids[k], TPosicion{&r, static_cast<int>(k)});
    return m;
  }();
  return indice;
}

}  // namespace

TEstadoComando TEstadoComandos::CommandState(int id) const {
  TEstadoComando estado;
  const auto& indice = Indice_Reglas();
  const auto it = indice.find(id);
  if (it == indice.end()) {
    estado.known = 0;
    return estado;
  }
  if (id == 106) estado.known = 2;
  const TLectura l{visor_, datos_, config_};
  const TRegla& r = *it->second.regla;
  const int k = it->second.k;
  if (r.checked) estado.checked = r.checked(l, k);
  if (r.visible) estado.visible = r.visible(l, k);
  if (r.enabled) estado.enabled = r.enabled(l, k);
  return estado;
}
