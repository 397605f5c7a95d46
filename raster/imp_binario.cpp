// The IMP binary record of a map (stored in the map index), the opening of a map
// file by its kind and the saving of a map with an attached vector map.
#include <memory>

#include "core/filenames.h"
#include "elements/polilinea_binario.h"
#include "geodesy/conversiones.h"
#include "geodesy/datum.h"
#include "raster/mapa.h"
#include "raster/rutas_mapa.h"
#include "services/fichero.h"
#include "services/idioma.h"

namespace {

// The fewest bytes a record can take: version, width, height, two empty texts,
// coordinate type, flag byte and point count.
constexpr int64_t kRegistroMinimo = 4 + 4 + 4 + 3 + 3 + 4 + 1 + 4;

}  // namespace

// Writes the record in the order that Lee_IMP_Binario_Con reads it; each version test here has its
// twin there, so a field added or moved on one side must change on the other. The first point's
// coordinate type sets the form of the border and of every point, and a map without points uses 1,
// the geographic form. A false return can leave a partial record in the file, so the caller has to
// discard it.
bool TMapa::Escribe_IMP_Binario(TFicheroQJX& f, int version) {
  const int coord = puntos.Count() > 0 ? puntos.At(0)->dada.tipo : 1;
  const bool geografico = coord != 0;
  f.WriteInt(version).WriteInt(ancho).WriteInt(alto);
  // The datum goes out by name, not by index, and the reader looks it up again. A negative index
  // is replaced by the current datum.
  f.WriteText(DatumAt(datum >= 0 ? datum : Datum_Actual_Indice()).nombre);
  DString texto;
  proyeccion.Escribe_Texto(texto);
  f.WriteText(texto).WriteInt(coord).WriteChar(static_cast<char>(flag_imp));
  if (version > 1) {
    f.WriteInt(borde.Num_Puntos() > 0 ? 1 : 0);
    if (borde.Num_Puntos() > 0) Guarda_Binario(borde, f, geografico, 1);
  }
  if (version > 2) f.WriteInt(bits_pixel);
  if (version > 3) f.WriteText(fichero_imagen);
  if (version > 4) f.WriteText(fichero_vectorial);
  if (version > 5) f.WriteChar(static_cast<char>(remoto));
  // The version 8 field comes before the version 7 sub-maps, so the fields do not follow version
  // order. Actualiza_Tipo runs first because tipo_bits is written straight after it.
  if (version > 7) {
    Actualiza_Tipo();
    f.WriteInt(static_cast<int32_t>(tipo_bits));
  }
  if (version > 6) {
    f.WriteInt(Num_Submapas());
    for (int i = 0; i < Num_Submapas(); ++i) {
      TMapa* sub = dynamic_cast<TMapa*>(Submapa(i));
      // The count is already written, so a sub-map that cannot be written fails the whole record;
      // skipping it would make the reader take the following bytes for a sub-map.
      if (sub == nullptr || !sub->Escribe_IMP_Binario(f, version)) return false;
    }
  }
  f.WriteInt(puntos.Count());
  for (int i = 0; i < puntos.Count(); ++i) {
    const TPuntoUnion& p = *puntos.At(i);
    f.WriteDouble(p.pixel.x).WriteDouble(p.pixel.y);
    if (geografico) {
      TPuntoGrados g;
      // Points given in another system are converted to the form chosen from the first point; one
      // failed conversion ends the record.
      if (!p.dada.A_Grados(g, datum)) return false;
      f.WriteDouble(g.x).WriteDouble(g.y);
    } else {
      TPuntoUTM u;
      if (!A_UTM(p.dada, u, datum)) return false;
      f.WriteDouble(u.x).WriteDouble(u.y).WriteInt(u.Numero_Zona());
    }
  }
  return !f.HasError();
}

bool TMapa::Lee_IMP_Binario(TFicheroQJX& f, DString& error) { return Lee_IMP_Binario_Con(f, error, 0); }

// Fills this map directly as it reads, so a false return leaves it partly changed. The parameter
// profundidad counts the sub-map levels above this record, starting from 0 in Lee_IMP_Binario.
bool TMapa::Lee_IMP_Binario_Con(TFicheroQJX& f, DString& error, int profundidad) {
  int32_t version = 0, coord = 0, bandera = 0;
  DString nombre_datum, texto;
  f.ReadInt32(version).ReadInt32(ancho).ReadInt32(alto).ReadString(nombre_datum);
  if (f.HasError()) {
    error = f.ErrorText();
    return false;
  }
  datum = FindDatumByName(nombre_datum);
  if (datum < 0) {
    error = LanguageText("ZarerADE", 56);
    error.Append(nombre_datum);
    return false;
  }
  f.ReadString(texto);
  if (f.HasError() || !proyeccion.Lee_Texto(texto, error)) {
    if (error.IsEmpty()) error = f.ErrorText();
    return false;
  }
  char flag = 0;
  f.ReadInt32(coord).ReadChar(flag);
  flag_imp = static_cast<uint8_t>(flag);
  const bool geografico = coord != 0;
  // Emptied before the version test, so a version 1 record, which has no border, does not keep an
  // earlier one.
  borde.Vacia_Puntos();
  if (version > 1) {
    f.ReadInt32(bandera);
    // The writer stores just 0 or 1 here; another value means the bytes are not a valid record.
    if (bandera > 1 || bandera < 0) {
      error = "Error in Lee_IMP_Binario zona_util";
      return false;
    }
    if (bandera == 1) {
      if (!Lee_Binario(borde, f, geografico, 1)) {
        error = "Error in Lee_IMP_Binario zona_util";
        return false;
      }
      borde.Calcula_Caja();
      borde.tipo = 6;
    }
  }
  if (version > 2) f.ReadInt32(bits_pixel);
  if (version > 3) f.ReadString(fichero_imagen);
  if (version > 4) f.ReadString(fichero_vectorial);
  if (version > 5) {
    char r = 0;
    f.ReadChar(r);
    remoto = static_cast<uint8_t>(r);
  }
  if (version > 7) {
    int32_t tipo = 0;
    f.ReadInt32(tipo);
    tipo_bits = static_cast<uint32_t>(tipo);
  }
  if (version > 6) {
    int32_t n = 0;
    f.ReadInt32(n);
    const int64_t quedan = f.Size() - f.Tell();
    // Each sub-map needs at least kRegistroMinimo bytes, 27 in all, so 270 bytes left admit at
    // most 10. A damaged count is refused before any sub-map is created.
    if (n < 0 || n > quedan / kRegistroMinimo) {
      error = "Error in Lee_IMP_Binario: sub-map count beyond the record";
      return false;
    }
    if (n > 0) {
      // Bounds the recursion on nested records. A record at the limit is still accepted when it
      // has no sub-maps.
      if (profundidad >= kProfundidadMaxima) {
        error = "Error in Lee_IMP_Binario: sub-maps nested too deep";
        return false;
      }
      Listas().submapas.RemoveAll();
      for (int i = 0; i < n; ++i) {
        auto sub = std::make_unique<TMapa>(this);
        // The unique_ptr frees a sub-map whose record fails; a complete one passes to the list
        // through release.
        if (!sub->Lee_IMP_Binario_Con(f, error, profundidad + 1)) return false;
        listas->submapas.Insert(sub.release());
      }
    }
  }
  uint32_t n = 0;
  f.ReadUInt32(n);
  if (f.HasError()) {
    error = f.ErrorText();
    return false;
  }
  // The count is read unsigned, so a stored -1 becomes 4294967295 and fails this same test.
  if (n > static_cast<uint32_t>(kPuntosMaximos)) {
    error = "Error in Lee_IMP_Binario: too many calibration points";
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // Points already in the list are reused and overwritten; a new one is added when the index
    // reaches the count.
    if (static_cast<int>(i) >= puntos.Count()) puntos.Insert(new TPuntoUnion());
    TPuntoUnion& p = *puntos.At(static_cast<int>(i));
    f.ReadDouble(p.pixel.x).ReadDouble(p.pixel.y);
    if (geografico) {
      double lon = 0, lat = 0;
      f.ReadDouble(lon).ReadDouble(lat);
      p.dada = TPuntoProy();
      p.dada.p = vector2D(lon, lat);
    } else {
      TPuntoUTM u;
      int32_t zona = 0;
      f.ReadDouble(u.x).ReadDouble(u.y).ReadInt32(zona);
      u.zona = static_cast<char>(zona);
      // The record holds the zone number but no band letter, so the sign of y chooses one: T, a
      // northern band, above zero, and C, a southern one, otherwise.
      u.letra = u.y > 0 ? 'T' : 'C';
      p.dada.Desde_UTM(u);
    }
  }
  if (f.HasError()) {
    error = f.ErrorText();
    return false;
  }
  return true;
}

// ---- Saving with an attached vector map ----

bool TMapa::Guarda_Vectorial(const char* fichero, DString& error, TMonitorProc* monitor) {
  // The target's extension chooses the path. An MPV takes the attached vector map alone, and the
  // map adopts the new name once that save has succeeded.
  if (HasExtension(fichero, "MPV")) {
    if (!Vectorial_Autonomo()) {
      error = "This map cannot be saved. ";
      return false;
    }
    adjunto->Calcula_Rects();
    Calibra_Desde_Vectorial();
    if (!adjunto->Guarda_Como(fichero, error, monitor)) return false;
    nombre_ = fichero;
    return true;
  }
  if (HasExtension(fichero, "MPVF") || HasExtension(fichero, "VMAP")) {
    error = "Cannot save into MPVF";
    return false;
  }
  const bool imp = HasExtension(fichero, "IMP");
  auto de_dibujo = [](const char* f) {
    return HasExtension(f, "dxf") || HasExtension(f, "dwg") || Es_Formato_Vectorial_PlugIn(f);
  };
  const bool vectorial = HasExtension(fichero_vectorial.Text(), "mpv") || de_dibujo(fichero_vectorial.Text());
  // Without an attached drawing or MPV, an IMP target still gets its definition; other targets are
  // refused, as is a target that is neither IMP nor a drawing format.
  if (!vectorial || !(imp || de_dibujo(fichero))) {
    if (imp) return Guarda_IMP(fichero, error);
    error = LanguageText("Mapas", 50);
    return false;
  }
  const bool mismo = nombre_.EqualsNoCase(fichero);
  // An unchanged vector map's file already holds it: only a new definition
  // is written.
  if ((mismo || imp) && !adjunto->Esta_Modificado()) return imp ? Guarda_IMP(fichero, error) : true;
  DString destino = fichero_vectorial;
  // A relative vector path is resolved against the map's present name, or against the target when
  // the map has no name yet.
  ResolveRelativePath(destino, nombre_.IsEmpty() ? fichero : nombre_.Text());
  // Under a new definition name the vector map keeps its own file, written
  // before the definition that names it: the two never share a name.
  if (!imp && !mismo) destino = fichero;
  // If both paths coincide, writing the definition would overwrite the vector map, so the latter
  // moves to the mpv extension.
  const bool renombrado = imp && destino.EqualsNoCase(fichero);
  if (renombrado) ChangeExtension(destino, "mpv");
  if (!adjunto->Guarda_Como(destino.Text(), error, monitor)) return false;
  if (!imp) return true;
  // Updated after the vector map is saved and before the definition is written, so a failed save
  // leaves the old reference and the definition names the new file.
  if (renombrado) fichero_vectorial = destino;
  return Guarda_IMP(fichero, error);
}
