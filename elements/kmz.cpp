#include "elements/kmz.h"

#include <zip.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/filenames.h"
#include "elements/lector_xml.h"
#include "services/fichero.h"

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

bool Lee_KML_De_KMZ(const DString& path, std::string& kml, DString& error) {
  std::string bytes;
  {
    TFicheroQJX file;
    if (!file.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary) || !file.ReadAll(bytes)) {
      error = Texto_Error_Fichero(50, path);
      return false;
    }
  }
  zip_error_t zerror;
  zip_error_init(&zerror);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerror);
  std::unique_ptr<zip_t, ZipCloser> archive(
      source ? zip_open_from_source(source, ZIP_RDONLY, &zerror) : nullptr);
  zip_error_fini(&zerror);
  if (!archive) {
    if (source) zip_source_free(source);
    error = DString("Not a KMZ (zip) file: ") + path;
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
  kml.resize(stat.size);
  const zip_int64_t got = member ? zip_fread(member.get(), kml.data(), stat.size) : -1;
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
    error = DString("No KML document in ") + path + ": " + zip_strerror(archive.get());
    return false;
  }
  return true;
}

bool Lee_Arbol_GPX_KML(const DString& path, TItemXML& root, DString& error, TMonitorProc* monitor,
                       TLectorXML::Consumidor consumidor) {
  TLectorXML reader(monitor);
  reader.Pon_Consumidor(std::move(consumidor));
  if (!HasExtension(path.Text(), "kmz")) return reader.Lee_Fichero(path, root, error);
  std::string kml;
  if (!Lee_KML_De_KMZ(path, kml, error)) return false;
  return reader.Lee_Memoria(kml.data(), kml.size(), root, error);
}
