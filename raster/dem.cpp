// Loading an elevation model: BIL grids, QDEM files and the map index's record.
#include "raster/dem.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <new>

#include "core/bandas.h"
#include "core/filenames.h"
#include "elements/valcampo.h"
#include "geodesy/conversiones.h"
#include "geodesy/datum.h"
#include "geodesy/proy_extranjeras.h"
#include "graphics/filtro_dem.h"
#include "platform/memory_status.h"
#include "raster/contenedor_raster.h"
#include "raster/mapa.h"
#include "raster/servicios_mapa.h"
#include "services/formatos_fichero.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

// A file beside the grid with another extension, in the case of the grid's
// own extension ("a.hdr" -> "a.prj", "A.HDR" -> "A.PRJ"), else in the other
// case when only that one exists.
DString Con_Extension(const char* ruta, const char* ext) {
  const DString propia = ExtensionOf(ruta);
  // The first letter alone decides the case, so "Hdr" counts as upper case, and so does a path
  // without an extension.
  const bool minusculas = !propia.IsEmpty() && propia.Text()[0] >= 'a' && propia.Text()[0] <= 'z';
  DString mayus = ext, minus = ext;
  mayus.ToUpper();
  minus.ToLower();
  DString r = ruta, otra = ruta;
  ChangeExtension(r, (minusculas ? minus : mayus).Text());
  ChangeExtension(otra, (minusculas ? mayus : minus).Text());
  // When neither file exists the grid's own case wins, so a caller still gets a usable name to put
  // in its error text.
  return !FileExists(r.Text()) && FileExists(otra.Text()) ? otra : r;
}

DString No_Abre(const char* ruta) { return FormatLanguageText(LanguageText("ZarerADE", 50).Text(), ruta); }

}  // namespace

Tdem::Tdem(TElementoGPS* padre, TMapa* mapa) : TElementoGPS(kTipoDem, padre), mapa_(mapa) { Reinicia(); }

// Defined here rather than in the header, where the classes behind the unique_ptr members are just
// forward declarations and could not be deleted.
Tdem::~Tdem() { Reinicia(); }

// Returns the model to the unloaded state before each load. The spacing, corners, projection,
// no-data value and extent keep their old values, and so does the display map; Lee2 invalidates
// the extent itself.
void Tdem::Reinicia() {
  // The short way is set up from the block, so it is dropped before the block is freed.
  rapida_ = TRejillaRapida{};
  datos_.reset();
  contenedor_.reset();
  filtro_.reset();
  {
    std::lock_guard<std::mutex> hold(cerrojo_teselas_);
    teselas_.clear();
  }
  tamanyo_pixel_ = 5000.0;
  minimo_ = maximo_ = -9999;
  tamanyo_datos_ = 0;
  bytes_muestra_ = 0;
  filas_ = columnas_ = bytes_fila_ = 0;
  bandas_ = 1;
  little_endian_ = false;
  datum_ = -1;
  offset_columna_ = offset_fila_ = 0;
  metros_muestra_ = 1.0;
  formato_ = TFormato::kGeneral;
  grados_ = false;
}

bool Tdem::Lee(const char* ruta, DString& error, TMonitorProc* monitor) {
  if (!Lee2(ruta, error, true, monitor)) return false;
  Crea_Imagen_Hipsometrica(true, monitor);
  return true;
}

// Chooses the reader by extension and turns exceptions into an error text. After a false answer
// some fields may already hold the new header; the next load clears the block, container and sizes
// first.
bool Tdem::Lee2(const char* ruta, DString& error, bool muestras, TMonitorProc* monitor) {
  Reinicia();
  extension_.Invalida();
  nombre_ = ruta;
  // Lee_HDR alone advances this number, so the error text shows 0 when a plug-in or QDEM load
  // throws.
  int paso = 0;
  try {
    // Plug-ins are asked before the QDEM test, but an HDR path is never offered to them.
    if (!HasExtension(ruta, "HDR") && Es_Formato(ruta, ::TFormato::kPlugInRelieve))
      return Lee_PlugIn(ruta, error, muestras, monitor);
    if (HasExtension(ruta, "QDEM")) return Lee_QDEM(ruta, error, muestras);
    if (!HasExtension(ruta, "HDR")) {
      error = LanguageText("Mapas", 24) + " " + ruta;
      return false;
    }
    return Lee_HDR(ruta, error, muestras, monitor, paso);
  } catch (const std::bad_alloc&) {
    error = "Out of menory creating the DEM memory buffer";
    return false;
  } catch (...) {
    error = "Undefined error in Tdem::Lee2 tr=";
    error.AppendInt(paso);
    return false;
  }
}

// The order matters: the world file corrects the header, Pon_Cabecera stores it, the projection
// header rescales what was stored, and then the spacing is checked and the extent computed. `paso`
// tells Lee2 how far this got if something throws.
bool Tdem::Lee_HDR(const char* ruta, DString& error, bool muestras, TMonitorProc* monitor, int& paso) {
  paso = 1;
  TCabeceraDEM c;
  {
    TFicheroQJX f;
    if (!f.Abre(ruta, TFicheroQJX::kRead | TFicheroQJX::kText)) {
      error = No_Abre(ruta);
      return false;
    }
    if (!Lee_Texto_HDR(f, c, error)) return false;
  }
  {
    TFicheroQJX f;
    // Applied to `c` before Pon_Cabecera, which derives the corners from its origin and spacing. A
    // missing or incomplete world file leaves the header's own values in force.
    if (f.Abre(Con_Extension(ruta, "BLW"), TFicheroQJX::kRead | TFicheroQJX::kText)) Lee_Mundo_BLW(f, c);
  }
  if (!Pon_Cabecera(c, error)) return false;
  paso = 2;
  const DString prj = Con_Extension(ruta, "PRJ");
  {
    TFicheroQJX f;
    constexpr int kModo = TFicheroQJX::kRead | TFicheroQJX::kText;
    // The fallback lets the grids of one folder share a projection. If both are missing, the error
    // names the grid's own file.
    if (!f.Abre(prj, kModo) && !f.Abre(JoinPath(DirectoryOf(ruta).Text(), "default.prj"), kModo)) {
      error = No_Abre(prj.Text());
      return false;
    }
    if (!Lee_Proyeccion(f, error)) return false;
  }
  paso = 3;
  // Checked after the unit factor has been applied, so a bad factor is caught as well as a bad
  // header.
  if (!Comprueba_Espaciado(error)) return false;
  paso = 4;
  TFicheroQJX ext;
  if (ext.Abre(Con_Extension(ruta, "EXT"), TFicheroQJX::kRead | TFicheroQJX::kText)) {
    Lee_Offsets_EXT(ext, offset_columna_, offset_fila_);
  } else {
    // Two tiles of a published world grid were cut one column off.
    const DString titulo = FileTitleOf(ruta);
    if (titulo == "W020N90" || titulo == "W020N40") offset_columna_ = -1, offset_fila_ = 0;
  }
  paso = 5;
  if (!Calcula_Extension(error)) return false;
  paso = 6;
  // A header-only load ends here with the extent, box and pixel size set but no samples.
  if (!muestras) return true;
  paso = 7;
  return Lee_Muestras(ruta, error, monitor);
}

bool Tdem::Pon_Cabecera(const TCabeceraDEM& c, DString& error) {
  if (c.filas <= 0 || c.columnas <= 0) {
    error = "Wrong HDR format, no NROWS or NCOLS defined.";
    return false;
  }
  // With these limits the largest block is 2^20 rows of 2^20 samples of 8 bytes, or 2^43 bytes,
  // which fits the 64-bit sizes computed later.
  if (c.filas > kMaxLadoDEM || c.columnas > kMaxLadoDEM || c.bytes_muestra < 0 || c.bytes_muestra > 8) {
    error = "Wrong HDR format, NROWS, NCOLS or NBITS out of range.";
    return false;
  }
  bytes_muestra_ = c.bytes_muestra;
  filas_ = c.filas;
  columnas_ = c.columnas;
  bandas_ = c.bandas;
  little_endian_ = c.little_endian;
  xdim_ = c.xdim;
  ydim_ = c.ydim;
  sin_dato_ = c.sin_dato;
  // The corners are centres of the outer samples, hence the "- 1": ULXMAP 10 with 5 columns spaced
  // 2 apart ends at 18, not 20. A negative YDIM puts the last row above the first, so the minimum
  // and maximum below sort both cases.
  const double x2 = c.ulx + double(columnas_ - 1) * xdim_;
  const double y2 = c.uly - double(filas_ - 1) * ydim_;
  esquinas_[0] = std::min(c.ulx, x2);
  esquinas_[1] = std::min(c.uly, y2);
  esquinas_[2] = std::max(c.ulx, x2);
  esquinas_[3] = std::max(c.uly, y2);
  bytes_fila_ = columnas_ * bytes_muestra_;
  return true;
}

// Must run once, after Pon_Cabecera, because it multiplies the stored values in place. With a
// factor of 0.3048 a spacing of 100 becomes 30.48. The height factor is kept aside, as the samples
// stay as stored.
bool Tdem::Lee_Proyeccion(TFicheroQJX& f, DString& error) {
  TUnidadesCabecera u;
  if (!Lee_Cabecera_Proyeccion(proyeccion_, f, error, datum_, &u)) return false;
  xdim_ *= u.xy;
  ydim_ *= u.xy;
  for (double& v : esquinas_) v *= u.xy;
  proyeccion_.offset.x *= u.xy;
  proyeccion_.offset.y *= u.xy;
  metros_muestra_ = u.z;
  return true;
}

bool Tdem::Comprueba_Espaciado(DString& error) const {
  // Written as "not at least" so that NaN, which fails every comparison, is refused too. One sum
  // tests all four corners, since an infinity or NaN in any of them makes the total non-finite.
  if (!(std::fabs(xdim_) >= 0.000001) || !(std::fabs(ydim_) >= 0.000001) || !std::isfinite(xdim_) ||
      !std::isfinite(ydim_) || !std::isfinite(esquinas_[0] + esquinas_[1] + esquinas_[2] + esquinas_[3])) {
    error = "Error in dx or dy value";
    return false;
  }
  return true;
}

bool Tdem::Calcula_Extension(DString& error) {
  const int actual = Datum_Actual_Indice();
  TPuntoCoord esquina[2];
  for (int k = 0; k < 2; ++k) {
    // Corner 0 is the south-west pair of `esquinas_`, corner 1 the north-east. A negative datum
    // index means no datum of its own, and the position is then taken as already in the current
    // one.
    bool ok = proyeccion_.Desproyecta(vector2D(esquinas_[2 * k], esquinas_[2 * k + 1]), esquina[k], datum_);
    if (ok && datum_ >= 0 && datum_ != actual) {
      TPuntoGrados g;
      DString e;
      esquina[k].A_Grados(g);
      ok = Transforma_Grados_Datum(g, datum_, actual, e);
      esquina[k].Desde_Grados(g);
    }
    if (!ok) {
      error = "Error calculating the extent of the DEM";
      return false;
    }
  }
  extension_.Desde_Coords(esquina[0], esquina[1]);
  extension_.Ordena();
  if (!Calcula_Caja()) {
    error = "Error calculating the extent of the DEM";
    return false;
  }
  return true;
}

// Works from `extension_` when the datums differ, so that must be up to date first. Otherwise the
// corners are copied as read, without the rounding of a trip through degrees.
bool Tdem::Calcula_Caja() {
  const int actual = Datum_Actual_Indice();
  double x[2], y[2];
  if (datum_ < 0 || datum_ == actual) {
    x[0] = esquinas_[0], y[0] = esquinas_[1], x[1] = esquinas_[2], y[1] = esquinas_[3];
  } else {
    const TPuntoCoord c[2] = {A_Coord(extension_.p1, -1), A_Coord(extension_.p2, -1)};
    for (int k = 0; k < 2; ++k) {
      vector2D p;
      if (!proyeccion_.Proyecta(c[k], p, -1)) return false;
      x[k] = p.x, y[k] = p.y;
    }
  }
  // The order here is x minimum, x maximum, y maximum, y minimum, unlike `esquinas_`, which holds
  // two x, y pairs.
  caja_[0] = std::min(x[0], x[1]);
  caja_[1] = std::max(x[0], x[1]);
  caja_[2] = std::max(y[0], y[1]);
  caja_[3] = std::min(y[0], y[1]);
  grados_ = proyeccion_.Tipo() == kProyLatLon && !proyeccion_.Unidades_Metros() &&
            proyeccion_.unidad == TProyeccion::kUnidadMetros;
  const double alto = extension_.Alto(), ancho = extension_.Ancho();
  // Mean of the two spacings on the ground: 30000 m over 300 rows and 24000 m over 300 columns
  // give (100 + 80) / 2 = 90.
  tamanyo_pixel_ = (alto / double(filas_) + ancho / double(columnas_)) * 0.5;
  // Comes last because the short way depends on the box and on `grados_`, both just settled.
  Fija_Rapida();
  return true;
}

// Looks for the samples in a BIL, then a DEM, then a QDEM file. In the last case they stay in the
// container and `datos_` remains null.
bool Tdem::Lee_Muestras(const char* ruta, DString& error, TMonitorProc* monitor) {
  TFicheroQJX f;
  DString datos = Con_Extension(ruta, "BIL");
  if (!f.Abre(datos, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    datos = Con_Extension(ruta, "DEM");
    if (!f.Abre(datos, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
      const DString qdem = Con_Extension(ruta, "QDEM");
      if (FileExists(qdem.Text())) {
        contenedor_ = std::make_unique<TContenedorRaster>();
        if (contenedor_->Abre(qdem.Text(), error)) return true;
        contenedor_.reset();
        return false;
      }
      error = No_Abre(datos.Text());
      return false;
    }
  }
  const int64_t n = filas_ * bytes_fila_;
  // The size must match exactly: 1200 rows of 1200 two-byte samples need 2,880,000 bytes, and a
  // longer file is refused like a shorter one.
  if (f.Size() != n) {
    error = LanguageText("Relieves", 65);
    return false;
  }
  // Every byte is read over, so the block is not cleared first.
  datos_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(n));
  // Altitudes read it at random places.
  platform::HintLargePages(datos_.get(), static_cast<size_t>(n));
  if (!Lee_En_Bandas(datos.Text(), monitor)) {
    // A failed or cancelled read leaves uninitialised bytes in the block, so it is discarded
    // whole.
    datos_.reset();
    error = LanguageText("ZarerADE", 81);
    return false;
  }
  tamanyo_datos_ = n;
  Fija_Formato();
  return true;
}

// The rows are read in bands side by side, each through its own handle in
// pieces of a megabyte, so the copying and the first touch of the fresh block
// are shared among the cores; the monitor follows the bytes read by all.
bool Tdem::Lee_En_Bandas(const char* ruta, TMonitorProc* monitor) {
  constexpr int64_t kPieza = 1 << 20;
  const int64_t n = filas_ * bytes_fila_;
  // The monitor counts in ints: very large grids are followed in KiB.
  const int desplaza = n > INT32_MAX ? 10 : 0;
  // Above the int limit both total and position are shifted by 10 bits: 3,221,225,472 bytes are
  // shown as 3,145,728.
  if (monitor != nullptr) {
    monitor->SetPosition(0);
    monitor->SetTotal(static_cast<int>(n >> desplaza));
  }
  std::atomic<int64_t> leidos{0};
  std::atomic<bool> fallo{false};
  const int filas = static_cast<int>(std::min<int64_t>(filas_, INT32_MAX));
  // The lambda captures locals by reference and `fallo` is read right afterwards, so this relies
  // on EnBandas returning after the last band has finished.
  EnBandas(filas, 256, [&](int desde, int hasta) {
    // With 2400 bytes a row, rows 256 to 512 cover bytes 614,400 up to but excluding 1,228,800.
    // Bands never overlap, so they write to the block without a lock.
    const int64_t inicio = desde * bytes_fila_, fin = hasta == filas ? n : hasta * bytes_fila_;
    TFicheroQJX f;
    if (!f.Abre(ruta, TFicheroQJX::kRead | TFicheroQJX::kBinary) || !f.Seek(inicio)) {
      fallo = true;
      return;
    }
    // Testing `fallo` before each piece makes the other bands stop soon after one fails or sees
    // the cancel.
    for (int64_t p = inicio; p < fin && !fallo; p += kPieza) {
      const int64_t pieza = std::min(kPieza, fin - p);
      if (!f.ReadBlock(datos_.get() + p, pieza) || (monitor != nullptr && monitor->IsCancelled())) {
        fallo = true;
        return;
      }
      // The atomic addition yields the new total, so each band reports the progress of all of
      // them, not just its own.
      const int64_t total = leidos += pieza;
      if (monitor != nullptr) monitor->SetPosition(static_cast<int>(total >> desplaza));
    }
  });
  return !fallo;
}

bool Tdem::Lee_QDEM(const char* ruta, DString& error, bool muestras) {
  contenedor_ = std::make_unique<TContenedorRaster>();
  if (!contenedor_->Abre(ruta, error)) {
    contenedor_.reset();
    return false;
  }
  DString extra;
  const int barra = contenedor_->Lee_Extra(extra, error) ? extra.FindChar('|') : -1;
  // Covers a failed read of the extra text, a missing bar and an empty header before the bar. A
  // reason already in `error` is kept.
  if (barra <= 0) {
    if (error.IsEmpty()) error = "Wrong QDEM header";
    contenedor_.reset();
    return false;
  }
  const DString cabecera = extra.Substring(0, barra), proyeccion = extra.Substring(barra + 1, extra.Length());
  TCabeceraDEM c;
  TFicheroQJXdatos fc(TFicheroQJX::kRead | TFicheroQJX::kText, cabecera.Text(), cabecera.Length());
  TFicheroQJXdatos fp(TFicheroQJX::kRead | TFicheroQJX::kText, proyeccion.Text(), proyeccion.Length());
  const bool ok =
      Lee_Texto_HDR(fc, c, error) && Pon_Cabecera(c, error) && Lee_Proyeccion(fp, error) && Comprueba_Espaciado(error);
  // The samples come from the container's tiles, never from a block.
  bytes_fila_ = 0;
  if (!ok || !Calcula_Extension(error)) {
    contenedor_.reset();
    return false;
  }
  // Even a header-only load has to open the container, because the header texts live inside it.
  if (!muestras) contenedor_.reset();
  return true;
}

// A plug-in's model: its two header texts read as a grid's, and its sample
// block used only as far as the block reaches: a header whose grid needs more
// bytes than the plug-in delivered is refused.
bool Tdem::Lee_PlugIn(const char* ruta, DString& error, bool muestras, TMonitorProc* monitor) {
  DString cabecera, proyeccion;
  std::unique_ptr<uint8_t[]> bloque;
  uint64_t bytes = 0;
  if (!Servicios_Mapa().lee_dem(ruta, cabecera, proyeccion, bloque, bytes, error, muestras, monitor)) return false;
  TCabeceraDEM c;
  TFicheroQJXdatos fc(TFicheroQJX::kRead | TFicheroQJX::kText, cabecera.Text(), cabecera.Length());
  TFicheroQJXdatos fp(TFicheroQJX::kRead | TFicheroQJX::kText, proyeccion.Text(), proyeccion.Length());
  if (!Lee_Texto_HDR(fc, c, error) || !Pon_Cabecera(c, error) || !Lee_Proyeccion(fp, error) ||
      !Comprueba_Espaciado(error))
    return false;
  if (muestras) {
    // Bytes delivered beyond this size are ignored, and `tamanyo_datos_` records the needed size
    // rather than the delivered one.
    const uint64_t necesarios = static_cast<uint64_t>(filas_) * static_cast<uint64_t>(bytes_fila_);
    if (bloque == nullptr || bytes < necesarios) {
      error = "The plug-in's elevation data are smaller than its grid: ";
      error.Append(FileNameOf(ruta));
      return false;
    }
    datos_ = std::move(bloque);
    tamanyo_datos_ = static_cast<int64_t>(necesarios);
    Fija_Formato();
  }
  if (!Calcula_Extension(error)) return false;
  Pon_Flag(0x01);
  if (Padre() != nullptr) Padre()->Pon_Flag(0x01);
  return true;
}

// ---- The map index's record ----

void Tdem::Guarda_Cabecera_DEM(TFicheroQJX& f) const {
  // Lee_Cabecera_DEM reads these values back in the same order, so both must change together. The
  // sizes fit 32 bits thanks to kMaxLadoDEM.
  f.WriteInt(1).WriteInt(static_cast<int32_t>(filas_)).WriteInt(static_cast<int32_t>(columnas_));
  f.WriteDouble(xdim_).WriteDouble(ydim_);
  for (double v : esquinas_) f.WriteDouble(v);
  DString texto;
  proyeccion_.Escribe_Texto(texto);
  f.WriteText(texto);
  DString datum;
  // A model without a datum of its own is stored under the current datum's name, which ties it to
  // that datum when the record is read back.
  ListaDatums().Nombre(datum, datum_ >= 0 ? datum_ : Datum_Actual_Indice());
  f.WriteText(datum);
}

// The record holds spacing and corners already brought to the projection's units, so no unit
// factor is applied here.
bool Tdem::Lee_Cabecera_DEM(TFicheroQJX& f, DString& error) {
  Reinicia();
  int32_t version = 0, filas = 0, columnas = 0;
  f.ReadInt32(version).ReadInt32(filas).ReadInt32(columnas);
  f.ReadDouble(xdim_).ReadDouble(ydim_);
  for (double& v : esquinas_) f.ReadDouble(v);
  DString texto, datum;
  f.ReadString(texto).ReadString(datum);
  // One check after the whole chain of reads; by then the spacing and corners have been
  // overwritten even if the record was cut short.
  if (f.HasError()) {
    error = "Error reading the DEM header record";
    return false;
  }
  if (filas <= 0 || columnas <= 0 || filas > kMaxLadoDEM || columnas > kMaxLadoDEM) {
    error = "Wrong HDR format, no NROWS or NCOLS defined.";
    return false;
  }
  filas_ = filas;
  columnas_ = columnas;
  if (!proyeccion_.Lee_Texto(texto, error)) return false;
  datum_ = FindDatumByName(datum);
  // An unknown name is an error, because -1 would pass for the current datum and misplace the
  // grid.
  if (datum_ < 0) {
    error = LanguageText("ZarerADE", 56) + datum;
    return false;
  }
  return Comprueba_Espaciado(error) && Calcula_Extension(error);
}

// ---- Element operations ----

void Tdem::Cambia_Datum(int datum_de, int datum_a) {
  if (extension_.valida == 0) return;
  TPuntoGrados g[2];
  DString error;
  const TPuntoProy* p[2] = {&extension_.p1, &extension_.p2};
  TPuntoCoord c[2];
  // Both corners are converted into `c` before `extension_` is touched, so a failed conversion
  // leaves the model as it was. `datum_` does not change, since it describes the grid as read.
  for (int k = 0; k < 2; ++k) {
    c[k] = A_Coord(*p[k], -1);
    c[k].A_Grados(g[k]);
    if (!Transforma_Grados_Datum(g[k], datum_de, datum_a, error)) return;
    c[k].Desde_Grados(g[k]);
  }
  extension_.Desde_Coords(c[0], c[1]);
  extension_.Ordena();
  Calcula_Caja();
  // The relief that owns the model passed the change on already.
  if (mapa_propio_) mapa_propio_->Cambia_Datum(datum_de, datum_a);
}

bool Tdem::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool, bool) {
  v.texto.Clear();
  v.valor = 0;
  switch (campo) {
    case 807:
      // Counts millions of bytes in memory: 1200 x 1200 two-byte samples show 2.88. Without a
      // block, as when a container serves the samples, it is 0.
      v.valor = !datos_ ? 0.0 : double(bytes_fila_) * double(filas_) * 0.000001;
      v.texto.AppendDouble(v.valor);
      v.texto.Append(" Mb");
      return true;
    case 812: proyeccion_.Descripcion(v.texto); return true;
    case 813: v.texto.Format("%lld x %lld", static_cast<long long>(columnas_), static_cast<long long>(filas_)); return true;
    case 815: return true;
    case 816: ListaDatums().Nombre(v.texto, datum_ >= 0 ? datum_ : Datum_Actual_Indice()); return true;
    case 1602: {
      double fx = 1, fy = 1;
      // The spacing is multiplied by the projection's scale factors at one corner of the extent;
      // without a valid extent the factors stay 1.
      if (extension_.valida != 0) proyeccion_.Factores_Escala(A_Coord(extension_.p1, -1), fx, fy);
      v.texto.AppendDouble(xdim_ * fx);
      v.texto.Append(" x ");
      v.texto.AppendDouble(ydim_ * fy);
      return true;
    }
    case 1603: v.valor = double(filas_); v.texto.AppendInt(static_cast<int>(filas_)); return true;
    case 1604: v.valor = double(columnas_); v.texto.AppendInt(static_cast<int>(columnas_)); return true;
    default: return false;
  }
}

bool Tdem::Anyade_Limites(TRectProy& caja, int) {
  if (columnas_ <= 0 || filas_ <= 0 || extension_.valida == 0) return false;
  // Row 0 lies at the top edge when YDIM is positive, otherwise at the bottom. With YDIM -10, 3
  // rows and a box from 50 to 70, the rows run from 50 to 70.
  const double ytop = ydim_ > 0 ? caja_[2] : caja_[3];
  // Extends the box by the first and last samples, two opposite corners. One that cannot be
  // converted is skipped, and the answer is still true.
  for (const auto& ij : {std::pair<int64_t, int64_t>{0, 0}, {columnas_ - 1, filas_ - 1}}) {
    TPuntoCoord c;
    if (proyeccion_.Desproyecta(vector2D(caja_[0] + double(ij.first) * xdim_, ytop - double(ij.second) * ydim_), c, -1))
      caja.Extiende(c);
  }
  return true;
}

bool Tdem::Anyade_Limites_Vista(TLimitesVista& vista, int flag) {
  if (vista.caja != nullptr) Anyade_Limites(*vista.caja, flag);
  return false;
}

void Tdem::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 1;
  fichero_simbolo.Clear();
}
