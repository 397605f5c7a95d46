// The transfer orders on their worker thread, against scripted devices on
// pseudo-terminals: the messages each order posts (recorded with their texts),
// what it leaves in its data, cancels honoured, and the port scan.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capturas.h"
#include "codificador_instrumentos.h"
#include "digifly_sim.h"
#include "instrumentos.h"
#include "devices/aircotec_lineas.h"
#include "devices/datos_gps_actual.h"
#include "devices/dialogo_transferencia.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "devices/protocolos.h"
#include "devices/sentencia_nmea.h"
#include "devices/thread_comm.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/wait.h"
#include "tests/geodesy/referencia.h"
#include "tracks/vol_gps.h"
#include "transferencia.h"

namespace {

using devtest::DispositivoPty;
using devtest::Grabador;
using Reloj = std::chrono::steady_clock;

using devtest::Sentencia_Sin_Fin;

const std::string kGGA = Sentencia_Sin_Fin("GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,");
const std::string kRMC = Sentencia_Sin_Fin("GPRMC,093802,A,5213.1439,N,02100.6511,E,0.0,0.0,160305,,,A");
const std::string kGGASinFix = Sentencia_Sin_Fin("GPGGA,093802,,,,,0,00,,,M,,M,,");
const std::string kRMCSinFix = Sentencia_Sin_Fin("GPRMC,093802,V,,,,,,,160305,,,N");
const std::string kGSV = Sentencia_Sin_Fin("GPGSV,1,1,01,05,40,083,55");

using devtest::Com;

// A small line protocol of our own, spoken by the scripted device: "LIST" answers a
// count and that many "name,lat,lon" lines. It lists two stored tracks.
class TProtocoloGuion : public TProtocolo_Terminal {
 public:
  TProtocoloGuion() : TProtocolo_Terminal("Guion", "GUI") {}
  int ConectaP(TEventoGPS*, TPuertoCom&, DString& identificacion, const TCancelacion&, void*, int, DString& serie,
               DString&, DString&, int, TErrorPr&) override {
    identificacion = "GUION 1.0";
    serie = "42";
    return 1;
  }
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion&) override {
    puerto.Write("LIST\r\n", 6);
    std::string linea;
    Lee_Linea(puerto, linea, true, 8);
    const int n = std::atoi(linea.c_str());
    Envia_Rango(evento, n);
    for (int i = 0; i < n; ++i) {
      Lee_Linea(puerto, linea, true, 8);
      auto* b = new TBaliza();
      const size_t c1 = linea.find(','), c2 = linea.find(',', c1 + 1);
      b->nombre = linea.substr(0, c1).c_str();
      b->posicion.lat = std::atof(linea.substr(c1 + 1).c_str());
      b->posicion.lon = std::atof(linea.substr(c2 + 1).c_str());
      balizas.Anyade_Baliza(b);
      Envia_Paso(evento, i + 1);
    }
  }
  void Lista_Tracks(TPuertoCom&, TVectorTracksDisp& lista) override {
    for (int clave : {7, 9}) {
      auto* t = new TTracksDisp;
      t->texto.Format("Vuelo %d", clave);
      t->clave = clave;
      lista.Insert(t);
    }
  }
  void Descarga_Tracks_Elegido(TEventoGPS*, VectorI<TVolGPS>& tracks, TPuertoCom&, const TCancelacion&,
                               uint8_t flag, int eleccion) override {
    flag_ = flag;
    eleccion_ = eleccion;
    tracks.At(0)->Nuevo_Punto();
  }
  int flag_ = -1, eleccion_ = -100;
};

class Transferencia : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();  // and the language texts
    ListaProtocolos().FillProtocolList();
    patrones_ = platform::SerialDevicePatterns();
    guardada_.Copia(Config().Puertos.At(0));
    permitidos_ = Config().Comm_Search_Ports.Get();
    Config().Comm_Search_Ports.Set("/dev/pts/*");
  }
  void TearDown() override {
    Config().Comm_Search_Ports.Set(permitidos_);
    platform::SetSerialDevicePatterns(patrones_);
    Config().Puertos.At(0).Copia(guardada_);
  }
  // The devices become ports 0, 1 ... of the device list.
  void Puertos(std::initializer_list<const DispositivoPty*> d) {
    std::vector<std::string> rutas;
    for (const DispositivoPty* p : d) rutas.push_back(p->Ruta());
    platform::SetSerialDevicePatterns(rutas);
  }
  TConfigPuerto Configuracion(int puerto, const char* protocolo) {
    TConfigPuerto c;
    c.puerto = puerto;
    c.baudios = 4800;
    c.nombre_protocolo = protocolo;
    return c;
  }
  // Runs the order to its end on a thread of its own, recording what it posts.
  std::unique_ptr<TThreadComm> Corre(OrdenGPS orden, void* datos, const TConfigPuerto& config,
                                     TProtocolo* protocolo = nullptr) {
    auto hilo = std::make_unique<TThreadComm>(orden, datos, config, protocolo, grabador_);
    EXPECT_EQ(hilo->Start(), 1);
    EXPECT_TRUE(testenv::WaitUntil([&] { return hilo->IsBusy() == 0; }));
    return hilo;
  }
  void Fin_Esperado(bool exito, const std::string& texto) {
    const auto fin = grabador_->De(MSG_COMM_FIN);
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(fin[0].wparam, exito ? 1u : 0u) << fin[0].texto;
    EXPECT_TRUE(fin[0].con_texto);
    EXPECT_EQ(fin[0].texto, texto);
    EXPECT_EQ(grabador_->Codigos().back(), MSG_COMM_FIN);
  }

  std::shared_ptr<Grabador> grabador_ = std::make_shared<Grabador>();
  std::vector<std::string> patrones_;
  TConfigPuerto guardada_;
  DString permitidos_;
};

TEST_F(Transferencia, Orden1_EnviaLasBalizasComoSentenciasSeguras) {
  DispositivoPty gps;
  Puertos({&gps});
  TBalizas balizas;
  const char* nombres[] = {"CUMBRE", "A,B*C\r\n$PMLR,99"};
  for (const char* n : nombres) {
    auto* b = new TBaliza();
    b->nombre = n;
    b->posicion.lat = 42.5;
    b->posicion.lon = 1.25;
    balizas.Anyade_Baliza(b);
  }
  const auto hilo = Corre(kOrdenEnviaBalizas, &balizas, Configuracion(0, "NMEA"));
  EXPECT_EQ(grabador_->Codigos(), (std::vector<uint32_t>{MSG_COMM_CONECTADO, MSG_COMM_PROGRESO_RANGO,
                                                        MSG_COMM_PROGRESO_PASO, MSG_COMM_PROGRESO_PASO, MSG_COMM_FIN}));
  EXPECT_EQ(grabador_->De(MSG_COMM_PROGRESO_RANGO)[0].wparam, 2u);
  Fin_Esperado(true, "");
  // The device read two whole WPL sentences: the hostile name split no field and
  // started no sentence of its own.
  std::string l1, l2, l3;
  ASSERT_TRUE(gps.Lee_Linea(l1, 2000));
  ASSERT_TRUE(gps.Lee_Linea(l2, 2000));
  EXPECT_FALSE(gps.Lee_Linea(l3, 200));
  for (const std::string& l : {l1, l2}) {
    TSentenciaNMEA s;
    TErrorPr e;
    ASSERT_TRUE(s.Lee(l.c_str(), e)) << l;
    EXPECT_TRUE(s.checksum_ok) << l;
    EXPECT_STREQ(s.type.Text(), "WPL");
    EXPECT_EQ(s.Num_Campos(), 6) << l;
  }
  EXPECT_NE(l2.find(",ABCPML*"), std::string::npos) << l2;
}

TEST_F(Transferencia, Orden4_IdentificaAlReceptorPorSusSentencias) {
  DispositivoPty gps;
  gps.Repite({kGSV, kGGA}, 100);
  Puertos({&gps});
  DatosIdentificacion datos;
  const auto hilo = Corre(kOrdenIdentifica, &datos, Configuracion(0, "NMEA"));
  EXPECT_EQ(grabador_->Codigos(), (std::vector<uint32_t>{MSG_COMM_CONECTADO, MSG_COMM_FIN}));
  Fin_Esperado(true, "");
  EXPECT_STREQ(datos.identificacion.Text(), "NMEA");
  EXPECT_FALSE(hilo->Puerto().IsOpen());
}

TEST_F(Transferencia, Orden5_DescargaBalizasConProgreso) {
  DispositivoPty aparato;
  aparato.Ejecuta([](DispositivoPty& d) {
    std::string l;
    while (!d.Fin())
      if (d.Lee_Linea(l, 100) && l == "LIST") d.Escribe("2\r\nCUMBRE,42.5,1.5\r\nREFUGIO,42.6,1.6\r\n");
  });
  Puertos({&aparato});
  TProtocoloGuion guion;
  TBalizas balizas;
  const auto hilo = Corre(kOrdenDescargaBalizas, &balizas, Configuracion(0, ""), &guion);
  const auto mensajes = grabador_->Mensajes();
  ASSERT_EQ(grabador_->Codigos(), (std::vector<uint32_t>{MSG_COMM_CONECTADO, MSG_COMM_PROGRESO_RANGO,
                                                        MSG_COMM_PROGRESO_PASO, MSG_COMM_PROGRESO_PASO, MSG_COMM_FIN}));
  EXPECT_EQ(mensajes[0].texto, "GUION 1.0");
  EXPECT_EQ(mensajes[1].wparam, 2u);
  EXPECT_EQ(mensajes[2].lparam, 1);
  EXPECT_EQ(mensajes[3].lparam, 2);
  EXPECT_EQ(mensajes[3].wparam, kPasoRefresca);
  Fin_Esperado(true, "");
  ASSERT_EQ(balizas.Num_Balizas(), 2);
  EXPECT_STREQ(balizas.Retorna_Baliza(1)->nombre.Text(), "REFUGIO");
  EXPECT_DOUBLE_EQ(balizas.Retorna_Baliza(1)->posicion.lat, 42.6);
}

// The device's stored tracks are offered for choice; the answer reaches the download,
// a refusal ends the order as cancelled, and nobody to ask never leaves it hanging.
TEST_F(Transferencia, Orden2_EleccionDelTrack) {
  DispositivoPty aparato;
  Puertos({&aparato});
  TProtocoloGuion guion;
  {
    VectorP<TVolGPS> tracks(1, 1, true);
    TDescargaTracks datos{&tracks, 3};
    grabador_->respuesta_track = 9;
    const auto hilo = Corre(kOrdenDescargaTracks, &datos, Configuracion(0, ""), &guion);
    Fin_Esperado(true, "");
    EXPECT_EQ(grabador_->ofrecidos, (std::vector<std::string>{"Vuelo 7", "Vuelo 9"}));
    EXPECT_EQ(guion.eleccion_, 9);
    EXPECT_EQ(guion.flag_, 3);
    ASSERT_EQ(tracks.Count(), 1);  // the empty first track takes the device's texts
    EXPECT_EQ(tracks.At(0)->Num_Puntos(), 1);
    EXPECT_STREQ(tracks.At(0)->id_dispositivo.Text(), "42");
    EXPECT_EQ(grabador_->De(MSG_COMM_AUTODETECCION)[0].texto, Com(68));
  }
  for (const bool con_dialogo : {true, false}) {
    grabador_ = std::make_shared<Grabador>();
    grabador_->respuesta_track = -2;
    VectorP<TVolGPS> tracks(1, 1, true);
    TDescargaTracks datos{&tracks, 0};
    guion.eleccion_ = -100;
    auto hilo = std::make_unique<TThreadComm>(kOrdenDescargaTracks, &datos, Configuracion(0, ""), &guion,
                                              con_dialogo ? grabador_ : nullptr);
    ASSERT_EQ(hilo->Start(), 1);
    ASSERT_TRUE(testenv::WaitUntil([&] { return hilo->IsBusy() == 0; }));
    if (con_dialogo) Fin_Esperado(false, Com(8));
    EXPECT_EQ(guion.eleccion_, -100);  // nothing downloaded
  }
}

// Each Aircotec download through the transfer thread as the program runs it: the
// instrument sends its flight, its waypoint packets or a route when its user presses
// send, lines and packets that hold no "$". The flight keeps the texts its protocol gave
// it (the instrument's version and number).
TEST_F(Transferencia, LasDescargasAircotecPorElHiloDeTransferencia) {
  std::string tncom =
      devtest::CabeceraTNCOM(0x1234, "V7", 9, 24, 7, 15, 10, 0, 11, 0, 0, "PLACE.0 ABC", 0x0BB8, 35, 42);
  for (int i = 0; i < 3; ++i) tncom += devtest::PosicionTNCOM(46.5 + i * 0.001, 7.25, 1500, 1.0, 40.0, 0x7F);
  tncom += devtest::FinTNCOM();
  std::string pwc = devtest::CabeceraPWC("@tn", "V12", 0x77, 24, 7, 15, 10, 0, 0, 0, 3);
  for (int i = 0; i < 3; ++i) pwc += devtest::PosicionPWC(46.5 + i * 0.001, 7.25, 1500 + i);
  TBaliza baliza;
  baliza.nombre = "CUMBRE";
  baliza.posicion.lat = 46.5;
  baliza.posicion.lon = 7.25;
  std::string paquete;
  ASSERT_TRUE(Genera_Paquete_WP(baliza, paquete));
  struct Caso {
    const char* que;
    TProtocolo* protocolo;
    OrdenGPS orden;
    std::string bytes;
  };
  TProtocoloTOP top;
  TProtocoloTOP_Rapido rapido;
  const Caso casos[] = {
      {"TNCOM flight", &top, kOrdenDescargaTracks, tncom},
      {"PWC flight", &rapido, kOrdenDescargaTracks, pwc},
      {"waypoints", &top, kOrdenDescargaBalizas, paquete},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    grabador_ = std::make_shared<Grabador>();
    DispositivoPty instrumento;
    Puertos({&instrumento});
    const std::string bytes = c.bytes;
    // The user presses send until the program takes it (what comes before the port
    // opens is lost; one write is never cut).
    instrumento.Ejecuta([bytes](DispositivoPty& d) {
      while (!d.Fin() && d.Escribe(bytes)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    VectorP<TVolGPS> tracks(1, 1, true);
    TDescargaTracks datos{&tracks, 0};
    TBalizas balizas;
    std::unique_ptr<TThreadComm> hilo;
    if (c.orden == kOrdenDescargaBalizas) {
      hilo = std::make_unique<TThreadComm>(c.orden, &balizas, Configuracion(0, ""), c.protocolo, grabador_);
      ASSERT_EQ(hilo->Start(), 1);
      // The user ends a waypoint download once the instrument is done.
      ASSERT_TRUE(testenv::WaitUntil([&] { return grabador_->Hay(MSG_COMM_RESERVADO_1) || hilo->IsBusy() == 0; }));
      hilo->Cancela();
      ASSERT_TRUE(testenv::WaitUntil([&] { return hilo->IsBusy() == 0; }));
      ASSERT_EQ(balizas.Num_Balizas(), 1);
      EXPECT_STREQ(balizas.Retorna_Baliza(0)->nombre.Text(), "CUMBRE");
      continue;
    }
    hilo = Corre(c.orden, &datos, Configuracion(0, ""), c.protocolo);
    Fin_Esperado(true, "");
    ASSERT_EQ(tracks.Count(), 1);
    TVolGPS& t = *tracks.At(0);
    EXPECT_EQ(t.Num_Puntos(), 3);
    EXPECT_STREQ(t.serie_dispositivo.Text(), c.protocolo->code.Text());
    if (c.protocolo == &top) {
      EXPECT_STREQ(t.id_dispositivo.Text(), "4660");  // the instrument's number
      EXPECT_STREQ(t.modelo_dispositivo.Text(), "Aircotec TOP Navigator TNCOM  Ver:V7");
    }
  }
  // A route: the instrument announces it until the program acknowledges, then
  // sends each waypoint and waits for its acknowledgement.
  grabador_ = std::make_shared<Grabador>();
  DispositivoPty instrumento;
  Puertos({&instrumento});
  std::vector<std::string> puntos;
  for (const char* nombre : {"START", "GOAL"}) {
    baliza.nombre = nombre;
    ASSERT_TRUE(Genera_Paquete_WP(baliza, paquete));
    puntos.push_back(paquete);
  }
  instrumento.Ejecuta([puntos](DispositivoPty& d) {
    std::string l;
    do {
      if (d.Fin() || !d.Escribe(Genera_Paquete_RT(static_cast<int>(puntos.size())))) return;
    } while (!d.Lee_Linea(l, 200));
    for (const std::string& p : puntos)
      if (!d.Escribe(p) || !d.Lee_Linea(l, 5000)) return;
  });
  VectorI<TRuta> rutas(1, 1, true);
  const auto hilo = Corre(kOrdenDescargaRutas, &rutas, Configuracion(0, ""), &top);
  Fin_Esperado(true, "");
  ASSERT_EQ(rutas.Count(), 1);
  ASSERT_EQ(rutas.At(0)->Num_Balizas(), 2);
  EXPECT_STREQ(rutas.At(0)->Retorna_Baliza(1)->nombre.Text(), "GOAL");
}

// Through the transfer thread, Auto-Detect finds a Digifly instrument, the
// instrument's two choices are offered and the whole memory chosen comes down,
// one track per flight, each stamped with the protocol really spoken.
TEST_F(Transferencia, Orden2_AutoDetectaUnDigifly) {
  digisim::Memoria memoria;
  for (int n : {30, 45}) memoria.Anyade(digisim::Vuelo(digisim::Muestras(n)));
  digisim::Instrumento digifly(digisim::Linea_V("DIGIFLY LEONARDO"), "", memoria.Volcado());
  platform::SetSerialDevicePatterns({digifly.Ruta()});
  const int recordado = Config().Last_Autodetect_Protocol.Value();
  Config().Last_Autodetect_Protocol.Set(0);
  VectorP<TVolGPS> tracks(1, 1, true);
  TDescargaTracks datos{&tracks, 1};
  grabador_->respuesta_track = 0;
  const auto hilo = Corre(kOrdenDescargaTracks, &datos, Configuracion(0, "Auto-Detect"));
  Config().Last_Autodetect_Protocol.Set(recordado);
  Fin_Esperado(true, "");
  EXPECT_EQ(grabador_->ofrecidos, (std::vector<std::string>{Com(22), Com(23)}));
  ASSERT_EQ(tracks.Count(), 2);
  EXPECT_EQ(tracks.At(0)->Num_Puntos(), 30);
  EXPECT_EQ(tracks.At(1)->Num_Puntos(), 45);
  EXPECT_EQ(std::string(tracks.At(1)->modelo_dispositivo.Text()).rfind("Digifly  DIGIFLY LEONARDO", 0), 0u);
  EXPECT_EQ(digifly.Ordenes().substr(digifly.Ordenes().size() - 2), "Vy");
}

TEST_F(Transferencia, Orden9_PruebaTiempoRealDaLaDiferenciaDeReloj) {
  DispositivoPty gps;
  gps.Repite({kRMC}, 100);
  Puertos({&gps});
  // The system clock runs 12 s ahead of the receiver; the program reports it and
  // leaves the clock alone.
  const int64_t ahora = platform::UtcMillisFromCivil({2005, 3, 16, 9, 38, 14, 0, 0, false});
  platform::ManualClock reloj(ahora);
  reloj.RefuseSetting(true);
  {
    platform::ScopedClock instalado(reloj);
    const auto hilo = Corre(kOrdenPruebaTiempoReal, nullptr, Configuracion(0, "NMEA"));
  }
  Fin_Esperado(true, Com(48) + "\r\nGPS - system clock: -12.0 s");
  EXPECT_EQ(reloj.UtcMillis(), ahora);

  DispositivoPty sin_fix;
  sin_fix.Repite({kGSV, kRMCSinFix}, 100);
  Puertos({&sin_fix});
  grabador_ = std::make_shared<Grabador>();
  const auto hilo = Corre(kOrdenPruebaTiempoReal, nullptr, Configuracion(0, "NMEA"));
  Fin_Esperado(false, Com(49));
}

TEST_F(Transferencia, Orden14_EsperaUnaPosicionMostrandoLosSatelites) {
  DispositivoPty gps;
  gps.Ejecuta([](DispositivoPty& d) {
    for (int i = 0; !d.Fin(); ++i) {
      if (!d.Escribe(kGSV + "\r\n" + (i < 3 ? kGGASinFix : kGGA) + "\r\n")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  Puertos({&gps});
  const auto hilo = Corre(kOrdenEsperaPosicion, nullptr, Configuracion(0, "NMEA"));
  Fin_Esperado(true, "");
  const auto textos = grabador_->De(MSG_COMM_TEXTO);
  ASSERT_FALSE(textos.empty());
  EXPECT_EQ(textos[0].texto, Com(50));
  const auto satelites = grabador_->De(MSG_COMM_ERROR_GPS);
  ASSERT_FALSE(satelites.empty());
  EXPECT_EQ(satelites[0].texto.rfind("$GPGSV,1,1,01,05,40,083,55", 0), 0u) << satelites[0].texto;
}

TEST_F(Transferencia, Orden14_UnaCancelacionLaTerminaPronto) {
  DispositivoPty gps;
  gps.Repite({kGSV, kGGASinFix}, 100);
  Puertos({&gps});
  auto hilo = std::make_unique<TThreadComm>(kOrdenEsperaPosicion, nullptr, Configuracion(0, "NMEA"), nullptr,
                                            grabador_);
  ASSERT_EQ(hilo->Start(), 1);
  ASSERT_TRUE(testenv::WaitUntil([&] { return grabador_->Hay(MSG_COMM_ERROR_GPS); }));
  const auto cancelado = Reloj::now();
  hilo->Cancela();
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo->IsBusy() == 0; }));
  // A read in progress ends at its time-out ("Comm_NNEA_Timeout", 2 s).
  EXPECT_LT(Reloj::now() - cancelado, std::chrono::seconds(5));
  Fin_Esperado(false, Com(8));
}

TEST_F(Transferencia, Orden25_BuscaPuertoYProtocolo) {
  DispositivoPty mudo, nmea;
  nmea.Repite({kGSV, kGGA}, 50);
  Puertos({&mudo, &nmea});
  ResultadoAutodetect r;
  auto hilo = Corre(kOrdenAutodetecta, &r, TConfigPuerto());
  ASSERT_EQ(r.encontrado, 1);
  EXPECT_EQ(r.puerto, 1);
  EXPECT_STREQ(r.protocolo.Text(), "NMEA");
  EXPECT_EQ(r.baudios, 4800);
  Fin_Esperado(true, "");
  // The silent port was tried at the three rates before the talking one.
  std::vector<std::string> anuncios;
  for (const auto& m : grabador_->De(MSG_COMM_AUTODETECCION)) anuncios.push_back(m.texto);
  // Each by its device's path, only the devices searched.
  const auto anuncio = [](const DispositivoPty& d, int baudios) {
    const std::string puerto = d.Ruta() + "  " + std::to_string(baudios);
    return std::string(FormatLanguageText(Com(12).c_str(), puerto.c_str()).Text());
  };
  EXPECT_EQ(anuncios, (std::vector<std::string>{anuncio(mudo, 4800), anuncio(mudo, 9600), anuncio(mudo, 19200),
                                                anuncio(nmea, 4800)}));

  REQUIRE_SHARED_TESTDATA();
  const std::string sirf = devtest::Bytes_Captura(devtest::CarpetaGpsd() + "bu303-nofix.log");
  ASSERT_GT(sirf.size(), 1000u);
  DispositivoPty binario;
  binario.Ejecuta([&sirf](DispositivoPty& d) {
    for (size_t i = 0; !d.Fin(); i = (i + 256) % sirf.size()) {
      if (!d.Escribe(sirf.substr(i, 256))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  Puertos({&mudo, &binario});
  ResultadoAutodetect s;
  grabador_ = std::make_shared<Grabador>();
  hilo = Corre(kOrdenAutodetecta, &s, TConfigPuerto());
  ASSERT_EQ(s.encontrado, 1);
  EXPECT_EQ(s.puerto, 1);
  EXPECT_STREQ(s.protocolo.Text(), "Sirf");
}

TEST(TraficoPuerto, NMEAOBinario) {
  const std::string nmea = kGSV + "\r\n" + kGGA;
  EXPECT_TRUE(Es_Trafico_NMEA(nmea.data(), 40));
  EXPECT_FALSE(Es_Trafico_NMEA(nmea.data(), 39));
  std::string sucio = nmea.substr(0, 40);
  for (int i = 0; i < 11; ++i) sucio[static_cast<size_t>(2 + i)] = static_cast<char>(0xE0);
  EXPECT_FALSE(Es_Trafico_NMEA(sucio.data(), 40));
  sucio[12] = 'G';  // ten high bytes still make NMEA
  EXPECT_TRUE(Es_Trafico_NMEA(sucio.data(), 40));

  std::string sirf(20, '\x10');
  sirf[0] = '\xA0';
  sirf[1] = '\xA2';
  sirf[5] = '\x90';
  sirf[9] = '\xB0';
  EXPECT_TRUE(Es_Trafico_SiRF(sirf.data(), 20));
  EXPECT_FALSE(Es_Trafico_SiRF(sirf.data(), 19));
  sirf[9] = '\x30';
  EXPECT_FALSE(Es_Trafico_SiRF(sirf.data(), 20));  // three high bytes
}

// The connection test ends by itself: connected, then the receiver's answer
// in words, the port closed again.
TEST_F(Transferencia, Orden26_ConectaYDiceLoQueContesta) {
  DispositivoPty gps;
  gps.Repite({kGGA}, 100);
  Puertos({&gps});
  const auto hilo = Corre(kOrdenPruebaConexion, nullptr, Configuracion(0, "NMEA"));
  EXPECT_EQ(grabador_->Codigos().front(), MSG_COMM_CONECTADO);
  Fin_Esperado(true, "The receiver at " + gps.Ruta() + " answers in NMEA at 4800 baud, with a fix.");
  EXPECT_FALSE(hilo->Puerto().IsOpen());
}

TEST_F(Transferencia, FallosDeConexionYOrdenDesconocida) {
  DispositivoPty gps;
  gps.Repite({kGGA}, 100);
  Puertos({&gps});
  // An order the thread does not know is a failure, never a silent success.
  {
    const auto hilo = Corre(30, nullptr, Configuracion(0, "NMEA"));
    EXPECT_EQ(grabador_->Codigos(), (std::vector<uint32_t>{MSG_COMM_CONECTADO, MSG_COMM_FIN}));
    Fin_Esperado(false, LanguageText("Comunicaciones", 150).Text());
  }
  // A port that does not open: the connection error, and no end message.
  grabador_ = std::make_shared<Grabador>();
  const auto hilo = Corre(kOrdenIdentifica, nullptr, Configuracion(5, "NMEA"));
  const auto mensajes = grabador_->Mensajes();
  ASSERT_EQ(mensajes.size(), 1u);
  EXPECT_EQ(mensajes[0].codigo, MSG_COMM_ERROR_CONEXION);
  EXPECT_EQ(mensajes[0].texto, FormatLanguageText(Com(5).c_str(), "COM6").Text());
  // An order that needs data and gets none fails with a text.
  grabador_ = std::make_shared<Grabador>();
  const auto sin_datos = Corre(kOrdenEnviaBalizas, nullptr, Configuracion(0, "NMEA"));
  Fin_Esperado(false, "TThreadComm: the order has no data");
}

// Switching off an instrument its protocol cannot switch off: the order fails with
// the NOP error, as any order a protocol does not offer, and the program goes on.
TEST_F(Transferencia, Orden12_ApagarLoQueNoSeApagaEsUnaOrdenNoAdmitida) {
  devtest::GalileoPty instrumento({});
  platform::SetSerialDevicePatterns({instrumento.Ruta()});
  TProtocoloGalileo galileo;
  const auto hilo = Corre(kOrdenApaga, nullptr, Configuracion(0, ""), &galileo);
  Fin_Esperado(false, "NOP");
}

// A receiver silent for about a second while its link connects: the source's status
// turns to "no data" and the main window hears of it, three times in the 700 to
// 1700 ms of silence, while the wait goes on until cancelled.
TEST(EsperaConexion, FuenteCalladaAvisaSinDatos) {
  geotest::CargaDatums();
  DispositivoPty mudo;
  TPuertoCom puerto;
  ASSERT_TRUE(puerto.Open_Device(mudo.Ruta().c_str(), 4800, false));
  int estado = kEstadoConectando;
  puerto.estado = [&estado](int e) { estado = e; };
  Grabador grabador;
  TCancelacion cancel{0};
  std::thread usuario([&] {
    testenv::WaitUntil([&] { return grabador.De(MSG_TIEMPO_REAL).size() >= 3; });
    cancel = 1;
  });
  TProtocoloNMEA nmea;
  DString id, t2, t3, t4;
  TErrorPr error;
  EXPECT_EQ(nmea.ConectaP(&grabador, puerto, id, cancel, nullptr, 14, t2, t3, t4, 1, error), 0);
  usuario.join();
  EXPECT_EQ(error.message.Text(), Com(8));
  EXPECT_EQ(estado, kEstadoSinDatos);
  const auto avisos = grabador.De(MSG_TIEMPO_REAL);
  ASSERT_EQ(avisos.size(), 3u);
  EXPECT_EQ(avisos[0].wparam, kFuenteNuevoEstado);
}

// One protocol object serves two real-time links and a transfer at once: each link
// reads its own receiver's fixes (the per-link state lives in the link's port).
TEST_F(Transferencia, DosLinksYUnaTransferenciaSobreUnProtocolo) {
  DispositivoPty a, b, c;
  a.Repite({kGSV, kGGA}, 20);
  b.Repite({Sentencia_Sin_Fin("GPGGA,101010,4130.5000,N,00210.2500,E,1,08,1.0,50.0,M,50.0,M,,")}, 20);
  c.Repite({kGSV, kRMC}, 20);
  Puertos({&a, &b, &c});
  TProtocolo& nmea = *ListaProtocolos().At(ListaProtocolos().Indice_Protocolo("NMEA"));
  auto transferencia =
      std::make_unique<TThreadComm>(kOrdenEsperaPosicion, nullptr, Configuracion(2, "NMEA"), &nmea, grabador_);
  ASSERT_EQ(transferencia->Start(), 1);
  std::atomic<int> malas{0};
  const auto lee = [&](int numero, double lat) {
    TPuertoCom puerto;
    if (!puerto.Open(numero, 4800, false)) {
      ++malas;
      return;
    }
    TCancelacion cancel{0};
    for (int leidos = 0; leidos < 20;) {
      LoteDatosGPSActual lote;
      TErrorPr error;
      if (nmea.Pregunta_Datos_Actual(lote, puerto, cancel, 0, error) == 0) continue;
      if (std::abs(lote.Actual().position.lat - lat) > 1e-6) ++malas;
      ++leidos;
    }
  };
  std::thread uno(lee, 0, 52.219065), dos(lee, 1, 41.508333333);
  uno.join();
  dos.join();
  EXPECT_EQ(malas.load(), 0);
  ASSERT_TRUE(testenv::WaitUntil([&] { return transferencia->IsBusy() == 0; }));
  Fin_Esperado(true, "");
}

}  // namespace
