// The interface for other programs, end to end: a client process written in C
// (cliente_api.c) sends requests over the user's message queues while the test
// runs the UI thread's loop; the data model is real, the viewer's services are
// fakes that record what reached them. Then the queues a user must not trust,
// the bounds under a flood, and the replies to odd and malformed requests.
#include <fcntl.h>
#include <mqueue.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/interfaz_programas.h"
#include "core/filenames.h"
#include "elements/balizas.h"
#include "elements/valcampo.h"
#include "live/movil_moving_map.h"
#include "platform/message_queue.h"
#include "platform/spawn.h"
#include "platform/ui_queue.h"
#include "services/config.h"
#include "services/registra.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

class ModeloApi : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override { ++actualizaciones; }
  void Redibuja(void*, int) override {}
  int actualizaciones = 0;
};

constexpr platform::WinHandle kVentana = 1;

class InterfazTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    elemtest::CargaEntorno();
    Config().Multiples_WaypointFiles.Set(true);
    Config().Datum.Set(0);
    cola.OpenWindow(kVentana);
    static int serie = 0;
    base = "/tarvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(serie++);
  }

  TServiciosPeticiones Servicios() {
    TServiciosPeticiones s;
    // The file opener refuses programs whatever their name says.
    s.Abre_Fichero = [this](const DString& fichero, DString& error) {
      abiertos.push_back(fichero.Text());
      namespace fs = std::filesystem;
      if ((fs::status(fichero.Text()).permissions() & fs::perms::owner_exec) != fs::perms::none) {
        error = "Program files are not opened";
        return false;
      }
      return true;
    };
    s.Sentencia_GPS = [this](const DString& t, DString&) {
      sentencias.push_back(t.Text());
      return true;
    };
    s.Comando = [this](int c, DString&) {
      comandos.push_back(c);
      return true;
    };
    s.Cierra = [this] {
      const bool si = !respuestas_cierre.empty() && respuestas_cierre.front();
      if (!respuestas_cierre.empty()) respuestas_cierre.pop_front();
      return si;
    };
    s.Termina = [this] { ++terminados; };
    s.Redibuja = [this] { ++redibujados; };
    return s;
  }

  // The pair opened and read, as a program that has finished its start.
  bool Abre_Y_Atiende(TInterfazProgramas& api, DString& error) {
    return api.Abre(base, error) && api.Atiende(cola, kVentana, error);
  }

  // Runs the client with these arguments while the UI loop handles requests;
  // the lines it wrote. `con_el_cliente` runs once the client has started,
  // before the loop.
  std::vector<std::string> Cliente(TInterfazProgramas& api, std::vector<std::string> argumentos,
                                   const std::function<void()>& con_el_cliente = nullptr) {
    const std::string salida = testenv::ScratchDir() + "cliente.txt";
    std::vector<std::string> argv = {TARVOLIN_TEST_CLIENTE_API, TInterfazProgramas::Nombre_Peticiones(base),
                                     TInterfazProgramas::Nombre_Respuestas(base), salida};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    std::atomic<bool> fin{false};
    int codigo = -1, err = 0;
    std::thread cliente([&] {
      platform::SpawnAndWait(argv, &codigo, &err);
      fin = true;
    });
    if (con_el_cliente) con_el_cliente();
    while (!fin) {
      cola.Wait(20, nullptr);
      max_encoladas = std::max(max_encoladas, cola.PostedCount());
      platform::Message m;
      while (cola.TakePosted(m)) {
        EXPECT_EQ(m.code, kMsgPeticionApi);
        api.Procesa_Peticion(m);
      }
    }
    cliente.join();
    EXPECT_EQ(codigo, 0) << "client failed, errno " << err;
    std::vector<std::string> lineas;
    std::istringstream texto(testenv::FileText(salida));
    for (std::string l; std::getline(texto, l);) lineas.push_back(l);
    return lineas;
  }

  platform::UiQueue cola;
  std::string base;
  ModeloApi modelo;
  std::vector<std::string> abiertos, sentencias;
  std::vector<int> comandos;
  std::deque<bool> respuestas_cierre;
  int terminados = 0, redibujados = 0;
  size_t max_encoladas = 0;
};

TEST_F(InterfazTest, ClientProcessQueriesAddsOpensAndCloses) {
  TInterfazProgramas api(modelo, Servicios());
  DString error;
  ASSERT_TRUE(Abre_Y_Atiende(api, error)) << error.Text();
  const std::string programa = TARVOLIN_TEST_CLIENTE_API;
  const std::string datos = testenv::ScratchDir() + "ruta.gpx";
  std::ofstream(datos) << "<gpx/>";
  respuestas_cierre = {false, true};
  const auto r = Cliente(api, {"F|0", "M|Hut,,2.5,44.5,120", "F|4", "F|5,0", "D|" + programa, "D|" + datos,
                               "R|", "F|0", "R|"});
  const std::vector<std::string> esperadas = {
      "G|hello world!", "A|", "G|1", "G|2.50000000,44.50000000,120.0,Hut,,Waypoint",
      "G|Error:Program files are not opened", "A|",
      "G|Error:Close declined",  // the user kept the program: it goes on answering
      "G|hello world!", "A|"};
  EXPECT_EQ(r, esperadas);
  TBalizas* set = modelo.Retorna_Balizas_Actual();
  ASSERT_EQ(set->Num_Balizas(), 1);
  EXPECT_STREQ(set->Retorna_Baliza(0)->nombre.Text(), "Hut");
  EXPECT_EQ(abiertos, (std::vector<std::string>{programa, datos}));
  EXPECT_EQ(terminados, 1);
  EXPECT_EQ(redibujados, 1);
}

// Replies longer than a formatted text's buffer (1,000 bytes): a mobile's and a
// waypoint's come back whole through the queue while they fit a message, and
// as the error that says so past it; they were cut at 1,001 bytes.
TEST_F(InterfazTest, LongRepliesComeWholeOrAsAnError) {
  TInterfazProgramas api(modelo, Servicios());
  DString error;
  ASSERT_TRUE(Abre_Y_Atiende(api, error)) << error.Text();
  // A mobile without a position answers three empty fields before its name.
  const std::string cabe(1005, 'n'), largo(1100, 'l'), comentario(960, 'c');
  const int movil_cabe = modelo.Flota.Anyade_Movil(1, DString(cabe.c_str()));
  const int movil_largo = modelo.Flota.Anyade_Movil(1, DString(largo.c_str()));
  auto* b = new TBaliza(modelo.Retorna_Balizas_Actual());
  b->nombre = "Hut";
  b->comentario = comentario.c_str();
  b->nombre_simbolo = "Waypoint";
  b->posicion.lon = 2.5;
  b->posicion.lat = 44.5;
  modelo.Retorna_Balizas_Actual()->Anyade_Baliza(b);
  const auto r = Cliente(api, {"F|3," + std::to_string(movil_cabe), "F|3," + std::to_string(movil_largo), "F|5,0"});
  ASSERT_EQ(r.size(), 3u);
  const auto Termina_En = [](const std::string& texto, const std::string& fin) {
    return texto.size() >= fin.size() && texto.compare(texto.size() - fin.size(), fin.size(), fin) == 0;
  };
  EXPECT_TRUE(Termina_En(r[0], "," + cabe + ",")) << r[0].size() << " bytes: " << r[0];
  EXPECT_GT(r[0].size(), 1001u);
  EXPECT_EQ(r[1].rfind("G|Error:Reply too long: ", 0), 0u) << r[1];
  EXPECT_NE(r[1].find(" bytes, a reply holds 1024"), std::string::npos) << r[1];
  EXPECT_EQ(r[2], "G|2.50000000,44.50000000,,Hut," + comentario + ",Waypoint");
}

// A program still starting has its pair open but reads nothing: a request
// sent then waits in the queue, nothing reaches the window, and it is answered
// once the program serves.
TEST_F(InterfazTest, ARequestSentBeforeTheProgramServesWaitsAndIsAnswered) {
  TInterfazProgramas api(modelo, Servicios());
  DString error;
  ASSERT_TRUE(api.Abre(base, error)) << error.Text();
  const auto r = Cliente(api, {"-w", "60000", "F|0"}, [&] {
    ASSERT_TRUE(testenv::WaitUntil([&] { return testenv::QueuedMessages(TInterfazProgramas::Nombre_Peticiones(base)) == 1; }));
    cola.Wait(100, nullptr);
    EXPECT_EQ(cola.PostedCount(), 0u) << "a request was read before the program serves";
    ASSERT_TRUE(api.Atiende(cola, kVentana, error)) << error.Text();
  });
  EXPECT_EQ(r, std::vector<std::string>{"G|hello world!"});
}

bool Cola_Existe(const std::string& nombre) {
  const mqd_t q = ::mq_open(nombre.c_str(), O_RDONLY | O_NONBLOCK);
  if (q == static_cast<mqd_t>(-1)) return false;
  ::mq_close(q);
  return true;
}

// Two programs of one user (a desktop login and an ssh login, each with a
// runtime folder of its own): the first to hold the pair answers every request;
// the second leaves the pair alone, and its end does not cut the first off.
// Only the program that made the queues removes them.
TEST_F(InterfazTest, ASecondProgramOfTheUserLeavesTheQueuesToTheFirst) {
  const std::string peticiones = TInterfazProgramas::Nombre_Peticiones(base);
  auto primero = std::make_unique<TInterfazProgramas>(modelo, Servicios());
  DString error;
  ASSERT_TRUE(Abre_Y_Atiende(*primero, error)) << error.Text();
  {
    TInterfazProgramas segundo(modelo, Servicios());
    EXPECT_FALSE(segundo.Abre(base, error));
    EXPECT_EQ(std::string(error.Text()), "Interface for other programs shut: another running program of this user "
                                         "answers on " + peticiones + " (" + std::strerror(EWOULDBLOCK) + ")");
  }
  EXPECT_EQ(Cliente(*primero, {"F|0"}), std::vector<std::string>{"G|hello world!"});
  primero.reset();
  EXPECT_FALSE(Cola_Existe(peticiones));
  EXPECT_FALSE(Cola_Existe(TInterfazProgramas::Nombre_Respuestas(base)));

  // A pair left by a program that ended without removing it is taken over and
  // answered on, and left where it was.
  for (const std::string& nombre : {peticiones, TInterfazProgramas::Nombre_Respuestas(base)}) {
    int err = 0;
    bool creada = false;
    std::string motivo;
    const int q = platform::OpenUserQueue(nombre, platform::QueueAccess::kRead, 10, 1024, &motivo, &err, &creada);
    ASSERT_GE(q, 0) << motivo;
    EXPECT_TRUE(creada);
    platform::CloseQueue(q);
  }
  {
    TInterfazProgramas heredero(modelo, Servicios());
    ASSERT_TRUE(Abre_Y_Atiende(heredero, error)) << error.Text();
    EXPECT_EQ(Cliente(heredero, {"F|0"}), std::vector<std::string>{"G|hello world!"});
  }
  EXPECT_TRUE(Cola_Existe(peticiones));
  ::mq_unlink(peticiones.c_str());
  ::mq_unlink(TInterfazProgramas::Nombre_Respuestas(base).c_str());
}

// Another program's deletes go through the model's one delete: the own mobile
// navigating to the waypoint stops navigating instead of keeping a pointer to
// the freed waypoint, whose name its target field would read.
TEST_F(InterfazTest, AnotherProgramsDeleteOfTheWaypointAMobileNavigatesToEndsTheNavigation) {
  TInterfazProgramas api(modelo, Servicios());
  DString error;
  ASSERT_TRUE(Abre_Y_Atiende(api, error)) << error.Text();
  modelo.Flota.Arranca_MovingMap();
  const std::pair<std::string, std::string> casos[] = {{"N|Hut", "A|"}, {"F|7,Hut", "G|ok"}};
  for (const auto& [peticion, respuesta] : casos) {
    SCOPED_TRACE(peticion);
    ASSERT_EQ(Cliente(api, {"M|Hut,,2.5,44.5,120"}), std::vector<std::string>{"A|"});
    TBalizas* set = modelo.Retorna_Balizas_Actual();
    ASSERT_EQ(set->Num_Balizas(), 1);
    modelo.Flota.Navega_a_Baliza(set->Retorna_Baliza(0));
    const auto movil = modelo.Flota.Consulta_Movil_Actual();
    ASSERT_TRUE(movil != nullptr && movil->destino == set->Retorna_Baliza(0));
    EXPECT_EQ(Cliente(api, {peticion}), std::vector<std::string>{respuesta});
    EXPECT_EQ(set->Num_Balizas(), 0);
    EXPECT_FALSE(movil->Navegando());
    TValCampo destino;
    movil->Retorna_Val_Campo_Global(308, destino, false, true);
    EXPECT_STREQ(destino.texto.Text(), "");
  }
}

// Each code's malformed forms get an error reply and change nothing: no
// waypoint, no service called, no redraw.
TEST_F(InterfazTest, MalformedRequestsOfEveryCodeAreAnsweredWithAnErrorAndChangeNothing) {
  TInterfazProgramas api(modelo, Servicios());
  DString error;
  ASSERT_TRUE(Abre_Y_Atiende(api, error)) << error.Text();
  const std::pair<std::string, std::string> casos[] = {
      {"F|0,1", "G|Error:Wrong Parameters"},
      {"F|2,x", "G|Error:Wrong Parameters"},
      {"F|3", "G|Error:Wrong Parameters"},
      {"F|3,x", "G|Error:Wrong Parameters"},
      {"F|3,-1", "G|Error:Wrong Parameters"},
      {"F|3,7", "G|Error:No existe el movil"},
      {"F|5,x", "G|Error:Out of Range"},
      {"F|5,0", "G|Error:Out of Range"},
      {"F|6,2.5,44.5,10", "G|Error:Wrong Parameters"},
      {"F|6,2.5,95,10,Name", "G|Error:Wrong Parameters"},
      {"F|7", "G|Error:Wrong Parameters"},
      {"F|9", "G|Error: command unknown:9"},
      {"D|", "G|Error:Wrong Parameters"},
      {"E|", "G|Error:Wrong Parameters"},
      {"E|GPGGA,1,2", "G|Error:Wrong Parameters"},
      {"E|$GPGLL,4916.45,N,12311.12,W,225444,A*00", "G|Error:Wrong Parameters"},
      {"E|$GPGLL,4916.45,N,12311.12,W,225444,A\t*1D", "G|Error:Wrong Parameters"},
      {"I|", "G|Error:Wrong Parameters"},
      {"I|0", "G|Error:Wrong Parameters"},
      {"I|65536", "G|Error:Wrong Parameters"},
      {"I|260x", "G|Error:Wrong Parameters"},
      {"I| 260", "G|Error:Wrong Parameters"},
      {"M|", "G|Error:Wrong Parameters"},
      {"M|Hut,c,2.5,44.5", "G|Error:Wrong Parameters"},
      {"M|Hut,c,2.5,x,10", "G|Error:Wrong Parameters"},
      {"M|Hut,c,181,44.5,10", "G|Error:Wrong Parameters"},
      {"M|,c,2.5,44.5,10", "G|Error:Wrong Parameters"},
      {"N|", "G|Error:Wrong Parameters"},
      {"N|Nobody", "G|Error:Not found"},
      {"P|Nobody,2.5,44.5,10", "G|Error:Wrong Parameters"},
      {"P|Hut,2.5,44.5", "G|Error:Wrong Parameters"},
      {"F|0" + std::string(198, ' '), "G|Error:Request too long"},
  };
  std::vector<std::string> peticiones;
  for (const auto& c : casos) peticiones.push_back(c.first);
  const auto r = Cliente(api, peticiones);
  ASSERT_EQ(r.size(), std::size(casos));
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], casos[i].second) << casos[i].first;
  EXPECT_EQ(modelo.Retorna_Balizas_Actual()->Num_Balizas(), 0);
  EXPECT_EQ(modelo.actualizaciones, 0);
  EXPECT_TRUE(abiertos.empty());
  EXPECT_TRUE(sentencias.empty());
  EXPECT_TRUE(comandos.empty());
  EXPECT_EQ(redibujados, 0);
}

// The sender floods the request queue without reading replies: the reader
// leaves what it cannot take in the queue, so sends fail once it is full; at
// most ReadBounds::inFlight requests wait for the UI thread at any time, and
// the program answers the next request as before.
TEST_F(InterfazTest, AFloodOfRequestsStaysBounded) {
  platform::ReadBounds cotas;
  TInterfazProgramas api(modelo, Servicios(), cotas);
  DString error;
  ASSERT_TRUE(Abre_Y_Atiende(api, error)) << error.Text();
  const auto r = Cliente(api, {"--flood", "10000"});
  ASSERT_EQ(r.size(), 1u);
  long encoladas = 0, llenas = 0, respuestas = 0;
  ASSERT_EQ(std::sscanf(r[0].c_str(), "queued %ld full %ld replies %ld", &encoladas, &llenas, &respuestas), 3);
  EXPECT_EQ(encoladas + llenas, 10000);
  EXPECT_GT(llenas, 0);
  EXPECT_LE(respuestas, encoladas);
  EXPECT_LE(max_encoladas, static_cast<size_t>(cotas.inFlight));
  EXPECT_EQ(Cliente(api, {"F|0"}), std::vector<std::string>{"G|hello world!"});
}

// A queue the program did not make for this user alone is refused, logged,
// and the interface stays shut.
class ColaAjenaTest : public InterfazTest {
 protected:
  std::string Log() {
    DString path("api_log.txt");
    PathInProgramDir(path, true);
    return testenv::FileText(path.Text());
  }
  void Abre_Y_Rechaza(const std::string& motivo) {
    DString path("api_log.txt");
    PathInProgramDir(path, true);
    std::remove(path.Text());
    {
      TRegistraGPS log("api_log.txt");
      TInterfazProgramas api(modelo, Servicios());
      DString error;
      EXPECT_FALSE(api.Abre(base, error));
      EXPECT_NE(std::string(error.Text()).find(motivo), std::string::npos) << error.Text();
    }
    EXPECT_NE(Log().find("Interface for other programs shut: message queue " +
                         TInterfazProgramas::Nombre_Peticiones(base) + " refused: " + motivo),
              std::string::npos)
        << Log();
  }
};

TEST_F(ColaAjenaTest, AQueueOpenToOtherUsersIsRefused) {
  const std::string nombre = TInterfazProgramas::Nombre_Peticiones(base);
  const mode_t mascara = ::umask(0);
  mq_attr attr{};
  attr.mq_maxmsg = 10;
  attr.mq_msgsize = 1024;
  const mqd_t q = ::mq_open(nombre.c_str(), O_CREAT | O_EXCL | O_RDWR, 0666, &attr);
  ::umask(mascara);
  ASSERT_NE(q, static_cast<mqd_t>(-1));
  Abre_Y_Rechaza("mode 0666 lets other users in");
  ::mq_close(q);
  ::mq_unlink(nombre.c_str());
}

TEST_F(ColaAjenaTest, AQueueOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a queue as another user needs root (CI runs as root)";
  const std::string nombre = TInterfazProgramas::Nombre_Peticiones(base);
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    // The child becomes nobody and makes the queue as the owner would: 0600.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    mq_attr attr{};
    attr.mq_maxmsg = 10;
    attr.mq_msgsize = 1024;
    ::_exit(::mq_open(nombre.c_str(), O_CREAT | O_EXCL | O_RDONLY, 0600, &attr) == static_cast<mqd_t>(-1) ? 3 : 0);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
  Abre_Y_Rechaza("owned by user 65534, not by user 0");
  ::mq_unlink(nombre.c_str());
}

// Odd and malformed requests (unknown codes, missing fields, no bar, a mobile
// that does not exist) and the services' paths, on the reply alone.
TEST_F(InterfazTest, RepliesToOddRequestsAndServicePaths) {
  TInterfazProgramas api(modelo, Servicios());
  const struct {
    const char* peticion;
    const char* respuesta;
  } casos[] = {
      {"F|0\nignored", "G|hello world!"},
      {"F|1", "G|Comanda NO Implementada!"},
      {"F|2", "G|1"},  // the own GPS is a mobile of the fleet
      {"F|3,1", "G|Error:No existe el movil"},
      {"F|,0", "G|Error: command unknown:,0"},
      {"F|6,2.5,44.5,10,Home", "G|ok"},
      {"F|5,0", "G|2.50000000,44.50000000,10.0,Home,,Waypoint"},
      {"F|7,Home", "G|ok"},
      {"P|Home,1,2,3", "G|Error:Wrong Parameters"},
      {"S|anything", "A|"},
      {"H|anything", ""},
      {"X|1", ""},
      {"no bar", ""},
      {"E|$GPGLL,4916.45,N,12311.12,W,225444,A*31", "A|"},
      {"I|260", "A|"},
      // An id no operation answers would be posted and do nothing.
      {"I|65535", "G|Error:No command 65535 in this program"},
      // Ids the catalogue holds whose operation this program lacks.
      {"I|103", "G|Error:No command 103 in this program"},
      {"I|2501", "G|Error:No command 2501 in this program"},
      // A path the sender cannot mean: this program's folder is not the sender's.
      {"D|maps/a.map", "G|Error:Relative path refused, give the whole path from /: maps/a.map"},
      {"D|\"a b.gpx\"", "G|Error:Relative path refused, give the whole path from /: \"a b.gpx\""},
      // Only an address's scheme makes "://" whole; inside a relative path it does not.
      {"D|maps/x://a.gpx", "G|Error:Relative path refused, give the whole path from /: maps/x://a.gpx"},
      {"D|://a.gpx", "G|Error:Relative path refused, give the whole path from /: ://a.gpx"},
  };
  for (const auto& c : casos) {
    bool termina = true;
    EXPECT_EQ(api.Responde(c.peticion, termina), c.respuesta) << c.peticion;
    EXPECT_FALSE(termina) << c.peticion;
  }
  EXPECT_EQ(sentencias, std::vector<std::string>{"$GPGLL,4916.45,N,12311.12,W,225444,A*31"});
  EXPECT_EQ(comandos, std::vector<int>{260});
  EXPECT_EQ(redibujados, 2);
}

// A reply the reply queue cannot hold whole goes as an error, never cut.
TEST(InterfazRespuestas, AReplyLongerThanTheQueuesMessageIsAnError) {
  EXPECT_EQ(TInterfazProgramas::Cabe_En_Cola(std::string(1024, 'x'), 1024), std::string(1024, 'x'));
  EXPECT_EQ(TInterfazProgramas::Cabe_En_Cola(std::string(1025, 'x'), 1024),
            "G|Error:Reply too long: 1025 bytes, a reply holds 1024");
}

// Without the viewer's services the requests that need them say so.
TEST_F(InterfazTest, RequestsWithoutTheirServiceAnswerNotAvailable) {
  TInterfazProgramas api(modelo, TServiciosPeticiones{});
  for (const char* p : {"D|/tmp/a.gpx", "E|$GPGLL,4916.45,N,12311.12,W,225444,A*31", "I|260", "R|"}) {
    bool termina = true;
    EXPECT_EQ(api.Responde(p, termina), "G|Error:Not available") << p;
    EXPECT_FALSE(termina);
  }
}

}  // namespace
