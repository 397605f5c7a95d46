// Attachments: the text form and the line forms written and read back, the
// look-ups by kind and extension, and the resolution of paths read from data
// files (moved folders, mixed case, paths that leave the folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/dstring_parse.h"
#include "elements/campos.h"
#include "elements/elemento_gps.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "services/fichero.h"
#include "tests/common/test_env.h"

namespace {

namespace fs = std::filesystem;

// Owner for the attachment lists. Its name plays the data file: stored paths are resolved against
// that file's folder, and an empty name leaves nothing to resolve against unless a parent has one.
class Propietario : public TElementoGPS {
 public:
  explicit Propietario(const std::string& fichero = "", TElementoGPS* padre = nullptr)
      : TElementoGPS(kTipoBalizas, padre) {
    Pon_Nombre(fichero.c_str());
  }
};

// The written form serves as the comparison value in several tests, since it covers path, kind,
// code and description at once.
std::string Texto(const TFitxCont& f) {
  DString out;
  f.Escribe_Texto(out);
  return out.Text();
}

// Makes the missing parent folders first, because ofstream does not create them and would fail
// without a word.
void CreaFichero(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

// Deletes what an earlier run left behind, since a stale file could satisfy a search by name. The
// result ends in a slash, so callers append file names directly.
std::string Carpeta(const std::string& nombre) {
  const std::string d = testenv::ScratchDir() + nombre + "/";
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(FitxCont, TextFormWritten) {
  Propietario d;
  TVecFitxCont v(&d);
  // With neither kind nor description the form is the path and 0. Otherwise it is the path, 1,
  // kind, code and description.
  EXPECT_EQ(Texto(*v.Anyade("\\photos\\a.jpg")), "\\photos\\a.jpg,0");
  EXPECT_EQ(Texto(*v.Anyade("\\photos\\a.jpg", "x", kFitxImagen)), "\\photos\\a.jpg,1,2,0,x");
  // A null description is allowed and is written as an empty last field, so the trailing comma
  // stays.
  TFitxCont* solo_tipo = v.Anyade("b.wav", nullptr, kFitxSonido);
  solo_tipo->codigo = 7;
  EXPECT_EQ(Texto(*solo_tipo), "b.wav,1,1,7,");
}

TEST(FitxCont, TextFormRead) {
  const struct {
    const char* texto;
    const char* ruta;
    int tipo, codigo;
    const char* descripcion;
  } casos[] = {
      {"a.jpg,0", "a.jpg", 0, 0, ""},
      {"a.jpg,1,2", "a.jpg", 2, 0, ""},
      {" a.jpg ,1,2,9,note", "a.jpg", 2, 9, "note"},
      {"a.jpg", "a.jpg", 0, 0, ""},
      {"a.jpg,-1,2,9,x", "a.jpg", 0, 0, ""},        // second field not above 0: path only
      {"a.jpg,1,7,0,one, two", "a.jpg", 7, 0, "one, two"},  // the description keeps its commas
  };
  for (const auto& c : casos) {
    // A new owner and list for each row, so no attachment from an earlier text can affect the next
    // one.
    Propietario d;
    TVecFitxCont v(&d);
    TFitxCont* f = v.Anyade_Texto(c.texto);
    ASSERT_NE(f, nullptr) << c.texto;
    EXPECT_STREQ(f->Ruta().Text(), c.ruta) << c.texto;
    EXPECT_EQ(f->tipo, c.tipo) << c.texto;
    EXPECT_EQ(f->codigo, c.codigo) << c.texto;
    EXPECT_STREQ(f->descripcion.Text(), c.descripcion) << c.texto;
    EXPECT_FALSE(f->Ruta_Verificada()) << c.texto;  // no data folder to resolve against
  }
  Propietario d;
  TVecFitxCont v(&d);
  // An empty path is refused with null and adds nothing to the list; callers have to check the
  // result before using it.
  EXPECT_EQ(v.Anyade_Texto(",1,2"), nullptr);  // names no file
  EXPECT_TRUE(v.Vacia());
}

// Every line form is read back into the attachments that were written.
TEST(FitxCont, LineFormsRoundTrip) {
  Propietario d;
  TVecFitxCont v(&d);
  // The three attachments cover the short form, the full form with a comma inside the description,
  // and a kind without a description.
  v.Anyade("a.wav");
  v.Anyade("/p/b.jpg", "desc, with comma", kFitxImagen)->codigo = 3;
  v.Anyade("c.avi", nullptr, kFitxVideo);

  // igc chooses between Escribe_IGC and Escribe_Lineas; flag is the second argument of whichever
  // is called and picks one of its two prefixes.
  const struct {
    const char* que;
    bool igc, flag;
  } formas[] = {{"a lines", false, false}, {"A lines", false, true}, {"TRA", true, false}, {"TTA", true, true}};
  for (const auto& forma : formas) {
    DString texto;
    if (forma.igc)
      v.Escribe_IGC(texto, forma.flag);
    else
      v.Escribe_Lineas(texto, forma.flag);
    const std::string s = texto.Text();
    // IGC records: CR LF between records only; file lines: CR LF after each.
    EXPECT_EQ(s.size() >= 2 && s.substr(s.size() - 2) == "\r\n", !forma.igc) << forma.que;
    Vector<DString> lineas;
    // Splitting at the line feed leaves a carriage return on the end of lines. Lee_Linea has to
    // drop it, or it would end up in the last field and the comparison below would fail.
    SplitFields(texto.Text(), "\n", lineas);
    ASSERT_EQ(lineas.Count(), 3) << forma.que;
    TVecFitxCont leido(&d);
    for (int i = 0; i < lineas.Count(); ++i) EXPECT_TRUE(leido.Lee_Linea(lineas.At(i)->Text())) << forma.que;
    ASSERT_EQ(leido.Count(), 3) << forma.que;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Texto(*leido.At(i)), Texto(*v.At(i))) << forma.que;
  }
  DString igc;
  v.Escribe_IGC(igc, false);
  // A result of 0 means the text begins with these records, with no line break before the first
  // one.
  EXPECT_EQ(std::string(igc.Text()).find("LXQV     TRAa.wav,0\r\nLXQV     TRA/p/b.jpg,1,2,3,desc, with comma"), 0u);
}

TEST(FitxCont, OlderAndUnknownLines) {
  Propietario d;
  TVecFitxCont v(&d);
  EXPECT_TRUE(v.Lee_Linea("LTARVOLINTRAa.wav,0\r\n"));
  ASSERT_EQ(v.Count(), 1);
  EXPECT_STREQ(v.At(0)->Ruta().Text(), "a.wav");
  // Lee_Linea returns false for records that are not attachments, such as the ICON line, so a file
  // reader can offer the line to something else. A prefix with no path after it is refused too.
  EXPECT_FALSE(v.Lee_Linea("LXQV     ICON:x"));
  EXPECT_FALSE(v.Lee_Linea("W  wpt"));
  EXPECT_FALSE(v.Lee_Linea("a "));
  // Lee_Linea_a takes only the lower-case prefix and skips extra spaces before the path.
  EXPECT_TRUE(v.Lee_Linea_a("a  b.jpg,0"));
  EXPECT_STREQ(v.At(1)->Ruta().Text(), "b.jpg");
  EXPECT_FALSE(v.Lee_Linea_a("A b.jpg,0"));
  EXPECT_EQ(v.Count(), 2);
}

TEST(FitxCont, WaypointFileKeepsOnlyThePath) {
  Propietario d;
  TVecFitxCont v(&d);
  v.Anyade("/x/a.jpg", "photo", kFitxImagen);
  v.Anyade("b.wav");
  const std::string ruta = Carpeta("wpt-lines") + "out.txt";
  {
    TFicheroQJX f;
    // Text mode matters here: the separator put after each text is what the expected string
    // checks, including the blank after "end".
    ASSERT_TRUE(f.Abre(ruta.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText));
    v.Escribe_WPT(f);
    f.WriteText("end");
    f.Close();
  }
  // Opened as binary so that the CR LF pairs are compared exactly as written.
  std::ifstream in(ruta, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The first attachment has a kind and a description, yet its line ends in a plain 0: this form
  // drops both.
  EXPECT_EQ(ss.str(), "a /x/a.jpg,0\r\na b.wav,0\r\nend ");  // the file's separator is restored after
}

TEST(FitxCont, LookUpsByKindAndExtension) {
  Propietario d;
  TVecFitxCont v(&d);
  v.Anyade("/m/first.BMP");
  v.Anyade("/m/second.jpg");
  v.Anyade("/m/song.Ogg");
  v.Anyade("/m/readme.html");
  v.Anyade("/m/tool.exe");
  EXPECT_STREQ(v.Busca_Tipo(kFitxImagen)->Ruta().Text(), "/m/second.jpg");  // jpg before bmp
  EXPECT_STREQ(v.Busca_Tipo(kFitxSonido)->Ruta().Text(), "/m/song.Ogg");
  EXPECT_STREQ(v.Busca_Tipo(kFitxBMP)->Ruta().Text(), "/m/first.BMP");
  // Busca_Tipo does not find the html page as a document, while Fichero_Tipo_Extension does. The
  // two look-ups are not interchangeable.
  EXPECT_EQ(v.Busca_Tipo(kFitxDocumento), nullptr);
  EXPECT_STREQ(v.Fichero_Tipo_Extension(kFitxDocumento).Text(), "/m/readme.html");
  EXPECT_TRUE(v.Fichero_Tipo_Extension(3).IsEmpty());
  EXPECT_STREQ(v.Fichero_De_Tipo(3).Text(), "/m/song.Ogg");
  EXPECT_STREQ(v.Fichero_De_Tipo(10).Text(), "/m/first.BMP");
  // Kinds 10 and 5 both lead to the BMP here, while 4 matches nothing and gives an empty text.
  EXPECT_STREQ(v.Fichero_De_Tipo(5).Text(), "/m/first.BMP");
  EXPECT_TRUE(v.Fichero_De_Tipo(4).IsEmpty());
  EXPECT_STREQ(v.Nombres().Text(), "first.BMP, second.jpg, song.Ogg, readme.html, tool.exe");
  EXPECT_STREQ(v.Descripcion().Text(), v.Nombres().Text());
  // The whole path is compared ignoring case, and the result is the stored object itself, not a
  // copy.
  EXPECT_EQ(v.Busca_Fichero("/M/SECOND.JPG"), v.At(1));

  // A stored kind wins over the extension; kind 3 hides a BMP from the BMP query.
  v.At(0)->tipo = 3;
  // The html page now has a stored image kind and is returned ahead of second.jpg, which is an
  // image by extension only.
  v.At(3)->tipo = kFitxImagen;
  v.At(3)->descripcion.Assign("the page");
  EXPECT_EQ(v.Busca_Tipo(kFitxImagen), v.At(3));
  EXPECT_EQ(v.Busca_Tipo(kFitxBMP), nullptr);
  // Once an attachment has a description, the list shows that and no longer joins the file names.
  EXPECT_STREQ(v.Descripcion().Text(), "the page");
}

TEST(FitxCont, ProgramsAreMarkedNeverToBeStarted) {
  Propietario d;
  TVecFitxCont v(&d);
  // The extension is matched ignoring case, so SETUP.EXE counts as a program with no stored kind.
  TFitxCont* exe = v.Anyade("/m/SETUP.EXE");
  EXPECT_TRUE(exe->Es_Programa());
  EXPECT_FALSE(exe->Se_Puede_Abrir(true));  // not even when the user agrees
  // Here the stored kind alone makes it a program, although .dat says nothing of the sort.
  EXPECT_TRUE(v.Anyade("/m/thing.dat", nullptr, kFitxPrograma)->Es_Programa());
  TFitxCont* foto = v.Anyade("/m/a.jpg");
  EXPECT_FALSE(foto->Es_Programa());
  EXPECT_TRUE(foto->Se_Puede_Abrir(false));
  // This path comes from text, and the owner has no folder to check it against. It therefore stays
  // unverified and opens only when the argument says the user agreed.
  TFitxCont* leida = v.Anyade_Texto("/elsewhere/b.jpg,0");
  EXPECT_FALSE(leida->Se_Puede_Abrir(false));
  EXPECT_TRUE(leida->Se_Puede_Abrir(true));
}

TEST(FitxCont, OziFields) {
  const std::string dir = Carpeta("ozi");
  CreaFichero(dir + "Photo.JPG");
  Propietario d(dir + "points.wpt");
  TVecFitxCont v(&d);
  Vector<DString> campos;
  // Fills indexes 0 to 23, because the reader looks at the last three of 24 fields.
  for (int i = 0; i < 24; ++i) campos.Add(DString());
  *campos.At(23) = "C:\\old\\photo.jpg";
  *campos.At(22) = "C:\\old\\kept.jpg";
  *campos.At(21) = "alarm.wav";
  EXPECT_TRUE(v.Lee_Campos_Ozi(campos));
  ASSERT_EQ(v.Count(), 3);
  EXPECT_EQ(v.At(0)->Ruta().Text(), dir + "Photo.JPG");  // field 23 resolved
  // No kept.jpg exists in the folder, so the path stays as read. The order of the results is field
  // 23, then 22, then 21.
  EXPECT_STREQ(v.At(1)->Ruta().Text(), "C:\\old\\kept.jpg");
  EXPECT_EQ(v.At(2)->codigo, TFitxCont::kCodigoOzi);

  TVecFitxCont vacia(&d);
  Vector<DString> pocos;
  pocos.Add(DString("x"));
  // A record too short to have these fields gives false and must not be indexed past its end.
  EXPECT_FALSE(vacia.Lee_Campos_Ozi(pocos));
}

// A waypoint file written beside its photos and moved with them, on a system
// where names keep their case: the stored paths are found again.
TEST(FitxCont, PathsResolveAfterTheDataFolderMoved) {
  const std::string nueva = Carpeta("moved-new");
  CreaFichero(nueva + "IMG_0001.jpg");
  CreaFichero(nueva + "Sub/Sound.WAV");
  Propietario d(nueva + "trip.wpt");
  TVecFitxCont v(&d);

  // Each row gives the text as stored, the path expected after resolving and whether it counts as
  // verified. For example, /old/place/img_0001.JPG does not exist, so its last part is looked for
  // beside trip.wpt and matches IMG_0001.jpg ignoring case.
  const struct {
    const char* guardada;
    std::string esperada;
    bool verificada;
  } casos[] = {
      {"/old/place/img_0001.JPG,0", nueva + "IMG_0001.jpg", true},   // absolute, gone: by name
      {"C:\\old\\IMG_0001.JPG,0", nueva + "IMG_0001.jpg", true},    // a drive-letter path
      {"sub/sound.wav,0", nueva + "Sub/Sound.WAV", true},           // relative, every part ignoring case
      {"SUB\\SOUND.wav,0", nueva + "Sub/Sound.WAV", true},
      {"missing.jpg,0", "missing.jpg", false},                    // kept as read
      {"../moved-new/IMG_0001.jpg,0", nueva + "IMG_0001.jpg", true},  // ".." refused, the name found
      {"../elsewhere/none.jpg,0", "../elsewhere/none.jpg", false},
  };
  for (const auto& c : casos) {
    TFitxCont* f = v.Anyade_Texto(c.guardada);
    ASSERT_NE(f, nullptr);
    // The path takes the spelling found on disk, not the stored one, since a system that
    // distinguishes case could not open it otherwise.
    EXPECT_EQ(f->Ruta().Text(), c.esperada) << c.guardada;
    EXPECT_EQ(f->Ruta_Verificada(), c.verificada) << c.guardada;
  }
}

TEST(FitxCont, ExistingPathsOutsideTheFolderStayUnverified) {
  const std::string datos = Carpeta("data-folder");
  const std::string fuera = Carpeta("outside-folder");
  CreaFichero(fuera + "secret.txt");
  CreaFichero(datos + "inside.jpg");
  Propietario d(datos + "set.wpt");
  TVecFitxCont v(&d);
  TFitxCont* f = v.Anyade_Texto((fuera + "secret.txt,0").c_str());
  // A file that exists keeps its path even outside the data folder. Existing is not enough to be
  // verified; being inside the folder is.
  EXPECT_EQ(f->Ruta().Text(), fuera + "secret.txt");
  EXPECT_FALSE(f->Ruta_Verificada());  // the viewer asks before opening it
  f = v.Anyade_Texto((datos + "inside.jpg,0").c_str());
  EXPECT_TRUE(f->Ruta_Verificada());
  // Typed by the user: trusted as given.
  EXPECT_TRUE(v.Anyade((fuera + "secret.txt").c_str())->Ruta_Verificada());
}

TEST(FitxCont, ReferenceIsTheOwnersFileOrItsParents) {
  const std::string dir = Carpeta("parent-ref");
  CreaFichero(dir + "pic.png");
  Propietario track(dir + "flight.igc");
  // The point's empty name makes the search go up to the track, so pic.png is looked for beside
  // flight.igc.
  Propietario punto("", &track);  // a point has no file of its own
  TVecFitxCont v(&punto);
  EXPECT_EQ(v.Anyade_Texto("/gone/pic.png,0")->Ruta().Text(), dir + "pic.png");
}

TEST(FitxCont, FieldsAndMenu) {
  Propietario d;
  TVecFitxCont v(&d);
  TFitxCont* f = v.Anyade("/m/a.jpg");
  TValCampo val;
  ASSERT_TRUE(f->Retorna_Val_Campo_Global(2701, val, false, false));
  // Field 2701 is the path and 2801 gives a fixed text for this attachment; 2703 is not answered
  // and returns false.
  EXPECT_STREQ(val.texto.Text(), "/m/a.jpg");
  ASSERT_TRUE(f->Retorna_Val_Campo_Global(2801, val, false, false));
  EXPECT_STREQ(val.texto.Text(), "!!!!!!");
  EXPECT_FALSE(f->Retorna_Val_Campo_Global(2703, val, false, false));
  DString nombre;
  EXPECT_STREQ(f->Retorna_Nombre(nombre).Text(), "a.jpg");

  // Checked before any assignment, so the mark seen at the end can only come from changing the
  // description.
  EXPECT_FALSE(d.Esta_Modificado());
  // The path is read-only through the fields: the assignment returns false. Only 2702, the
  // description, can be changed, and it then replaces the file name as the shown name.
  EXPECT_FALSE(f->Asigna_Val_Campo(2701, TValCampo(0, "/other")));
  EXPECT_TRUE(f->Asigna_Val_Campo(2702, TValCampo(0, "Summit")));
  EXPECT_STREQ(f->Retorna_Nombre(nombre).Text(), "Summit");
  EXPECT_TRUE(d.Esta_Modificado());  // the owner is marked

  TListaCampos lista;
  f->Retorna_Lista_Campos(lista);
  ASSERT_EQ(lista.Count(), 2);
  EXPECT_TRUE(f->Es_Campo_Editable(2702));
  EXPECT_FALSE(f->Es_Campo_Editable(2701));
  TVectorComandas menu;
  EXPECT_TRUE(f->Construye_Menu(menu, 0));
  ASSERT_EQ(menu.Count(), 3);
  EXPECT_EQ(menu.At(0)->id, 151);
  EXPECT_EQ(menu.At(2)->id, 2001);
}

TEST(FitxCont, CopyAndTimes) {
  Propietario a, b;
  TVecFitxCont va(&a), vb(&b);
  va.Anyade("/m/a.jpg", "x", kFitxImagen)->codigo = 4;
  vb.Anyade("/m/old.jpg");
  // Copia replaces the old contents instead of adding to them, so old.jpg is gone. The copies must
  // belong to b, or their modified marks would climb to the wrong owner.
  vb.Copia(va);
  ASSERT_EQ(vb.Count(), 1);
  EXPECT_EQ(Texto(*vb.At(0)), "/m/a.jpg,1,2,4,x");
  EXPECT_EQ(vb.At(0)->Padre(), &b);

  for (double t : {10.0, 20.0, 30.0}) va.Tiempos().Add(t);
  // The result tells whether anything was dropped. Nothing lies before 5, so it is false; with 20
  // only the entry 10 goes, and the time equal to the limit stays.
  EXPECT_FALSE(va.Descarta_Hasta(5.0));
  EXPECT_TRUE(va.Descarta_Hasta(20.0));
  ASSERT_EQ(va.Tiempos().Count(), 2);
  EXPECT_DOUBLE_EQ(*va.Tiempos().At(0), 20.0);
}

TEST(ComandasMenu, SelectedItemIsUniqueAndSubmenusAreOwned) {
  TVectorComandas menu;
  menu.Anyade_Comando(1, true, "one");
  menu.Anyade_Comando(TComanda::kSeparador, false, "");
  // Adding a second selected item takes the selection from the first, so at most one stays
  // selected. The separator counts as an item, which puts "two" at index 2 and the submenu at 3.
  menu.Anyade_Comando(2, true, "two");
  // Allocated with new and not deleted here, because Anyade_Submenu takes it over. The menu keeps
  // this very pointer.
  auto* sub = new TVectorComandas;
  sub->Anyade_Comando(3, false, "three");
  menu.Anyade_Submenu("more", sub);
  EXPECT_FALSE(menu.At(0)->seleccionado);
  EXPECT_TRUE(menu.At(2)->seleccionado);
  EXPECT_EQ(menu.At(3)->submenu, sub);
}

}  // namespace
