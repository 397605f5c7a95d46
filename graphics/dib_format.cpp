#include "graphics/dib_format.h"

#include <cstdlib>
#include <cctype>
#include <cstring>
#include <mutex>

#include "core/filenames.h"
#include "graphics/bmp_codec.h"
#include "graphics/gif_codec.h"
#include "graphics/read_progress.h"
#include "platform/files.h"
#include "services/file_finder.h"
#include "services/formatos_fichero.h"
#include "services/http.h"

namespace {

constexpr int kWholeImageResolution = 7874;  // pixels per metre: 200 dots per inch

TRasterReaders& Readers() {
  static TRasterReaders readers;
  return readers;
}

ImageDownloadOptions& DownloadOptions() {
  static ImageDownloadOptions options;
  return options;
}

// Region reads of the whole program, one at a time.
std::mutex& RegionReadLock() {
  static std::mutex lock;
  return lock;
}


// The extension of a URL's path (letters and digits only, at most 8), so the
// downloaded copy opens as the same kind of file; the server chooses nothing else.
DString UrlExtension(const char* url) {
  DString host, path;
  HttpConnection::SplitUrl(url, host, path);
  const char* end = std::strpbrk(path.Text(), "?#");
  const std::string name(path.Text(), end ? static_cast<std::size_t>(end - path.Text()) : path.Length());
  const DString ext = ExtensionOf(name.c_str());
  DString safe;
  for (int i = 0; i < ext.Length() && i < 8; ++i)
    if (std::isalnum(static_cast<unsigned char>(ext.CharAt(i)))) safe += ext.CharAt(i);
  return safe;
}

// A downloaded copy in a private folder, deleted with the folder when it goes.
class Download {
 public:
  ~Download() {
    if (folder_.IsEmpty()) return;
    platform::DeleteFileNarrow(path_.Text());
    platform::RemoveFolderNarrow(folder_.Text());
  }
  // The transfer reports into the caller's read-progress record (bytes so far
  // and the announced length) and stops when its cancel flag is set.
  bool Fetch(const char* url, DString& error, ReadProgress* progress) {
    folder_ = platform::MakePrivateTempFolder().c_str();
    if (folder_.IsEmpty()) {
      error = "Error creating a temporary folder for the download";
      return false;
    }
    path_ = JoinPath(folder_.Text(), "image");
    const DString ext = UrlExtension(url);
    if (!ext.IsEmpty()) path_ += "." + ext;
    HttpConnection http;
    http.SetCaBundle(DownloadOptions().ca_bundle.Text());
    http.SetFileLimit(DownloadOptions().max_bytes);
    if (progress != nullptr)
      http.SetProgressHook([progress](long long done, long long total) {
        progress->done = done;
        progress->total = total;
        return !progress->cancel;
      });
    return http.GetToFile(url, path_.Text(), error, nullptr, nullptr, nullptr);
  }
  const DString& Path() const { return path_; }

 private:
  DString folder_;
  DString path_;
};

}  // namespace

void InstallRasterReaders(const TRasterReaders& readers) { Readers() = readers; }

const TRasterReaders& RasterReaders() { return Readers(); }

void SetImageDownloadOptions(const ImageDownloadOptions& options) { DownloadOptions() = options; }

TDibIGformat::TDibIGformat() = default;

TDibIGformat::~TDibIGformat() { TDibIGformat::Free(); }

int TDibIGformat::GetWidth() const { return reader_ ? reader_->width : TDibIG::GetWidth(); }

int TDibIGformat::GetHeight() const { return reader_ ? reader_->height : TDibIG::GetHeight(); }

int TDibIGformat::GetBitsPerPixel() const { return reader_ ? reader_->BitsPerPixel() : TDibIG::GetBitsPerPixel(); }

void TDibIGformat::Free() {
  reader_.reset();
  TDibIG::Free();
}

void TDibIGformat::ApplyFilter(TFiltroDib& filter, const std::vector<const TDibIG*>*) {
  if (reader_) reader_->SetFilter(&filter, nullptr);
}

bool TDibIGformat::Open(const char* path, DString& error, ReadProgress* progress) {
  WaitCursor wait;
  Free();
  if (!path) path = "";
  if (!IsWebAddress(path)) return OpenLocal(path, error, progress);
  Download copy;
  if (!copy.Fetch(path, error, progress)) return false;
  return OpenLocal(copy.Path().Text(), error, progress);
}

bool TDibIGformat::OpenLocal(const char* path, DString& error, ReadProgress* progress) {
  bool ok;
  if (Es_Formato(path, TFormato::kImagenBMP)) {
    ok = LoadFile(path, error, progress);
  } else if (Es_Formato(path, TFormato::kRasterTeselado) || Es_Formato(path, TFormato::kRelieveQDEM)) {
    ok = OpenTiled(path, error, progress);
  } else if (Es_Formato(path, TFormato::kImagenGIF)) {
    ok = LeeGIF(path, *this, error) == 1;
  } else if (Readers().plugin_accepts && Readers().plugin_accepts(path)) {
    ok = OpenPlugIn(path, error, progress);
  } else {
    error = "Tarvolin Pocket cannot open files with this extension: ";
    error += ExtensionOf(path);
    ok = false;
  }
  if (!ok) Free();
  return ok;
}

bool TDibIGformat::OpenTiled(const char* path, DString& error, ReadProgress* progress) {
  if (!Readers().own_tiled || !Readers().cached) {
    error = "Tarvolin Pocket cannot open files with this extension: ";
    error += ExtensionOf(path);
    return false;
  }
  std::unique_ptr<TVisorRaster> reader = Readers().own_tiled();
  if (!reader || !reader->Open(path, error, 1)) return false;
  if (reader->ReadWhole()) {
    reader->Close();
    reader_ = std::move(reader);
  } else {
    reader_ = Readers().cached(std::move(reader));
    if (!reader_) return false;
  }
  return FinishOpen(path, error, progress);
}

bool TDibIGformat::OpenPlugIn(const char* path, DString& error, ReadProgress* progress) {
  std::unique_ptr<TVisorRaster> viewer = Readers().plugin_viewer ? Readers().plugin_viewer() : nullptr;
  if (!viewer || !viewer->Open(path, error, 1)) return false;
  TDatosTeselado tiling;
  if (viewer->Datos_Abrir(tiling) && Readers().cached) {
    reader_ = Readers().cached(std::move(viewer));
    if (!reader_) return false;
  } else {
    reader_ = std::move(viewer);
  }
  return FinishOpen(path, error, progress);
}

bool TDibIGformat::FinishOpen(const char* path, DString& error, ReadProgress* progress) {
  if (!reader_->Open(path, error, 1)) {
    reader_.reset();
    return false;
  }
  if (!reader_->ReadWhole()) {
    reader_->opened = true;
    return true;
  }
  // Read whole: the reader leaves the bitmap, which receives the picture. The
  // whole image is read, last row and column included.
  std::unique_ptr<TVisorRaster> reader = std::move(reader_);
  TParamsLeeRaster params;
  params.target = this;
  params.progress = progress;
  const RectI all(0, 0, reader->width, std::abs(reader->height));
  bool ok = false;
  try {
    ok = reader->ReadRegion(all, all, params);
  } catch (...) {
    ok = false;
  }
  if (ok) {
    SetPelsPerMeter(kWholeImageResolution, kWholeImageResolution);
  } else {
    error = reader->ReadError();
    if (error.IsEmpty()) error = DString("Error reading the image ") + path;
  }
  return ok;
}

int TDibIGformat::ReadRegion(const RectI& d, RectI& s, TParamsLeeRaster* params) {
  if (!reader_ || !reader_->opened || s.Width() < 1 || s.Height() < 1 || !params) return 0;
  const double hfactor = double(d.Width()) / s.Width(), vfactor = double(d.Height()) / s.Height();
  bool ok = false;
  {
    std::lock_guard<std::mutex> one_at_a_time(RegionReadLock());
    try {
      ok = reader_->ReadRegion(s, d, *params);
    } catch (...) {
      ok = false;
    }
  }
  if (ok) s = std::max(hfactor, vfactor) > 1 ? RectI(0, 0, s.Width(), s.Height()) : RectI(0, 0, d.Width(), d.Height());
  return ok ? 1 : 0;
}

bool Tamanyo_Imagen_Por_Extension(const char* path, int& width, int& height, int& bits) {
  return Es_Formato(path, TFormato::kImagenBMP) && ReadBMPSize(path, width, height, bits);
}
