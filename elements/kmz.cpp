#include "elements/kmz.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "elements/lector_xml.h"
#include "elements/zip_archive.h"
#include "services/gzip.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

// Members larger than this are refused rather than inflated (a zip bomb); the
// archive's reading ends a member that inflates beyond its stated size.
constexpr uint64_t kMaxKml = kMaximoInflado;

bool EndsWithKml(const std::string& name) {
  return name.size() > 4 && CompareNoCase(name.c_str() + name.size() - 4, ".kml") == 0;
}

// The index of doc.kml, else of the first ".kml" member; -1 when none.
long FindKml(const ZipArchive& archive) {
  const auto& members = archive.Members();
  long first = -1;
  for (size_t i = 0; i < members.size(); ++i) {
    if (!EndsWithKml(members[i].name)) continue;
    if (CompareNoCase(members[i].name.c_str(), "doc.kml") == 0) return static_cast<long>(i);
    if (first < 0) first = static_cast<long>(i);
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

namespace {

bool Lee_KMZ(const DString& path, TLectorXML& reader, TItemXML& root, DString& error);

}  // namespace

bool Texto_Libre_GPX(const TItemXML& documento, const TItemXML& elemento) {
  return documento.nombre == "gpx" &&
         (elemento.nombre == "name" || elemento.nombre == "cmt" || elemento.nombre == "desc");
}

bool Lee_Con_Lector_GPX_KML(const DString& path, TLectorXML& reader, TItemXML& root, DString& error) {
  reader.Pon_Texto_Literal(Texto_Libre_GPX);
  const bool leido = HasExtension(path.Text(), "kmz") ? Lee_KMZ(path, reader, root, error)
                                                       : reader.Lee_Fichero(path, root, error);
  // A cancel is told as every cancelled operation tells it, wherever it was heard.
  const TMonitorProc* monitor = reader.Monitor();
  if (!leido && (error == TLectorXML::kCancelado || (monitor != nullptr && monitor->IsCancelled()))) {
    root.Vacia();
    error = LanguageText("ZarerADE", 81);
  }
  return leido;
}

namespace {

bool Lee_KMZ(const DString& path, TLectorXML& reader, TItemXML& root, DString& error) {
  // The archive is read where it stands and its KML inflated block by block as
  // the XML reader asks: neither is ever held whole.
  ZipArchive archive;
  switch (archive.Open(path)) {
    case ZipArchive::Apertura::kOk:
      break;
    case ZipArchive::Apertura::kNotZip:
      error = DString("Not a KMZ (zip) file: ") + path;
      return false;
    case ZipArchive::Apertura::kUnreadable:
      error = Texto_Error_Fichero(50, path);
      return false;
  }
  const long index = FindKml(archive);
  if (index < 0) {
    error = DString("No KML document in ") + path;
    // An archive of archives: the KMZ it holds is named, it is not opened.
    for (const auto& m : archive.Members())
      if (HasExtension(m.name.c_str(), "kmz")) {
        error = DString("The KMZ file ") + path + " holds another KMZ file (" + m.name.c_str() +
                ") and no KML document; open that file on its own";
        break;
      }
    return false;
  }
  const auto& miembro = archive.Members()[static_cast<size_t>(index)];
  if (miembro.size > kMaxKml) {
    error = DString("The KML document ") + miembro.name.c_str() + " in " + path + " is too large (";
    error.AppendInt(static_cast<int>(miembro.size >> 20));
    error += " MB, at most ";
    error.AppendInt(static_cast<int>(kMaxKml >> 20));
    error += " MB)";
    return false;
  }
  // The document may be packed once more with gzip: it is then unpacked as it
  // is read, and measured first, so that a bomb is refused before it is parsed
  // and the progress knows the length.
  const DString documento = DString(miembro.name.c_str()) + " in " + path;
  TMonitorProc* monitor = reader.Monitor();
  bool midiendo = false, cancelado = false;
  int64_t medidos = 0;
  // Every block pulled hears a cancel: also while the document is measured,
  // and while what follows its end is read.
  const TOrigenBytes bytes_miembro = [&](char* buf, size_t n) -> long long {
    if (monitor != nullptr && monitor->IsCancelled()) {
      cancelado = true;
      return -1;
    }
    const long long r = archive.Read(buf, n);
    if (!midiendo || monitor == nullptr || r < 0) return r;
    medidos += r;
    monitor->SetPosition(static_cast<int>(std::min<int64_t>(medidos, INT_MAX)));
    return r;
  };
  // Why the document could not be read: what refused it, else the archive's error.
  const auto falla = [&](const TDesempaquetado& texto) {
    if (cancelado) error = TLectorXML::kCancelado;
    else if (!texto.Error().IsEmpty()) error = texto.Error();
    else error = DString("No KML document in ") + path + ": " + archive.ErrorText();
    return false;
  };
  if (!archive.OpenMember(static_cast<size_t>(index))) {
    error = DString("No KML document in ") + path + ": " + archive.ErrorText();
    return false;
  }
  auto texto = std::make_unique<TDesempaquetado>(bytes_miembro, kMaxKml, documento);
  long long tamanyo = static_cast<long long>(miembro.size);
  if (texto->Empaquetado()) {
    if (monitor != nullptr) monitor->Start(static_cast<int>(std::min<uint64_t>(miembro.size, INT_MAX)));
    midiendo = true;
    tamanyo = texto->Mide();
    midiendo = false;
    if (tamanyo < 0) return falla(*texto);
    if (!archive.OpenMember(static_cast<size_t>(index))) return falla(*texto);
    texto = std::make_unique<TDesempaquetado>(bytes_miembro, kMaxKml, documento);
  } else if (texto->Fallido()) {
    return falla(*texto);
  }
  // The first bytes read are kept to tell a KMZ stored under a KML's name.
  std::string inicio;
  const TLectorXML::Origen pull = [&texto, &inicio](char* buf, size_t n) -> long long {
    const long long r = texto->Lee(buf, n);
    if (r > 0 && inicio.size() < 4) inicio.append(buf, static_cast<size_t>(std::min<long long>(r, 4)));
    return r;
  };
  // The document may end before the member does: the rest is read too, so that
  // a damaged member (its size or CRC-32) is never taken for a good one.
  if (reader.Lee_Origen(pull, root, error, tamanyo)) {
    char rest[4096];
    long long n = 0;
    while ((n = texto->Lee(rest, sizeof rest)) > 0) {
    }
    while (n == 0 && (n = archive.Read(rest, sizeof rest)) > 0) {
    }
    if (n == 0) return true;
    root.Vacia();
    return falla(*texto);
  }
  if (error == "Read error" || error.IsEmpty()) return falla(*texto);
  if (inicio.compare(0, 4, std::string("PK\x03\x04", 4)) == 0) {
    error = DString("The KML document ") + documento + " is itself a KMZ (zip) file; a KMZ inside a KMZ is not read";
  } else if (error != TLectorXML::kCancelado) {
    error = DString("The KML document ") + documento + " cannot be read: " + Explica_Error_XML(error);
  }
  return false;
}

}  // namespace
