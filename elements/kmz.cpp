#include "elements/kmz.h"

#include <zip.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/filenames.h"
#include "elements/lector_xml.h"

namespace {

// Members larger than this are refused rather than inflated (a zip bomb).
constexpr zip_uint64_t kMaxKml = 512ull << 20;

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool EndsWithKml(const char* name) {
  const size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".kml") == 0;
}

// The index of doc.kml, else of the first ".kml" member; -1 when none.
zip_int64_t FindKml(zip_t* archive) {
  const zip_int64_t n = zip_get_num_entries(archive, 0);
  zip_int64_t first = -1;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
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
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(path.Text(), ZIP_RDONLY, &code));
  if (!archive) {
    error = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS ? DString("Not a KMZ (zip) file: ") + path
                                                          : Texto_Error_Fichero(50, path);
    return false;
  }
  const zip_int64_t index = FindKml(archive.get());
  zip_stat_t stat;
  if (index < 0 || zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxKml) {
    error = DString("No KML document in ") + path;
    return false;
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> member(
      zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!member) {
    error = DString("No KML document in ") + path + ": " + zip_strerror(archive.get());
    return false;
  }
  const TLectorXML::Origen pull = [&member](char* buf, size_t n) -> long long {
    return zip_fread(member.get(), buf, n);
  };
  if (reader.Lee_Origen(pull, root, error)) return true;
  if (error == "Read error") error = DString("No KML document in ") + path + ": " + zip_file_strerror(member.get());
  return false;
}
