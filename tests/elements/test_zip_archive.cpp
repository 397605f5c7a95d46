// Zip containers read on zlib: archives written by Python's zipfile and by
// Info-ZIP in every layout a KMZ comes in, read whole in pieces of any size, and
// damaged archives, each refused with its own text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "elements/item_xml.h"
#include "elements/kmz.h"
#include "elements/lector_xml.h"
#include "elements/zip_archive.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

std::string ZipBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Python's zipfile writes `kml` as `member` in the layout make_kmz.py names.
std::string ZipPython(const std::string& name, const std::string& kml, const std::string& member,
                      const std::string& layout) {
  const std::string out = elemtest::Temporal(name);
  int status = -1;
  elemtest::Ejecuta("python3 '" + testenv::FixtureDir() + "elements/make_kmz.py' '" + out + "' '" + kml + "' '" +
                        member + "' " + layout,
                    &status);
  EXPECT_EQ(status, 0) << name;
  return out;
}

// Info-ZIP's zip (options as given) stores doc.kml, a copy of `kml`.
std::string ZipInfoZip(const std::string& name, const std::string& kml, const std::string& options) {
  const std::string dir = elemtest::Temporal(name + ".d");
  const std::string out = elemtest::Temporal(name);
  int status = -1;
  elemtest::Ejecuta("rm -rf '" + dir + "' '" + out + "' && mkdir -p '" + dir + "' && cp '" + kml + "' '" + dir +
                        "/doc.kml' && cd '" + dir + "' && zip -q " + options + " '" + out + "' doc.kml",
                    &status);
  EXPECT_EQ(status, 0) << name;
  return out;
}

std::string KmlTree(const std::string& path, bool& ok, DString& error) {
  TItemXML root;
  ok = Lee_Arbol_GPX_KML(path.c_str(), root, error);
  std::string doc;
  TLectorXML::Escribe_Documento(root, doc);
  return doc;
}

// Offset of the n-th (0 = first) occurrence of a 4-byte signature.
size_t ZipSignatureAt(const std::string& bytes, const char* sig, int n) {
  size_t at = bytes.find(sig, 0, 4);
  while (n-- > 0 && at != std::string::npos) at = bytes.find(sig, at + 4, 4);
  return at;
}

void ZipPut32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t ZipGet32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Where the data of the second member (the KML) start.
size_t ZipKmlData(const std::string& bytes) {
  const size_t local = ZipSignatureAt(bytes, "PK\x03\x04", 1);
  const auto le16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  return local + 30 + le16(local + 26) + le16(local + 28);
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    REQUIRE_SHARED_TESTDATA();
    REQUIRE_TOOL("python3");
    REQUIRE_TOOL("zip");
    kml_ = testenv::SharedTestdata() + "gpsbabel/kml-points.kml";
    DString error;
    bool ok = false;
    expected_ = KmlTree(kml_, ok, error);
    ASSERT_TRUE(ok) << error.Text();
  }
  std::string kml_;
  std::string expected_;
};

TEST_F(ZipArchiveTest, EveryLayoutReadsLikeItsKml) {
  const std::vector<std::string> archives = {
      ZipPython("deflated.kmz", kml_, "doc.kml", "deflated"),
      ZipPython("stored.kmz", kml_, "doc.kml", "stored"),
      ZipPython("stream.kmz", kml_, "doc.kml", "stream"),  // data descriptors, zeros in the local header
      ZipPython("comment.kmz", kml_, "doc.kml", "comment"),
      ZipInfoZip("infozip.kmz", kml_, ""),
      ZipInfoZip("zip64.kmz", kml_, "-fz"),  // zip64 end records and sizes
  };
  for (const std::string& kmz : archives) {
    DString error;
    bool ok = false;
    EXPECT_EQ(KmlTree(kmz, ok, error), expected_) << kmz;
    EXPECT_TRUE(ok) << kmz << ": " << error.Text();
  }
}

// A member larger than the input block, nearly incompressible, read in pieces
// of many sizes gives back its bytes; so does the small member before it.
TEST_F(ZipArchiveTest, MembersReadWholeInPiecesOfAnySize) {
  const std::string big = elemtest::Temporal("noise.kml");
  std::string noise(300000, '\0');
  uint32_t x = 12345;
  for (char& c : noise) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  elemtest::EscribeBytes(big, noise);
  const std::string icon = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0');
  for (const char* layout : {"deflated", "stored", "stream"}) {
    const std::string kmz = ZipPython(std::string("noise_") + layout + ".kmz", big, "doc.kml", layout);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{65536}, size_t{1} << 20}) {
      ZipArchive archive;
      ASSERT_EQ(archive.Open(kmz.c_str()), ZipArchive::Apertura::kOk) << layout;
      ASSERT_EQ(archive.Members().size(), 2u);
      EXPECT_EQ(archive.Members()[0].name, "images/icon.png");
      EXPECT_EQ(archive.Members()[1].name, "doc.kml");
      for (size_t m = 0; m < 2; ++m) {
        ASSERT_TRUE(archive.OpenMember(m)) << archive.ErrorText().Text();
        std::string got;
        std::vector<char> buf(piece);
        long long n = 0;
        while ((n = archive.Read(buf.data(), buf.size())) > 0) got.append(buf.data(), static_cast<size_t>(n));
        EXPECT_EQ(n, 0) << layout << " piece " << piece << ": " << archive.ErrorText().Text();
        EXPECT_TRUE(got == (m == 0 ? icon : noise)) << layout << " member " << m << " piece " << piece;
      }
    }
  }
}

struct DamagedZip {
  const char* name;
  std::function<void(std::string&)> damage;  // on Python's archive, stored or deflated
  bool stored;
  // After "<path>" or after "No KML document in <path>: "; "" for the first
  // alone; from '~' on, the whole text (with <path> for the path).
  const char* error;
  bool kml_error;     // the text follows "No KML document in <path>"
};

TEST_F(ZipArchiveTest, DamagedArchivesAreRefusedWithTheirError) {
  const std::string stored = ZipBytesOf(ZipPython("ok_stored.kmz", kml_, "doc.kml", "stored"));
  const std::string deflated = ZipBytesOf(ZipPython("ok_deflated.kmz", kml_, "doc.kml", "deflated"));
  // The KML's entry is the second of the central directory.
  const auto central = [](const std::string& b) { return ZipSignatureAt(b, "PK\x01\x02", 1); };
  const std::vector<DamagedZip> cases = {
      {"empty", [](std::string& b) { b.clear(); }, false, "", false},
      {"half", [](std::string& b) { b.resize(b.size() / 2); }, false, "", false},
      {"last_byte_cut", [](std::string& b) { b.pop_back(); }, false, "", false},
      {"bytes_before", [](std::string& b) { b.insert(0, 100, 'X'); }, false, "", false},
      {"directory_moved",
       [](std::string& b) {
         const size_t end = b.rfind("PK\x05\x06", std::string::npos, 4);
         ZipPut32(b, end + 16, ZipGet32(b, end + 16) + 3);
       },
       false, "", false},
      {"stored_byte_changed", [](std::string& b) { b[ZipKmlData(b) + 100] ^= 0x20; }, true, "CRC error", true},
      {"deflated_data_broken", [](std::string& b) { b[ZipKmlData(b) + 50] ^= 0xFF; }, false, "*", true},
      {"local_header_broken", [](std::string& b) { b[ZipSignatureAt(b, "PK\x03\x04", 1) + 2] = 9; }, false,
       "Zip archive inconsistent", true},
      {"size_larger", [&](std::string& b) { ZipPut32(b, central(b) + 24, ZipGet32(b, central(b) + 24) + 10); },
       false, "Zip archive inconsistent", true},
      {"size_smaller", [&](std::string& b) { ZipPut32(b, central(b) + 24, ZipGet32(b, central(b) + 24) - 10); },
       false, "Zip archive inconsistent", true},
      {"stored_size_smaller",
       [&](std::string& b) {
         ZipPut32(b, central(b) + 20, ZipGet32(b, central(b) + 20) - 10);
         ZipPut32(b, central(b) + 24, ZipGet32(b, central(b) + 24) - 10);
       },
       true, "CRC error", true},
      {"declared_600_MB", [&](std::string& b) { ZipPut32(b, central(b) + 24, 600u << 20); }, false,
       "~The KML document doc.kml in <path> is too large (600 MB, at most 512 MB)", true},
      {"encrypted_flag", [&](std::string& b) { b[central(b) + 8] |= 1; }, false, "No password provided", true},
      {"method_9", [&](std::string& b) { b[central(b) + 10] = 9; }, false, "Compression method not supported",
       true},
  };
  for (const DamagedZip& c : cases) {
    std::string bytes = c.stored ? stored : deflated;
    c.damage(bytes);
    const std::string path = elemtest::Temporal(std::string("damaged_") + c.name + ".kmz");
    elemtest::EscribeBytes(path, bytes);
    DString error;
    bool ok = true;
    KmlTree(path, ok, error);
    EXPECT_FALSE(ok) << c.name;
    const std::string text = error.Text();
    if (!c.kml_error) {
      EXPECT_EQ(text, "Not a KMZ (zip) file: " + path) << c.name;
    } else if (c.error == nullptr) {
      EXPECT_EQ(text, "No KML document in " + path) << c.name;
    } else if (c.error[0] == '~') {
      std::string expected = c.error + 1;
      expected.replace(expected.find("<path>"), 6, path);
      EXPECT_EQ(text, expected) << c.name;
    } else if (std::strcmp(c.error, "*") == 0) {
      // Where zlib notices the broken stream depends on the bytes it meets.
      EXPECT_TRUE(text == "No KML document in " + path + ": Zlib error: data error" ||
                  text == "No KML document in " + path + ": CRC error")
          << c.name << ": " << text;
    } else {
      EXPECT_EQ(text, "No KML document in " + path + ": " + c.error) << c.name;
    }
  }
  // A member encrypted by Info-ZIP, one compressed with bzip2, and no file at all.
  const std::string encrypted = ZipInfoZip("encrypted.kmz", kml_, "-P secret");
  DString error;
  bool ok = true;
  KmlTree(encrypted, ok, error);
  EXPECT_EQ(std::string(error.Text()), "No KML document in " + encrypted + ": No password provided");
  const std::string bzip2 = ZipPython("bzip2.kmz", kml_, "doc.kml", "bzip2");
  KmlTree(bzip2, ok, error);
  EXPECT_EQ(std::string(error.Text()), "No KML document in " + bzip2 + ": Compression method not supported");
  const std::string missing = elemtest::Temporal("missing.kmz");
  // A KMZ stored inside a KMZ, as its doc.kml or under its own name: said so.
  const std::string inner = ZipPython("inner.kmz", kml_, "doc.kml", "deflated");
  const std::string as_doc = ZipPython("kmz_as_doc.kmz", inner, "doc.kml", "stored");
  KmlTree(as_doc, ok, error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::string(error.Text()),
            "The KML document doc.kml in " + as_doc + " is itself a KMZ (zip) file; a KMZ inside a KMZ is not read");
  const std::string named = ZipPython("kmz_in_kmz.kmz", inner, "inner.kmz", "deflated");
  KmlTree(named, ok, error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::string(error.Text()), "The KMZ file " + named +
                                           " holds another KMZ file (inner.kmz) and no KML document; open that file "
                                           "on its own");
  KmlTree(missing, ok, error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::string(error.Text()), std::string(Texto_Error_Fichero(50, missing.c_str()).Text()));
}

}  // namespace
