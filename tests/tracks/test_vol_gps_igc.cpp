// IGC flight logs: the B record, the reader's H and L records, the writer's round
// trip, the G record, compressed files, the names, and gpsbabel as the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/ruta.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/monitor.h"
#include "services/registra.h"
#include "core/filenames.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/tracks/igc_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/firma_igc.h"
#include "tracks/registro_i_igc.h"

namespace {

using elemtest::EscribeBytes;
using elemtest::LeeBytes;
using elemtest::Temporal;

const char kCabecera[] = "AXXXtest\r\nHFDTE120305\r\n";

class IGCTest : public testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// A track read from an IGC text.
bool Lee_Texto(TVolGPS& t, const std::string& texto, DString* error = nullptr) {
  const std::string ruta = Temporal("x.igc");
  EscribeBytes(ruta, texto);
  return igctest::Lee(t, ruta, error);
}

TEST_F(IGCTest, BRecordFieldsAndRejectedLines) {
  TVolGPS t(nullptr);
  DString error;
  ASSERT_TRUE(Lee_Texto(t,
                        std::string(kCabecera) +
                            "B1010004530500N00611000EA0123401250\r\n"
                            "B1010014530500X00611000EA0123401250\r\n"  // bad hemisphere: dropped
                            "B10100245305\r\n"                         // short: dropped
                            "B1010034530500N00611000EV0123401250\r\n",
                        &error));
  EXPECT_STREQ(error.Text(), "Error reading IGC points");
  ASSERT_EQ(t.Num_Puntos(), 2);
  const TPuntVol& p = t.puntos[0];
  EXPECT_NEAR(p.posicion.lat, 45.508333, 1e-6);
  EXPECT_NEAR(p.posicion.lon, 6.183333, 1e-6);
  EXPECT_EQ(p.Segundos(), TTemps(2005, 3, 12, 10, 10, 0).ToSeconds());
  EXPECT_EQ(p.Altitud_Baro().value_or(kAltitudSinDato), 1234);
  EXPECT_EQ(p.Altitud_GPS().value_or(kAltitudSinDato), 1250);
  EXPECT_EQ(p.Validez_IGC(), 'A');
  EXPECT_EQ(t.puntos[1].Validez_IGC(), 'V');
  EXPECT_EQ(t.puntos[1].Segundos() - p.Segundos(), 3);
  // One short B record: the lengths differ.
  EXPECT_EQ(t.registros_b_iguales, 0);
}

// The segment starts of a track: points whose record is not only a comment holder.
std::vector<int> Inicios(const TVolGPS& t) {
  std::vector<int> out;
  for (int i = 0; i < t.puntos.Count(); ++i)
    if (t.puntos[i].Empieza_Tramo()) out.push_back(i);
  return out;
}

// Another logger's L record after a fix holds its comment but starts no
// segment: the line goes on through the point. Only the program's own segment
// records break it, and both survive a save as they came.
TEST_F(IGCTest, ForeignCommentsKeepThePointsOnTheLine) {
  TVolGPS t(nullptr);
  ASSERT_TRUE(Lee_Texto(t, std::string(kCabecera) +
                               "B1010004530500N00611000EA0123401250\r\n"
                               "B1010014530510N00611000EA0123401250\r\n"
                               "LFLA101001 ID 6 4A0FB2\r\n"
                               "B1010024530520N00611000EA0123401250\r\n"
                               "LXQV     TRCsecond leg\r\n"
                               "B1010034530530N00611000EA0123401250\r\n"
                               "LPLTLOCAL TIME 10:10:03\r\n"));
  ASSERT_EQ(t.Num_Puntos(), 4);
  EXPECT_EQ(Inicios(t), std::vector<int>({2}));
  ASSERT_NE(t.puntos[1].Tramo(), nullptr);
  EXPECT_STREQ(t.puntos[1].Tramo()->nombre.Text(), "FLA101001 ID 6 4A0FB2");
  EXPECT_EQ(t.puntos[1].conectado, 1);
  EXPECT_EQ(t.Fin_Tramo(0), 1);
  EXPECT_EQ(t.Inicio_Tramo(3), 2);

  const std::string ruta = Temporal("comentarios.igc");
  const std::string texto = igctest::Escribe(t, ruta, false);
  EXPECT_NE(texto.find("LFLA101001 ID 6 4A0FB2\r\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("LPLTLOCAL TIME 10:10:03\r\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("LXQV     TRCsecond leg\r\n"), std::string::npos) << texto;
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  EXPECT_EQ(Inicios(r), std::vector<int>({2}));

  // A real logger that writes a comment after many of its fixes: one line.
  REQUIRE_SHARED_TESTDATA();
  TVolGPS x(nullptr);
  ASSERT_TRUE(igctest::Lee(x, testenv::SharedTestdata() + "aerofiles/xctrack-2022-04-07.igc"));
  int comentarios = 0;
  for (int i = 0; i < x.puntos.Count(); ++i) comentarios += x.puntos[i].Tramo() != nullptr;
  EXPECT_GT(comentarios, 5);
  EXPECT_TRUE(Inicios(x).empty());
  EXPECT_GE(x.Fin_Tramo(0), x.Num_Puntos() - 1);
}

// The file is read block by block: lines cut between blocks, CR-only and LF
// line ends read like CR LF.
TEST_F(IGCTest, LineEndsAndBlockBoundaries) {
  std::string crlf = kCabecera;
  char b[64];
  for (int i = 0; i < 4000; ++i) {
    std::snprintf(b, sizeof b, "B%02d%02d%02d45%05dN00611000EA0123401250\r\n", 10 + i / 3600, i / 60 % 60, i % 60,
                  30500 + i);
    crlf += b;
  }
  ASSERT_GT(crlf.size(), 2u << 16);
  for (const char* fin : {"\r", "\n"}) {
    std::string otro;
    for (char c : crlf)
      if (c != '\n') otro += c == '\r' ? fin : std::string(1, c);
    TVolGPS a(nullptr), z(nullptr);
    ASSERT_TRUE(Lee_Texto(a, crlf));
    ASSERT_TRUE(Lee_Texto(z, otro));
    ASSERT_EQ(a.Num_Puntos(), 4000);
    ASSERT_EQ(z.Num_Puntos(), 4000) << "line end " << static_cast<int>(fin[0]);
    for (int i : {0, 1770, 1771, 3999}) {
      EXPECT_DOUBLE_EQ(z.puntos[i].posicion.lat, a.puntos[i].posicion.lat) << i;
      EXPECT_EQ(z.puntos[i].Segundos(), a.puntos[i].Segundos()) << i;
    }
  }
}

TEST_F(IGCTest, DatesMidnightEmptyLinesAndMissingAltitudes) {
  struct Caso {
    const char* nombre;
    std::string texto;
    int puntos;
    double primero, ultimo;  // UTC seconds
  };
  const double d = TTemps(2024, 12, 31).ToSeconds();
  const Caso casos[] = {
      {"old date form", "HFDTE311224\r\nB2359580000000N00000000EA0000000000\r\n", 1, d + 86398, d + 86398},
      {"current date form", "HFDTEDATE:311224,01\r\nB2359580000000N00000000EA0000000000\r\n", 1, d + 86398,
       d + 86398},
      {"midnight", "HFDTE311224\r\nB2359580000000N00000000EA0000000000\r\nB0000050000000N00000000EA0000000000\r\n", 2,
       d + 86398, d + 86405},
      // Empty lines anywhere, two in a row included, never end the reading.
      {"empty lines", "HFDTE311224\r\n\r\n\r\nB1000000000000N00000000EA0000000000\n\n\n\nB1000010000000N00000000EA0000000000",
       2, d + 36000, d + 36001},
  };
  for (const Caso& c : casos) {
    TVolGPS t(nullptr);
    ASSERT_TRUE(Lee_Texto(t, c.texto)) << c.nombre;
    ASSERT_EQ(t.Num_Puntos(), c.puntos) << c.nombre;
    EXPECT_EQ(t.puntos[0].Segundos(), c.primero) << c.nombre;
    EXPECT_EQ(t.puntos[c.puntos - 1].Segundos(), c.ultimo) << c.nombre;
    // All altitudes 0: neither kind is known.
    EXPECT_EQ(t.puntos[0].Altitud_Baro().value_or(kAltitudSinDato), kAltitudSinDato) << c.nombre;
    EXPECT_EQ(t.puntos[0].Altitud_GPS().value_or(kAltitudSinDato), kAltitudSinDato) << c.nombre;
  }
  TVolGPS t(nullptr);
  DString error;
  EXPECT_FALSE(Lee_Texto(t, "AXXX\r\nB2359580000000N00000000EA0000000000\r\n", &error));
  EXPECT_STREQ(error.Text(), "Record HFDTE is necesary in the file to select a date");
}

// A track with every setting the program's L records carry.
void Llena(TVolGPS& t, int n) {
  t.piloto = "Ana";
  t.lugar = "Organya";
  t.tipo_planeador = "Ozone";
  t.id_planeador = "D-1";
  t.id_competicion = "7";
  t.clase_competicion = "Open";
  t.segundo_tripulante = "Bea";
  t.sensor_presion = "MS5611";
  t.icono = "glider.bmp";
  t.icono_3d = "glider.3ds";
  t.Pon_Color(0x123456);
  t.ancho = 3;
  t.ancho_metros = 12.5;
  t.email = "a@b.c";
  t.id_usuario = "u1";
  t.polar = "1,2,3";
  t.aterrizaje = "Field";
  t.nombre_corto = "short";
  t.descripcion = "line one\r\nline two";
  for (int i = 0; i < n; ++i) {
    TPuntVol* p = tracktest::Punto_Metros(i * 20.0, i * 10.0, 500 + i, i * 2.0);
    p->Pon_Altitud_Baro(static_cast<float>(480 + i));
    p->Pon_Velocidad(10.0f);
    t.Inserta_Punto(p, -1, false);
  }
  t.puntos[5].Crea_Tramo();
  t.puntos[5].Tramo()->nombre = "leg A\r\nsecond line";
  t.puntos[5].Tramo()->color = 0xFF00;
  t.puntos[5].Tramo()->ancho = 4;
  t.puntos[5].Tramo()->estilo = 1;
  t.puntos[5].Tramo()->ancho_metros = 2.5f;
  t.puntos[8].conectado = 0;
  t.puntos[9].Lee_Adjunto("LXQV     TRAphoto.jpg,0", &t, false);
}

TEST_F(IGCTest, WrittenTrackReadsBackWithItsSettings) {
  TVolGPS t(nullptr);
  Llena(t, 12);
  const int nombrado = Registra_Campo("IGCTESTFIELD", "Test field", 0);
  Busca_o_Anyade_Campo(t.extensiones, 3, 3);
  t.extensiones.Add(TCampoPuntVol{nombrado, 39, 42});
  const std::string ruta = Temporal("ida.igc");
  const std::string texto = igctest::Escribe(t, ruta, false);
  EXPECT_NE(texto.find("LXQV FIELD:IGCTESTFIELD"), std::string::npos);
  EXPECT_NE(texto.find("\r\nI023638GSP3942>00\r\n"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("\nG"), std::string::npos);  // no G record

  TVolGPS r(nullptr);
  DString error;
  ASSERT_TRUE(igctest::Lee(r, ruta, &error)) << error.Text();
  EXPECT_STREQ(r.piloto.Text(), "Ana");
  EXPECT_STREQ(r.lugar.Text(), "Organya");
  EXPECT_STREQ(r.tipo_planeador.Text(), "Ozone");
  EXPECT_STREQ(r.id_planeador.Text(), "D-1");
  EXPECT_STREQ(r.id_competicion.Text(), "7");
  EXPECT_STREQ(r.clase_competicion.Text(), "Open");
  EXPECT_STREQ(r.segundo_tripulante.Text(), "Bea");
  EXPECT_STREQ(r.sensor_presion.Text(), "MS5611");
  EXPECT_STREQ(r.icono.Text(), "glider.bmp");
  EXPECT_STREQ(r.icono_3d.Text(), "glider.3ds");
  EXPECT_EQ(r.Color(), 0x123456u);
  EXPECT_EQ(r.ancho, 3);
  EXPECT_DOUBLE_EQ(r.ancho_metros, 12.5);
  EXPECT_STREQ(r.email.Text(), "a@b.c");
  EXPECT_STREQ(r.id_usuario.Text(), "u1");
  EXPECT_STREQ(r.polar.Text(), "1,2,3");
  EXPECT_STREQ(r.aterrizaje.Text(), "Field");
  EXPECT_STREQ(r.nombre_corto.Text(), "short");
  EXPECT_STREQ(r.descripcion.Text(), "line one\r\nline two");
  ASSERT_EQ(r.Num_Puntos(), 12);
  ASSERT_EQ(r.extensiones.Count(), 2);
  EXPECT_EQ(r.extensiones[0].campo, 3);
  EXPECT_EQ(r.extensiones[1].campo, nombrado);
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(r.puntos[i].posicion.lat, t.puntos[i].posicion.lat, 1.0 / 60000);
    EXPECT_NEAR(r.puntos[i].posicion.lon, t.puntos[i].posicion.lon, 1.0 / 60000);
    EXPECT_EQ(r.puntos[i].Segundos(), t.puntos[i].Segundos());
    EXPECT_EQ(r.puntos[i].Altitud_GPS().value_or(kAltitudSinDato), std::trunc(t.puntos[i].Altitud_GPS().value_or(kAltitudSinDato)));
    EXPECT_EQ(r.puntos[i].Altitud_Baro().value_or(kAltitudSinDato), std::trunc(t.puntos[i].Altitud_Baro().value_or(kAltitudSinDato)));
    EXPECT_NEAR(r.puntos[i].Velocidad().value_or(0.0f), 10.0, 1e-4);
  }
  const TDatosTramoTrack* s = r.puntos[5].Tramo();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->nombre.Text(), "leg A\r\nsecond line");
  EXPECT_EQ(s->color, 0xFF00);
  EXPECT_EQ(s->ancho, 4);
  EXPECT_EQ(s->estilo, 1);
  EXPECT_FLOAT_EQ(s->ancho_metros, 2.5f);
  EXPECT_EQ(r.puntos[8].conectado, 0);
  EXPECT_EQ(r.puntos[7].conectado, 1);
  ASSERT_NE(r.puntos[9].Adjuntos(), nullptr);
  EXPECT_STREQ(r.puntos[9].Adjuntos()->At(0)->Ruta().Text(), "photo.jpg");

  // Written again, the reread track gives the same text (its kept A line, I
  // record and header texts included) but for the extent of the rounded positions.
  const auto sin_caja = [](std::string s) {
    const size_t a = s.find("LXQV COORDBOX:");
    return s.erase(a, s.find('\n', a) - a);
  };
  EXPECT_EQ(sin_caja(igctest::Escribe(r, Temporal("vuelta.igc"), false)), sin_caja(texto));
}

TEST_F(IGCTest, WidthTwoWritesNoRecordAndHeaderOnlyStopsAtTheBox) {
  TVolGPS t(nullptr);
  Llena(t, 12);
  t.ancho = 2;
  const std::string ruta = Temporal("ancho.igc");
  EXPECT_EQ(igctest::Escribe(t, ruta, false).find("WIDTH:"), std::string::npos);
  TVolGPS r(nullptr);
  DString error;
  ASSERT_TRUE(r.Lee_IGC_Fichero(ruta.c_str(), error, nullptr, true));
  EXPECT_EQ(r.Num_Puntos(), 0);
  EXPECT_TRUE(r.extension.valida);
  // A count beyond ten million reserves nothing.
  TVolGPS g(nullptr);
  ASSERT_TRUE(Lee_Texto(g, std::string(kCabecera) + "LXQV POINTSCOUNT:20000000\r\n"));
  EXPECT_EQ(g.puntos.Capacity(), 0);
  // A credible count in a tiny file reserves what the file can hold.
  TVolGPS p(nullptr);
  ASSERT_TRUE(Lee_Texto(p, std::string(kCabecera) + "LXQV POINTSCOUNT:9999999\r\n"));
  EXPECT_LT(p.puntos.Capacity(), 100);
}

TEST_F(IGCTest, MemoryTextAndCancelledReading) {
  TVolGPS t(nullptr);
  Llena(t, 3000);
  const std::string ruta = Temporal("memoria.igc");
  const std::string texto = igctest::Escribe(t, ruta, true);
  TVolGPS m(nullptr);
  DString error;
  ASSERT_TRUE(m.Lee_IGC_Memoria(DString(texto.c_str()), error, nullptr)) << error.Text();
  EXPECT_EQ(m.Num_Puntos(), 3000);
  EXPECT_STREQ(m.texto_igc.Text(), texto.c_str());
  // The user cancels as soon as the reading has started.
  struct Cancela : TMonitorProc {
    void Start(int total) override {
      TMonitorProc::Start(total);
      Cancel();
    }
  } monitor;
  TVolGPS c(nullptr);
  EXPECT_FALSE(c.Lee_IGC_Fichero(ruta.c_str(), error, &monitor, false));
  EXPECT_STREQ(error.Text(), "ZarerADE 81");
  EXPECT_FALSE(c.Lee_IGC_Fichero((ruta + ".missing").c_str(), error, nullptr, false));
  EXPECT_EQ(std::string(error.Text()).rfind("ZarerADE 50", 0), 0u) << error.Text();
}

// A cancel the reading of the lines no longer hears (it looks at the monitor
// every thousand lines, and the last came before the cancel) is heard by what
// follows: the security record's second reading, the altitudes settled and the
// statistics, which take longer than the lines on a long log. The log opened
// anyway, after the user had pressed Cancel.
TEST_F(IGCTest, ACancelAfterTheLastLinesLookIsHeardBeforeTheTrackIsMade) {
  REQUIRE_TOOL("gzip");
  // Cancels when the `n`-th range starts: a packed log's first is its measure.
  struct CancelaEn : TMonitorProc {
    explicit CancelaEn(int n) : n(n) {}
    void Start(int total) override {
      TMonitorProc::Start(total);
      if (--n == 0) Cancel();
    }
    int n;
  };
  TVolGPS t(nullptr);
  Llena(t, 900);
  const std::string claro = Temporal("sin_firma.igc"), firmado = Temporal("firmado.igc");
  const std::string empaquetado = Temporal("sin_firma.igz");
  igctest::Escribe(t, claro, false);
  igctest::Escribe(t, firmado, true);
  ASSERT_EQ(std::system(("gzip -c '" + claro + "' > '" + empaquetado + "'").c_str()), 0);
  const struct {
    std::string ruta;
    int rango;  // the range of the points' reading
  } casos[] = {{claro, 1}, {firmado, 1}, {empaquetado, 2}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ruta);
    TVolGPS r(nullptr);
    DString error;
    ASSERT_TRUE(r.Lee_IGC_Fichero(c.ruta.c_str(), error, nullptr, false)) << error.Text();
    ASSERT_EQ(r.Num_Puntos(), 900);
    CancelaEn monitor(c.rango);
    TVolGPS cancelado(nullptr);
    EXPECT_FALSE(cancelado.Lee_Fichero(c.ruta.c_str(), error, &monitor, false));
    EXPECT_STREQ(error.Text(), "ZarerADE 81");
  }
}

TEST_F(IGCTest, CompressedFilesReadLikeText) {
  REQUIRE_TOOL("gzip");
  const std::string claro = Temporal("claro.igc");
  TVolGPS t(nullptr);
  Llena(t, 20);
  igctest::Escribe(t, claro, true);
  const std::string igz = Temporal("comprimido.igz");
  ASSERT_EQ(std::system(("gzip -c '" + claro + "' > '" + igz + "'").c_str()), 0);
  TVolGPS r(nullptr);
  DString error;
  ASSERT_TRUE(igctest::Lee(r, igz, &error)) << error.Text();
  EXPECT_EQ(r.Num_Puntos(), 20);
  EXPECT_EQ(r.Estado_Seguridad(), 1);
  // A damaged stream is an error, not an empty track.
  std::string malo = LeeBytes(igz);
  malo.resize(malo.size() / 2);
  EscribeBytes(igz, malo);
  TVolGPS m(nullptr);
  EXPECT_FALSE(igctest::Lee(m, igz, &error));
  EXPECT_FALSE(error.IsEmpty());
}

// NUL bytes before the G record: the record's digest covers the bytes as they
// are, and the text in memory, the file read in blocks and either of them
// compressed give one answer. Holding the text as a C string once cut it at the
// first NUL and then hashed past its end.
TEST_F(IGCTest, NulBytesBeforeTheRecordReadAlikeOnEveryPath) {
  REQUIRE_TOOL("gzip");
  TVolGPS t(nullptr);
  Llena(t, 12);
  std::string escrito = igctest::Escribe(t, Temporal("nul.igc"), false);
  escrito.insert(escrito.find("\r\nB") + 2, std::string("LXXXa\0b\0\r\n", 10));
  const auto firmado = [](const std::string& texto) {
    TContextoFirmaIGC* c = Inicia_Firma_IGC();
    Anyade_Firma_IGC(c, texto.data(), static_cast<int64_t>(texto.size()));
    DString g;
    Calcula_Registro_G(c, g);
    return texto + g.Text() + "\r\n";
  };
  std::string cambiado = firmado(escrito);
  cambiado[cambiado.find(std::string("b\0", 2))] = 'c';
  struct Caso {
    const char* que;
    std::string bytes;
    int puntos, seguridad;
  };
  const Caso casos[] = {
      // The smallest file found to reach it: the program's label with no digits.
      {"minimised", std::string("i\0\0`p\0\0Lqg_\x01\0\0F1\nGAKJERDZP", 26), 0, 0},
      {"own record over a NUL", firmado(escrito), 12, 1},
      {"a byte after the NUL changed", cambiado, 12, 0},
      {"foreign record", escrito + "GFOREIGN0123\r\n", 12, 2},
  };
  for (const Caso& c : casos) {
    const std::string claro = Temporal("nul_claro.igc");
    const std::string igz = Temporal("nul_comprimido.igc");
    EscribeBytes(claro, c.bytes);
    ASSERT_EQ(std::system(("gzip -c '" + claro + "' > '" + igz + "'").c_str()), 0);
    const std::string comprimido = LeeBytes(igz);
    for (int via = 0; via < 4; ++via) {
      SCOPED_TRACE(std::string(c.que) + " via " + std::to_string(via));
      TVolGPS r(nullptr);
      DString error;
      const bool leido = via == 0   ? r.Lee_IGC_Bytes(c.bytes, error, nullptr, false)
                         : via == 1 ? r.Lee_IGC_Bytes(comprimido, error, nullptr, false)
                         : via == 2 ? igctest::Lee(r, claro, &error)
                                    : igctest::Lee(r, igz, &error);
      ASSERT_TRUE(leido) << error.Text();
      EXPECT_EQ(r.Num_Puntos(), c.puntos);
      EXPECT_EQ(r.Estado_Seguridad(), c.seguridad);
      // A text with NUL bytes is never kept to be written back.
      EXPECT_TRUE(r.texto_igc.IsEmpty());
    }
  }
}

TEST_F(IGCTest, FileNames) {
  TVolGPS t(nullptr);
  t.Inserta_Punto(tracktest::Punto(2, 41, 100, 0), -1, false);
  t.puntos[0].Pon_Tiempo(TTemps(2005, 11, 25, 10, 0, 0));
  Config().Default_IGC_Name.Set("XABC");
  DString n;
  t.Nombre_Corto_IGC(n, 3);
  EXPECT_STREQ(n.Text(), "5BPXABC3");
  Config().Default_IGC_Name.Set("AB");
  t.Nombre_Corto_IGC(n, 12);
  EXPECT_STREQ(n.Text(), "5BPxABC");
  t.Nombre_Largo_IGC(n, 2);
  EXPECT_STREQ(n.Text(), "2005-11-25-QVP-AB-02");

  // A new recording takes the first number whose file is free.
  platform::ManualClock reloj(static_cast<int64_t>(TTemps(2024, 5, 6, 12, 0, 0).ToSeconds() * 1000));
  platform::ScopedClock instalado(reloj);
  const std::string carpeta = testenv::ScratchDir() + "grabaciones";
  std::filesystem::create_directories(carpeta);
  EXPECT_FALSE(TVolGPS::Nombre_Largo_IGC(n, carpeta.c_str()));
  EXPECT_EQ(std::string(n.Text()), carpeta + "/2024-05-06-QVP-AB-01.IGC");
  EscribeBytes(n.Text(), "x");
  EXPECT_FALSE(TVolGPS::Nombre_Largo_IGC(n, carpeta.c_str()));
  EXPECT_EQ(std::string(n.Text()), carpeta + "/2024-05-06-QVP-AB-02.IGC");
  Config().Default_IGC_Name.Set("xYYY");
}

// ---- The G record ----

TEST_F(IGCTest, OwnRecordVerifiesAndAChangedDigitIsReported) {
  TVolGPS t(nullptr);
  Llena(t, 30);
  const std::string ruta = Temporal("firmado.igc");
  const std::string texto = igctest::Escribe(t, ruta, true);
  ASSERT_GT(texto.size(), 41u);
  EXPECT_EQ(texto.compare(texto.size() - 41, 9, kEtiquetaFirmaIGC), 0);
  EXPECT_NE(texto.substr(texto.size() - 43, 2), "G\n");

  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  EXPECT_EQ(r.Estado_Seguridad(), 1);
  EXPECT_TRUE(r.Verifica_Firma_IGC());

  // The record split over several G lines verifies as well.
  std::string partido = texto;
  partido.insert(texto.size() - 16, "\r\nG");
  EscribeBytes(ruta, partido);
  TVolGPS p(nullptr);
  ASSERT_TRUE(igctest::Lee(p, ruta));
  EXPECT_EQ(p.Estado_Seguridad(), 1);

  std::string cambiado = texto;
  const size_t b = cambiado.find("\r\nB") + 10;
  cambiado[b] = cambiado[b] == '1' ? '2' : '1';
  EscribeBytes(ruta, cambiado);
  std::string log;
  {
    TRegistraGPS registro("igc_test_log.txt");
    TVolGPS m(nullptr);
    ASSERT_TRUE(igctest::Lee(m, ruta));
    EXPECT_EQ(m.Estado_Seguridad(), 0);
    EXPECT_EQ(m.Num_Puntos(), 30);
  }
  DString camino("igc_test_log.txt");
  PathInProgramDir(camino, true);
  log = LeeBytes(camino.Text());
  EXPECT_NE(log.find("Detected modified Tarvolin IGC file " + ruta + " " + kEtiquetaFirmaIGC), std::string::npos)
      << log;

  // A record of the older tag never verifies.
  std::string antiguo = texto;
  antiguo.replace(texto.size() - 41, 9, kEtiquetaFirmaIGCAntigua);
  EscribeBytes(ruta, antiguo);
  TVolGPS v(nullptr);
  ASSERT_TRUE(igctest::Lee(v, ruta));
  EXPECT_EQ(v.Estado_Seguridad(), 0);
}

TEST_F(IGCTest, InstrumentSignedFileSavesBackUnchangedUntilEdited) {
  REQUIRE_SHARED_TESTDATA();
  const std::string fuente = testenv::SharedTestdata() + "gpsbabel/track/92GV66G1.igc";
  const std::string original = LeeBytes(fuente);
  TVolGPS t(nullptr);
  ASSERT_TRUE(igctest::Lee(t, fuente));
  EXPECT_EQ(t.Estado_Seguridad(), 2);
  EXPECT_EQ(igctest::Escribe(t, Temporal("igual.igc"), true), original);

  // The warning refused: nothing changes.
  TVolGPS::aviso_perder_firma = [](TVolGPS&) { return false; };
  EXPECT_FALSE(t.Prepara_Edicion_IGC());
  EXPECT_EQ(t.Estado_Seguridad(), 2);
  // Accepted: the foreign record goes, the edit stays and our own record closes
  // the file.
  TVolGPS::aviso_perder_firma = [](TVolGPS&) { return true; };
  EXPECT_TRUE(t.Prepara_Edicion_IGC());
  TVolGPS::aviso_perder_firma = nullptr;
  EXPECT_EQ(t.Estado_Seguridad(), 0);
  t.piloto = "Someone Else";
  const std::string ruta = Temporal("editado.igc");
  const std::string editado = igctest::Escribe(t, ruta, true);
  EXPECT_NE(editado.find("HFPLTPilot:Someone Else"), std::string::npos);
  EXPECT_EQ(editado.find(original.substr(original.find("\nG") + 1, 20)), std::string::npos);
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  EXPECT_EQ(r.Estado_Seguridad(), 1);
  EXPECT_STREQ(r.piloto.Text(), "Someone Else");

  // An edit marked on the track without asking first still wins over the kept
  // text: the save writes the edited track.
  TVolGPS m(nullptr);
  ASSERT_TRUE(igctest::Lee(m, fuente));
  m.lugar = "Elsewhere";
  m.Marca_Modificado();
  EXPECT_NE(igctest::Escribe(m, ruta, true).find("HFSITSite:Elsewhere"), std::string::npos);
}

TEST_F(IGCTest, EditedSignedTrackGetsANewRecordThatVerifies) {
  TVolGPS t(nullptr);
  Llena(t, 20);
  const std::string ruta = Temporal("cortado.igc");
  igctest::Escribe(t, ruta, true);
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  r.Borra_Puntos([](int i) { return i < 5; });
  r.Cambia_Seguridad(1);
  EXPECT_STREQ(r.firma.Text(), kFirmaPendienteIGC);
  EXPECT_EQ(r.Estado_Seguridad(), 1);
  igctest::Escribe(r, ruta, true);
  TVolGPS v(nullptr);
  ASSERT_TRUE(igctest::Lee(v, ruta));
  EXPECT_EQ(v.Num_Puntos(), 15);
  EXPECT_EQ(v.Estado_Seguridad(), 1);
}

// ---- gpsbabel as the reference ----

// gpsbabel takes any fix earlier than the one before for the next day; the
// program does so only for a fix more than 23 hours earlier (midnight UTC), so a
// logger's short step back keeps its date. From such a fix on the two differ by
// whole days.
void Compara(const TVolGPS& t, const std::vector<igctest::FijoBabel>& b, bool presion, const std::string& que) {
  ASSERT_EQ(static_cast<size_t>(t.puntos.Count()), b.size()) << que;
  bool dia_extra = false;
  for (size_t i = 0; i < b.size(); ++i) {
    const TPuntVol& p = t.puntos[static_cast<int>(i)];
    if (i > 0 && p.Tiempo() < t.puntos[static_cast<int>(i) - 1].Tiempo()) dia_extra = true;
    ASSERT_NEAR(p.posicion.lat, b[i].lat, 1.5e-6) << que << " point " << i;
    ASSERT_NEAR(p.posicion.lon, b[i].lon, 1.5e-6) << que << " point " << i;
    if (dia_extra) {
      ASSERT_EQ(std::fmod(b[i].segundos - p.Segundos(), 86400.0), 0.0) << que << " point " << i;
    } else {
      ASSERT_EQ(p.Segundos(), b[i].segundos) << que << " point " << i;
    }
    const float alt = presion ? p.Altitud_Baro().value_or(kAltitudSinDato) : p.Altitud_GPS().value_or(kAltitudSinDato);
    if (!std::isnan(b[i].alt)) {
      ASSERT_EQ(alt, b[i].alt) << que << " point " << i;
    }
  }
}

TEST_F(IGCTest, EveryTestFileReadsLikeGpsbabel) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("gpsbabel");
  int comparados = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(testenv::SharedTestdata())) {
    const std::string ruta = e.path().string();
    if (!e.is_regular_file() || !HasExtension(ruta.c_str(), "igc")) continue;
    std::vector<igctest::FijoBabel> presion, gnss;
    if (!igctest::Lee_Con_Gpsbabel(ruta, presion, gnss)) continue;
    TVolGPS t(nullptr);
    DString error;
    ASSERT_TRUE(igctest::Lee(t, ruta, &error)) << ruta << ": " << error.Text();
    if (!presion.empty()) Compara(t, presion, true, ruta + " (pressure)");
    if (!gnss.empty()) Compara(t, gnss, false, ruta + " (GNSS)");
    ++comparados;
  }
  EXPECT_GE(comparados, 15);
}

TEST_F(IGCTest, GpsbabelReadsOurFileBack) {
  REQUIRE_TOOL("gpsbabel");
  TVolGPS t(nullptr);
  Llena(t, 40);
  // Across midnight UTC, with a break and a segment record on the way.
  for (int i = 0; i < 40; ++i) t.puntos[i].Pon_Segundos(TTemps(2024, 6, 30, 23, 59, 30).ToSeconds() + i * 2);
  const std::string ruta = Temporal("babel.igc");
  igctest::Escribe(t, ruta, true);
  std::vector<igctest::FijoBabel> presion, gnss;
  ASSERT_TRUE(igctest::Lee_Con_Gpsbabel(ruta, presion, gnss));
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  Compara(r, presion, true, "pressure");
  Compara(r, gnss, false, "GNSS");
  EXPECT_EQ(presion.back().segundos - presion.front().segundos, 78);
}

TEST(RegistroI, NamedCodesAndBadEntries) {
  Vector<int> nombrados;
  const int a = Registra_Campo("IGCTESTA", "A", 0);
  nombrados.Add(a);
  Vector<TCampoPuntVol> l;
  // Entries: ground speed, named field 00, named 05 (unknown), columns inside the
  // fixed part (left out), and a count beyond the line.
  Lee_Registro_I_IGC(l, "I053638GSP3942>004345>052034XXX", &nombrados);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l[0].campo, 3);
  EXPECT_EQ(l[1].campo, a);
  EXPECT_EQ(l[2].campo, -1);
  Lee_Registro_I_IGC(l, "I053638GSP3942>00", nullptr);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l[1].campo, -1);
}

}  // namespace

namespace {

// Damaged copies of a written file (bytes changed, lines cut, line breaks moved)
// read without harm: a result and, for a failure, an error text.
TEST(IGCFuzz, DamagedFilesReadWithoutHarm) {
  elemtest::CargaEntorno();
  TVolGPS t(nullptr);
  Llena(t, 60);
  Busca_o_Anyade_Campo(t.extensiones, 3, 3);
  const std::string texto = igctest::Escribe(t, Temporal("fuzz.igc"), true);
  uint32_t semilla = 12345;
  const auto azar = [&semilla](uint32_t n) {
    semilla = semilla * 1103515245u + 12345u;
    return (semilla >> 8) % n;
  };
  const char kRaros[] = {'\r', '\n', ':', ',', '-', 'B', 'L', 'G', 'H', 'I', '\0', '\xff', '9', ' '};
  for (int vuelta = 0; vuelta < 300; ++vuelta) {
    std::string m = texto;
    const int cambios = 1 + static_cast<int>(azar(8));
    for (int k = 0; k < cambios; ++k) {
      const size_t at = azar(static_cast<uint32_t>(m.size()));
      switch (azar(3)) {
        case 0: m[at] = kRaros[azar(sizeof kRaros)]; break;
        case 1: m.erase(at, azar(40)); break;
        default: m.insert(at, std::string(1, kRaros[azar(sizeof kRaros)])); break;
      }
    }
    TVolGPS r(nullptr);
    DString error;
    if (!r.Lee_IGC_Memoria(DString(m.c_str()), error, nullptr)) {
      EXPECT_FALSE(error.IsEmpty());
    }
  }
}

}  // namespace

namespace {

// Every extension a point keeps comes back as written (the airspeed is written
// with the code IAS), in the IGC unit of its
// kind (speeds in whole km/h, vertical speed in signed tenths of m/s, angles in
// degrees, temperature, satellites, distance in metres).
TEST(IGCExtensiones, PointValuesRoundTrip) {
  elemtest::CargaEntorno();
  TVolGPS t(nullptr);
  struct Campo {
    int id, ancho;
  };
  const Campo campos[] = {{3, 3}, {4, 3}, {10, 4}, {9, 3}, {8, 3}, {16, 3}, {11, 3}, {13, 2}};
  for (const Campo& c : campos) {
    TCampoPuntVol e;
    e.campo = c.id;
    e.col_inicio = t.extensiones.Count() == 0 ? 36 : t.extensiones[t.extensiones.Count() - 1].col_fin + 1;
    e.col_fin = e.col_inicio + c.ancho - 1;
    t.extensiones.Add(e);
  }
  for (int i = 0; i < 5; ++i) {
    TPuntVol* p = tracktest::Punto_Metros(i * 30.0, 0, 800, i);
    p->Pon_Velocidad(10.0f + i * 2.5f);          // 36, 45, 54 ... km/h
    p->Pon_Velocidad_Aire(12.5f);                // 45 km/h
    p->vario = i % 2 ? -1.5f : 2.3f;          // tenths with a sign
    p->Pon_Viento_Direccion(90 * i);
    p->Pon_Viento_Velocidad(5.0f);               // 18 km/h
    p->Pon_Rumbo(45.0f * i);
    p->Pon_Temperatura(21.0f);
    p->satelites = static_cast<int8_t>(7 + i);
    t.Inserta_Punto(p, -1, false);
  }
  const std::string ruta = Temporal("extensiones.igc");
  const std::string texto = igctest::Escribe(t, ruta, false);
  EXPECT_NE(texto.find("\r\nI083638GSP3941IAS4245VAR4648WDI4951WVE5254HDT5557TMP5859SIU\r\n"), std::string::npos)
      << texto;
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, ruta));
  ASSERT_EQ(r.Num_Puntos(), 5);
  ASSERT_EQ(r.extensiones.Count(), 8);
  for (int i = 0; i < 5; ++i) {
    const TPuntVol& a = t.puntos[i];
    const TPuntVol& b = r.puntos[i];
    EXPECT_NEAR(b.Velocidad().value_or(0.0f), a.Velocidad().value_or(0.0f), 1e-4) << i;
    EXPECT_NEAR(b.Velocidad_Aire(), a.Velocidad_Aire(), 1e-4) << i;
    EXPECT_NEAR(b.vario, a.vario, 1e-4) << i;
    EXPECT_EQ(b.Viento_Direccion(), a.Viento_Direccion()) << i;
    EXPECT_NEAR(b.Viento_Velocidad(), a.Viento_Velocidad(), 1e-4) << i;
    EXPECT_NEAR(b.Rumbo().value_or(-1.0f), a.Rumbo().value_or(-1.0f), 1e-4) << i;
    EXPECT_NEAR(b.Temperatura(), a.Temperatura(), 1e-4) << i;
    EXPECT_EQ(b.satelites, a.satelites) << i;
  }
}

}  // namespace

namespace {

// A task declared in C records becomes the track's route and is written back in
// the same place.
TEST(IGCTarea, CRecordsRoundTripThroughTheRoute) {
  REQUIRE_SHARED_TESTDATA();
  elemtest::CargaEntorno();
  const std::string fuente = testenv::SharedTestdata() + "gpsbabel/track/27GLQKF3.igc";
  TVolGPS t(nullptr);
  ASSERT_TRUE(igctest::Lee(t, fuente));
  auto* ruta = dynamic_cast<TRuta*>(t.tarea);
  ASSERT_NE(ruta, nullptr);
  EXPECT_GE(ruta->Num_Balizas(), 2);
  t.Borra_Firma_IGC();
  const std::string salida = Temporal("tarea.igc");
  const std::string escrito = igctest::Escribe(t, salida, true);
  const std::string original = LeeBytes(fuente);
  // Every turn point of the declaration comes back with its position (the empty
  // take-off and landing entries are no points).
  std::vector<std::string> puntos;
  for (size_t a = original.find("\nC"); a != std::string::npos; a = original.find("\nC", a + 1))
    puntos.push_back(original.substr(a + 1, 18));
  ASSERT_GT(puntos.size(), 2u);
  for (size_t i = 1; i < puntos.size(); ++i) {
    if (puntos[i] == "C0000000N00000000E") continue;
    EXPECT_NE(escrito.find("\nC" + puntos[i].substr(1)), std::string::npos) << puntos[i];
  }
  TVolGPS r(nullptr);
  ASSERT_TRUE(igctest::Lee(r, salida));
  ASSERT_NE(dynamic_cast<TRuta*>(r.tarea), nullptr);
  EXPECT_EQ(dynamic_cast<TRuta*>(r.tarea)->Num_Balizas(), ruta->Num_Balizas());
  EXPECT_EQ(r.Estado_Seguridad(), 1);
}

}  // namespace
