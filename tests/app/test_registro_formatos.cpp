// The format registry: what a file's extension and first bytes make of it,
// code refused whatever its name, and each row's header check.
#include <gtest/gtest.h>

#include <string>

#include "app/registro_formatos.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

// A minimal PE file: "MZ", the pointer at 0x3C, "PE\0\0" where it points.
std::string Pe(uint32_t donde) {
  // The 64 bytes past `donde` leave room for the signature and keep the pointer field, bytes 0x3C
  // to 0x3F, inside the string. `donde` has to be 0x40 or more, or the signature would overwrite
  // that field; Pe(0x80) gives 192 bytes.
  std::string b(donde + 64, '\0');
  b[0] = 'M', b[1] = 'Z';
  // The pointer is stored low byte first: 0x2000 becomes 00 20 00 00.
  for (int i = 0; i < 4; ++i) b[0x3C + i] = static_cast<char>(donde >> (8 * i));
  // The explicit length keeps the two NUL bytes, which a plain literal would lose, so four bytes
  // replace four and the size stays the same.
  b.replace(donde, 4, std::string("PE\0\0", 4));
  return b;
}

// Also serves as the wrong content: valid GPX under an .exe or a .kmz name must not pass as a
// format.
const std::string kGpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">\n"
                         "<wpt lat=\"45.5\" lon=\"3.25\"><name>A</name></wpt>\n</gpx>\n";

TEST(RegistroFormatos, BytesOfCode) {
  struct Caso {
    // A std::string, since the PE rows hold NUL bytes. In the ELF row the literal is split after
    // \x7F because the E would otherwise be read as another hex digit. In the row with the far
    // pointer, "MZ" and 0x3A fillers put the last four bytes exactly at 0x3C, where they read
    // 0x7FFFFFFF in a string of 64 bytes.
    std::string bytes;
    bool codigo;
    const char* que;
  } casos[] = {
      {"\x7F" "ELF\x02\x01\x01", true, "ELF"},
      {Pe(0x80), true, "PE"},
      {"#!/bin/sh\necho\n", true, "script"},
      {"# menu entry\n\n[Desktop Entry]\nExec=x\n", true, "desktop entry after a comment"},
      {"\xEF\xBB\xBF[Desktop Entry]\n", true, "desktop entry after a byte order mark"},
      {"MZ waypoint file of someone's own\n", false, "MZ text without a PE header"},
      {Pe(0x80).replace(0x80, 2, "NE"), false, "MZ whose pointer reaches no PE"},
      {std::string("MZ") + std::string(0x3A, 'x') + "\xFF\xFF\xFF\x7F", false, "a pointer beyond the bytes"},
      {kGpx, false, "GPX"},
      {" #!/bin/sh\n", false, "#! not at the start"},
      {"", false, "empty"},
  };
  for (const Caso& c : casos) EXPECT_EQ(Bytes_De_Codigo(c.bytes), c.codigo) << c.que;
}

TEST(RegistroFormatos, ExtensionsOfCodeAndOfFormats) {
  // Numbers after ".so" still make a library, as in libc.so.6, while songs.so.txt below is judged
  // by its .txt.
  for (const char* p : {"a.exe", "B.DLL", "c.so", "libc.so.6", "libx.so.1.2", "run.sh", "app.desktop", "s.py",
                        "x.bat", "y.AppImage"}) {
    EXPECT_TRUE(Extension_De_Codigo(p)) << p;
    // A name of code has no row among the formats either, so the two lookups cannot disagree.
    EXPECT_EQ(Formato_Por_Extension(p), nullptr) << p;
  }
  for (const char* p : {"a.gpx", "songs.so.txt", "x.sol", "shp.shp", "a"}) EXPECT_FALSE(Extension_De_Codigo(p)) << p;
  struct Caso {
    const char* path;
    int tipo;
  } casos[] = {{"a.IGC", kFicheroTrack}, {"b.plt", kFicheroTrack},  {"c.rte", kFicheroRuta},
               {"d.wpt", kFicheroBalizas}, {"e.Map", kFicheroMapa}, {"f.gpx", kFicheroMixto},
               {"g.kmz", kFicheroMixto}, {"h.cjt", kFicheroMixto},   {"i.hdr", kFicheroRelieve},
               {"j.txt", kFicheroDesconocido}, {"noext", kFicheroDesconocido},
               // Every track extension has a reader; the formats nothing reads are no kind.
               {"k.aprs", kFicheroTrack}, {"l.NMEA", kFicheroTrack}, {"m.log", kFicheroTrack},
               {"n.cmp", kFicheroDesconocido}, {"o.FLG", kFicheroDesconocido}, {"p.fpt", kFicheroDesconocido},
               {"q.hrm", kFicheroDesconocido}};
  // Only the name counts here, as none of these files is written; a.IGC, e.Map and l.NMEA show
  // that case does not matter.
  for (const Caso& c : casos) EXPECT_EQ(Tipo_Por_Extension(c.path), c.tipo) << c.path;
}

TEST(RegistroFormatos, IdentifyReadsTheFirstBytes) {
  elemtest::CargaEntorno();
  // A prefix and not a folder: "ok.gpx" becomes registro_ok.gpx, with its extension unchanged.
  const std::string dir = testenv::ScratchDir() + "registro_";
  // Runs while the table below is being built, so its files are on disk before the first check.
  // The missing.igc row joins its path by hand and writes nothing.
  auto fichero = [&](const std::string& nombre, const std::string& bytes) {
    elemtest::EscribeBytes(dir + nombre, bytes);
    return dir + nombre;
  };
  struct Caso {
    std::string path;
    // The extension of code wins over good content: tool.exe holds valid GPX and is still refused,
    // with entry 357, where code found in the bytes gives 358.
    TIdentificacion::Veredicto veredicto;
    const char* error;  // part of the text (the test language names its entry); null when none
  } casos[] = {
      {fichero("ok.gpx", kGpx), TIdentificacion::kFormato, nullptr},
      {fichero("bom.gpx", "\xEF\xBB\xBF\r\n" + kGpx), TIdentificacion::kFormato, nullptr},
      {fichero("zip.kmz", std::string("PK\x03\x04", 4) + "rest"), TIdentificacion::kFormato, nullptr},
      {fichero("flight.igc", "\x7F" "ELF\x02\x01\x01" + std::string(64, '\0')), TIdentificacion::kCodigo,
       "ZarerADE 358"},
      {fichero("points.wpt", Pe(0x80)), TIdentificacion::kCodigo, "ZarerADE 358"},
      // The PE header further in than the first bytes read.
      {fichero("far.map", Pe(0x2000)), TIdentificacion::kCodigo, "ZarerADE 358"},
      {fichero("notes.gpx", "#!/bin/sh\nrm -rf ~\n"), TIdentificacion::kCodigo, "ZarerADE 358"},
      {fichero("route.rte", "#\n[Desktop Entry]\nExec=sh\n"), TIdentificacion::kCodigo, "ZarerADE 358"},
      {fichero("tool.exe", kGpx), TIdentificacion::kCodigo, "ZarerADE 357"},
      {fichero("bin.kmz", kGpx), TIdentificacion::kDesconocido, "ZarerADE 360"},
      {fichero("text.gpx", "plain words"), TIdentificacion::kDesconocido, "ZarerADE 360"},
      {fichero("notes.txt", "words"), TIdentificacion::kDesconocido, "ZarerADE 359"},
      {dir + "missing.igc", TIdentificacion::kIlegible, "ZarerADE 361"},
      {"http://example.org/a.trk", TIdentificacion::kDireccionWeb, "ZarerADE 356"},
      {"HTTPS://example.org/b.gpx", TIdentificacion::kDireccionWeb, "ZarerADE 356"},
  };
  for (const Caso& c : casos) {
    const TIdentificacion id = Identifica_Fichero(c.path.c_str());
    EXPECT_EQ(id.veredicto, c.veredicto) << c.path;
    // The format pointer must be set exactly when the verdict is kFormato, so a refused file never
    // comes with a format.
    EXPECT_EQ(id.formato != nullptr, c.veredicto == TIdentificacion::kFormato) << c.path;
    if (c.error != nullptr)
      EXPECT_NE(std::string(id.error.Text()).find(c.error), std::string::npos) << c.path << ": " << id.error.Text();
    else
      EXPECT_TRUE(id.error.IsEmpty()) << c.path;
  }
}

}  // namespace
