// Command states: a table of rule rows against configured viewers, models,
// fleets, protocols and settings; the ids that have rules; and the data model's
// answers, which must leave the model as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/datos_tarvolin.h"
#include "app/estado_comandos.h"
#include "app/estado_comandos_modelo.h"
#include "devices/lista_protocolos.h"
#include "elements/baliza.h"
#include "services/config.h"
#include "tests/app/estado_comandos_fakes.h"
#include "tests/app/idioma_comandos.h"
#include "tests/services/config_test_util.h"

// Named: the test sources are compiled in unity batches.
namespace test_estado_comandos {

using estados_prueba::Datos;
using estados_prueba::Protocolo;
using estados_prueba::Visor;

// Everything a rule reads, starting as a program with nothing open.
struct Escena {
  // The viewer and data here are fakes whose fields a row sets directly, so a rule can be tested
  // without a window, a map or a device.
  Visor visor;
  Datos datos;
  // A reference: the settings belong to the Stores object that started them, so that object has to
  // outlive the scene.
  TConfig& config;
  // Present but not attached. The rules see a protocol once a row points datos.protocolo or
  // datos.protocolo1 at this member, and rows that don't do so are the "no protocol" cases. Since
  // those pointers lead back into the same Escena, a scene must not be copied or moved after it
  // has been prepared.
  Protocolo protocolo;
};

// One row of the table: prepara changes a fresh scene, then the state of command id is read and
// compared with estado. The text in que appears only in the failure message.
struct Caso {
  const char* que;
  // Takes the named helpers as well as lambdas without captures. It must not be left empty,
  // because the loop calls it without a check and an empty std::function throws.
  std::function<void(Escena&)> prepara;
  int id;
  // Checked, visible, enabled: upper case for yes ("cVE": not checked, visible, enabled).
  const char* estado;
};

// A protocol that cannot send tracks.
void Protocolo_Sin_Envio_Tracks(Escena& e) {
  e.protocolo.Sin(kAdmiteEnvioTracks);
  // Attaching the protocol is what makes the lost capability count: with no protocol at all, 1014
  // is shown, and with this one it is hidden.
  e.datos.protocolo = &e.protocolo;
}
// One real map, described the same way in each field the rules may read: the view has content,
// both counts are 1, and the map is not the empty placeholder. The count of 1 matters to the rows
// that use it: closing a map (302) is enabled, while next map (355) and the order commands (333)
// stay off.
void Mapa_Abierto(Escena& e) {
  e.visor.vista_vacia = false;
  e.datos.mapas = e.datos.mapas_orden = 1;
  e.datos.solo_mapa_vacio = false;
}
// Sets just the editing switch. The edit kind stays 0 and there are no undo steps, which is why
// this alone leaves 1602 hidden and 1901 disabled; rows that need more set it afterwards.
void Editando(Escena& e) { e.visor.edicion.editando = true; }
// For rows that test the starting state; it gives the loop something to call.
void Nada(Escena&) {}

// Rows don't depend on their order, since each gets its own scene and settings. Many come in pairs
// that change one thing, so that a rule which always answers the same fails one of them:
// interaction mode 5 must check 142 ("CVE") and leave 105 unchecked ("cVE"). When adding a rule,
// add the row for its opposite case too.
const Caso kCasos[] = {
    // View ready: a map or an active mobile with a projection.
    {"no map, no mobile: zoom off", Nada, 101, "cVe"},
    {"no map, no mobile: zoom out off", Nada, 102, "cVe"},
    {"mobile active, view has a projection", [](Escena& e) { e.visor.vista_vacia = false; }, 101, "cVE"},
    {"interaction mode 5 checks 142", [](Escena& e) { e.visor.vista_vacia = false; e.visor.modo = 5; }, 142, "CVE"},
    {"interaction mode 5 leaves 105", [](Escena& e) { e.visor.vista_vacia = false; e.visor.modo = 5; }, 105, "cVE"},
    {"empty-view menu flag", [](Escena& e) { e.visor.menu_vista_vacia = true; }, 128, "CVE"},
    {"never shown", Nada, 418, "cvE"},
    // Sources and the fleet.
    {"no protocol: real time off", Nada, 201, "cVe"},
    {"source 0 runs, protocol without real time",
     [](Escena& e) {
       // Checked and enabled are decided separately: the running source checks 201, while the
       // protocol without real time disables it, giving "CVe".
       e.datos.fuentes[0] = true;
       e.protocolo.Sin(kAdmiteTiempoReal);
       e.datos.protocolo = &e.protocolo;
     },
     201, "CVe"},
    {"protocol with real time", [](Escena& e) { e.datos.protocolo = &e.protocolo; }, 237, "cVE"},
    {"no configuration for source 1", [](Escena& e) { e.datos.protocolo = &e.protocolo; }, 242, "cVe"},
    {"source 1 configured and running",
     [](Escena& e) {
       // Source 1 has its own protocol pointer. The row above sets datos.protocolo alone and 242
       // stays disabled; here protocolo1 enables it and the running source checks it.
       e.datos.protocolo1 = &e.protocolo;
       e.datos.fuentes[1] = true;
     },
     242, "CVE"},
    {"no mobile: rings off", Nada, 211, "cVe"},
    {"mobile active: fixed ring on by default", [](Escena& e) { e.datos.moviles_activos = true; }, 212, "CVE"},
    {"active but no mobile shown", [](Escena& e) { e.datos.moviles_activos = true; }, 203, "cVe"},
    {"no mobile: no segment to close", Nada, 204, "cVe"},
    {"no mobile: no total odometer to reset", Nada, 239, "cVe"},
    {"mobile active: its segment can be closed", [](Escena& e) { e.datos.moviles_activos = true; }, 204, "cVE"},
    {"source 2 runs", [](Escena& e) { e.datos.fuentes[2] = true; }, 258, "CVE"},
    {"no live-tracking settings: no broadcast viewing", [](Escena& e) { e.config.GPRS_Sending_Config_Ok.Set(false); },
     251, "cVe"},
    {"live-tracking settings done: broadcast viewing", [](Escena& e) { e.config.GPRS_Sending_Config_Ok.Set(true); },
     251, "cVE"},
    {"centre mode 2 checks 217", [](Escena& e) { e.config.CenterMode_MovingMap.Set(2); }, 217, "CVE"},
    {"centre mode 2 leaves 216", [](Escena& e) { e.config.CenterMode_MovingMap.Set(2); }, 216, "cVE"},
    {"centre mode 0 checks 219", [](Escena& e) { e.config.CenterMode_MovingMap.Set(0); }, 219, "CVE"},
    {"map change mode 2 checks 231", [](Escena& e) { e.config.CambioMapa_MovingMap.Set(2); }, 231, "CVE"},
    {"map change mode 2 leaves 206", [](Escena& e) { e.config.CambioMapa_MovingMap.Set(2); }, 206, "cVE"},
    {"always checked", Nada, 223, "CVE"},
    {"NMEA log switch", [](Escena& e) { e.config.Log_NMEA = true; }, 233, "CVE"},
    // Navigation of the current mobile.
    {"no current mobile: previous leg hidden", Nada, 224, "cve"},
    {"navigating to a waypoint",
     [](Escena& e) { e.datos.movil = {true, true, false, false, false, false}; }, 224, "cVe"},
    {"route on its first leg", [](Escena& e) { e.datos.movil = {true, true, true, false, true, false}; }, 224, "cVe"},
    {"route past its first leg", [](Escena& e) { e.datos.movil = {true, true, true, true, true, false}; }, 224, "cVE"},
    {"route with a next leg", [](Escena& e) { e.datos.movil = {true, true, true, false, true, false}; }, 225, "cVE"},
    {"route on its last leg", [](Escena& e) { e.datos.movil = {true, true, true, true, false, false}; }, 225, "cVe"},
    {"navigating: cancel on", [](Escena& e) { e.datos.movil = {true, true, false, false, false, false}; }, 235, "cVE"},
    {"copy track, no mobile shown",
     [](Escena& e) { e.datos.movil = {true, false, false, false, false, true}; }, 265, "CVe"},
    // Tilt: the animation's direction, else the view's flag.
    {"tilting up", [](Escena& e) { e.visor.paso_inclinacion = 0.01; }, 269, "CVE"},
    {"tilting down over a perspective view",
     [](Escena& e) {
       // A step other than zero wins over the view's flag: -0.01 leaves 269 unchecked although
       // perspectiva is true. In the next row there is no step, and the same flag checks it.
       e.visor.paso_inclinacion = -0.01;
       e.visor.perspectiva = true;
     },
     269, "cVE"},
    {"at rest, perspective view", [](Escena& e) { e.visor.perspectiva = true; }, 269, "CVE"},
    {"autozoom 2", [](Escena& e) { e.config.Autozoom_MovingMap.Set(2); }, 270, "CVE"},
    // Maps.
    {"no map: close map off", Nada, 302, "cVe"},
    {"one map", Mapa_Abierto, 302, "cVE"},
    {"one map: next map off", Mapa_Abierto, 355, "cVe"},
    {"one map: order commands off", Mapa_Abierto, 333, "cVe"},
    {"no vector map: polyline editing off", Editando, 318, "CVe"},
    {"edit kind 0: 322 shown", [](Escena& e) { e.datos.mapa_vectorial = true; }, 322, "cVE"},
    {"edit kind 16: 322 hidden", [](Escena& e) { e.datos.tipo_edicion = 16; }, 322, "cve"},
    {"locked current element",
     [](Escena& e) {
       // Both lock rows open a map first, so the lock flag is the one difference between "cVe" and
       // "cVE".
       Mapa_Abierto(e);
       // Static because visor.actual keeps the address after this lambda returns, and the rule
       // reads it later; a plain local would be gone by then. The next row has its own static
       // element, so the lock set here can't reach it.
       static TBaliza bloqueada;
       bloqueada.Pon_Flag(kFlagElementoBloqueado);
       e.visor.actual = &bloqueada;
     },
     363, "cVe"},
    {"unlocked current element",
     [](Escena& e) {
       Mapa_Abierto(e);
       static TBaliza libre;
       e.visor.actual = &libre;
     },
     363, "cVE"},
    // Files, and simple file mode.
    {"waypoint file without data", Nada, 403, "cVe"},
    {"simple file mode hides 402", [](Escena& e) { e.config.Simple_File_Mode.Set(true); }, 402, "cvE"},
    {"simple file mode hides 403", [](Escena& e) { e.config.Simple_File_Mode.Set(true); }, 403, "cve"},
    {"simple file mode hides 502", [](Escena& e) { e.config.Simple_File_Mode.Set(true); }, 502, "cve"},
    {"simple file mode hides 503", [](Escena& e) { e.config.Simple_File_Mode.Set(true); }, 503, "cve"},
    {"simple file mode hides 701", [](Escena& e) { e.config.Simple_File_Mode.Set(true); }, 701, "cvE"},
    {"simple file mode hides 709", [](Escena& e) { e.config.Simple_File_Mode.Set(true); }, 709, "cve"},
    {"model not empty", [](Escena& e) { e.datos.vacio = false; }, 502, "cVE"},
    {"one waypoint file: 413 hidden", Nada, 413, "cvE"},
    {"several files allowed", [](Escena& e) { e.config.Multiples_WaypointFiles.Set(true); }, 413, "cVE"},
    {"several files allowed, first file empty",
     [](Escena& e) {
       e.config.Multiples_WaypointFiles.Set(true);
       // A file exists but its number of waypoints is left at the default, so 414 is shown yet
       // disabled.
       e.datos.ficheros_balizas = 1;
     },
     414, "cVe"},
    {"first recent entry filled", [](Escena& e) { e.config.Ficheros_Recientes.AddFirst("/m/a.trk"); }, 510, "cVE"},
    {"second recent entry empty", [](Escena& e) { e.config.Ficheros_Recientes.AddFirst("/m/a.trk"); }, 511, "cvE"},
    // Replay and tracks.
    {"replay paused checks 707", [](Escena& e) { e.visor.reproduccion = 2; }, 707, "CVe"},
    {"a track open", [](Escena& e) { e.datos.tracks = 1; }, 706, "cVE"},
    {"no protocol: send tracks off", Nada, 756, "cVe"},
    {"editing points", [](Escena& e) { e.visor.editando_puntos = true; }, 805, "cVE"},
    {"no route", Nada, 806, "cVe"},
    // Device commands: all shown while no protocol is known.
    {"no protocol: 1001", Nada, 1001, "cVE"},
    {"no protocol: 1012", Nada, 1012, "cVE"},
    {"cannot send tracks: 1014 hidden", Protocolo_Sin_Envio_Tracks, 1014, "cvE"},
    {"cannot send tracks: 1005 shown", Protocolo_Sin_Envio_Tracks, 1005, "cVE"},
    {"no real time: the real-time test hidden",
     [](Escena& e) {
       // 1012 is hidden by a known protocol that lacks real time, not by the lack of a protocol:
       // the earlier row without one shows it.
       e.protocolo.Sin(kAdmiteTiempoReal);
       e.datos.protocolo = &e.protocolo;
     },
     1012, "cvE"},
    // Polyline editing; the edit kind stays 0 unless a fake sets it.
    {"not editing: 1601 hidden", Nada, 1601, "cvE"},
    {"editing, kind 0: 1602 hidden", Editando, 1602, "cvE"},
    {"editing, kind 13: 1602 shown",
     [](Escena& e) {
       Editando(e);
       e.datos.tipo_edicion = 13;
     },
     1602, "cVE"},
    {"editing a line shapefile: no areas",
     [](Escena& e) {
       // The next row repeats this state for 1606 and expects it enabled, so together they show
       // that the shapefile's kind picks which shapes can be added, not that editing is off.
       e.visor.edicion = {true, true, 3, 4, -1, 0};
     },
     1605, "cVe"},
    {"editing a line shapefile: lines", [](Escena& e) { e.visor.edicion = {true, true, 3, 4, -1, 0}; }, 1606,
     "cVE"},
    {"editing an empty shapefile: points", [](Escena& e) { e.visor.edicion = {true, true, 0, 0, -1, 0}; }, 1637,
     "cVE"},
    {"vector map without editing", [](Escena& e) { e.datos.mapa_vectorial = true; }, 1610, "cVE"},
    {"edit kind 16 shows 1611", [](Escena& e) { e.datos.tipo_edicion = 16; }, 1611, "cVE"},
    {"kind 15, no polyline selected",
     [](Escena& e) {
       Editando(e);
       e.datos.tipo_edicion = 15;
     },
     1612, "cvE"},
    {"kind 15, polyline 0 selected",
     [](Escena& e) {
       // Index 0 is a real selection, in contrast to the -1 used for none in the shapefile rows. A
       // rule that tested the index for being non-zero would hide 1612 here.
       e.visor.edicion = {true, false, 1, 3, 0, 0};
       e.datos.tipo_edicion = 15;
     },
     1612, "cVE"},
    {"sub-state 2 checks 1634",
     [](Escena& e) {
       Editando(e);
       e.visor.subestado = 2;
     },
     1634, "CVE"},
    // Undo: hidden but enabled while nothing is edited.
    {"undo, nothing edited", Nada, 1901, "cvE"},
    {"undo, editing without steps", Editando, 1901, "cVe"},
    {"undo, editing with a step",
     [](Escena& e) {
       Editando(e);
       // One step is enough to enable undo; the row above has the same state with no steps and
       // expects "cVe".
       e.visor.edicion.pasos_deshacer = 1;
     },
     1901, "cVE"},
    // Settings compared with a value each.
    {"graph axis 0 checks 2102", [](Escena& e) { e.config.ParamX_Graficas.Set(0); }, 2102, "CVE"},
};

// Gives the tests below the table a starting scene of their own. The table test builds a new one
// for each row instead.
class EstadoComandos : public ::testing::Test {
 protected:
  EstadoComandos() : escena_{Visor{}, Datos{}, stores_.Start(), Protocolo{}} {}
  // Must stay declared before escena_: members are initialized in declaration order, and the
  // scene's initializer calls stores_.Start(). Destruction runs the other way, so the scene goes
  // before the settings it refers to.
  configtest::Stores stores_{"estado_comandos"};
  Escena escena_;
};

TEST_F(EstadoComandos, RuleRowsOverConfiguredStates) {
  for (const Caso& c : kCasos) {
    // New settings per row, so that a value set by one row, such as Simple_File_Mode or a recent
    // file, is not seen by the next. The name differs from the fixture's store, which is still
    // alive during the loop.
    configtest::Stores stores("estado_comandos_caso");
    Escena e{Visor{}, Datos{}, stores.Start(), Protocolo{}};
    c.prepara(e);
    const TEstadoComando s = TEstadoComandos(e.visor, e.datos, e.config).CommandState(c.id);
    // Builds the three letters in the order estado uses: unchecked, visible and disabled gives
    // "cVe".
    const std::string got = {s.checked ? 'C' : 'c', s.visible ? 'V' : 'v', s.enabled ? 'E' : 'e'};
    // EXPECT rather than ASSERT, so a wrong row is reported and the remaining rows still run.
    EXPECT_EQ(got, c.estado) << c.id << ": " << c.que;
  }
}

// Recent entries show only where the list is filled.
TEST_F(EstadoComandos, RecentEntriesShowOnlyTheFilledOnes) {
  // Built before the list is filled: the states must follow the settings as they are at the time
  // of each question, not as they were at construction.
  const TEstadoComandos estados(escena_.visor, escena_.datos, escena_.config);
  for (const char* f : {"/m/c.gpx", "/m/b.wpt", "/m/a.trk"}) escena_.config.Ficheros_Recientes.AddFirst(f);
  // Three files fill the entries 510, 511 and 512, so 513 is the first hidden one. The range ends
  // at 519, the last id with a recent-entry rule; the next test expects none for 520.
  for (int id = 510; id <= 519; ++id) EXPECT_EQ(estados.CommandState(id).visible, id < 513) << id;
}

TEST_F(EstadoComandos, KnownIdsAreThoseWithRules) {
  const TEstadoComandos estados(escena_.visor, escena_.datos, escena_.config);
  // Has to be kept in step with the rules: a command that gains one is added here, and must not
  // also stand in the list of ids without rules below.
  const int kConocidos[] = {
       101,  102,  104,  105,  107,  109,  111,  116,  119,  120,  121,  122,  124,  128,  129,  142,  143,  201,  202,
       203,  204,  205,  206,  209,  210,  211,  212,  213,  216,  217,  218,  219,  220,  221,  222,  223,  224,
       225,  226,  229,  231,  233,  235,  236,  237,  239,  242,  245,  246,  247,  251,  258,  260,  263,  265,
       266,  267,  269,  270,  276,  302,  316,  318,  322,  323,  327,  329,  330,  331,  333,  335,  354,  355,
       357,  358,  362,  363,  364,  365,  402,  403,  404,  406,  407,  412,  413,  414,  502,  503,  510,  511,
       512,  513,  514,  515,  516,  517,  518,  519,  605,  652,  701,  706,  707,  708,  709,  714,  715,  720,
       750,  752,  753,  756,  759,  761,  786,  803,  805,  806, 1001, 1002, 1003, 1005, 1006, 1010, 1012, 1014,
      1601, 1602, 1603, 1604, 1605, 1606, 1607, 1609, 1610, 1611, 1612, 1629, 1634, 1635, 1637, 1649, 1901, 1904,
      2101, 2102};
  for (int id : kConocidos) EXPECT_EQ(estados.CommandState(id).known, 1) << id;
  // Kept out of the list above because its known value is 2, not 1.
  EXPECT_EQ(estados.CommandState(106).known, 2);
  // Ids without rules keep every default.
  for (int id : {-1, 0, 10, 103, 108, 509, 520, 1004, 1019, 1902, 2512, 20000}) {
    // The ids include close neighbours of ones with rules, such as 509 and 520 around 510 to 519,
    // to catch a range that is one too wide, as well as a negative and a very large id.
    const TEstadoComando s = estados.CommandState(id);
    EXPECT_EQ(s.known, 0) << id;
    EXPECT_TRUE(!s.checked && s.visible && s.enabled) << id;
  }
}

// The notifications do nothing, so the real data model can run without a viewer to update.
class Modelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

// Asking about the waypoint commands of an empty model must not give it a
// waypoint file (the model's own lookup of the current file would add one).
TEST_F(EstadoComandos, TheModelsAnswersLeaveItAsItWas) {
  comandos_prueba::Carga_Idioma();
  Modelo modelo;
  TListaProtocolos protocolos;
  // Takes the place of the fake data: the rules now put their questions to a real model and a real
  // protocol list, while the viewer stays a fake.
  const TEstadoComandosModelo datos(modelo, protocolos);
  const TEstadoComandos estados(escena_.visor, datos, escena_.config);
  // The answers are dropped on purpose; what counts is whether asking changed the model, which the
  // next line checks. This has to happen while the model is still empty.
  for (int id : {403, 404, 414, 502, 224, 265, 302, 1014}) estados.CommandState(id);
  EXPECT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 0);
  EXPECT_FALSE(estados.CommandState(403).enabled);
  EXPECT_FALSE(estados.CommandState(502).enabled);  // an empty model
  EXPECT_FALSE(estados.CommandState(224).visible);  // no mobile
  EXPECT_TRUE(estados.CommandState(1014).visible);  // an empty protocol list: no protocol

  // A file with a waypoint: the current file has data, the first file holds one.
  auto* fichero = new TBalizas(&modelo.Coleccion_Balizas);
  // The waypoint goes in before the set is handed to the model, so the model receives a file that
  // already has data.
  fichero->Anyade_Baliza(new TBaliza());
  // ASSERT, because the checks that follow mean nothing if the model refused the file.
  ASSERT_TRUE(modelo.Anyade_Balizas(fichero));
  escena_.config.Multiples_WaypointFiles.Set(true);
  // The same estados object is asked again, so the answers must come from the model's present
  // content: 403 and 502 were disabled above and are enabled now.
  EXPECT_TRUE(estados.CommandState(403).enabled);
  EXPECT_TRUE(estados.CommandState(414).enabled);
  EXPECT_TRUE(estados.CommandState(502).enabled);
  // Still the one file added here: the questions add nothing to a filled model either.
  EXPECT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 1);
}

}  // namespace test_estado_comandos
