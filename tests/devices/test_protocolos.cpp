// The protocol list: display order, the class table compared whole with a
// transcription, the fallbacks of a saved connection, the base defaults and the call
// on the UI thread.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "core/fatal.h"
#include "devices/datos_gps_actual.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "devices/protocolo_vtr.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"
#include "tests/common/test_env.h"
#include "tests/devices/transferencia.h"

namespace {

std::string NombreClase(const TProtocolo& p) {
  int estado = 0;
  char* n = abi::__cxa_demangle(typeid(p).name(), nullptr, nullptr, &estado);
  std::string s = n ? n : "?";
  std::free(n);
  return s;
}

std::string Fila(const TProtocolo& p) {
  std::ostringstream o;
  DString nombre, codigo;
  p.Retorna_Nombre(nombre, nullptr);
  p.Retorna_Codigo(codigo, nullptr);
  Vector<int> baudios;
  int defecto = -7;
  p.Registro_Opciones(baudios, defecto);
  std::string rates;
  for (int i = 0; i < baudios.Count(); ++i) rates += (i ? "," : "") + std::to_string(*baudios.At(i));
  int datum = -1, geoide = -1;
  p.Opciones_Puerto(datum, geoide);
  o << NombreClase(p) << '\t' << nombre.Text() << '\t' << codigo.Text() << '\t' << p.Baudios_Forzados(nullptr, 9)
    << '\t' << p.Baudios_Forzados(nullptr, 2) << '\t' << (rates.empty() ? "-" : rates) << '\t'
    << (defecto == -7 ? "-" : std::to_string(defecto)) << '\t' << datum << ' ' << geoide << '\t';
  o << p.Es_Fuente_Continua() << ' ' << p.Se_Ofrece_En_Puertos();
  for (int c = 0; c < kNumCapacidades; ++c) o << ' ' << p.Admite(static_cast<Capacidad>(c), nullptr);
  o << ' ' << p.Admite_Prueba_Tiempo_Real(nullptr) << ' ' << p.Admite_Envio_Punto() << ' '
    << p.Descarga_Balizas_Con_Tracks() << ' ' << p.Admite_USB() << ' ' << p.Pide_Numero_Track();
  return o.str();
}

class Protocolos : public ::testing::Test {
 protected:
  void SetUp() override {
    ListaProtocolos().FillProtocolList();
    DString error;
    ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
  }
  TListaProtocolos& lista = ListaProtocolos();
};

// Every class's answers with no link, in list order, against the transcribed table.
TEST_F(Protocolos, TablaDeClasesEnOrden) {
  std::ifstream f(testenv::FixtureDir() + "devices/capacidades.tsv");
  ASSERT_TRUE(f.good());
  std::vector<std::string> esperadas;
  for (std::string l; std::getline(f, l);)
    if (!l.empty() && l[0] != '#') esperadas.push_back(l);
  ASSERT_EQ(lista.Count(), static_cast<int>(esperadas.size()));
  for (int i = 0; i < lista.Count(); ++i) EXPECT_EQ(Fila(*lista.At(i)), esperadas[i]) << "position " << i;
  EXPECT_EQ(static_cast<TProtocolo*>(lista.Broadcast()), lista.At(20));
}

TEST_F(Protocolos, LlenarDosVecesNoDuplica) {
  lista.FillProtocolList();
  EXPECT_EQ(lista.Count(), 21);
  EXPECT_EQ(lista.Indice_Protocolo("nmea"), 4);
  EXPECT_EQ(lista.Indice_Protocolo("Kenwood NMEA"), 18);
  EXPECT_EQ(lista.Indice_Protocolo("NMEA2"), -1);
  EXPECT_TRUE(lista.Existe_Protocolo("flytech 5030"));
}

TEST_F(Protocolos, ProtocoloDeUnaConexion) {
  struct Caso {
    const char* nombre;
    int indice;
    const char* esperado;
  };
  const Caso casos[] = {
      {"", 3, "Magellan"},          {"", 21, "Auto-Detect"},     {"", -1, "Auto-Detect"},
      {"garmin", 3, "Garmin"},      {"Gone", 3, "Auto-Detect"},  {"APRS", 0, "APRS"},
  };
  for (const Caso& c : casos) {
    TConfigPuerto config;
    config.nombre_protocolo = c.nombre;
    config.indice_protocolo = c.indice;
    EXPECT_STREQ(lista.Protocolo_Config(config)->name.Text(), c.esperado) << c.nombre << " " << c.indice;
  }
  // Through the saved connections: record 0 exists; one beyond the list does not.
  TConfigPuerto& cero = Config().Puertos.At(0);
  const DString antes = cero.nombre_protocolo;
  cero.nombre_protocolo = "Digifly";
  EXPECT_STREQ(lista.Protocolo_Actual()->name.Text(), "Digifly");
  cero.nombre_protocolo = antes;
  EXPECT_STREQ(lista.Protocolo_Puerto(999)->name.Text(), "Auto-Detect");
  // The saved connections name their protocol through the list.
  TConfigPuerto nmea;
  nmea.indice_protocolo = 4;
  nmea.puerto = 2;
  DString d;
  nmea.Descripcion(d);
  EXPECT_NE(d.FindText("COM3"), -1) << d.Text();
}

TEST_F(Protocolos, RespuestasQueDependenDelEnlace) {
  TPuertoCom puerto;
  const TProtocolo& mlr = *lista.At(2);
  EXPECT_EQ(mlr.Admite_Descarga_Balizas(nullptr), 1);
  EXPECT_EQ(mlr.Admite_Descarga_Balizas(&puerto), 0);  // not identified yet
  puerto.identificacion = "PMLR SP24XC v2";
  EXPECT_EQ(mlr.Admite_Descarga_Balizas(&puerto), 1);
  puerto.identificacion = "PMLR SP24";
  EXPECT_EQ(mlr.Admite_Descarga_Balizas(&puerto), 0);

  // The automatic protocol answers for what it detected on this link only.
  const TProtocolo& autom = *lista.At(0);
  TPuertoCom otro;
  puerto.indice_detectado = 4;  // NMEA
  otro.indice_detectado = 1;    // Garmin
  EXPECT_EQ(autom.Admite_Descarga_Balizas(&puerto), 0);
  EXPECT_EQ(autom.Admite_Descarga_Balizas(&otro), 1);
  EXPECT_EQ(autom.Baudios_Forzados(&otro, 9), 9600);
  EXPECT_EQ(autom.Baudios_Forzados(&puerto, 9), -1);
  DString codigo;
  autom.Retorna_Codigo_Efectivo(codigo, &puerto);
  EXPECT_STREQ(codigo.Text(), "NMEA");
  autom.Retorna_Codigo_Efectivo(codigo, &otro);
  EXPECT_STREQ(codigo.Text(), "GAR");
  autom.Retorna_Codigo_Efectivo(codigo, nullptr);
  EXPECT_STREQ(codigo.Text(), "Auto");
  // The options page offers no rate for it: each candidate brings its own.
  Config().Last_Autodetect_Protocol.Set(1);
  Vector<int> baudios;
  int defecto = 0;
  autom.Registro_Opciones(baudios, defecto);
  EXPECT_EQ(baudios.Count(), 0);
  EXPECT_EQ(defecto, 0);
  Config().Last_Autodetect_Protocol.Set(0);

  // Track downloads of the Aircotec classes use the port's rate.
  for (int i : {8, 9, 10}) {
    EXPECT_EQ(lista.At(i)->Baudios_Forzados(nullptr, 20), -1);
    EXPECT_EQ(lista.At(i)->Baudios_Forzados(nullptr, 8), -1);
    EXPECT_EQ(lista.At(i)->Baudios_Forzados(nullptr, 1), 9600);
  }
}

// A protocol that keeps every default of the base.
class Basico : public TProtocolo {
 public:
  Basico() : TProtocolo("Basico", "BAS") {}
  int Baudios_Forzados(const TPuertoCom*, int) const override { return -1; }
  int Descarga_Balizas_Con_Tracks() const override { return 0; }
};

TEST_F(Protocolos, ValoresPorDefectoDeLaBase) {
  Basico basico;
  TProtocolo& p = basico;
  TPuertoCom puerto;
  TCancelacion cancel{0};
  TErrorPr error;
  DString id, t2, t3, t4;
  EXPECT_EQ(p.ConectaP(nullptr, puerto, id, cancel, nullptr, 9, t2, t3, t4, 1, error), 1);
  EXPECT_STREQ(id.Text(), "!!!!");
  cancel = 1;
  id.Clear();
  EXPECT_EQ(p.ConectaP(nullptr, puerto, id, cancel, nullptr, 9, t2, t3, t4, 1, error), 0);
  EXPECT_EQ(error.code, 0);
  EXPECT_STREQ(error.message.Text(), LanguageText("Comunicaciones", 8).Text());

  EXPECT_THROW(p.Orden_16(nullptr, puerto, nullptr, cancel), TXErrorFatal);
  EXPECT_THROW(p.Orden_17(nullptr, puerto, nullptr, 0), TXErrorFatal);
  EXPECT_THROW(p.Orden_18(nullptr, puerto, nullptr, 0), TXErrorFatal);
  EXPECT_THROW(p.Envia_Fecha_Hora(puerto, nullptr), TXErrorFatal);
  VectorI<TVolGPS> tracks;
  EXPECT_THROW(p.Descarga_Tracks(nullptr, tracks, puerto, cancel), TXErrorFatal);
  LoteDatosGPSActual lote;
  EXPECT_EQ(p.Pregunta_Datos_Actual(lote, puerto, cancel, 0, error), 0);
  EXPECT_EQ(p.Envia_Punto(puerto, lote.Actual()), 0);
  EXPECT_EQ(p.Sigue_Orden_24(nullptr), 0);
  TVectorTracksDisp disp;
  disp.Insert(new TTracksDisp{"a", 1}, -1);
  p.Lista_Tracks(puerto, disp);
  EXPECT_EQ(disp.Count(), 0);
  DString texto;
  EXPECT_EQ(p.Texto_Instrucciones(nullptr, 2, texto), 0);
  p.Desconecta();  // harmless without a connection
}

// A device that answers the identification on the third attempt.
class Tardio : public TProtocolo {
 public:
  Tardio() : TProtocolo("Tardio", "TRD") {}
  int Baudios_Forzados(const TPuertoCom*, int) const override { return -1; }
  int Descarga_Balizas_Con_Tracks() const override { return 0; }
  void Identifica(TEventoGPS*, DString& id, TPuertoCom&, void*, const TCancelacion&, int, DString&, DString&,
                  DString&, int) override {
    if (++intentos == 3) id = "OK";
  }
  int intentos = 0;
};

TEST(ConectaP, InsisteMientrasPersisteYNoCancela) {
  TPuertoCom puerto;
  TCancelacion cancel{0};
  TErrorPr error;
  DString id, t2, t3, t4;
  Tardio persistente;
  EXPECT_EQ(persistente.ConectaP(nullptr, puerto, id, cancel, nullptr, 9, t2, t3, t4, 1, error), 1);
  EXPECT_EQ(persistente.intentos, 3);
  EXPECT_STREQ(id.Text(), "OK");
  Tardio una_vez;
  id.Clear();
  EXPECT_EQ(una_vez.ConectaP(nullptr, puerto, id, cancel, nullptr, 9, t2, t3, t4, 0, error), 1);
  EXPECT_EQ(una_vez.intentos, 1);
  EXPECT_TRUE(id.IsEmpty());
}

TEST(PuertoCom, CierraBorraLosPuertosAuxiliares) {
  TPuertoCom puerto;
  EXPECT_EQ(puerto.numero_puerto, PUERTO_NINGUNO);
  EXPECT_EQ(puerto.estado, nullptr);
  puerto.aux_entrada = std::make_unique<TRscombase>();
  puerto.aux_salida = std::make_unique<TRscombase>();
  puerto.Cierra_Puerto();
  EXPECT_EQ(puerto.aux_entrada, nullptr);
  EXPECT_EQ(puerto.aux_salida, nullptr);
  EXPECT_FALSE(puerto.IsOpen());
}

// ---- The call on the UI thread ----

void Suma(void* arg) { ++*static_cast<std::atomic<int>*>(arg); }

// The window system's queue with one open window, and a UI thread that answers it
// until told to stop.
struct HiloUI {
  static constexpr platform::WinHandle kVentana = 3;
  std::shared_ptr<platform::UiQueue> cola = std::make_shared<platform::UiQueue>();
  TEventoGPShWin evento{cola, kVentana};
  std::atomic<bool> parar{false};
  std::thread hilo;
  HiloUI() { cola->OpenWindow(kVentana); }
  void Arranca() {
    hilo = std::thread([this] {
      while (!parar) {
        platform::Message m;
        if (cola->TakePosted(m)) {
          if (m.code == MSG_COMM_PREGUNTA) Atiende_Pregunta_Hilo_UI(m);
        } else {
          cola->Wait(5, nullptr);
        }
      }
    });
  }
  ~HiloUI() {
    parar = true;
    if (hilo.joinable()) hilo.join();
  }
};

TEST(EjecutaEnHiloUI, CorreEnElHiloUI) {
  HiloUI ui;
  ui.Arranca();
  std::atomic<int> n{0};
  EXPECT_TRUE(TProtocolo::Ejecuta_En_Hilo_UI(ui.evento, Suma, &n));
  EXPECT_EQ(n, 1);
  // A window that is gone: nothing is posted, the answer is no at once.
  ui.cola->CloseWindow(HiloUI::kVentana);
  EXPECT_FALSE(TProtocolo::Ejecuta_En_Hilo_UI(ui.evento, Suma, &n));
  EXPECT_EQ(n, 1);
}

// The UI thread is busy: the worker gives up after its wait, and the request it
// withdrew is skipped when the UI comes to it later (the request outlives the wait).
TEST(EjecutaEnHiloUI, RetiradaSiNoEmpiezaATiempo) {
  HiloUI ui;  // not answering
  std::atomic<int> n{0};
  EXPECT_FALSE(TProtocolo::Ejecuta_En_Hilo_UI(ui.evento, Suma, &n, 20));
  platform::Message m;
  ASSERT_TRUE(ui.cola->TakePosted(m));
  Atiende_Pregunta_Hilo_UI(m);
  EXPECT_EQ(n, 0);
  // A withdrawn request that is never answered is freed with its message.
  EXPECT_FALSE(TProtocolo::Ejecuta_En_Hilo_UI(ui.evento, Suma, &n, 1));
}

// Once started, the function is waited for beyond the time-out. Whether the UI
// thread starts it within the time-out is the scheduler's business: a request
// withdrawn before it started is asked again with a longer time-out, up to one a
// loaded machine meets.
TEST(EjecutaEnHiloUI, EmpezadaSeEsperaHastaElFinal) {
  HiloUI ui;
  ui.Arranca();
  struct Lenta {
    std::chrono::milliseconds dura{0};
    std::atomic<bool> empezada{false};
    std::atomic<int> hecho{0};
  };
  bool empezada_a_tiempo = false;
  for (uint32_t espera = 10; espera <= 10240 && !empezada_a_tiempo; espera *= 4) {
    Lenta lenta;
    // Ends after the time-out whenever it started within it.
    lenta.dura = std::chrono::milliseconds(espera + 20);
    const auto t0 = std::chrono::steady_clock::now();
    const bool hecha = TProtocolo::Ejecuta_En_Hilo_UI(
        ui.evento,
        [](void* a) {
          auto* l = static_cast<Lenta*>(a);
          l->empezada = true;
          std::this_thread::sleep_for(l->dura);
          l->hecho = 1;
        },
        &lenta, espera);
    const auto tardo = std::chrono::steady_clock::now() - t0;
    if (!hecha) {
      EXPECT_FALSE(lenta.empezada) << "a request that ran must be waited for";
      continue;
    }
    empezada_a_tiempo = true;
    EXPECT_EQ(lenta.hecho, 1);
    EXPECT_GE(tardo, lenta.dura);
  }
  EXPECT_TRUE(empezada_a_tiempo);
}

}  // namespace

// The dialogue line reader counts the reads that had to go to the device and those
// that brought a line end; a line already received, and silence that ends the
// dialogue, count nothing.
TEST(LeeLinea, CuentaLasLecturasYLasLineas) {
  devtest::DispositivoPty d;
  TPuertoCom puerto;
  ASSERT_TRUE(puerto.Open_Device(d.Ruta().c_str(), 4800, true));
  TProtocoloNMEA p;
  std::string linea;
  struct Paso {
    const char* envia;  // what the device sends before the read
    bool lanza;
    int vacias;
    const char* linea;  // nullptr: the read throws
    int reads, lines;
  };
  const Paso pasos[] = {
      {"$GPGGA,1*00\r\n$GPGGA,2*00\r\n", false, 2, "$GPGGA,1*00\r", 1, 1},
      {"", false, 2, "$GPGGA,2*00\r", 1, 1},    // already there
      {"$GPGGA,3", false, 2, "$GPGGA,3", 2, 1},  // the device stops within the line
      {"", false, 1, "", 3, 1},                  // silence, allowed
      {"", true, 1, nullptr, 3, 1},              // silence that ends the dialogue
  };
  for (const Paso& paso : pasos) {
    SCOPED_TRACE(paso.envia);
    ASSERT_TRUE(d.Escribe(paso.envia));
    if (paso.linea == nullptr) {
      EXPECT_THROW(p.Lee_Linea(puerto, linea, paso.lanza, paso.vacias), TErrorPr);
    } else {
      p.Lee_Linea(puerto, linea, paso.lanza, paso.vacias);
      EXPECT_EQ(linea, paso.linea);
    }
    EXPECT_EQ(p.Lecturas(), paso.reads);
    EXPECT_EQ(p.Lineas(), paso.lines);
  }
}
