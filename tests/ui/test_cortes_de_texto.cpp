// Every place that cuts a text at a length (string operations, line reads,
// device fields, table columns, plug-in and library buffers, dialog reads), fed a
// text whose cut falls inside a multi-byte character: what comes out is valid
// UTF-8 and the whole characters before the cut. One table over the layers, so
// that a new cut is one more row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "devices/aircotec_lineas.h"
#include "devices/garmin_registros.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "devices/texto_dispositivo.h"
#include "elements/baliza.h"
#include "elements/ruta.h"
#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/shared_library.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "tests/vector/dbf_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "ui/dialogos_simples.h"
#include "ui/dll_dialogos.h"
#include "vector/descarga_plugin.h"
#include "vector/pagina_codigos_dbf.h"
#include "vector/parser_dbf.h"
#include "vector/texto_plugin.h"

namespace {

// Characters of two and three bytes.
const std::string kE = "\xC3\xA9";        // e-acute, 0xE9 in Windows-1252
const std::string kZh = "\xD0\x96";       // Cyrillic Zhe, 0xC6 in Windows-1251
const std::string kEuro = "\xE2\x82\xAC";  // 0x80 in Windows-1252

// Repeats a whole text, so the count is in characters when s holds one: Veces(kEuro, 3) is 9
// bytes. A count of zero or less gives an empty text.
std::string Veces(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The last bytes of a text, for a message.
std::string Cola(const std::string& s) { return s.size() > 12 ? "..." + s.substr(s.size() - 12) : s; }

// Binary mode keeps "\r\n" exactly as given. The stream is a temporary that closes at the end of
// its statement, so the bytes are in the file before the caller opens the returned path.
std::string Fichero(const std::string& nombre, const std::string& contenido) {
  const std::string path = testenv::ScratchDir() + nombre;
  std::ofstream(path, std::ios::binary) << contenido;
  return path;
}

// A field of a sentence the program built.
std::string Campo(const DString& sentencia, int i) {
  TSentenciaNMEA s;
  TErrorPr e;
  // The marker matches no expected value, so a sentence that does not parse fails its row instead
  // of passing for a short field.
  return s.Lee(sentencia, e) ? s.Campo(i) : "(unreadable)";
}

// A one-column table of width 10 in a code page: by its language driver byte, or
// with a code page file.
std::string Tabla(const char* nombre, unsigned char ldid, const char* cpg) {
  std::string bytes = dbftest::Tabla({{"NAME", 'C', 10}}, {{"x"}});
  // Byte 29 of a DBF header is the language driver. It is patched in the finished bytes, before
  // they are written, and the cast is needed because 0xC9 does not fit a signed char.
  bytes[29] = static_cast<char>(ldid);
  const std::string path = Fichero(std::string(nombre) + ".dbf", bytes);
  // The code page file shares the table's base name. With a null cpg none is written, and the
  // driver byte alone has to select the code page.
  if (cpg != nullptr) Fichero(std::string(nombre) + ".cpg", cpg);
  return path;
}

// Takes the value through both conversions, into the column's code page and back. The UTF-8 row
// sends 11 bytes, of which "a" and three euros fill the column's 10 and the "x" is lost. In code
// page 1251 a Zhe is one byte, so 10 of the 12 fit, which come back as 20 bytes of UTF-8.
std::string Escribe_Y_Lee_DBF(const std::string& path, const std::string& valor) {
  TParserDBF t;
  DString error, v;
  if (!t.ReadDbfHeader(path.c_str(), error) || !t.WriteDbfField(0, 0, valor.c_str())) return "(not written)";
  t.ReadDbfField(0, 0, v);
  return v.Text();
}

class CortesDeTexto : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().Datum.Set(0);
  }
  void TearDown() override { dlgtest::Restaura_Botones(); }
};

TEST_F(CortesDeTexto, CadaCorteTerminaEnUnCaracterEntero) {
  // The window system holds on to the display, so the display is declared first and destroyed
  // last. Both outlive the loop below because the dialog row passes no window system of its own.
  platform::HeadlessDisplay pantalla;
  platform::WindowSystem ventanas(platform::ScreenModel{240, 320, 96}, pantalla);
  // The cut is stored as a function, so building the table runs none of them. They run one by one
  // in the loop, in table order, and sitio names the row in a failure.
  struct Caso {
    const char* sitio;
    std::function<std::string()> corta;
    std::string esperado;
  };
  // To write a row, place a wide character across the limit and expect the text before it. In the
  // first, "ab" and a euro are 5 bytes, and a cut at 4 would keep two of the euro's three, so "ab"
  // is left. In the Format row 997 letters and a euro make 1000 bytes, which leaves no room for
  // the terminator in a 1000-byte buffer.
  const std::vector<Caso> casos = {
      // ---- core: the string operations every other cut may use
      {"DString::AssignPrefix(text, n)",
       [] { DString t; t.AssignPrefix(("ab" + kEuro).c_str(), 4); return std::string(t.Text()); }, "ab"},
      {"DString::Substring", [] { return std::string(DString(("ab" + kEuro + "cd").c_str()).Substring(0, 4).Text()); },
       "ab"},
      {"DString::Format, its 1000-byte buffer",
       [] { DString t; t.Format("%s", (std::string(997, 'a') + kEuro + kEuro).c_str()); return std::string(t.Text()); },
       std::string(997, 'a')},
      // ---- services: line reads that keep the first max - 1 bytes
      {"TFicheroQJX::ReadLine, a maximum",
       [] {
         TFicheroQJX f;
         DString linea;
         if (!f.Abre(Fichero("linea.txt", "a" + kEuro + "b\r\n").c_str(), TFicheroQJX::kRead)) return std::string("?");
         // A maximum of 4 keeps 3 bytes: the "a" and two of the euro's three. The incomplete euro
         // goes too, leaving "a".
         f.ReadLine(linea, 4);
         return std::string(linea.Text());
       },
       "a"},
      {"TFicheroQJX::ReadLine, the default 19,999",
       [] {
         TFicheroQJX f;
         DString linea;
         // The euro takes bytes 19,998 to 20,000, so a limit of 19,999 falls before its last byte.
         const std::string texto = std::string(19997, 'a') + kEuro + "\r\nnext\r\n";
         if (!f.Abre(Fichero("larga.txt", texto).c_str(), TFicheroQJX::kRead)) return std::string("?");
         f.ReadLine(linea);
         return std::string(linea.Text());
       },
       std::string(19997, 'a')},
      {"language file line, 1,999",
       [] {
         TFicheroIdioma f;
         DString linea;
         // The same cut at this reader's own limit: the euro takes bytes 1,998 to 2,000 and the
         // limit is 1,999.
         const std::string texto = std::string(1997, 'a') + kEuro + "\r\n";
         if (!f.Abre(Fichero("idioma.txt", texto).c_str(), TFicheroQJX::kRead)) return std::string("?");
         f.ReadLine(linea);
         return std::string(linea.Text());
       },
       std::string(1997, 'a')},
      // ---- devices: ASCII sentences (folded before the cut) and Garmin's Windows-1252
      {"NMEA user text, n characters", [] { return std::string(Texto_Seguro((kE + kEuro + "x").c_str(), 2).Text()); },
       "e-"},
      {"NMEA waypoint upload name, 6",
       [] {
         TBaliza b;
         // Folding turns the euro into a single "-", so the name is exactly 6 characters. A cut at
         // 6 bytes made before folding would have split the euro and lost the dash.
         b.nombre = ("aaaaa" + kEuro).c_str();
         DString s;
         Genera_WPL(b, s);
         return Campo(s, 5);
       },
       "AAAAA-"},
      {"instrument waypoint text, 17",
       [] {
         TBaliza b;
         // Folded, the name has 18 characters and the last "e" is dropped. Before folding it is 20
         // bytes, and byte 17 is the first half of an accented letter. Unlike the WPL name, this
         // text keeps its lower case.
         b.nombre = (std::string(16, 'a') + kE + kE).c_str();
         DString s;
         Genera_WPR(b, s);
         return Campo(s, 6);
       },
       std::string(16, 'a') + "e"},
      {"Aircotec waypoint name, 11",
       [] {
         TBaliza b;
         b.nombre = (std::string(10, 'a') + kE + kE).c_str();
         b.posicion.lat = 45.0;
         b.posicion.lon = 6.0;
         std::string paquete;
         // The name is taken from its place in the packet, 11 bytes from offset 7. Folding has
         // made each accented letter one byte, so ten "A" and one "E" fill it.
         return Genera_Paquete_WP(b, paquete) ? paquete.substr(7, 11) : std::string("?");
       },
       std::string(10, 'A') + "E"},
      {"Garmin D100 name, 6",
       [] {
         TBaliza b, c;
         b.nombre = ("aaaaa" + kE + kE).c_str();
         // Written and read back, so the result shows what survives the record. Five letters and
         // two accented ones are 7 characters for 6 places, and the accent itself is folded away.
         Lee_Baliza_Garmin(100, Escribe_Baliza_Garmin(100, b), c);
         return std::string(c.nombre.Text());
       },
       "AAAAAE"},
      {"Garmin D201 route name, 20",
       [] {
         TRuta r, s;
         // In Windows-1252 the euro is one byte, so 19 letters and one euro fill the 20 places.
         // Here the euro comes back as a euro, where the D100 name folds its accents.
         r.Pon_Nombre((std::string(19, 'a') + kEuro + kEuro + ".rte").c_str());
         Lee_Cabecera_Ruta_Garmin(201, Escribe_Cabecera_Ruta_Garmin(201, r), s);
         return std::string(s.Nombre().Text());
       },
       std::string(19, 'A') + kEuro},
      {"Garmin D202 route name, 29",
       [] {
         TRuta r, s;
         // The limit counts bytes in the device's code page, not in UTF-8: 29 euros are 29 bytes
         // in the record and 87 once read back.
         r.Pon_Nombre((Veces(kEuro, 30) + ".rte").c_str());
         Lee_Cabecera_Ruta_Garmin(202, Escribe_Cabecera_Ruta_Garmin(202, r), s);
         return std::string(s.Nombre().Text());
       },
       Veces(kEuro, 29)},
      {"Garmin D310 track name, 50",
       [] {
         TVolGPS t(nullptr), u(nullptr);
         t.Pon_Nombre((Veces(kE, 60) + ".trk").c_str());
         Lee_Cabecera_Track_Garmin(310, Escribe_Cabecera_Track_Garmin(310, t), u);
         return std::string(u.nombre_track_dispositivo.Text());
       },
       Veces(kE, 50)},
      {"Garmin D1006 track name, 15",
       [] {
         TVolGPS t(nullptr);
         t.Pon_Nombre((Veces(kE, 20) + ".trk").c_str());
         const BufferGarmin d = Escribe_Cabecera_Track_Garmin(1006, t);
         // This name is read straight from the record, at offset 4. The strnlen bound of 16 stops
         // the scan if the terminator is missing, and the result would then have 16 characters
         // instead of the expected 15.
         const char* nombre = reinterpret_cast<const char*>(d.data()) + 4;
         return std::string(Texto_Recibido(nombre, static_cast<int>(strnlen(nombre, 16))).Text());
       },
       Veces(kE, 15)},
      // ---- tracks
      {"IGC short name, the setting's first 4",
       [] {
         const DString antes = Config().Default_IGC_Name.Get();
         Config().Default_IGC_Name.Set(("x" + kE + kEuro).c_str());
         TVolGPS t(nullptr);
         DString n;
         t.Nombre_Corto_IGC(n, 1);
         // The configuration is shared with other tests, so the old name is put back before the
         // result is examined.
         Config().Default_IGC_Name.Set(antes);
         const std::string s = n.Text();
         // Drops the first three bytes and the last one, which surround the part taken from the
         // setting. Of that setting, "x" and the accented letter are 3 bytes, and the fourth would
         // be the euro's first.
         return s.size() > 4 ? s.substr(3, s.size() - 4) : s;
       },
       "x" + kE},
      // ---- vector: table columns and the plug-ins' answer fields
      {"DBF column, UTF-8 table, 10 bytes",
       [] { return Escribe_Y_Lee_DBF(Tabla("utf8", 0, "UTF-8"), "a" + Veces(kEuro, 3) + "x"); }, "a" + Veces(kEuro, 3)},
      {"DBF column, code page 1251, 10 bytes",
       [] { return Escribe_Y_Lee_DBF(Tabla("cp1251", 0xC9, nullptr), Veces(kZh, 12)); }, Veces(kZh, 10)},
      {"DBF value another writer cut",
       [] {
         DString t;
         // Length 4 stands for a column that already ends inside the euro. The two stray bytes are
         // dropped on reading.
         Valor_DBF_A_Utf8("UTF-8", ("ab" + kEuro).c_str(), 4, t);
         return std::string(t.Text());
       },
       "ab"},
      {"text a plug-in hands back, 16 MB",
       [] { return std::string(TextoDePlugIn((std::string(kMaxTextoPlugIn - 1, 'a') + kEuro).c_str()).Text()); },
       std::string(kMaxTextoPlugIn - 1, 'a')},
      {"plug-in download error, 90",
       [] {
         plugin_abi::TRasterPlugIn raster{};
         raster.indice_plugin = -1;
         TServicioDescargaHost host(raster);
         // The message's fixed text is 61 bytes, and the slash and 26 letters bring it to 88. The
         // first euro would take bytes 89 to 91, across the limit of 90. The string is a named
         // variable because the request keeps a pointer into it during the call.
         const std::string fichero = "/" + std::string(26, 'a') + Veces(kEuro, 3);
         plugin_abi::TPeticionDescargaPlugIn p{};
         p.size = sizeof p;
         p.a_fichero = 1;
         p.url = "http://127.0.0.1:9/x";
         p.fichero = fichero.c_str();
         host.Record()->Descarga(host.Record()->contexto, &p);
         return std::string(p.error);
       },
       "The download file is outside the plug-in's temporary folder: /" + std::string(26, 'a')},
      // ---- ui: the external dialog library's buffer and dialog reads
      {"external waypoint dialog buffer, 10,010",
       [] {
         TDllDialogos dll;
         dll.carpeta = TARVOLIN_TEST_DLLDLG_DIR "/completa";
         platform::SharedLibrary mismo;
         std::string error;
         // Opens the same library that the dialog call uses, so the function looked up here
         // reports on that loaded copy.
         if (!mismo.Open(TARVOLIN_TEST_DLLDLG_DIR "/completa/dlldlg.so", error)) return error;
         auto borrada = reinterpret_cast<const char* (*)()>(mismo.Symbol("Prueba_Ultima_Borrada"));
         TBaliza b;
         // With the "W  " in front the letters end at byte 10,006 and the first accented letter at
         // 10,008. A second would end at 10,010, leaving no room for the terminator.
         b.nombre = (std::string(10003, 'a') + Veces(kE, 3)).c_str();
         Envia_Baliza_Externa(dll, &b);
         return std::string(borrada != nullptr ? borrada() : "?");
       },
       "W  " + std::string(10003, 'a') + kE},
      {"edit of limit 1000 read from its dialog (segment name)",
       [] {
         guitest::DialogScript guion;
         guion.Act(165, [](platform::Dialog& d) {
           // The euro takes bytes 999 to 1,001, so a limit of 1000 falls inside it.
           d.SetItemText(1042, std::string(998, 'a') + kEuro);
           d.Press(platform::kIdOk);
         });
         TVolGPS track(nullptr);
         for (int i = 0; i < 2; ++i) track.Nuevo_Punto();
         if (!Dialogo_Tramo_Track(track, 1) || track.puntos[0].Tramo() == nullptr) return std::string("?");
         return std::string(track.puntos[0].Tramo()->nombre.Text());
       },
       std::string(998, 'a')},
  };
  for (const Caso& c : casos) {
    const std::string r = c.corta();
    EXPECT_TRUE(platform::IsValidUtf8(r)) << c.sitio;
    // Compared with EXPECT_TRUE and a message of sizes and last bytes, because EXPECT_EQ would
    // print both texts in full and one row is 16 MB long.
    EXPECT_TRUE(r == c.esperado) << c.sitio << ": " << r.size() << " bytes ending \"" << Cola(r) << "\", expected "
                                 << c.esperado.size() << " ending \"" << Cola(c.esperado) << "\"";
  }
}

}  // namespace
