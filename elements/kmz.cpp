#include "elements/kmz.h"

#include <zip.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/filenames.h"
#include "elements/lector_xml.h"
#include "platform/shared_library.h"

namespace {

// Members larger than this are refused rather than inflated (a zip bomb).
constexpr zip_uint64_t kMaxKml = 512ull << 20;

// The zip library, loaded on the first KMZ: it brings the cryptography library
// with it, which every start of a program that reads no KMZ would pay for.
struct TZip {
  decltype(&zip_open) open = nullptr;
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_get_num_entries) num_entries = nullptr;
  decltype(&zip_get_name) get_name = nullptr;
  decltype(&zip_stat_index) stat_index = nullptr;
  decltype(&zip_fopen_index) fopen_index = nullptr;
  decltype(&zip_fread) fread = nullptr;
  decltype(&zip_fclose) fclose = nullptr;
  decltype(&zip_strerror) strerror = nullptr;
  decltype(&zip_file_strerror) file_strerror = nullptr;
  std::string error;  // why it could not be loaded; empty when it was
};

template <typename F>
bool Simbolo(const platform::SharedLibrary& lib, const char* nombre, F& f) {
  f = reinterpret_cast<F>(lib.Symbol(nombre));
  return f != nullptr;
}

const TZip& Zip() {
  static const TZip zip = [] {
    static platform::SharedLibrary lib;
    TZip z;
    if (!lib.OpenSystem(TARVOLIN_LIBZIP_SONAME, z.error)) return z;
    if (!Simbolo(lib, "zip_open", z.open) || !Simbolo(lib, "zip_discard", z.discard) ||
        !Simbolo(lib, "zip_get_num_entries", z.num_entries) || !Simbolo(lib, "zip_get_name", z.get_name) ||
        !Simbolo(lib, "zip_stat_index", z.stat_index) || !Simbolo(lib, "zip_fopen_index", z.fopen_index) ||
        !Simbolo(lib, "zip_fread", z.fread) || !Simbolo(lib, "zip_fclose", z.fclose) ||
        !Simbolo(lib, "zip_strerror", z.strerror) || !Simbolo(lib, "zip_file_strerror", z.file_strerror))
      z.error = std::string("a function is missing from ") + TARVOLIN_LIBZIP_SONAME;
    return z;
  }();
  return zip;
}

struct ZipCloser {
  void operator()(zip_t* z) const { Zip().discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { Zip().fclose(f); }
};

bool EndsWithKml(const char* name) {
  const size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".kml") == 0;
}

// The index of doc.kml, else of the first ".kml" member; -1 when none.
zip_int64_t FindKml(zip_t* archive) {
  const zip_int64_t n = Zip().num_entries(archive, 0);
  zip_int64_t first = -1;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = Zip().get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr || !EndsWithKml(name)) continue;
    if (strcasecmp(name, "doc.kml") == 0) return i;
    if (first < 0) first = i;
  }
  return first;
}

}  // namespace

bool Lee_Arbol_GPX_KML(const DString& path, TItemXML& root, DString& error, TMonitorProc* monitor,
                       TLectorXML::Consumidor consumidor) {
  TLectorXML reader(monitor);
  reader.Pon_Consumidor(std::move(consumidor));
  return Lee_Con_Lector_GPX_KML(path, reader, root, error);
}

bool Lee_Con_Lector_GPX_KML(const DString& path, TLectorXML& reader, TItemXML& root, DString& error) {
  if (!HasExtension(path.Text(), "kmz")) return reader.Lee_Fichero(path, root, error);
  // The archive is read where it stands and its KML inflated block by block as
  // the XML reader asks: neither is ever held whole.
  const TZip& zip = Zip();
  if (!zip.error.empty()) {
    error = DString("KMZ files cannot be read: the zip library could not be loaded (") + zip.error.c_str() + ")";
    return false;
  }
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip.open(path.Text(), ZIP_RDONLY, &code));
  if (!archive) {
    error = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS ? DString("Not a KMZ (zip) file: ") + path
                                                          : Texto_Error_Fichero(50, path);
    return false;
  }
  const zip_int64_t index = FindKml(archive.get());
  zip_stat_t stat;
  if (index < 0 || zip.stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxKml) {
    error = DString("No KML document in ") + path;
    return false;
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> member(
      zip.fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!member) {
    error = DString("No KML document in ") + path + ": " + zip.strerror(archive.get());
    return false;
  }
  const TLectorXML::Origen pull = [&member, &zip](char* buf, size_t n) -> long long {
    return zip.fread(member.get(), buf, n);
  };
  if (reader.Lee_Origen(pull, root, error)) return true;
  if (error == "Read error") error = DString("No KML document in ") + path + ": " + zip.file_strerror(member.get());
  return false;
}
