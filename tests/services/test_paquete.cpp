// Map packages written by an independent Python script: members open through
// ordinary paths, and every position is relative to the member.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/filenames.h"
#include "services/fichero.h"
#include "services/paquete.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::RunFixtureScript;
using qjxtest::Scratch;

namespace {

// Builds map packages with a fixture script and opens their members through paths that run on past
// the package's name. One helper makes a package in a named layout and returns its path; a shared
// check then reads a text and a binary member by lines, blocks and direct positions. The tests
// apply these to several layouts, damaged packages, a real folder, very large offsets and parallel
// readers. Package lookup goes through a provider set for the whole file class, which one test
// takes away and puts back.
std::string MakePackage(const std::string& layout, const std::string& name) {
  const std::string path = Scratch(name);
  EXPECT_TRUE(RunFixtureScript("zmap '" + path + "' " + layout));
  return path;
}

// Reads both members of a package and checks sizes, positions and ends. The binary member is the
// same for each layout, so the caller gives only the text expected in a.txt. A failed ASSERT
// leaves this helper alone; the calling test goes on.
void ExpectMembers(const std::string& package, const char* expectedA) {
  TFicheroQJX a;
  ASSERT_TRUE(a.Abre((package + "/a.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  // This flag tells a member from a plain file: the folder test below expects it to be absent.
  EXPECT_TRUE(a.Flags() & TFicheroQJX::kHandle);
  const std::string expected(expectedA);
  EXPECT_EQ(a.Size(), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(a.Tell(), 0);
  std::string all;
  ASSERT_TRUE(a.ReadAll(all));
  EXPECT_EQ(all, expected);
  EXPECT_TRUE(a.Eof());
  // Reading past the member's end finds nothing, though package bytes follow.
  EXPECT_EQ(a.NextChar(), -1);
  ASSERT_TRUE(a.Seek(0));
  DString line;
  EXPECT_EQ(a.ReadLine(line), 0);
  // The line comes back without its line end. Where the text has no '\r', find gives npos and
  // substr keeps the whole text, as with "the later copy".
  EXPECT_STREQ(line.Text(), expected.substr(0, expected.find('\r')).c_str());

  TFicheroQJX b;
  // Foreign paths name the member with '\'.
  ASSERT_TRUE(b.Abre((package + "\\b.bin").c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  EXPECT_EQ(b.Size(), 1024);
  ASSERT_TRUE(b.Seek(1000));
  unsigned char c = 0;
  ASSERT_TRUE(b.ReadBlock(&c, 1));
  // Byte i of b.bin holds i % 256, so the value shows which position was really read: 1000 % 256 =
  // 232.
  EXPECT_EQ(c, 1000 % 256);
  EXPECT_EQ(b.Tell(), 1001);
  // Direct reads at a position count from the member's start, keep the
  // position, and stop at the member's end.
  unsigned char bloque[25] = {};
  // 1000 + 24 = 1024 ends exactly at the member's end; one byte more, tried below, must fail as a
  // whole.
  ASSERT_TRUE(b.ReadAtDirect(1000, bloque, 24));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(bloque[i], (1000 + i) % 256) << i;
  EXPECT_EQ(b.Tell(), 1001);
  EXPECT_FALSE(b.ReadAtDirect(1000, bloque, 25));
  // A start beyond the end is refused even for zero bytes.
  EXPECT_FALSE(b.ReadAtDirect(1025, bloque, 0));
  // The end itself is a valid position to seek to; only the read from there fails.
  ASSERT_TRUE(b.Seek(1024));
  EXPECT_TRUE(b.Eof());
  EXPECT_FALSE(b.ReadBlock(&c, 1));
}

TEST(Paquete, IndexAtTheEndOrFirstServesTheMembers) {
  ExpectMembers(MakePackage("end", "maps_end.zmap"), "first line\r\n2 3 4\r\nlast");
  ExpectMembers(MakePackage("first", "maps_first.ZMAP"), "first line\r\n2 3 4\r\nlast");
}

TEST(Paquete, TheLastOfEqualNamesCounts) {
  ExpectMembers(MakePackage("dup", "maps_dup.zmap"), "the later copy");
}

TEST(Paquete, FieldsOfATextMemberReadAsInAFile) {
  const std::string package = MakePackage("end", "maps_fields.zmap");
  TFicheroQJX a;
  ASSERT_TRUE(a.Abre((package + "/a.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  DString line;
  // Moves past "first line", so the number reads begin at "2 3 4".
  a.ReadLine(line);
  int32_t x = 0, y = 0, z = 0;
  a.ReadInt32(x).ReadInt32(y).ReadInt32(z);
  // One sum checks the three fields and their order: 2 x 100 + 3 x 10 + 4 = 234.
  EXPECT_EQ(x * 100 + y * 10 + z, 234);
}

TEST(Paquete, DamagedPackagesFailCleanly) {
  for (const char* layout : {"mismatch", "truncated", "badmagic", "badversion", "badmark"}) {
    SCOPED_TRACE(layout);
    // Each layout gets its own file name, so no case can meet the package of another.
    const std::string package = MakePackage(layout, std::string("bad_") + layout + ".zmap");
    TFicheroQJX a;
    EXPECT_FALSE(a.Abre((package + "/a.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
    EXPECT_FALSE(a.Esta_Abierto());
  }
  const std::string good = MakePackage("end", "maps_missing.zmap");
  TFicheroQJX f;
  EXPECT_FALSE(f.Abre((good + "/nothere.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  // A package is only read: writing a "member" path is an ordinary (failing) open.
  EXPECT_FALSE(f.Abre((good + "/new.txt").c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText));
}

TEST(Paquete, AFolderNamedLikeAPackageIsAFolder) {
  const std::string folder = Scratch("real_folder.zmap");
  ASSERT_TRUE(DirectoryExists(Scratch("").c_str()));
  // The result is not checked, so a folder left by an earlier run does not fail the test here.
  mkdir(folder.c_str(), 0755);
  qjxtest::WriteBytes(folder + "/a.txt", "plain file\n");
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre((folder + "/a.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  EXPECT_FALSE(f.Flags() & TFicheroQJX::kHandle);
  EXPECT_FALSE(MapPackages().IsPackage(DString(folder.c_str())));
}

TEST(Paquete, MembersBeyondFourGigabytes) {
  const std::string package = MakePackage("sparse", "sparse.zmap");
  TFicheroQJX b;
  ASSERT_TRUE(b.Abre((package + "/b.bin").c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  EXPECT_EQ(b.Size(), 1024);
  ASSERT_TRUE(b.Seek(255));
  unsigned char c = 0;
  ASSERT_TRUE(b.ReadBlock(&c, 1));
  EXPECT_EQ(c, 255);
  ExpectMembers(package, "first line\r\n2 3 4\r\nlast");
  std::remove(package.c_str());
}

TEST(Paquete, ThreadsOpenMembersAtTheSameTime) {
  const std::string package = MakePackage("first", "maps_threads.zmap");
  std::vector<std::thread> readers;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&package, &good, t] {
      for (int i = 0; i < 50; ++i) {
        TFicheroQJX f;
        // Thread and round together choose the member, so neighbouring threads start on different
        // ones and each thread opens both 25 times.
        const bool text = (t + i) % 2 == 0;
        if (!f.Abre((package + (text ? "/a.txt" : "/b.bin")).c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary))
          continue;
        // a.txt has 12 + 7 + 4 = 23 bytes. A failed open or a wrong size is not counted, so it
        // shows as a total below 4 x 50 = 200.
        if (f.Size() == (text ? 23 : 1024)) ++good;
      }
    });
  }
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(good.load(), 200);
}

TEST(Paquete, WithoutAProviderNoPackageIsLookedInto) {
  const std::string package = MakePackage("end", "maps_noprovider.zmap");
  TFicheroQJX::SetPackageProvider(nullptr);
  TFicheroQJX f;
  EXPECT_FALSE(f.Abre((package + "/a.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  // The provider is shared by all file objects, so it must be put back before other tests open
  // members.
  TFicheroQJX::SetPackageProvider(&MapPackages());
  EXPECT_TRUE(f.Abre((package + "/a.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
}

}  // namespace
