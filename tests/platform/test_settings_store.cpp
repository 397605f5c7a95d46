/*
 * Checks a store that keeps settings by section and key in memory and mirrors them to a text file.
 * Write changes a value and saves it in one call, while Put changes memory and leaves the saving
 * to Flush, on the calling thread, or FlushSoon, in the background. Tests of the saved state open
 * a second store on the same path or read the raw file, since the first store would answer from
 * memory. Each test works on a path of its own, except the one at program exit, which goes through
 * the shared User() store.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_env.h"
#include "tests/common/wait.h"

namespace {

namespace fs = std::filesystem;
using platform::SettingsStore;

// The folder is emptied first, so a file left by an earlier run cannot be loaded. The settings
// file itself is not made: a store on this path starts with none.
std::string FreshPath(const std::string& name) {
  const std::string dir = testenv::ScratchDir() + "store-" + name + "/";
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir + "settings.txt";
}

// Reads in binary so that the bytes are seen as stored. A file that does not exist yet gives an
// empty string, which lets a polling caller simply try again.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SettingsStore, EveryByteSurvivesTheFileAndTheFileStaysAscii) {
  const std::string path = FreshPath("bytes");
  std::string all;
  // Appended byte by byte because the set includes NUL, which would end a C string literal's text.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const struct {
    std::string section, key, value;
  } cases[] = {
      {"Com", "config0", "1,0,0,-1,-2,-2,0,0.0,,0"},
      {"General", "all", all},
      {"Windows", "Form_Font", "\"Arial\"11 0 0 0 0 0\xFF"},
      {"Internet", "Activate Broadcast", "  blanks at both ends  "},
      {"Odd]Section", "key=with=equals", "\\x41 is not an escape here\\"},
      {"Empty", "", ""},
      {"Lines", "#looks like a comment", "a\r\nb\nc\r"},
  };
  {
    SettingsStore store(path);
    for (const auto& c : cases) EXPECT_TRUE(store.Write(c.section, c.key, c.value));
  }
  // As unsigned char, bytes from 0x80 up compare as large values and fail the range. Newline is
  // the one control byte allowed, so a tab or carriage return in a value has to be escaped.
  for (unsigned char c : FileText(path))
    ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " written raw";

  SettingsStore again(path);
  // An unescaped newline in a value or a "]" in a section name could split or misplace entries,
  // which the count would show.
  EXPECT_EQ(again.Size(), std::size(cases));
  for (const auto& c : cases) {
    // The marker proves that Read assigns the output even when the stored value is empty, as in
    // the "Empty" case.
    std::string got = "unchanged";
    ASSERT_TRUE(again.Read(c.section, c.key, got)) << c.section << "/" << c.key;
    EXPECT_EQ(got, c.value) << c.section << "/" << c.key;
  }
}

TEST(SettingsStore, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  SettingsStore store(FreshPath("case"));
  store.Write("Coordenadas", "Datum", "3");
  store.Write("COORDENADAS", "datum", "4");
  std::string v;
  EXPECT_TRUE(store.Read("coordenadas", "DATUM", v));
  EXPECT_EQ(v, "4");
  ASSERT_EQ(store.Sections(), std::vector<std::string>{"Coordenadas"});
  EXPECT_EQ(store.Values("Coordenadas")[0].first, "Datum");
}

TEST(SettingsStore, MissingValuesLeaveTheOutputAlone) {
  SettingsStore store(FreshPath("missing"));
  store.Write("A", "x", "1");
  std::string v = "keep";
  EXPECT_FALSE(store.Read("A", "y", v));
  EXPECT_FALSE(store.Read("B", "x", v));
  EXPECT_EQ(v, "keep");
}

TEST(SettingsStore, DeletedSectionIsGoneAtTheNextStart) {
  const std::string path = FreshPath("delete");
  {
    SettingsStore store(path);
    store.Write("Units", "Unidad_Distancia", "2");
    store.Write("Units", "Unidad_Alturas", "1");
    store.Write("Mapa", "Num_Max_Mapas", "5");
    EXPECT_TRUE(store.DeleteSection("units"));
    // The section went with the first call, whose different case did not matter, so a second
    // delete finds nothing and says so.
    EXPECT_FALSE(store.DeleteSection("Units"));
  }
  SettingsStore again(path);
  EXPECT_FALSE(again.Contains("Units", "Unidad_Distancia"));
  EXPECT_TRUE(again.Contains("Mapa", "Num_Max_Mapas"));
}

TEST(SettingsStore, FileIsPrivateAndNoTemporaryIsLeft) {
  const std::string path = FreshPath("mode");
  {
    std::ofstream old(path);
    old << "[A]\nx=1\n";
  }
  ::chmod(path.c_str(), 0644);
  SettingsStore store(path);
  EXPECT_TRUE(store.Write("A", "y", "2"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The file existed with mode 0644 before the store opened it, so the save must narrow the mode,
  // not just create new files privately.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
    ++files;
    EXPECT_EQ(e.path().filename(), "settings.txt");
  }
  EXPECT_EQ(files, 1);
}

TEST(SettingsStore, HandEditedFileIsReadLeniently) {
  const std::string path = FreshPath("lenient");
  {
    std::ofstream f(path, std::ios::binary);
    f << "# comment\r\n"
         "orphan=1\r\n"
         "[Rutas]\r\n"
         "Simbolo_WP_Ruta=Flag\\x2C red\r\n"
         "no equals sign\r\n"
         "[broken\r\n"
         "lost=1\r\n"
         "[Mapa]\n"
         "Index_Map=C:\\maps\\index.txt\n";
  }
  SettingsStore store(path);
  std::string v;
  EXPECT_TRUE(store.Read("Rutas", "Simbolo_WP_Ruta", v));
  EXPECT_EQ(v, "Flag, red");
  EXPECT_TRUE(store.Read("Mapa", "Index_Map", v));
  EXPECT_EQ(v, "C:\\maps\\index.txt");
  // Two entries remain, one in each good section. The line before any section and the one without
  // "=" are dropped, and so is "lost=1": after a broken header it must not fall into [Rutas],
  // which would make three.
  EXPECT_EQ(store.Size(), 2u);
}

TEST(SettingsStore, MissingFolderIsAFailedWriteNotACrash) {
  SettingsStore store(testenv::ScratchDir() + "no/such/folder/settings.txt");
  // The result reports the save alone; the value is still kept in memory, as the read below shows.
  EXPECT_FALSE(store.Write("A", "x", "1"));
  std::string v;
  EXPECT_TRUE(store.Read("A", "x", v));
  EXPECT_EQ(v, "1");
}

TEST(SettingsStore, ConcurrentWritersAndReadersSeeWholeValues) {
  const std::string path = FreshPath("threads");
  SettingsStore store(path);
  // The lengths and letters differ, so a mixed or cut value equals neither string.
  const std::string a(200, 'a'), b(300, 'b');
  std::thread writer([&] {
    for (int i = 0; i < 50; ++i) store.Write("TiempoReal", "LastGPSPosition", (i % 2) ? a : b);
  });
  std::thread reader([&] {
    for (int i = 0; i < 2000; ++i) {
      std::string v;
      // The reader may run before the first write, so a missing value is accepted here.
      if (store.Read("TiempoReal", "LastGPSPosition", v)) {
        ASSERT_TRUE(v == a || v == b);
      }
    }
  });
  writer.join();
  reader.join();
  SettingsStore again(path);
  std::string v;
  ASSERT_TRUE(again.Read("TiempoReal", "LastGPSPosition", v));
  EXPECT_EQ(v, a);  // the last write (i = 49) stored `a`
}

// Each thread counts its own key up to 15 while the others save too. A flush that put an older
// snapshot over a newer file would leave some key below 15.
TEST(SettingsStore, TheFileEndsWithTheLastStateWhateverTheWritersOrder) {
  const std::string path = FreshPath("writers");
  SettingsStore store(path);
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&store, w] {
      for (int i = 0; i <= 15; ++i) {
        store.Put("W", "key" + std::to_string(w), std::to_string(i));
        store.Flush();
      }
    });
  }
  for (auto& t : writers) t.join();
  SettingsStore again(path);
  for (int w = 0; w < 4; ++w) {
    std::string v;
    ASSERT_TRUE(again.Read("W", "key" + std::to_string(w), v));
    EXPECT_EQ(v, "15");
  }
}

// A save cut short leaves its temporary file, a full copy of the settings
// (for the credentials, of the secrets): the next load or save removes those
// left by earlier runs, and leaves a fresh one (another instance's save) alone.
TEST(SettingsStore, StaleTemporaryFilesAreRemoved) {
  const std::string path = FreshPath("stale");
  // The first two names have the form of the store's temporary files, the path plus a dot and six
  // characters; ".bak" does not, so age alone must not remove it.
  const std::string stale = path + ".Ab12Cd", fresh = path + ".Xy34Zw", other = path + ".bak";
  for (const std::string& p : {stale, fresh, other}) std::ofstream(p) << "secret=1\n";
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(stale, an_hour_ago);
  fs::last_write_time(other, an_hour_ago);
  {
    SettingsStore store(path);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));  // not a name of ours
    // Made again because opening the store removed the first one; this time the save has to do the
    // cleaning.
    std::ofstream(stale) << "secret=1\n";
    fs::last_write_time(stale, an_hour_ago);
    ASSERT_TRUE(store.Write("S", "k", "v"));
    EXPECT_FALSE(fs::exists(stale));
  }
}

}  // namespace

// FlushSoon, the write of threads that must not wait for the disk: the value is
// there at once, the file follows on the writer thread, and a burst of changes
// ends with the last one in the file.
TEST(SettingsStore, FlushSoonKeepsTheValueAtOnceAndTheFileFollows) {
  const std::string path = FreshPath("soon");
  SettingsStore store(path);
  for (int i = 0; i <= 100; ++i) {
    store.Put("TiempoReal", "Total_Odometer", std::to_string(i));
    store.FlushSoon();
    std::string v;
    ASSERT_TRUE(store.Read("TiempoReal", "Total_Odometer", v));
    ASSERT_EQ(v, std::to_string(i));
  }
  // The writer thread saves at its own pace, so the file is polled. Earlier states may be skipped;
  // the newline in the search text makes sure that the value ends after 100.
  EXPECT_TRUE(testenv::WaitUntil([&] {
    return FileText(path).find("Total_Odometer=100\n") != std::string::npos;
  }));
}

// Changes the writer thread has not reached yet are written when the store goes
// away, and by the program's store when the program ends: none is lost.
TEST(SettingsStore, PendingBackgroundWritesReachTheFileAtDestructionAndAtExit) {
  const std::string path = FreshPath("pending");
  {
    SettingsStore store(path);
    for (int i = 0; i <= 50; ++i) {
      store.Put("TiempoReal", "LastGPSPosition", "42.0," + std::to_string(i));
      store.FlushSoon();
    }
  }
  std::string v;
  // The inner scope has ended, so the destructor must have finished the pending save by now; a new
  // store reads what reached the disk.
  ASSERT_TRUE(SettingsStore(path).Read("TiempoReal", "LastGPSPosition", v));
  EXPECT_EQ(v, "42.0,50");

  // This style starts the test program anew for the child instead of continuing from a bare fork,
  // which would be fragile with writer threads about. The child runs this test from its start, so
  // the first half is repeated there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit must be std::exit, which runs the destructors of static objects and the atexit
  // handlers; _exit would skip both and with them any last save.
  EXPECT_EXIT(
      {
        SettingsStore::User().Put("Exit", "Pending", "written at exit");
        SettingsStore::User().FlushSoon();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // The value was put in the child process, so this process's User() store gives just the path,
  // and a new store reads the file.
  ASSERT_TRUE(SettingsStore(SettingsStore::User().Path()).Read("Exit", "Pending", v));
  EXPECT_EQ(v, "written at exit");
}
