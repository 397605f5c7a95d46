// The device waypoint, route and track sentences: readers with their errors, writers
// read back, and hostile names that must never break a sentence.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sentencias_dispositivo.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/iconos_garmin.h"
#include "geodesy/distancias.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"

namespace {

// Returns the sentence object it was given, so that a call can sit inside a reader's argument
// list. A refused text is a non-fatal failure, so the reader still runs afterwards. The tests pass
// one object again and again, and checks on `s` see just the last text read.
TSentenciaNMEA& Lee(TSentenciaNMEA& s, const char* texto) {
  TErrorPr e;
  EXPECT_TRUE(s.Lee(texto, e)) << texto;
  return s;
}

// The error a reader throws: its code and text.
template <class F>
std::pair<int, std::string> Error(F&& f) {
  // Only TErrorPr is turned into a value; any other exception goes on to gtest. If nothing is
  // thrown the result is -1 with an empty text, which matches neither of the codes 0 and 1
  // expected below, so a reader that wrongly accepts a sentence fails the comparison.
  try {
    f();
  } catch (const TErrorPr& e) {
    return {e.code, e.message.Text()};
  }
  return {-1, ""};
}

// The sentences' faults are the language's (English).
void Ingles() {
  DString error;
  // ASSERT leaves only this helper: after a failed Configure the calling test goes on, and its
  // message comparisons may then fail too.
  ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
}

// Allocates with new, and the tests never delete the result: each one is handed to a TBalizas
// through Anyade_Baliza. The altitude is always 812, so only names and position tell two of them
// apart.
TBaliza* Baliza(const char* nombre, double lat, double lon, const char* comentario = "") {
  auto* b = new TBaliza();
  b->nombre = nombre;
  b->comentario = comentario;
  b->posicion.lat = lat;
  b->posicion.lon = lon;
  b->posicion.altitud = 812;
  return b;
}

TEST(SentenciasDispositivo, WPL_MLR) {
  Ingles();
  TSentenciaNMEA s;
  TBaliza b;
  // The last word is cut by column, not by comma: "CASA  " is the padded name, "8" the symbol
  // letter, and the rest the comment. The padding and the three final dashes must not reach the
  // texts.
  Lee_WPL_MLR(Lee(s, "$GPWPL,4807.038,N,01131.000,W,CASA  8Mi comentario---"), b);
  EXPECT_STREQ(b.nombre.Text(), "CASA");
  EXPECT_STREQ(b.comentario.Text(), "Mi comentario");
  EXPECT_STREQ(b.nombre_simbolo.Text(), Nombre_Icono_Por_Letra('8').Text());
  EXPECT_NEAR(b.posicion.lon, -(11 + 31.0 / 60), 1e-12);
  // A receiver's accented letter (Windows-1252) keeps the columns: six characters of
  // name, the symbol, the comment.
  TBaliza acentos;
  Lee_WPL_MLR(Lee(s, "$GPWPL,4807.038,N,01131.000,W,CAF\xC9  8d\xE9j\xE0---"), acentos);
  EXPECT_STREQ(acentos.nombre.Text(), "CAF\xC3\x89");
  EXPECT_STREQ(acentos.nombre_simbolo.Text(), Nombre_Icono_Por_Letra('8').Text());
  EXPECT_STREQ(acentos.comentario.Text(), "d\xC3\xA9j\xC3\xA0");
  // Three refusals with code 1: no last word at all, a letter inside the latitude, and a last word
  // of nine characters, which is too short even though it holds a name and a symbol.
  const std::pair<int, std::string> errores[] = {
      Error([&] { Lee_WPL_MLR(Lee(s, "$GPWPL,4807.038,N,01131.000,W"), b); }),
      Error([&] { Lee_WPL_MLR(Lee(s, "$GPWPL,48x7.038,N,01131.000,W,CASA  8Mi"), b); }),
      Error([&] { Lee_WPL_MLR(Lee(s, "$GPWPL,4807.038,N,01131.000,W,CASA  8Mi"), b); }),
  };
  EXPECT_EQ(errores[0], std::make_pair(1, std::string("NMEA-MLR: Error in the WPL sentence")));
  EXPECT_EQ(errores[1], std::make_pair(1, std::string("NMEA-MLR: Position syntax Error")));
  EXPECT_EQ(errores[2], std::make_pair(1, std::string("NMEA-MLR: Error in the WPL sentence: last word too short")));

  DString out;
  // The three refused reads above were given this same `b`. Getting "Mi comentario" back from what
  // is written here also shows that they left its texts alone.
  Genera_WPL_MLR(b, out);
  TBaliza r;
  Lee_WPL_MLR(Lee(s, out.Text()), r);
  EXPECT_EQ(s.checksum_ok, 1);
  EXPECT_STREQ(r.nombre.Text(), "CASA");
  EXPECT_STREQ(r.comentario.Text(), "Mi comentario");
  EXPECT_STREQ(r.nombre_simbolo.Text(), b.nombre_simbolo.Text());
}

TEST(SentenciasDispositivo, PuntoTrackMLR) {
  Ingles();
  TSentenciaNMEA s;
  TPuntVol p;
  int n = 0;
  // A track point comes in a WPL sentence too, with everything packed in the last word: number 12,
  // validity A, altitude 850, then 09:38:02 on 16-03-05. The single altitude must fill both the
  // GPS and the barometric value.
  Lee_Punto_Track_MLR(Lee(s, "$GPWPL,4807.038,N,01131.000,E,P00012 A 000850 093802 160305"), p, n);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(p.validez, 'A');
  EXPECT_EQ(p.Altitud_GPS().value_or(kAltitudSinDato), 850);
  EXPECT_EQ(p.Altitud_Baro().value_or(kAltitudSinDato), 850);
  EXPECT_EQ(p.Tiempo(), TTemps(2005, 3, 16, 9, 38, 2));
  // A packed field cut before the year is refused, never read past its end.
  EXPECT_EQ(Error([&] { Lee_Punto_Track_MLR(Lee(s, "$GPWPL,4807.038,N,01131.000,E,P00012 A 000850 093802 1603"), p, n); }),
            std::make_pair(1, std::string("NMEA-MLR: Error in the WPL sentence: last word too short")));
  DString out;
  Genera_Punto_Track_MLR(p, true, out);
  // The last word written has a different form from the packed one read above, so the whole text
  // is compared, checksum included, instead of being read back.
  EXPECT_STREQ(out.Text(), "$GPWPL,4807.038,N,01131.000,E,EEEEEEFC*4C\r\n");
}

TEST(SentenciasDispositivo, RutasMLRyMagellan) {
  Ingles();
  TBalizas set;
  set.Anyade_Baliza(Baliza("ALFA", 40, -3), -1, false);
  set.Anyade_Baliza(Baliza("BRAVO", 41, -3), -1, false);
  TBalizas paradas(nullptr, 2);
  TRutaNMEA ruta;
  ruta.balizas = &paradas;
  TSentenciaNMEA s;
  // The stops are looked up by name in `set` and added to `paradas`. The padded "ALFA  " must
  // still match, the two empty places are skipped, and a repeated waypoint counts again: three
  // stops out of five places. The route name is made from the number, 07 giving "RTE07".
  Lee_RTE_MLR(Lee(s, "$GPRTE,2,1,C,07,ALFA  ,BRAVO,,ALFA,"), set, ruta);
  EXPECT_EQ(ruta.numero, 7);
  EXPECT_STREQ(ruta.nombre.Text(), "RTE07");
  EXPECT_EQ(ruta.total_sentencias, 2);
  ASSERT_EQ(paradas.Num_Balizas(), 3);
  EXPECT_STREQ(paradas.Retorna_Baliza(1)->nombre.Text(), "BRAVO");
  // Code 0, not 1: the sentence is well formed, but ZULU is not in `set`.
  EXPECT_EQ(Error([&] { Lee_RTE_MLR(Lee(s, "$GPRTE,1,1,C,07,ALFA,ZULU,,,"), set, ruta); }),
            std::make_pair(0, std::string("NMEA-MLR: Route waypoint not found")));
  // Nine fields end at the fourth stop: the fifth is read as missing.
  paradas.Vacia();
  Lee_RTE_MLR(Lee(s, "$GPRTE,1,1,C,07,ALFA,BRAVO,ALFA,BRAVO"), set, ruta);
  EXPECT_EQ(paradas.Num_Balizas(), 4);
  EXPECT_EQ(Error([&] { Lee_RTE_MLR(Lee(s, "$GPRTE,1,1,C,07,ALFA"), set, ruta); }),
            std::make_pair(1, std::string("NMEA-MLR: Error in the GPRTE sentence")));

  // Seven stops: two sentences of five and two.
  TBalizas larga(nullptr, 2);
  for (int i = 0; i < 7; ++i) larga.Anyade_Baliza(Baliza(i % 2 ? "ALFA" : "BRAVO", 40, -3), -1, false);
  ASSERT_EQ(Num_Sentencias_RTE_MLR(larga), 2);
  DString out;
  // The sentence index counts from 0 while the text counts from 1, so index 1 gives "2" in field
  // 2. The seven fields are the address, four header fields and the two stops left after the first
  // five.
  Genera_RTE_MLR(larga, 3, 1, out);
  Lee(s, out.Text());
  EXPECT_EQ(s.checksum_ok, 1);
  EXPECT_EQ(s.Num_Campos(), 7);
  EXPECT_STREQ(s.Campo(2), "2");
  EXPECT_STREQ(s.Campo(4), "03");

  paradas.Vacia();
  // With false, field 5 is the route name and the stops follow as pairs of name and symbol. With
  // true, as in the next read, the pairs start at field 5 itself.
  Lee_PMGNRTE(Lee(s, "$PMGNRTE,1,1,c,2,Ida,ALFA,a,BRAVO,a"), set, false, ruta);
  EXPECT_EQ(ruta.numero, 2);
  EXPECT_STREQ(ruta.nombre.Text(), "Ida");
  EXPECT_EQ(paradas.Num_Balizas(), 2);
  EXPECT_EQ(Error([&] { Lee_PMGNRTE(Lee(s, "$PMGNRTE,1,1,c,2,ALFA,NADA,a"), set, true, ruta); }),
            std::make_pair(0, std::string("NMEA-Mag: Route waypoint not found")));
  Genera_PMGNRTE(set, 4, out);
  Lee(s, out.Text());
  EXPECT_EQ(s.checksum_ok, 1);
  EXPECT_STREQ(out.Text(), (std::string("$PMGNRTE,1,1,c,4,ALFA,a,BRAVO,a*") + s.checksum_text.Text() + "\r\n").c_str());
  // The reader of the receiver's route sentences takes the stops back, symbols aside.
  paradas.Vacia();
  // `s` still holds the sentence written from `set`, which carries no route name, hence true. With
  // false, ALFA would be taken as the name of the route.
  Lee_PMGNRTE(s, set, true, ruta);
  ASSERT_EQ(paradas.Num_Balizas(), 2);
  EXPECT_STREQ(paradas.Retorna_Baliza(1)->nombre.Text(), "BRAVO");
}

TEST(SentenciasDispositivo, WaypointsMagellanYBrauniger) {
  Ingles();
  TSentenciaNMEA s;
  TBaliza b;
  // The altitude is in feet when its unit is F: 1000 ft are 304.8 m. The writer rounds to whole
  // metres, so the waypoint read back below has exactly 305.
  Lee_PMGNWPL(Lee(s, "$PMGNWPL,4807.038,N,01131.000,E,1000,F,CASA,Mi casa,a"), b);
  EXPECT_NEAR(b.posicion.altitud, 304.8, 1e-3);
  EXPECT_STREQ(b.nombre.Text(), "CASA");
  EXPECT_STREQ(b.comentario.Text(), "Mi casa");
  EXPECT_STREQ(b.nombre_simbolo.Text(), Nombre_Icono_Por_Codigo_Corto("a").Text());
  DString out;
  Genera_PMGNWPL(b, out);
  TBaliza r;
  Lee_PMGNWPL(Lee(s, out.Text()), r);
  EXPECT_EQ(r.posicion.altitud, 305);
  EXPECT_STREQ(r.comentario.Text(), "Mi casa");
  EXPECT_EQ(Error([&] { Lee_PMGNWPL(Lee(s, "$PMGNWPL,4807.038,N,01131.000,E,1000,F"), b); }).second,
            "NMEA-Mag: Error in the WPL sentence");

  // `b` still has the name CASA from the earlier reads: an empty name field must clear it, not
  // keep it.
  Lee_WPR(Lee(s, "$PBRWPR,4807.038,N,01131.000,E,,CUMBRE,1234"), b);
  EXPECT_STREQ(b.nombre.Text(), "");
  EXPECT_STREQ(b.comentario.Text(), "CUMBRE");
  EXPECT_EQ(b.posicion.altitud, 1234);
  // Here the sentence ends before the altitude, and the 1234 of the previous read must give way to
  // kSinAltitud.
  Lee_WPR(Lee(s, "$PBRWPR,4807.038,N,01131.000,E,CUMBRE"), b);
  EXPECT_EQ(b.posicion.altitud, TBaliza::kSinAltitud);

  b.nombre = "Cumbre";
  b.comentario = "Sur";
  b.posicion.altitud = 2345.6f;
  // Whatever the mode puts in field 6, it must be 17 characters wide, and 2345.6 m rounds to 2346.
  // The check after the loop sees the sentence of mode 2, which sends the comment alone: "Sur" and
  // 14 spaces.
  for (int modo : {0, 1, 2}) {
    Config().Mode_Sending_Names.Set(modo);
    Genera_WPR(b, out);
    Lee(s, out.Text());
    EXPECT_EQ(s.checksum_ok, 1);
    EXPECT_EQ(std::strlen(s.Campo(6)), 17u);
    EXPECT_STREQ(s.Campo(7), "2346");
  }
  EXPECT_STREQ(s.Campo(6), "Sur              ");
  // The setting outlives this test, so it goes back to 0 for those that run later.
  Config().Mode_Sending_Names.Set(0);
}

TEST(SentenciasDispositivo, TrackMagellan) {
  TSentenciaNMEA s;
  TPuntVol p;
  Lee_PMGNTRK(Lee(s, "$PMGNTRK,4807.038,N,01131.000,E,00850,M,093802.50,A,,160305"), p);
  EXPECT_EQ(p.Altitud_GPS().value_or(kAltitudSinDato), 850);
  EXPECT_EQ(p.Tiempo().year, 2005);
  EXPECT_FLOAT_EQ(p.Tiempo().seconds, 2.5f);
  DString out;
  Genera_PMGNTRK(p, out);
  TPuntVol r;
  Lee_PMGNTRK(Lee(s, out.Text()), r);
  // `p` holds 2.5 seconds, but the time read back is compared with the whole second 2.
  EXPECT_EQ(r.Tiempo(), TTemps(2005, 3, 16, 9, 38, 2));
  // Minutes written with three decimals can be off by 0.0005 / 60, about 0.0000083 degrees, which
  // this tolerance still admits.
  EXPECT_NEAR(r.posicion.lat, p.posicion.lat, 1e-5);
  // No time: the marker time.
  Lee_PMGNTRK(Lee(s, "$PMGNTRK,4807.038,N,01131.000,E,0,M"), r);
  EXPECT_EQ(r.Tiempo(), TTemps(1962, 3, 23, 23, 11, 23));
  // `r` held a full point from the read before. The altitude of 0 in this short sentence must end
  // as kAltitudSinDato, not as sea level.
  EXPECT_EQ(r.posicion.altitud, kAltitudSinDato);
}

// Two-digit years pivot at 80; damaged numbers saturate instead of overflowing (the
// sanitizers stop the run on an overflow).
TEST(SentenciasDispositivo, AnyosYNumerosDanyados) {
  struct Caso {
    const char* fecha;
    int anyo;
  } casos[] = {{"160399", 1999}, {"160380", 1980}, {"160379", 2079}, {"160300", 2000}, {"1603x9", 2000}};
  TSentenciaNMEA s;
  for (const Caso& c : casos) {
    TPuntVol p;
    Lee_PMGNTRK(Lee(s, (std::string("$PMGNTRK,4807.038,N,01131.000,E,00850,M,093802.50,A,,") + c.fecha).c_str()), p);
    EXPECT_EQ(p.Tiempo().year, c.anyo) << c.fecha;
    TTemps t;
    // Both readers must place the century alike: 80 gives 1980 and 79 gives 2079. A date that
    // Lee_Hora_Fecha refuses is not compared, since it gives no year; the track reader takes
    // "1603x9" as 2000.
    if (Lee_Hora_Fecha("093802", c.fecha, t)) {
      EXPECT_EQ(t.year, c.anyo) << c.fecha;
    }
  }
  TPuntVol p;
  Lee_PMGNTRK(Lee(s, "$PMGNTRK,4807.038,N,01131.000,E,1e300,M,093802.50,A,,16032147483647"), p);
  EXPECT_EQ(p.Tiempo().year, 2021);  // the two year digits are "21"
  // Nothing is checked after this read: it is enough that an altitude of "nan" neither throws nor
  // stops the run.
  Lee_PMGNTRK(Lee(s, "$PMGNTRK,4807.038,N,01131.000,E,nan,M,093802.50,A,,160305"), p);
  int n = 0;
  Lee_Punto_Track_MLR(Lee(s, "$GPWPL,4807.038,N,01131.000,E,P00012 A 000850 093802 160399"), p, n);
  EXPECT_EQ(p.Tiempo().year, 1999);
  // Numbers beyond the range of int stop at its limits, with or without an exponent, and a text
  // that is no number reads as 0.
  Lee(s, "$GPRTE,99999999999,-99999999999,c,1e40,x");
  EXPECT_EQ(s.Campo_Int(1), INT_MAX);
  EXPECT_EQ(s.Campo_Int(2), INT_MIN);
  EXPECT_EQ(s.Campo_Int(4), INT_MAX);
  EXPECT_EQ(s.Campo_Int(5), 0);
  // Adding a century to INT_MAX would overflow, so a value that is not a two-digit year must give
  // 2000.
  EXPECT_EQ(Anyo_Dos_Cifras(2147483647), 2000);
}

// Names and comments come from files: none may end a field or the sentence, or start
// another sentence (an MLR logger erases its tracks on "$PMLR,99,...").
TEST(SentenciasDispositivo, NombresHostilesNoRompenLaSentencia) {
  const char* hostil = "A,B*C$D\r\n$PMLR,99,00,02B5*00\r\n!~^\\";
  TBaliza b;
  b.nombre = hostil;
  b.comentario = hostil;
  TBalizas ruta(nullptr, 2);
  ruta.Anyade_Baliza(Baliza(hostil, 40, -3, hostil), -1, false);
  Config().Mode_Sending_Names.Set(0);
  std::vector<std::pair<DString, int>> salidas;  // sentence, expected field count
  DString out;
  // `out` is used again by each writer, so its sentence is stored before the next call. The
  // expected count includes the address: here four position fields and the name make 6. A comma
  // let through from the hostile text would raise it.
  Genera_WPL(b, out), salidas.push_back({out, 6});
  Genera_WPL_MLR(b, out), salidas.push_back({out, 6});
  Genera_RTE_MLR(ruta, 1, 0, out), salidas.push_back({out, 6});
  Genera_PMGNWPL(b, out), salidas.push_back({out, 10});
  Genera_PMGNRTE(ruta, 1, out), salidas.push_back({out, 7});
  Genera_WPR(b, out), salidas.push_back({out, 8});
  for (const auto& [texto, campos] : salidas) {
    EXPECT_EQ(texto.CountChar('$'), 1) << texto.Text();
    EXPECT_EQ(texto.CountChar('*'), 1) << texto.Text();
    EXPECT_EQ(texto.CountChar('\n'), 1) << texto.Text();
    TSentenciaNMEA s;
    Lee(s, texto.Text());
    EXPECT_EQ(s.checksum_ok, 1) << texto.Text();
    EXPECT_EQ(s.Num_Campos(), campos) << texto.Text();
  }
}

}  // namespace

namespace {

// A device that gives back the waypoints it holds.
class ProtocoloEco : public TProtocolo_Terminal {
 public:
  ProtocoloEco() : TProtocolo_Terminal("Eco", "ECO") {}
  // Hands out new copies, so `guardadas` stays intact for another download whatever becomes of
  // `salida`. The event, the port and the cancel flag are ignored, which lets the test pass
  // nullptr and a port it never opens.
  void Descarga_Balizas(TEventoGPS*, TBalizas& salida, TPuertoCom&, const TCancelacion&) override {
    for (int i = 0; i < guardadas.Num_Balizas(); ++i) {
      auto* b = new TBaliza();
      b->Copia(*guardadas.Retorna_Baliza(i));
      salida.Anyade_Baliza(b, -1, false);
    }
  }
  TBalizas guardadas;
};

// The upload check: a waypoint back within 10.0 m passes, one 10.05 m away or
// missing stops the order with the language texts.
TEST(VerificaBalizasEnviadas, DistanciaYAusencia) {
  geotest::CargaDatums();  // and the language texts
  ProtocoloEco eco;
  TBalizas enviadas;
  enviadas.Anyade_Baliza(Baliza("ALFA", 40, -3), -1, false);
  TPuertoCom puerto;
  TCancelacion cancel{0};
  // Replaces what the device holds with one ALFA, moved the given metres from the position sent.
  // Emptying first matters: an ALFA left from an earlier call could be the one compared.
  auto devuelta = [&](double metros) {
    eco.guardadas.Vacia();
    TBaliza* b = Baliza("ALFA", 40, -3);
    Punto_A_Distancia_Rumbo(enviadas.Retorna_Baliza(0)->posicion, b->posicion, 0.7, metros);
    eco.guardadas.Anyade_Baliza(b, -1, false);
  };
  devuelta(10.0);
  EXPECT_NO_THROW(eco.Verifica_Balizas_Enviadas(nullptr, enviadas, puerto, cancel));
  devuelta(10.05);
  const auto lejos = Error([&] { eco.Verifica_Balizas_Enviadas(nullptr, enviadas, puerto, cancel); });
  EXPECT_EQ(lejos.first, 0);
  // The last three characters, a decimal digit and "m)", are cut off before comparing, because
  // 10.05 may show as 10.0 or 10.1. The check below covers the "m)".
  EXPECT_EQ(lejos.second.substr(0, lejos.second.size() - 3),
            LanguageText("Comunicaciones", 33).Text() + std::string("\r\n(ALFA:err=10."));
  EXPECT_EQ(lejos.second.substr(lejos.second.size() - 2), "m)");
  eco.guardadas.Vacia();
  const auto falta = Error([&] { eco.Verifica_Balizas_Enviadas(nullptr, enviadas, puerto, cancel); });
  EXPECT_EQ(falta, std::make_pair(0, std::string("Waypoint ALFA not found in the device")));
}

}  // namespace
