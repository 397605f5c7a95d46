// One waypoint: its line forms (own W/w/t lines, compact m line, OziExplorer
// line), style defaults, proximity radius, fields, menu and link.
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "tests/common/wait.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/idioma.h"
#include "services/shell_hooks.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

class BalizaTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// A waypoint whose style is the defaults in every respect.
void Estilo_Neutro(TBaliza& b) {
  // A new waypoint takes its symbol from the settings, which alone would make its style count as
  // its own, so the symbol is cleared along with the radius.
  b.Pon_Simbolo("");
  b.radio = 0;
}

// With `estilo` false the result is the W line alone; with true, the w and t lines follow it when
// the waypoint has a style or font of its own.
std::string Linea(const TBaliza& b, bool estilo = true, int sistema = 1) {
  DString out;
  b.Escribe_Linea_WPT(out, sistema, -1, estilo);
  return out.Text();
}

TEST_F(BalizaTest, WLineNamesAltitudesAndComments) {
  struct Case {
    const char* name;
    const char* comment;
    float altitude;
    const char* written_name;
    const char* read_name;
    const char* read_comment;
  };
  // Names are padded with underscores to six characters: "AB" becomes "AB____", and an empty name
  // six underscores. Longer names are kept whole, and a blank inside is written as an underscore
  // and read back as a blank. The accented letter is one byte here, so "Caf\xE9" gets two
  // underscores. A tab or a CR LF pair in a comment comes back as one blank.
  const Case cases[] = {
      {"AB", "", 100, "AB____", "AB", ""},
      {"", "one two", 0, "______", "", "one two"},
      {"Long name", "several words\there", 5, "Long_name", "Long name", "several words here"},
      // Texts that would end or cut the line: ';' and line breaks are replaced.
      {"A;B", "x;y\r\nz", 1, "A,B___", "A,B", "x,y z"},
      {"Caf\xE9", "\x80 5", -5000, "Caf\xE9__", "Caf\xE9", "\x80 5"},
  };
  for (const Case& c : cases) {
    TBaliza b;
    b.nombre = c.name;
    b.comentario = c.comment;
    b.posicion.lat = 41.5;
    b.posicion.lon = -2.25;
    b.posicion.altitud = c.altitude;
    const std::string line = Linea(b, false);
    // rfind from position 0 looks only at the start of the line, so this checks the beginning, not
    // just the presence, of the name field.
    EXPECT_EQ(line.rfind(std::string("W  ") + c.written_name + " ", 0), 0u) << line;
    EXPECT_EQ(line.find(';'), std::string::npos);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // The -5000 of the last case is written as -9999, the format's mark for no altitude.
    if (c.altitude <= -1000) {
      EXPECT_NE(line.find(" -9999.000000 "), std::string::npos) << line;
    }

    DString read = line.c_str();
    read.TrimLineBreaks();
    read.TrimBlanks();  // as the file's line reader gives it
    TBaliza back;
    DString error;
    ASSERT_TRUE(back.Lee_Linea_W(read, -1, error, 1)) << line;
    EXPECT_STREQ(back.nombre.Text(), c.read_name);
    EXPECT_STREQ(back.comentario.Text(), c.read_comment);
    EXPECT_NEAR(back.posicion.lat, 41.5, 1e-9);
    EXPECT_NEAR(back.posicion.lon, -2.25, 1e-9);
  }
}

TEST_F(BalizaTest, WLineReaderForms) {
  TBaliza b;
  DString error;
  // Seven fields: every index moves by one, no altitude or comment.
  ASSERT_TRUE(b.Lee_Linea_W("W x Seven A 41.0000000000\xC2\xBAN 2.0000000000\xC2\xBA" "E d", -1, error, 1));
  EXPECT_STREQ(b.nombre.Text(), "Seven");
  // VOID in the name's place reads as an empty name. The literal is split before the E because E
  // is a hex digit and would otherwise be taken into the \xBA escape; N is not one, so it can
  // follow directly.
  ASSERT_TRUE(b.Lee_Linea_W("W  VOID A 41.1\xC2\xBAN 2.1\xC2\xBA" "E 27-MAR-62 00:00:00 12.5 c", -1, error, 1));
  EXPECT_STREQ(b.nombre.Text(), "");
  EXPECT_FLOAT_EQ(b.posicion.altitud, 12.5f);
  EXPECT_FALSE(b.Lee_Linea_W("W  few A 41 2", -1, error, 1));
  EXPECT_STREQ(error.Text(), "Error in WPT file");
  // The twentieth field keeps the rest of the line as it stands.
  std::string many = "W  n A 41\xC2\xBAN 2\xC2\xBA" "E d t 1";
  // Eight fields stand before these, so w0 to w11 are fields 9 to 20. The twentieth starts at w11
  // and keeps the repeated blanks of the tail.
  for (int i = 0; i < 12; ++i) many += " w" + std::to_string(i);
  many += "   tail  end";
  ASSERT_TRUE(b.Lee_Linea_W(many.c_str(), -1, error, 1));
  EXPECT_STREQ(b.comentario.Text(), "w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11   tail  end");
}

// The W line's date and time fields carry the waypoint's time (a file's
// waypoint date, a GPX time) and read it back; a waypoint without one keeps
// the fixed fields and reads back without. A new waypoint has no altitude and
// is written with the format's -9999.
TEST_F(BalizaTest, WLineCarriesTheWaypointsTimeAndNoAltitude) {
  struct Caso {
    TTemps tiempo;
    const char* campos;
  };
  // The second time falls on the same day as the fixed date, 27 March 1962. The four-digit year
  // and the hour set it apart from the "27-MAR-62 00:00:00" of a waypoint without time, which must
  // read back as no time.
  for (const Caso& c : {Caso{TTemps(2010, 2, 24, 10, 26, 0), " 24-FEB-2010 10:26:00 "},
                        Caso{TTemps(1962, 3, 27, 23, 59, 59), " 27-MAR-1962 23:59:59 "},
                        Caso{TTemps(), " 27-MAR-62 00:00:00 "}}) {
    TBaliza b;
    EXPECT_FALSE(b.Tiene_Altitud());
    b.nombre = "Hut";
    b.posicion.lat = 41.5;
    b.posicion.lon = -2.25;
    b.tiempo = c.tiempo;
    const std::string line = Linea(b, false);
    EXPECT_NE(line.find(std::string(c.campos) + "-9999.000000 "), std::string::npos) << line;
    DString read = line.c_str();
    read.TrimLineBreaks();
    TBaliza back;
    // A time set beforehand shows that the reader clears it when the line carries the fixed date.
    back.tiempo = TTemps(2000, 1, 1);
    DString error;
    ASSERT_TRUE(back.Lee_Linea_W(read, -1, error, 1)) << line;
    EXPECT_TRUE(back.tiempo == c.tiempo) << line;
    EXPECT_FALSE(back.Tiene_Altitud());
  }
}

TEST_F(BalizaTest, StyleLineOnlyWhenTheStyleIsOwn) {
  TBaliza b;
  Estilo_Neutro(b);
  EXPECT_EQ(Linea(b).find("\nw "), std::string::npos);
  // Even a radius of 0.0002 makes the style the waypoint's own. The w line then starts with an
  // empty symbol, text position 0 and scale -1.0.
  b.radio = 0.0002f;
  EXPECT_NE(Linea(b).find("\r\nw ,0,-1.0,"), std::string::npos);
  TBaliza nueva;  // a new waypoint takes the symbol "Waypoint" of the settings
  EXPECT_NE(Linea(nueva).find("\r\nw Waypoint,"), std::string::npos);
  Estilo_Neutro(nueva);
  nueva.etiqueta = TBaliza::kEtiquetaDefecto | 0xC0;  // bits 6 and 7 do not count
  EXPECT_EQ(Linea(nueva).find("\nw "), std::string::npos);
}

TEST_F(BalizaTest, StyleLineReadsBack) {
  TBaliza b;
  b.Pon_Simbolo("Summit");
  b.posicion_texto = 3;
  b.escala_maxima = 500;
  b.color_fondo = 0x123456;
  b.color_texto = 0xFF;
  b.texto_transparente = 0;
  b.etiqueta = 0x0D;
  // The comma also separates the fields of the w line, so the link must come back whole, with its
  // semicolon and percent sign.
  b.enlace = "https://example.org/a;b,c%d";
  b.radio = 250;
  b.id_base_datos = "K17";
  TLogFont font;
  font.SetFace("Liberation Sans");
  font.height = 14;
  font.weight = 700;
  b.Pon_Fuente(font);
  const std::string lines = Linea(b);
  // The search includes the line break before the letter, so a "w " inside a name or comment does
  // not match; adding 2 steps over CR LF to the letter itself.
  const size_t w = lines.find("\r\nw ") + 2;
  const size_t t = lines.find("\r\nt ") + 2;
  ASSERT_NE(w, std::string::npos);
  // Taking everything from t to the end also checks that the t line is the last one written.
  EXPECT_EQ(lines.substr(t), "t \"Liberation Sans\",14,0,0,0, 700\r\n");
  TBaliza back;
  // The piece from w to t, less the 2 bytes of CR LF, is the w line as a reader would hand it
  // over.
  back.Lee_Linea_Estilo(lines.substr(w, t - 2 - w).c_str());
  EXPECT_STREQ(back.nombre_simbolo.Text(), "Summit");
  EXPECT_EQ(back.posicion_texto, 3);
  EXPECT_FLOAT_EQ(back.escala_maxima, 500);
  EXPECT_EQ(back.color_fondo, 0x123456u);
  EXPECT_EQ(back.color_texto, 0xFFu);
  EXPECT_EQ(back.texto_transparente, 0);
  EXPECT_EQ(back.etiqueta, 0x0D);
  EXPECT_STREQ(back.enlace.Text(), "https://example.org/a;b,c%d");
  EXPECT_FLOAT_EQ(back.radio, 250);
  EXPECT_STREQ(back.id_base_datos.Text(), "K17");

  // Three fields change symbol, text position and scale only; flags 0 mean the default.
  TBaliza partial;
  // This colour is preset so that a three-field line which touched it would show.
  partial.color_texto = 7;
  partial.Lee_Linea_Estilo("w Flag,2,100.7");
  EXPECT_STREQ(partial.nombre_simbolo.Text(), "Flag");
  EXPECT_EQ(partial.posicion_texto, 2);
  // The scale loses its fraction: 100.7 is read as 100.
  EXPECT_FLOAT_EQ(partial.escala_maxima, 100);
  EXPECT_EQ(partial.color_texto, 7u);
  partial.Lee_Linea_Estilo("w ,0,0,0,0,0,0");
  EXPECT_EQ(partial.etiqueta, TBaliza::kEtiquetaDefecto);
}

TEST_F(BalizaTest, CompactLine) {
  TBaliza b;
  DString error;
  ASSERT_TRUE(b.Lee_Linea_M("m,Hut,the hut,A,42.5\xC2\xBAN,1.5\xC2\xBA" "E,2100,Lodging,4", -1, error, 1));
  EXPECT_STREQ(b.nombre.Text(), "Hut");
  EXPECT_STREQ(b.comentario.Text(), "the hut");
  EXPECT_NEAR(b.posicion.lat, 42.5, 1e-9);
  EXPECT_FLOAT_EQ(b.posicion.altitud, 2100);
  EXPECT_STREQ(b.nombre_simbolo.Text(), "Lodging");
  EXPECT_EQ(b.posicion_texto, 4);
  // Five fields stop at the latitude, so the line is refused with the same error text as a bad W
  // line.
  EXPECT_FALSE(b.Lee_Linea_M("m,a,b,A,1", -1, error, 1));
  EXPECT_STREQ(error.Text(), "Error in WPT file");
}

TEST_F(BalizaTest, OziExplorerLine) {
  struct Case {
    const char* line;
    float altitude;
    int flags;
    int text_pos;
    bool own_font;
  };
  // The altitude, field 15, is in feet: 1000 gives 304.8 m and 10 gives 3.048 m, while -777 or a
  // missing field means none. Field 8 selects the flags: 3 and 4 give 0x05, 5 gives 0x04, 6 gives
  // 0x06. Field 12 places the text: 1, 3 and 2 become 1, 4 and 3, and without it the position is
  // 0. Only the row with size 8 and bold 1 gets a font of its own; size 6 without bold does not.
  const Case cases[] = {
      {"1,A,41.5,2.5,,0,1,3,0,65535,note", TBaliza::kSinAltitud, 0x05, 0, false},  // name with its symbol
      {"1,A,41.5,2.5,,0,1,4,0,65535,note,1,0,0,1000", 304.8f, 0x05, 1, false},
      {"1,A,41.5,2.5,,0,1,5,0,65535,note,3,0,0,-777,6,0", TBaliza::kSinAltitud, 0x04, 4, false},
      {"1,A,41.5,2.5,,0,1,6,0,65535,note,2,0,50,10,8,1", 3.048f, 0x06, 3, true},
  };
  for (const Case& c : cases) {
    TBaliza b;
    DString error;
    ASSERT_TRUE(b.Lee_Linea_Ozi(c.line, -1, error)) << c.line;
    EXPECT_STREQ(b.nombre.Text(), "A");
    EXPECT_STREQ(b.comentario.Text(), "note");
    EXPECT_NEAR(b.posicion.lat, 41.5, 1e-9);
    EXPECT_NEAR(b.posicion.altitud, c.altitude, 1e-3) << c.line;
    EXPECT_EQ(b.etiqueta, c.flags) << c.line;
    EXPECT_EQ(b.posicion_texto, c.text_pos) << c.line;
    EXPECT_EQ(b.Fuente() != nullptr, c.own_font) << c.line;
    EXPECT_EQ(b.texto_transparente, 0);
  }
  TBaliza b;
  DString error;
  ASSERT_TRUE(b.Lee_Linea_Ozi("1,A,41.5,2.5,,8,1,6,0,65535,note,2,0,50,10,8,1", -1, error));
  EXPECT_STREQ(b.nombre_simbolo.Text(), "Gas Station");  // the Garmin symbol number 8
  // Size 8 becomes height 16, and the 1 after it becomes weight 700.
  EXPECT_EQ(b.Fuente()->height, 16);
  EXPECT_EQ(b.Fuente()->weight, 700);
  EXPECT_FLOAT_EQ(b.radio, 50);
  EXPECT_FALSE(b.Lee_Linea_Ozi("1,A,41.5", -1, error));
  EXPECT_STREQ(error.Text(), "Error in OziExplorer waypoint format");
}

// Size 8 gives height 16 in the test above; at that rate these sizes would overflow an int, so the
// height stops at INT_MAX or INT_MIN.
TEST_F(BalizaTest, OziLineWithHugeFontSize) {
  TBaliza b;
  DString error;
  ASSERT_TRUE(b.Lee_Linea_Ozi("1,A,41.5,2.5,,8,1,6,0,65535,note,2,0,50,10,2147483647,1", -1, error));
  EXPECT_EQ(b.Fuente()->height, INT_MAX);
  ASSERT_TRUE(b.Lee_Linea_Ozi("1,A,41.5,2.5,,8,1,6,0,65535,note,2,0,50,10,-2147483648,1", -1, error));
  EXPECT_EQ(b.Fuente()->height, INT_MIN);
}

// Checks the order of precedence. Without a radius or attachments the result is 0; an attachment
// brings in the default from the settings; an own radius of 50 replaces that default; and clearing
// kVerCirculo gives 0 whatever else is set.
TEST_F(BalizaTest, ProximityRadius) {
  const double defecto = Config().Radio_Default_Balizas_Ruta.Value();
  TBaliza b;
  b.radio = 0;
  EXPECT_EQ(b.Radio_Proximidad(), 0.0);
  b.adjuntos = new TVecFitxCont(&b);
  b.adjuntos->Anyade("/tmp/sound.wav");
  EXPECT_EQ(b.Radio_Proximidad(), defecto);
  b.radio = 50;
  EXPECT_EQ(b.Radio_Proximidad(), 50.0);
  b.etiqueta &= ~TBaliza::kVerCirculo;
  EXPECT_EQ(b.Radio_Proximidad(), 0.0);
}

TEST_F(BalizaTest, FieldsReadAndAssigned) {
  TBaliza b;
  b.nombre = "N";
  b.comentario = "C";
  // Bits 0 and 5 are set, so of the three flag fields read below two give 1 and field 719 gives 0.
  b.etiqueta = 0x21;
  TValCampo v;
  ASSERT_TRUE(b.Retorna_Val_Campo_Global(701, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "N");
  ASSERT_TRUE(b.Retorna_Val_Campo_Global(718, v, false, false));
  EXPECT_EQ(v.valor, 1);
  ASSERT_TRUE(b.Retorna_Val_Campo_Global(719, v, false, false));
  EXPECT_EQ(v.valor, 0);
  ASSERT_TRUE(b.Retorna_Val_Campo_Global(724, v, false, false));
  EXPECT_EQ(v.valor, 1);
  // A scale of -1 is shown as a word from the language file, not as a number.
  b.escala_maxima = -1;
  ASSERT_TRUE(b.Retorna_Val_Campo_Global(706, v, false, false));
  EXPECT_STREQ(v.texto.Text(), LanguageText("Balizas", TBaliza::kTextoSiempre).Text());
  // An unknown id returns false and still fills the text, with an error wording.
  EXPECT_FALSE(b.Retorna_Val_Campo_Global(9999, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "Internal Error");

  TValCampo on(1, "1");
  ASSERT_TRUE(b.Asigna_Val_Campo(720, on));
  // Assigning the field adds 0x08 to 0x21 and leaves the other bits alone.
  EXPECT_EQ(b.etiqueta, 0x29);
  // The symbol is kept by name, so the picture's extension is dropped.
  TValCampo sym(0, "Summit.bmp");
  ASSERT_TRUE(b.Asigna_Val_Campo(703, sym));
  EXPECT_STREQ(b.nombre_simbolo.Text(), "Summit");
  // The caption for no symbol clears the name; it is not stored as a name.
  TValCampo none(0, LanguageText("Balizas", TBaliza::kTextoSinSimbolo).Text());
  ASSERT_TRUE(b.Asigna_Val_Campo(703, none));
  EXPECT_STREQ(b.nombre_simbolo.Text(), "");

  // Field 717 hands a list over: the waypoint owns it, the old one is let go.
  b.adjuntos = new TVecFitxCont(&b);
  TValCampo list;
  list.objeto = new TVecFitxCont(&b);
  ASSERT_TRUE(b.Asigna_Val_Campo(717, list));
  // The same pointer, not a copy, so the test must not delete the list afterwards.
  EXPECT_EQ(b.adjuntos, list.objeto);
}

// Keeps the menu's order, so a test can compare the whole menu as one list.
std::vector<int> Ids(const TVectorComandas& menu) {
  std::vector<int> ids;
  for (int i = 0; i < menu.Count(); ++i) ids.push_back(menu.At(i)->id);
  return ids;
}

// Links are offered only as web addresses; an attached program never is.
TEST_F(BalizaTest, MenuOffersOnlySafeTargets) {
  struct Case {
    const char* link;
    bool offered;
  };
  const Case cases[] = {{"https://example.org/x", true}, {"HTTP://example.org", true},   {"http://", false},
                        {"file:///etc/passwd", false},   {"/usr/bin/xterm", false},      {"javascript:x", false},
                        {"", false}};
  for (const Case& c : cases) {
    TBaliza b;
    b.enlace = c.link;
    TVectorComandas menu;
    b.Construye_Menu_Baliza(menu, false, false);
    const std::vector<int> ids = Ids(menu);
    // 583 is the command that opens the link; counting it also catches an entry added twice.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 583), c.offered ? 1 : 0) << c.link;
  }
  TBaliza b;
  b.adjuntos = new TVecFitxCont(&b);
  b.adjuntos->Anyade("/tmp/setup.exe");
  TVectorComandas menu;
  b.Construye_Menu_Baliza(menu, true, true);
  // The full list is compared, so an extra entry for the attached program would fail here.
  EXPECT_EQ(Ids(menu), (std::vector<int>{451, 452, 10, 455, 123, 10}));
}

int g_answer = 0;
// Stands in for the message window, so the test runs without a user: it gives back whatever
// g_answer holds, 6 for yes and 7 for no.
int Answer(void*, const char*, const char*, unsigned) { return g_answer; }

// The link goes to the URL handler as one argument, only after a yes.
TEST_F(BalizaTest, LinkOpensAfterConfirmationWithoutShell) {
  const std::string dir = testenv::ScratchDir();
  const std::string recorder = dir + "open_link.sh";
  // Records the number of arguments and the first one. The text goes to a temporary name and is
  // then renamed, so the wait below never sees a half-written opened.txt.
  elemtest::EscribeBytes(recorder, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + dir + "opened.tmp' && mv '" + dir +
                                       "opened.tmp' '" + dir + "opened.txt'\n");
  // The file is written as plain data and cannot be started until it has the execute permission.
  elemtest::Ejecuta("chmod +x '" + recorder + "'");
  Pon_Programa_Enlaces(recorder.c_str());
  MessageFunction old = SetMessageFunction(Answer);

  TBaliza b;
  // A shell would run the touch command and split the link at the & and the blank. The missing
  // file and the recorded count of 1 show that none of this happened.
  b.enlace = ("https://example.org/?q=$(touch " + dir + "pwned)&x=1 2").c_str();
  DString error;
  g_answer = 7;  // no
  EXPECT_FALSE(b.Abre_Enlace(error));
  // A no from the user returns false but is not an error, so the text stays empty; the refused
  // scheme further down does set one.
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_FALSE(elemtest::Existe(dir + "opened.txt"));
  g_answer = 6;  // yes
  EXPECT_TRUE(b.Abre_Enlace(error)) << error.Text();
  // The handler is not waited for: it runs on while the browser it starts does.
  EXPECT_TRUE(testenv::WaitUntil([&] { return elemtest::Existe(dir + "opened.txt"); }));
  EXPECT_EQ(elemtest::LeeBytes(dir + "opened.txt"), std::string("1|") + b.enlace.Text());
  EXPECT_FALSE(elemtest::Existe(dir + "pwned"));
  // g_answer is still yes here, so the refusal comes from the address and not from the answer.
  b.enlace = "file:///etc/passwd";
  EXPECT_FALSE(b.Abre_Enlace(error));
  EXPECT_FALSE(error.IsEmpty());

  // The message function and the link program hold for the whole process, so both are put back for
  // the tests that run later.
  SetMessageFunction(old);
  Pon_Programa_Enlaces("xdg-open");
}

}  // namespace
