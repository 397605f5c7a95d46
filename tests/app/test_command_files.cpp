// Command items, lists and their definition files, read from files of an
// encoder of our own (qvp_encoder.h) and written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_catalogue.h"
#include "app/command_files.h"
#include "core/filenames.h"
#include "services/idioma.h"
#include "tests/app/idioma_comandos.h"
#include "tests/app/qvp_encoder.h"
#include "tests/common/test_env.h"

namespace {

// The text that starts the error for a file whose contents cannot be read as a list. The test of
// the item count expects exactly this text; the tests of format 0 and of too deep nesting compare
// only its start, so more may follow there.
constexpr const char* kDamaged = "Undef Err. TVectorComandas::Lee ";

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before a test reads it back. Truncating matters because the loops below write to one path
// again and again, often with fewer bytes than before.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A menu with a submenu holding a submenu, every field set; one text in the
// legacy code page ("caf\xE9").
std::vector<qvp::Item> Sample() {
  // The fields in order: id, parameter, text parameter, caption, has a submenu, the submenu's
  // items, default flag, extra value, extra text.
  qvp::Item zoom{101, 0, "", "Zoom &in", false, {}, 0, 7, "more"};
  qvp::Item sep{10, 0, "", "", false, {}, 0, 0, ""};
  // The negative extra value must come back with its sign.
  qvp::Item file{150, 3, "/maps/a.map", "caf\xE9", false, {}, 1, -5, ""};
  qvp::Item inner{-1, 0, "", "Inner", true, {file, sep}, 0, 0, "x"};
  qvp::Item outer{-1, 0, "", "{H32}", true, {zoom, inner}, 0, 0, ""};
  // Both this item and the nested 150 carry the default flag, so the test can tell which of them a
  // search from the top list returns.
  qvp::Item key{12, 193, "", "", false, {}, 1, 0, ""};
  return {outer, key, {509, 0, "", "", false, {}, 0, 0, ""}};
}

// Each format adds to the one before: 2 the caption, 3 the default flag, 4 the extra value, 5 the
// program version, 6 the extra text. A field that the format lacks must be read as empty, zero or
// false, hence the conditions on the format below.
TEST(CommandFiles, EveryFormatReadsItsFieldsAndWritesBackTheSameBytes) {
  // The captions expected from the catalogue, such as "Zoom in" for 101, are those of the test
  // language.
  comandos_prueba::Carga_Idioma();
  const std::string dir = testenv::ScratchDir();
  for (int format = 1; format <= 6; ++format) {
    SCOPED_TRACE(format);
    const std::string bytes = qvp::File(format, 261, Sample());
    const std::string path = dir + "f" + std::to_string(format) + ".qvp";
    Write(path, bytes);
    TVectorComandas l;
    // Set beforehand, so that finding it false later proves that reading clears it.
    l.modificado = true;
    DString error;
    ASSERT_TRUE(Lee_Comandas(l, path.c_str(), error)) << error.Text();
    EXPECT_FALSE(l.modificado);
    EXPECT_EQ(l.version_programa, format >= 5 ? 261 : 0);
    ASSERT_EQ(l.Count(), 3);
    const TComanda& outer = *l.At(0);
    ASSERT_NE(outer.submenu, nullptr);
    EXPECT_EQ(outer.id, -1);
    EXPECT_STREQ(outer.texto.Text(), format > 1 ? "{H32}" : "");
    const TComanda& zoom = *outer.submenu->At(0);
    EXPECT_EQ(zoom.id, 101);
    EXPECT_EQ(zoom.valor_extra, format > 3 ? 7 : 0);
    EXPECT_STREQ(zoom.texto_extra.Text(), format > 5 ? "more" : "");
    // Without a text of its own an item shows its command's caption.
    DString caption;
    Retorna_Texto(zoom, caption);
    // Format 1 stores no caption, so 101 falls back to the catalogue, whose text has no mark; from
    // format 2 the item's own "Zoom &in" wins.
    EXPECT_STREQ(caption.Text(), format > 1 ? "Zoom &in" : "Zoom in");
    const TComanda& file = *outer.submenu->At(1)->submenu->At(0);
    EXPECT_EQ(file.parametro, 3);
    EXPECT_STREQ(file.texto_parametro.Text(), "/maps/a.map");
    // The single byte E9 of the file becomes the two UTF-8 bytes C3 A9 in memory; writing has to
    // turn it back, or the comparison of bytes at the end fails.
    EXPECT_STREQ(file.texto.Text(), format > 1 ? "caf\xC3\xA9" : "");
    EXPECT_EQ(file.seleccionado, format > 2);
    EXPECT_EQ(file.valor_extra, format > 3 ? -5 : 0);
    EXPECT_EQ(l.At(1)->parametro, 193);
    // The nested 150 is flagged too and comes earlier in the file, yet the answer is 12, the
    // flagged item of the top list itself.
    EXPECT_EQ(l.Busca_Seleccionado(), format > 2 ? 12 : -1);

    const std::string again = dir + "again.qvp";
    // Saved in the format it was read from: a higher one would add fields and a lower one would
    // drop them, and the bytes would differ.
    ASSERT_TRUE(Guarda_Comandas(l, again.c_str(), format, error)) << error.Text();
    EXPECT_EQ(testenv::FileText(again), bytes);
  }
}

TEST(CommandFiles, NewerUnknownAndMissingFilesAreRefusedWithTheirTexts) {
  comandos_prueba::Carga_Idioma();
  const std::string dir = testenv::ScratchDir();
  const std::string v7 = dir + "v7.qvp";
  // 6 is the highest format the reader accepts, so 7 stands for a file of a later program. It has
  // no items: the refusal depends on the header alone.
  Write(v7, qvp::File(7, 261, {}));
  TVectorComandas l;
  DString error;
  EXPECT_FALSE(Lee_Comandas(l, v7.c_str(), error));
  EXPECT_EQ(std::string(error.Text()), v7 + " v1 newer than this program");
  const std::string v0 = dir + "v0.qvp";
  Write(v0, qvp::File(0, 0, {}));
  EXPECT_FALSE(Lee_Comandas(l, v0.c_str(), error));
  // rfind with position 0 can match only at the very start, so this asks whether the error begins
  // with kDamaged.
  EXPECT_EQ(std::string(error.Text()).rfind(kDamaged, 0), 0u) << error.Text();
  const std::string none = dir + "none.qvp";
  EXPECT_FALSE(Lee_Comandas(l, none.c_str(), error));
  EXPECT_EQ(std::string(error.Text()), "Cannot open " + none);
}

TEST(CommandFiles, AThousandItemsAreReadAndOneMoreIsRefused) {
  const std::string path = testenv::ScratchDir() + "count.qvp";
  for (int format : {1, 6}) {
    // The top list and a submenu, each at 1000 and 1001.
    for (bool in_submenu : {false, true}) {
      for (int n : {1000, 1001}) {
        SCOPED_TRACE(testing::Message() << format << " " << in_submenu << " " << n);
        std::vector<qvp::Item> items(static_cast<size_t>(n), qvp::Command(101));
        // The submenu is built from a copy of the items before the assignment replaces them. The
        // top list is left with one item, so only the submenu's count can reach the limit.
        if (in_submenu) items = {qvp::Submenu(items)};
        Write(path, qvp::File(format, 261, items));
        TVectorComandas l;
        // An item already in the list shows both outcomes: a good read replaces it, giving 1000
        // items and not 1001, and a refused read leaves it alone.
        l.Anyade_Comando(506, false, "kept");
        DString error;
        const bool read = Lee_Comandas(l, path.c_str(), error);
        EXPECT_EQ(read, n == 1000);
        if (read) {
          const TVectorComandas& inner = in_submenu ? *l.At(0)->submenu : l;
          EXPECT_EQ(inner.Count(), 1000);
        } else {
          EXPECT_STREQ(error.Text(), kDamaged);
          ASSERT_EQ(l.Count(), 1);  // the list as it was
          EXPECT_EQ(l.At(0)->id, 506);
        }
      }
    }
  }
}

// The sizes run from an empty file to one that lacks only its last byte. Many cuts fall after
// complete items, so whatever was read by then must not reach the caller's list.
TEST(CommandFiles, AFileCutAtAnyByteIsRefusedAndChangesNothing) {
  const std::string path = testenv::ScratchDir() + "cut.qvp";
  for (int format : {1, 4, 6}) {
    const std::string bytes = qvp::File(format, 261, Sample());
    for (size_t size = 0; size < bytes.size(); ++size) {
      Write(path, bytes.substr(0, size));
      TVectorComandas l;
      l.Anyade_Comando(506, true, "kept");
      DString error;
      EXPECT_FALSE(Lee_Comandas(l, path.c_str(), error)) << format << " cut at " << size;
      EXPECT_FALSE(error.IsEmpty());
      ASSERT_EQ(l.Count(), 1);
      EXPECT_STREQ(l.At(0)->texto.Text(), "kept");
    }
  }
}

// A format 6 file of submenus nested `depth` deep around one command, made
// level by level from the encoder's pieces (a tree that deep would not fit the
// stack of a recursive encoder).
std::string Nested(int depth) {
  // The first 8 bytes of this small file are the header, and the rest is its list of one command.
  // Nested() keeps both parts and puts the submenu levels between them.
  const std::string inner = qvp::File(6, 261, {qvp::Command(101)});
  std::string header = inner.substr(0, 8), prefix, suffix;
  qvp::Int32(prefix, 1);                 // one item:
  qvp::Int32(prefix, -1);                //   a submenu header
  qvp::Int32(prefix, 0);                 //   parameter
  qvp::String(prefix, "");               //   text parameter
  prefix.push_back(1);                   //   has a submenu
  qvp::String(prefix, "");               //   caption; then the submenu, then:
  suffix.push_back(0);                   //   default flag
  qvp::Int32(suffix, 0);                 //   extra value
  qvp::String(suffix, "");               //   extra text
  // A prefix ends where its submenu's list begins, and a suffix finishes that submenu's item after
  // the list. For depth 2 the result is header, prefix, prefix, the list with 101, suffix, suffix;
  // the two loops must therefore run the same number of times.
  std::string out = header;
  for (int i = 0; i < depth; ++i) out += prefix;
  out += inner.substr(8);
  for (int i = 0; i < depth; ++i) out += suffix;
  return out;
}

TEST(CommandFiles, SubmenusNestDeepToTheLimitAndNoFurther) {
  const std::string path = testenv::ScratchDir() + "deep.qvp";
  const struct {
    // The limit itself is read and one level more is refused. The file of 100000 levels has to be
    // stopped by the depth check, not by recursion exhausting the stack.
    int depth;
    bool read;
  } cases[] = {{kMaxSubmenuDepth, true}, {kMaxSubmenuDepth + 1, false}, {100000, false}};
  for (const auto& c : cases) {
    Write(path, Nested(c.depth));
    TVectorComandas l;
    DString error;
    EXPECT_EQ(Lee_Comandas(l, path.c_str(), error), c.read) << c.depth;
    if (!c.read) EXPECT_EQ(std::string(error.Text()).rfind(kDamaged, 0), 0u) << error.Text();
  }
}

// A list that is not a pocket one gets an L before its extension, so "keys.qvp" becomes
// "keysL.qvp", while a pocket list keeps its name. The table follows the order of
// kGlobalCommandLists, so moving an entry there means moving it here.
TEST(CommandFiles, GlobalListsNameTheirFilesAndFallBackToQvd) {
  const char* const expected[18] = {
      "buttonsL.qvp", "buttons2DL.qvp",  "keysL.qvp",        "DaviriRevL.qvp",  "buttons3DL.qvp", "keys3DL.qvp",
      "mainL.qvp",    "leftL.qvp",       "MenuPPC.qvp",      "ButtonsPPC.qvp",  "Buttons2PPC.qvp", "Buttons3PPC.qvp",
      "MenuPPC2.qvp", "KeysPPC.qvp",     "EditPolL.qvp",     "PopupMapL.qvp",   "PopupTrackL.qvp", "PopupWptL.qvp"};
  for (int i = 0; i < 18; ++i) {
    const TVectorComandas l(kGlobalCommandLists[i].nombre, kGlobalCommandLists[i].pocket);
    EXPECT_STREQ(l.fichero.Text(), expected[i]);
  }
  // The dot in the folder's name is not taken for the start of an extension: the L goes at the
  // end, followed by a dot with nothing after it.
  EXPECT_STREQ(TVectorComandas("/a.b/menu", false).fichero.Text(), "/a.b/menuL.");

  // The keys list reads keysL.qvp from the program folder, else keysL.qvd.
  const std::string folder = ProgramDir().Text();
  const std::string qvp_path = folder + "/keysL.qvp";
  const std::string qvd_path = folder + "/keysL.qvd";
  // Only the .qvd exists at first, which forces the fallback. Once the .qvp is written too, 1602
  // in place of 1601 shows that the .qvp is preferred.
  Write(qvd_path, qvp::File(6, 261, {qvp::Command(1601)}));
  TVectorComandas l("keys.qvp", false);
  DString error;
  ASSERT_TRUE(Carga_Comandas(l, error)) << error.Text();
  EXPECT_EQ(l.At(0)->id, 1601);
  EXPECT_STREQ(l.fichero.Text(), qvp_path.c_str());  // the list keeps the placed name
  Write(qvp_path, qvp::File(6, 261, {qvp::Command(1602)}));
  ASSERT_TRUE(Carga_Comandas(l, error)) << error.Text();
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.At(0)->id, 1602);
  // Both files go, so that the next load has nothing to find. They must not stay in the program
  // folder either: the test of the shipped lists expects this list to fail to load.
  std::remove(qvp_path.c_str());
  std::remove(qvd_path.c_str());
  EXPECT_FALSE(Carga_Comandas(l, error));
  EXPECT_NE(std::string(error.Text()).find("keysL.qvd"), std::string::npos) << error.Text();

  // A list in the user folder comes before the one the program ships.
  const std::string edit_path = folder + "/EditPolL.qvp";
  Write(edit_path, qvp::File(6, 261, {qvp::Command(1603)}));
  TVectorComandas edit("EditPol.qvp", false);
  ASSERT_TRUE(Carga_Comandas(edit, error)) << error.Text();
  EXPECT_EQ(edit.At(0)->id, 1603);
  // Left in place, this file would be loaded by the test of the shipped lists instead of the
  // shipped one.
  std::remove(edit_path.c_str());
}

TEST(CommandFiles, ListsBuiltInCode) {
  TVectorComandas l;
  l.Anyade_Comando(101, true, "");
  // A list has one default at most: adding 102 as the default takes the flag from 101.
  l.Anyade_Comando(102, true, "", "param", "extra");
  EXPECT_FALSE(l.At(0)->seleccionado);
  EXPECT_EQ(l.Busca_Seleccionado(), 102);
  EXPECT_STREQ(l.At(1)->texto_parametro.Text(), "param");
  // Handed over to l by Anyade_Submenu, so the test does not delete it.
  auto* sub = new TVectorComandas("sub.qvp", true);
  sub->version_programa = 250;
  sub->Anyade_Comando(103, false, "three");
  l.Anyade_Submenu("more", sub);
  EXPECT_EQ(l.At(2)->id, -1);

  TVectorComandas copy;
  copy.Anyade_Comando(506, false, "");
  copy.Copia(l);
  // One item of its own plus three copied. Each copied item sits one place further than in l, so
  // At(2) here is l's At(1) and At(3) is the submenu.
  ASSERT_EQ(copy.Count(), 4);  // appended after what was there
  EXPECT_EQ(copy.At(0)->id, 506);
  EXPECT_STREQ(copy.At(2)->texto_extra.Text(), "extra");
  const TVectorComandas* copied = copy.At(3)->submenu;
  ASSERT_NE(copied, nullptr);
  // The copy needs a submenu object of its own, with the file name, pocket flag and version
  // carried over; a shared one would have two owners.
  EXPECT_NE(copied, sub);
  EXPECT_STREQ(copied->fichero.Text(), "sub.qvp");
  EXPECT_TRUE(copied->pocket);
  EXPECT_EQ(copied->version_programa, 250);
  EXPECT_STREQ(copied->At(0)->texto.Text(), "three");
}

TEST(CommandFiles, AFailedSaveLeavesTheFileAsItWas) {
  // The version that the test files above carry is the running program's own, and the shipped
  // lists are expected to carry it too.
  EXPECT_EQ(ProgramVersion(), 261);
  const std::string path = testenv::ScratchDir() + "kept.qvp";
  Write(path, "old");
  TVectorComandas l;
  l.Anyade_Comando(101, false, std::string(70000, 'x').c_str());  // longer than a string field holds
  DString error;
  EXPECT_FALSE(Guarda_Comandas(l, path.c_str(), 6, error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(testenv::FileText(path), "old");
  // The writer refuses a format above 6, as the reader does.
  EXPECT_FALSE(Guarda_Comandas(l, path.c_str(), 7, error));
  // Nothing is written that the reader would refuse.
  TVectorComandas many;
  // The loop includes its bound, so the list gets one item more than the limit.
  for (int i = 0; i <= kMaxCommandsInList; ++i) many.Anyade_Comando(101, false, "");
  EXPECT_FALSE(Guarda_Comandas(many, path.c_str(), 6, error));
  TVectorComandas deep;
  TVectorComandas* level = &deep;
  // This makes kMaxSubmenuDepth + 1 nested submenus, the same depth that the reader refuses. Each
  // one is filled after it was added, which works because the parent keeps the very object it was
  // given.
  for (int i = 0; i <= kMaxSubmenuDepth; ++i) {
    auto* sub = new TVectorComandas();
    level->Anyade_Submenu("", sub);
    level = sub;
  }
  EXPECT_FALSE(Guarda_Comandas(deep, path.c_str(), 6, error));
  EXPECT_EQ(testenv::FileText(path), "old");
  // A missing folder makes the save fail; it is not created.
  EXPECT_FALSE(Guarda_Comandas(TVectorComandas(), (testenv::ScratchDir() + "no/such/folder.qvp").c_str(), 6, error));
}

// Every command of a list and its submenus: a known id with a caption in the
// shipped language, or a submenu header with a caption of its own.
void ExpectCaptioned(const TVectorComandas& l, TIdiomaDef& language, const std::string& where) {
  for (int i = 0; i < l.Count(); ++i) {
    const TComanda& c = *l.At(i);
    if (c.id == TComanda::kSeparador) continue;
    DString caption = c.texto;
    // An item's own text comes first, the catalogue's only when that is empty. A submenu header
    // without a text would get the caption of id -1, which is "!!!!", and fail the next check.
    if (caption.IsEmpty()) CommandCaption(c.id, caption, language);
    EXPECT_STRNE(caption.Text(), "!!!!") << where << " item " << i << " command " << c.id;
    EXPECT_EQ(std::string(caption.Text()).find("_???_"), std::string::npos) << where << " " << c.id;
    if (c.submenu) {
      EXPECT_EQ(c.id, -1) << where;
      // The captions passed on the way down are joined with slashes, so a failure tells which
      // submenu holds the item.
      ExpectCaptioned(*c.submenu, language, where + "/" + caption.Text());
    } else {
      EXPECT_TRUE(CommandInCatalogue(c.id)) << where << " " << c.id;
    }
  }
}

TEST(CommandFiles, TheShippedListsReadAndEveryCommandHasACaption) {
  TIdiomaDefGPS language((testenv::SourceDir() + "/data/idioma.def").c_str(),
                         (testenv::ScratchDir() + "shipped.fst").c_str());
  DString error;
  ASSERT_TRUE(language.Configure(0, error)) << error.Text();
  // These are the names as kGlobalCommandLists gives them, without the added L ("EditPol.qvp", not
  // "EditPolL.qvp"), because they are compared with g.nombre.
  const std::vector<std::string> shipped = {"MenuPPC.qvp",   "ButtonsPPC.qvp", "Buttons2PPC.qvp", "Buttons3PPC.qvp",
                                            "MenuPPC2.qvp",  "KeysPPC.qvp",    "EditPol.qvp",     "PopupMap.qvp",
                                            "PopupTrack.qvp", "PopupWpt.qvp"};
  int found = 0;
  for (const GlobalCommandList& g : kGlobalCommandLists) {
    TVectorComandas l(g.nombre, g.pocket);
    const bool read = Carga_Comandas(l, error);
    const bool is_shipped = std::find(shipped.begin(), shipped.end(), g.nombre) != shipped.end();
    // Checked both ways: a shipped list must load, and any other must fail, so a stray file for
    // one of the others is noticed as well.
    EXPECT_EQ(read, is_shipped) << g.nombre << ": " << error.Text();
    if (!read) continue;
    ++found;
    EXPECT_EQ(l.version_programa, ProgramVersion()) << g.nombre;
    EXPECT_GT(l.Count(), 0) << g.nombre;
    ExpectCaptioned(l, language, g.nombre);
  }
  // Catches a name in the table above that matches no global list, which the loop alone would pass
  // over.
  EXPECT_EQ(found, static_cast<int>(shipped.size()));

  // The menu bar is made of drop-down menus; the keys name their key codes.
  TVectorComandas menu("MenuPPC.qvp", true), keys("KeysPPC.qvp", true);
  ASSERT_TRUE(Carga_Comandas(menu, error) && Carga_Comandas(keys, error)) << error.Text();
  for (int i = 0; i < menu.Count(); ++i) EXPECT_NE(menu.At(i)->submenu, nullptr) << i;
  for (int i = 0; i < keys.Count(); ++i) EXPECT_GT(keys.At(i)->parametro, 0) << keys.At(i)->id;
}

}  // namespace

// The items the viewer adds to its pop-up menus in code (not from a command
// file) have a caption in every shipped language.
TEST(CommandFiles, TheCodeBuiltPopupMenusItemsHaveACaption) {
  // Kept by hand: an item added to a pop-up menu in code is checked only once its id is listed
  // here.
  const int ids[] = {119,  120, 121, 122, 123, 124, 128, 150, 151, 235, 301, 302, 303, 305, 329, 351, 352,
                     353,  354, 357, 358, 361, 363, 368, 374, 402, 403, 404, 406, 407, 408, 413, 414, 418,
                     450,  451, 452, 453, 454, 455, 456, 583, 601, 602, 605, 650, 651, 652, 653, 750, 751, 753,
                     754,  755, 756, 758, 759, 767, 768, 769, 786, 805, 806, 850, 851, 852, 853, 854, 855, 856,
                     860,  861, 862, 866, 868, 870, 871, 872, 1607, 1609, 1610, 2206, 2207, 2209,
                     // a mobile's menu, a map's, a track point's, the route editing list's
                     280,  286, 362, 761, 804, 857, 858};
  TIdiomaDefGPS language((testenv::SourceDir() + "/data/idioma.def").c_str(),
                         (testenv::ScratchDir() + "popups.fst").c_str());
  DString error;
  ASSERT_TRUE(language.Configure(0, error)) << error.Text();
  for (int id : ids) {
    DString caption;
    CommandCaption(id, caption, language);
    // "!!!!" is what an id gets when it is not in the catalogue, has no caption there or has an
    // empty entry in the language file.
    EXPECT_STRNE(caption.Text(), "!!!!") << id;
  }
}
