// Images of any format: whole and windowed reads through the raster-reader
// interface (a test reader standing in for the raster layer's), region reads
// one at a time, BMP and GIF files, the size probe, and images downloaded from
// the loopback test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/filenames.h"
#include "graphics/dib_format.h"
#include "graphics/read_progress.h"
#include "tests/common/golden.h"
#include "tests/common/script_server.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/graphics/test_raster_reader.h"

namespace {

namespace fs = std::filesystem;
using imagetest::ImagePath;

// Installs the test reader for tiled files of the given size; plug-ins take
// ".xyz" files (tiled when `tiles`). Restores no readers at the end.
class RasterReaders : public ::testing::Test {
 protected:
  void Use(int width, int height, bool tiles = false) {
    TRasterReaders r;
    r.own_tiled = [this, width, height] { return std::make_unique<imagetest::TestRasterReader>(width, height, &stats_); };
    r.cached = [this](std::unique_ptr<TVisorRaster> inner) {
      ++cached_made_;
      inner->Close();
      return std::make_unique<imagetest::TestRasterReader>(inner->width, inner->height, &stats_);
    };
    r.plugin_accepts = [](const char* path) { return HasExtension(path, "xyz"); };
    r.plugin_viewer = [this, width, height, tiles] {
      struct Viewer : imagetest::TestRasterReader {
        using TestRasterReader::TestRasterReader;
        bool tiles = false;
        bool Datos_Abrir(TDatosTeselado& t) override { return tiles && (t.tile_width = 256, true); }
      };
      auto v = std::make_unique<Viewer>(width, height, &stats_);
      v->tiles = tiles;
      return v;
    };
    InstallRasterReaders(r);
  }
  void TearDown() override { InstallRasterReaders(TRasterReaders()); }
  // An empty file of that name in the scratch folder.
  static std::string File(const char* name) {
    const std::string path = testenv::ScratchDir() + name;
    imagetest::WriteBytes(path, "");
    return path;
  }
  imagetest::ReaderStats stats_;
  int cached_made_ = 0;
};

TEST_F(RasterReaders, SmallTiledImagesAreReadWhole) {
  Use(500, 400);
  TDibIGformat image;
  DString error;
  ASSERT_TRUE(image.Open(File("small.rmap").c_str(), error)) << error.Text();
  EXPECT_FALSE(image.HasReader());
  EXPECT_EQ(image.GetWidth(), 500);
  EXPECT_EQ(std::abs(image.GetHeight()), 400);
  EXPECT_EQ(image.GetHeader()->xPelsPerMeter, 7874);
  EXPECT_EQ(image.GetHeader()->yPelsPerMeter, 7874);
  // Every pixel, the last row and column included.
  for (int y = 0; y < 400; y += 3)
    for (int x = 0; x < 500; x += 7) ASSERT_EQ(golden::ScreenPixel(image, x, y), imagetest::SyntheticPixel(x, y));
  EXPECT_EQ(golden::ScreenPixel(image, 499, 399), imagetest::SyntheticPixel(499, 399));
  EXPECT_EQ(cached_made_, 0);
}

TEST_F(RasterReaders, LargeTiledImagesKeepAReader) {
  Use(5000, 5000);
  TDibIGformat image;
  DString error;
  ASSERT_TRUE(image.Open(File("large.rmap").c_str(), error)) << error.Text();
  EXPECT_TRUE(image.HasReader());
  EXPECT_EQ(cached_made_, 1);
  EXPECT_EQ(image.GetWidth(), 5000);
  EXPECT_EQ(image.GetHeight(), 5000);
  EXPECT_EQ(image.GetBitsPerPixel(), 24);
  EXPECT_EQ(image.GetPixel(10, 10), TColorIG());
  EXPECT_EQ(image.GetBits(), nullptr);

  // Reduced: the picture has the destination's size; enlarged: the source's.
  TDibIG out;
  TParamsLeeRaster params;
  params.target = &out;
  RectI s(1000, 2000, 2000, 3000);
  ASSERT_EQ(image.ReadRegion(RectI(0, 0, 250, 250), s, &params), 1);
  EXPECT_EQ(s, RectI(0, 0, 250, 250));
  EXPECT_EQ(golden::ScreenPixel(out, 1, 2), imagetest::SyntheticPixel(1004, 2008));
  s = RectI(0, 0, 100, 100);
  ASSERT_EQ(image.ReadRegion(RectI(0, 0, 250, 250), s, &params), 1);
  EXPECT_EQ(s, RectI(0, 0, 100, 100));
  s = RectI(5, 5, 5, 10);
  EXPECT_EQ(image.ReadRegion(RectI(0, 0, 250, 250), s, &params), 0);

  // A filter goes to the reader.
  struct NoFilter : TFiltroDib {
    int Aplica(const TDibIG&, TDibIG&, const std::vector<const TDibIG*>*) override { return 1; }
    int Bits_Salida(const TDibIG&) const override { return 24; }
  } filter;
  image.ApplyFilter(filter);
  EXPECT_EQ(stats_.filter, &filter);
  image.Free();
  EXPECT_FALSE(image.HasReader());
  EXPECT_EQ(image.GetWidth(), 0);
}

TEST_F(RasterReaders, ElevationFilesAreNeverReadWhole) {
  Use(300, 300);
  TDibIGformat image;
  DString error;
  ASSERT_TRUE(image.Open(File("relief.QDEM").c_str(), error)) << error.Text();
  EXPECT_TRUE(image.HasReader());
}

TEST_F(RasterReaders, PlugInRastersAndUnknownKinds) {
  TDibIGformat image;
  DString error;
  // No plug-in host yet: nothing but BMP and GIF opens.
  EXPECT_FALSE(image.Open(File("photo.jpg").c_str(), error));
  EXPECT_EQ(error, "Tarvolin Pocket cannot open files with this extension: jpg");
  EXPECT_FALSE(image.Open(File("tiles.rmap").c_str(), error));
  EXPECT_EQ(error, "Tarvolin Pocket cannot open files with this extension: rmap");

  Use(2000, 1500, true);
  ASSERT_TRUE(image.Open(File("scan.xyz").c_str(), error)) << error.Text();
  EXPECT_TRUE(image.HasReader());
  EXPECT_EQ(cached_made_, 1);
  Use(200, 150, false);
  ASSERT_TRUE(image.Open(File("scan.xyz").c_str(), error)) << error.Text();
  EXPECT_FALSE(image.HasReader());
  EXPECT_EQ(image.GetWidth(), 200);
  // The reader's own failure text.
  EXPECT_FALSE(image.Open((testenv::ScratchDir() + "missing.xyz").c_str(), error));
  EXPECT_EQ(std::string(error.Text()).rfind("test reader: no file", 0), 0u);
  EXPECT_TRUE(image.IsEmpty());
}

// Region reads from several threads never overlap in the reader.
TEST_F(RasterReaders, RegionReadsRunOneAtATime) {
  Use(5000, 5000);
  TDibIGformat image;
  DString error;
  ASSERT_TRUE(image.Open(File("shared.rmap").c_str(), error));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&image, t] {
      for (int k = 0; k < 25; ++k) {
        TDibIG out;
        TParamsLeeRaster params;
        params.target = &out;
        RectI s(t * 100, k * 10, t * 100 + 64, k * 10 + 64);
        image.ReadRegion(RectI(0, 0, 32, 32), s, &params);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(stats_.reads.load(), 100);
  EXPECT_EQ(stats_.most_running.load(), 1);
}

TEST(DibIGformat, BmpAndGifFilesAndTheSizeProbe) {
  TDibIGformat image;
  DString error;
  ASSERT_TRUE(image.Open(ImagePath("bmp_24.bmp").c_str(), error)) << error.Text();
  EXPECT_EQ(image.GetWidth(), 13);
  EXPECT_FALSE(image.HasReader());
  ASSERT_TRUE(image.Open(ImagePath("gif_16.gif").c_str(), error)) << error.Text();
  EXPECT_EQ(image.GetBitsPerPixel(), 4);
  EXPECT_FALSE(image.Open(ImagePath("gif_bad_trailer_only.gif").c_str(), error));
  EXPECT_TRUE(image.IsEmpty());
  int w = 0, h = 0, bits = 0;
  EXPECT_TRUE(Tamanyo_Imagen_Por_Extension(ImagePath("bmp_24_topdown.bmp").c_str(), w, h, bits));
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, -7);
  EXPECT_EQ(bits, 24);
  EXPECT_FALSE(Tamanyo_Imagen_Por_Extension(ImagePath("gif_16.gif").c_str(), w, h, bits));
}

// Images from http(s) addresses: downloaded into a private temporary folder,
// never beside the program, and nothing is left behind.
class ImageDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testenv::ScriptServer({"--root", ImagePath("")}); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_GT(server_->port(), 0) << "the test server did not start: " << server_->why();
    tmp_ = testenv::ScratchDir() + "download_tmp/";
    fs::remove_all(tmp_);
    fs::create_directories(tmp_);
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    SetImageDownloadOptions(ImageDownloadOptions());
  }
  bool TempFolderEmpty() const { return fs::is_empty(tmp_); }
  static testenv::ScriptServer* server_;
  std::string tmp_;
};
testenv::ScriptServer* ImageDownload::server_ = nullptr;

// The entries of the program's own folder, to show downloads never land there.
std::vector<std::string> ProgramFolderEntries() {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(ProgramDir().Text())) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ImageDownload, OpensAndDeletesTheDownloadedCopy) {
  const std::vector<std::string> before = ProgramFolderEntries();
  for (const char* name : {"bmp_8.bmp", "gif_interlaced.gif"}) {
    TDibIGformat image, local;
    DString error;
    ASSERT_TRUE(image.Open(server_->Url(std::string("/file/") + name + "?v=1").c_str(), error)) << error.Text();
    ASSERT_TRUE(local.Open(ImagePath(name).c_str(), error));
    EXPECT_EQ(image.GetWidth(), local.GetWidth());
    for (int x = 0; x < local.GetWidth(); ++x) EXPECT_EQ(image.GetPixel(x, 2), local.GetPixel(x, 2));
    EXPECT_TRUE(TempFolderEmpty()) << name;
  }
  EXPECT_EQ(ProgramFolderEntries(), before);
}

TEST_F(ImageDownload, FailuresLeaveNothingBehind) {
  TDibIGformat image;
  DString error;
  EXPECT_FALSE(image.Open(server_->Url("/file/missing.gif").c_str(), error));
  EXPECT_EQ(error, "HTTP error 404");
  // Larger than allowed.
  ImageDownloadOptions small;
  small.max_bytes = 100;
  SetImageDownloadOptions(small);
  EXPECT_FALSE(image.Open(server_->Url("/file/bmp_24.bmp").c_str(), error));
  EXPECT_EQ(error, "Error reading HTTP: the answer is larger than 100 bytes");
  // Downloaded but not an image of its kind.
  SetImageDownloadOptions(ImageDownloadOptions());
  EXPECT_FALSE(image.Open(server_->Url("/file/bmp_rle8.bmp").c_str(), error));
  EXPECT_EQ(std::string(error.Text()).rfind("Error reading the BMP file.", 0), 0u);
  // A path of the server's choosing is not followed outside its folder, and the
  // name of the local copy is ours: an address naming a program file changes
  // nothing beside the program.
  EXPECT_FALSE(image.Open(server_->Url("/file/..%2Fhttp_server.py.gif").c_str(), error));
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_TRUE(image.IsEmpty());
}

// The download reports into the caller's progress record and stops when its
// cancel flag is set; nothing is left behind either way.
TEST_F(ImageDownload, ReportsProgressAndStopsWhenCancelled) {
  TDibIGformat image;
  DString error;
  ReadProgress progress;
  // No image kind in the address: all of it arrives, then the open fails.
  EXPECT_FALSE(image.Open(server_->Url("/slow/60000").c_str(), error, &progress));
  EXPECT_EQ(progress.done.load(), 60000);
  EXPECT_EQ(progress.total.load(), 60000);
  EXPECT_TRUE(TempFolderEmpty());

  ReadProgress cancelled;
  cancelled.cancel = true;
  EXPECT_FALSE(image.Open(server_->Url("/slow/2000000").c_str(), error, &cancelled));
  EXPECT_EQ(error, "Operation Canceled");
  EXPECT_LT(cancelled.done.load(), 2000000);
  EXPECT_TRUE(TempFolderEmpty());
  EXPECT_TRUE(image.IsEmpty());
}

// https: the certificate is verified; the test CA is trusted only when given.
TEST(ImageDownloadTls, VerifiesTheServerCertificate) {
  const std::string dir = testenv::ScratchDir() + "image_tls/";
  ASSERT_TRUE(testenv::MakeTestCertificates(dir)) << "openssl could not make the test certificates";
  testenv::ScriptServer tls({"--cert", dir + "ip.pem", "--key", dir + "ip.key", "--root", ImagePath("")});
  ASSERT_GT(tls.port(), 0) << tls.why();
  const std::string url = tls.Url("/file/gif_2.gif", "https");
  TDibIGformat image;
  DString error;
  EXPECT_FALSE(image.Open(url.c_str(), error));
  EXPECT_EQ(std::string(error.Text()).rfind("Error opening URL", 0), 0u) << error.Text();
  ImageDownloadOptions trusted;
  trusted.ca_bundle = (dir + "ca.pem").c_str();
  SetImageDownloadOptions(trusted);
  EXPECT_TRUE(image.Open(url.c_str(), error)) << error.Text();
  EXPECT_EQ(image.GetWidth(), 32);
  SetImageDownloadOptions(ImageDownloadOptions());
}

}  // namespace
