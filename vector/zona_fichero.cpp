// The zone file: header, polygons section (plain or compressed) and body, in
// every version from 1 to 25; the writer writes version 25. Every count and
// length read is bounded by the bytes that remain, so a damaged file fails
// with a text instead of asking for memory it cannot back.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/filenames.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/puntos.h"
#include "services/compress.h"
#include "services/fichero_datos.h"
#include "services/idioma.h"
#include "services/monitor.h"
#include "services/scramble.h"
#include "vector/fichero_threaded.h"
#include "vector/longitud_almacenada.h"
#include "vector/posicion_binaria.h"
#include "vector/zona_mapa.h"

namespace {

// The smallest polyline record of any version (colours, fill, kind and count).
constexpr int64_t kBytesMinimoPolilinea = 18;
// The smallest point record: a UTM position and an empty name.
constexpr int64_t kBytesMinimoPunto = kBytesUTM + 3;
// zlib inflates at most about 1032 bytes out of one.
constexpr int64_t kRazonMaximaZlib = 1032;

// The count checks compare against this, taken afresh each time because the position moves. When
// the section was compressed, `f` is the reader over the inflated bytes, so the bound is what is
// left of them and not of the file on disk.
int64_t Restantes(TFicheroQJX& f) { return f.Size() - f.Tell(); }

// The owner text through the scrambler of its method; a scrambler that gives
// nothing (an unknown method) leaves the text as it stands.
DString Cifra(const DString& texto) {
  DString out = texto;
  TCryptQJX(TZonaMapa::kMetodoCifrado).Codifica(texto.Text(), out);
  return out;
}

// The inverse of Cifra. Both take the method from kMetodoCifrado, so a change there would leave
// the owner text of existing files unreadable. A text that does not decode is kept as stored and
// is not treated as a read error.
DString Descifra(const DString& texto) {
  DString out;
  if (!TCryptQJX(TZonaMapa::kMetodoCifrado).Decode(texto.Text(), out)) out = texto;
  return out;
}

// The projection's type code; -1, what the writer stores for a map without a
// projection, leaves the holder empty.
bool Lee_Proyeccion(TFicheroQJX& f, TProyeccion& proyeccion) {
  int32_t tipo = -1;
  f.ReadInt32(tipo);
  // Tested before `tipo` is used: it starts at -1, so a failed read could otherwise pass for a map
  // stored without a projection.
  if (f.HasError()) return false;
  if (tipo != -1) return proyeccion.Crea_Por_Tipo(tipo);
  proyeccion.Borra();
  return true;
}

// The file stores only the projection's kind: a UTM one takes the zone of the
// map's centre.
void Pon_Zona_Centro(TProyeccion& proyeccion, const TRectProy& extension) {
  // Needs the extent already built and the projection already created. The projection is left
  // alone when there is none, when it has no UTM zone, when its zone is already set, or when the
  // extent has no centre that converts to UTM.
  const TProyeccionVirtual* p = proyeccion.Proyeccion();
  char zl[2];
  proyeccion.Zona_Letra(zl);
  TPuntoCoord centro;
  TPuntoUTM u;
  if (p == nullptr || !p->Zona_UTM() || zl[0] != 0 || !extension.Centro(centro) || centro.A_UTM(u, -1) == 0) return;
  proyeccion.Pon_Zona_Letra(u.zona, u.letra);
}

// The stream's own error text wins over `texto`, which is used when the bytes were read but make
// no sense. It answers false so that a caller can return it directly; callers that pass "" have
// already seen HasError.
bool Fallo(TFicheroQJX& f, DString& error, const char* texto) {
  error = f.HasError() ? f.ErrorText() : DString(texto);
  return false;
}

}  // namespace

// The version is the leading integer that the open itself reads, so on success the file stands at
// the datum name. Versions 0 and 26 are both refused, with the same text.
bool TZonaMapa::Abre_ZNA(TFicheroQJX& f, const char* fichero, int& version, DString& error) {
  Pon_Nombre(fichero);
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kLeadingInt) || f.HasError()) {
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero);
    return false;
  }
  version = f.LeadingValue();
  if (version > kVersion || version < 1) {
    error = LanguageText("ZarerADE", 49);
    return false;
  }
  return true;
}

// The record has to be parsed to bring the file to the field after it. The border is left without
// points whether the read succeeds or not, so after a load Calcula_Rects takes the extent from the
// polylines.
bool TZonaMapa::Salta_Borde(TFicheroQJX& f, bool geograficas, DString& error) {
  borde_.Vacia_Puntos();
  const bool ok = borde_.Lee_Binario(f, geograficas, 1, error);
  borde_.Vacia_Puntos();
  return ok;
}

// The blocks follow the order of the fields in the file, not that of the versions: levels (23) and
// the two-pass flag (24) come before the extra block (13). Moving a block shifts the fields after
// it. A new field needs its own version test here and the matching write at the same place in
// Escribe_Cabecera.
bool TZonaMapa::Lee_Cabecera_ZNA(TFicheroQJX& f, int v, DString& error, bool& geograficas) {
  DString nombre_datum;
  f.ReadString(nombre_datum);
  if (f.HasError()) return Fallo(f, error, "");
  datum = FindDatumByName(nombre_datum);
  if (datum < 0) {
    error = LanguageText("ZarerADE", 56);
    error += nombre_datum;
    return false;
  }
  geograficas = false;
  if (v >= 2) {
    int32_t c = 0;
    f.ReadInt32(c);
    if (f.HasError()) return Fallo(f, error, "");
    if (c != 0 && c != 1) {
      error = "Campo sist_coords deberia ser cero!";
      return false;
    }
    geograficas = c == 1;
    TPuntoCoord so, ne;
    if (!Lee_Posicion(f, so, geograficas) || !Lee_Posicion(f, ne, geograficas))
      return Fallo(f, error, "Damaged zone file header");
    so.Cambia_Datum(datum, -1);
    ne.Cambia_Datum(datum, -1);
    extension_.Desde_Coords(so, ne);
    if (!Lee_Proyeccion(f, cjto_.Proyeccion())) return Fallo(f, error, "Damaged zone file header: projection");
    // Must follow both the extent and the projection, since it derives the zone of the one from
    // the centre of the other.
    Pon_Zona_Centro(cjto_.Proyeccion(), extension_);
    f.ReadDouble(inversa_escala_);
  }
  if (v >= 3) {
    bool marca = false;
    DString cifrado;
    f.ReadBool(marca).ReadString(cifrado);
    if (f.HasError()) return Fallo(f, error, "");
    marca_cabecera = marca;
    texto_propietario = Descifra(cifrado);
  }
  if (v >= 6 && !Salta_Borde(f, geograficas, error)) return false;
  // The stored figure serves Memoria_Estimada until a recount is asked for; a stored 0 makes it
  // count at the first call.
  if (v >= 9) {
    uint32_t memoria = 0;
    f.ReadUInt32(memoria);
    memoria_ = memoria;
  }
  if (v >= 12 && !cjto_.Capas().Lee_Binario(f, error, nullptr)) return false;
  if (v >= 23 && !cjto_.Niveles().Lee_Binario(f, error, nullptr)) return false;
  if (v >= 24) {
    char dos = 0;
    f.ReadChar(dos);
    cjto_.dos_pasadas = dos != 0;
  }
  if (v >= 13) {
    bool extra = false;
    int32_t n = 0;
    f.ReadBool(extra).ReadInt32(n);
    if (f.HasError()) return Fallo(f, error, "");
    marca_extra_ = extra;
    // Checked before the string is sized, so a false length cannot ask for more memory than the
    // file has bytes. The block is not interpreted: Escribe_Cabecera writes it back as it was
    // read, and a length of 0 leaves it empty.
    if (n < 0 || n > Restantes(f)) {
      error = "Damaged zone file header: extra block longer than the file";
      return false;
    }
    bloque_extra_.assign(static_cast<size_t>(n), '\0');
    if (n > 0) f.ReadBlock(bloque_extra_.data(), n);
  }
  if (v >= 17) {
    int32_t marca = 0;
    char guion = 0;
    // The character after the marker is read to step over it; its value is not checked.
    f.ReadInt32(marca).ReadChar(guion);
    if (f.HasError()) return Fallo(f, error, "");
    // Not a file of this program: no text of our own to add.
    if (marca != kMarca) return false;
  }
  if (v >= 19) {
    bool presentacion = false;
    f.ReadBool(presentacion);
    presentacion_ = presentacion;
  }
  // Some reads above, such as the label scale and the memory figure, are not tested one by one;
  // this test picks up their failure before the header is accepted.
  if (f.HasError()) return Fallo(f, error, "");
  return true;
}

// Works alike on the file and on the inflated section in memory. The header must have been read
// first, because each polyline looks up its layer by identifier among the layers loaded there.
bool TZonaMapa::Lee_Cuerpo_ZNA(TFicheroQJX& f, int v, bool geograficas, DString& error, TMonitorProc* monitor) {
  if (v >= 5 && !Salta_Borde(f, geograficas, error)) return false;
  int32_t n = 0, m = 0;
  f.ReadInt32(n);
  // `m` only enlarges the progress total. The number of points that governs the loop below is read
  // after the polylines.
  if (v >= 10) f.ReadInt32(m);
  if (f.HasError()) return Fallo(f, error, "");
  // Dividing the remaining bytes, instead of multiplying `n`, keeps a huge count from overflowing.
  // With 180 bytes left, 180 / 18 allows 10 polylines, and a count of 11 is refused before any is
  // created.
  if (n < 0 || n > Restantes(f) / kBytesMinimoPolilinea) {
    error = "Damaged zone file: more polylines than the rest of the file holds";
    return false;
  }
  if (monitor != nullptr) {
    monitor->SetPosition(0);
    monitor->SetTotal(n + std::max(m, 0));
  }
  for (int i = 0; i < n; ++i) {
    // The pointer owns the polyline until the set takes it, so a failed read or a polyline without
    // points frees it here.
    auto p = std::make_unique<TPolilineaVectorial>(this);
    if (!p->Lee_Binario(f, geograficas, v, error)) return false;
    p->Calcula_Caja();
    if (p->Num_Puntos() > 0) {
      p->capa = cjto_.Capas().Busca_Capa(p->capa_id);
      cjto_.Anyade_Polilinea(p.release());
    }
    if (monitor != nullptr) monitor->SetPosition(i);
  }
  if (v >= 8) {
    int32_t puntos = 0;
    f.ReadInt32(puntos);
    if (f.HasError()) return Fallo(f, error, "");
    // The same bound as for polylines, with the smallest point record as the divisor.
    if (puntos < 0 || puntos > Restantes(f) / kBytesMinimoPunto) {
      error = "Damaged zone file: more points than the rest of the file holds";
      return false;
    }
    for (int i = 0; i < puntos; ++i) {
      TPuntoCoord posicion;
      DString nombre;
      if (!Lee_Posicion(f, posicion, geograficas)) return Fallo(f, error, "Damaged zone file: point record");
      f.ReadString(nombre);
      if (f.HasError()) return Fallo(f, error, "");
      cjto_.Anyade_Punto(posicion, nombre.Text(), 0);
      if (monitor != nullptr) monitor->SetPosition(n + i);
    }
  }
  return true;
}

// Versions before 4 have no section letter, so the preset 'J' sends them to the plain body. Any
// letter but 'H' is also read as plain; 'H' announces two stored lengths and a compressed block.
bool TZonaMapa::Lee_Seccion(TFicheroQJX& f, int v, bool geograficas, DString& error, TMonitorProc* monitor) {
  char seccion = 'J';
  if (v >= 4) {
    f.ReadChar(seccion);
    if (f.HasError()) return Fallo(f, error, "");
  }
  if (seccion != 'H') return Lee_Cuerpo_ZNA(f, v, geograficas, error, monitor);
  int32_t guardada_c = 0, guardada_d = 0;
  f.ReadInt32(guardada_c).ReadInt32(guardada_d);
  if (f.HasError()) return Fallo(f, error, "");
  int64_t comprimida = 0, descomprimida = 0;
  // The first length is limited by the bytes left in the file, the second by what zlib could
  // inflate from the first: 1000 compressed bytes allow at most 1000 * 1032 + 64 = 1,032,064, or
  // kMaxima if that is smaller. Both limits apply before any buffer is allocated.
  if (!longitud_almacenada::Lee(guardada_c, Restantes(f), comprimida) ||
      !longitud_almacenada::Lee(guardada_d, std::min(longitud_almacenada::kMaxima, comprimida * kRazonMaximaZlib + 64),
                                descomprimida)) {
    error = "Damaged zone file: the polygons section's lengths do not fit the file";
    return false;
  }
  std::unique_ptr<char, decltype(&std::free)> origen(static_cast<char*>(std::malloc(comprimida + 20)), &std::free);
  std::unique_ptr<char, decltype(&std::free)> destino(static_cast<char*>(std::malloc(descomprimida + 20)),
                                                      &std::free);
  if (!origen || !destino) {
    error = "Not enough memory for the polygons section";
    return false;
  }
  if (!f.ReadBlock(origen.get(), comprimida)) return Fallo(f, error, "");
  // Goes in as the full size of the output buffer, its 20 spare bytes included; the value it holds
  // after the call is the length given to the memory reader.
  int64_t producida = descomprimida + 20;
  if (!UncompressBuffer(origen.get(), comprimida, destino.get(), producida)) {
    error = "Error 43 reading polygons section";
    return false;
  }
  // The compressed bytes are no longer needed, so they are given back before the polylines start
  // taking memory.
  origen.reset();
  // Reads straight from `destino`, which keeps ownership; being declared earlier, it is destroyed
  // after the reader.
  TFicheroQJXdatos datos(TFicheroQJX::kRead | TFicheroQJX::kBinary, destino.get(), producida);
  // The inflated bytes carry no version of their own, so the reader is given that of the file.
  datos.SetLeadingValue(v);
  DString copia_propietario;
  // The section opens with a second copy of the owner text. It is read to reach the body and then
  // dropped; the header's copy is the one the map keeps.
  datos.ReadString(copia_propietario);
  if (datos.HasError()) return Fallo(datos, error, "");
  return Lee_Cuerpo_ZNA(datos, v, geograficas, error, monitor);
}

// The map is emptied first, so a failed load loses the previous contents. Apart from running out
// of memory, a failure after opening returns with what was read so far still in place; Lee empties
// the map in that case.
bool TZonaMapa::Lee_ZNA(const char* fichero, DString& error, TMonitorProc* monitor) {
  Vacia();
  TFicheroThreaded f;
  int v = 0;
  bool geograficas = false;
  if (!Abre_ZNA(f, fichero, v, error)) return false;
  // What a file asks for is checked against its bytes, but memory can still
  // run out: the reader then answers a text and gives back what it read.
  try {
    if (!Lee_Cabecera_ZNA(f, v, error, geograficas)) return false;
    if (!Lee_Seccion(f, v, geograficas, error, monitor)) return false;
  } catch (const std::bad_alloc&) {
    Vacia();
    error = "Not enough memory to read the zone file";
    return false;
  }
  const int actual = Datum_Actual_Indice();
  // Polylines arrive in the file's datum and are converted to the current one. The rectangles are
  // computed afterwards, so the extent comes from converted positions and replaces the header's.
  if (datum != actual) {
    Cambia_Datum(datum, actual);
    datum = actual;
  }
  Calcula_Rects();
  // Cleared at the end, so that nothing done while loading leaves the map marked as modified. The
  // set and the map keep separate marks, and both count in Esta_Modificado.
  Pon_Flag(kFlagSinFichero, false);
  cjto_.Desmarca_Modificado();
  Desmarca_Modificado();
  return true;
}

bool TZonaMapa::Lee_Solo_Cabecera_ZNA(const char* fichero, DString& error) {
  if (!HasExtension(fichero, "ZNA") && !HasExtension(fichero, "MPV")) {
    error = "Unknown vector map file extension: ";
    error += fichero;
    return false;
  }
  TFicheroThreaded f;
  int v = 0;
  bool geograficas = false;
  if (!Abre_ZNA(f, fichero, v, error)) return false;
  // A version 1 header holds just the datum name, so the extent can only come from the polylines.
  // The file is closed first because Lee_ZNA opens it again.
  if (v == 1) {
    f.Close();
    return Lee_ZNA(fichero, error, nullptr);
  }
  return Lee_Cabecera_ZNA(f, v, error, geograficas);
}

// ---- Writing ----

bool TZonaMapa::Escribe_Cuerpo_ZNA(TFicheroQJX& f, bool geograficas, int v, TMonitorProc* monitor, DString& error) {
  // The order and the version tests mirror Lee_Cuerpo_ZNA, so a change in one needs the same
  // change in the other.
  if (v >= 5) borde_.Guarda_Binario(f, geograficas, 1);
  const int n = cjto_.Num_Polilineas();
  f.WriteInt(n);
  // This fills the place of the `m` that the reader adds to its progress total; the 0 written
  // after the polylines is the count of point records, of which none are written.
  if (v >= 10) f.WriteInt(0);
  if (monitor != nullptr) {
    monitor->SetPosition(0);
    monitor->SetTotal(n);
  }
  for (int i = 0; i < n; ++i) {
    cjto_.Polilinea(i)->Guarda_Binario(f, geograficas, v);
    if (monitor != nullptr) {
      monitor->Advance();
      // A cancelled save returns false with `error` untouched, so the caller can get a failure
      // without a text.
      if (monitor->IsCancelled()) return false;
    }
  }
  if (v >= 8) f.WriteInt(0);
  if (f.HasError()) return Fallo(f, error, "");
  return true;
}

// Writes unconditionally the fields that Lee_Cabecera_ZNA reads for version 25, in the same order.
// The 1 after the datum name declares geographic positions, which is why the corners and the
// border are written with `true`.
bool TZonaMapa::Escribe_Cabecera(TFicheroQJX& f, DString& error) {
  DString nombre_datum;
  ListaDatums().Nombre_Actual(nombre_datum);
  // The current datum is the right name here because Lee_ZNA converts the polylines to it on
  // loading.
  f.WriteIntKeep(kVersion).WriteText(nombre_datum).WriteInt(1);
  TPuntoCoord esquinas[4];
  // Without a valid extent the corners are written as constructed, which keeps the header's layout
  // the same for an empty map.
  if (extension_.valida != 0) extension_.Esquinas(esquinas);
  Guarda_Posicion(f, esquinas[0], true);
  Guarda_Posicion(f, esquinas[2], true);
  cjto_.Proyeccion().Escribe_Tipo(f);
  f.WriteDouble(inversa_escala_).WriteBool(marca_cabecera);
  f.WriteText(Cifra(texto_propietario));
  borde_.Guarda_Binario(f, true, 1);
  // Recounted at each save, so the stored figure matches the polylines being written.
  f.WriteUInt(static_cast<uint32_t>(Memoria_Estimada(true)));
  cjto_.Capas().Guarda_Binario(f);
  cjto_.Niveles().Guarda_Binario(f);
  f.WriteBool(cjto_.dos_pasadas).WriteBool(marca_extra_).WriteInt(static_cast<int32_t>(bloque_extra_.size()));
  if (!bloque_extra_.empty()) f.WriteBlock(bloque_extra_.data(), static_cast<int64_t>(bloque_extra_.size()));
  f.WriteInt(kMarca).WriteChar('-').WriteBool(presentacion_);
  if (f.HasError()) return Fallo(f, error, "");
  return true;
}

bool TZonaMapa::Escribe_Seccion(TFicheroQJX& f, TMonitorProc* monitor, DString& error) {
  // A set of 99,999 polylines is compressed and one of 100,000 is written plain, directly to the
  // file, without building the whole section in memory.
  if (cjto_.Num_Polilineas() >= kPolilineasSinComprimir) {
    f.WriteChar('J');
    return Escribe_Cuerpo_ZNA(f, true, kVersion, monitor, error);
  }
  f.WriteChar('H');
  TFicheroQJXdatos datos(TFicheroQJX::kWrite | TFicheroQJX::kBinary, 1000000);
  datos.SetLeadingValue(kVersion);
  // Lee_Seccion expects this copy of the owner text ahead of the body; the plain form does not
  // have it.
  datos.WriteText(Cifra(texto_propietario));
  if (!Escribe_Cuerpo_ZNA(datos, true, kVersion, monitor, error)) return false;
  int64_t n = 0;
  // The detached buffer and the compressed block both come from malloc, hence the `free` deleters.
  // `n` receives the plain length, needed for the compression and for the second stored length.
  std::unique_ptr<char, decltype(&std::free)> cuerpo(datos.DetachBuffer(n), &std::free);
  int64_t comprimida = 0;
  std::unique_ptr<unsigned char, decltype(&std::free)> bloque(CompressBuffer(cuerpo.get(), n, comprimida),
                                                              &std::free);
  if (!bloque || n > longitud_almacenada::kMaxima) {
    error = "Error 43 writing polygons section";
    return false;
  }
  // The lengths go compressed first, then plain, each through the transform that Lee_Seccion
  // undoes.
  f.WriteInt(longitud_almacenada::Guarda(comprimida)).WriteInt(longitud_almacenada::Guarda(n));
  f.WriteBlock(bloque.get(), comprimida);
  if (f.HasError()) return Fallo(f, error, "");
  return true;
}

bool TZonaMapa::Escribe_ZNA(const char* fichero, DString& error, TMonitorProc* monitor) {
  Pon_Nombre(fichero);
  if (!HasExtension(fichero, "MPV") && !HasExtension(fichero, "ZNA")) {
    error = "Unknown file format: ";
    error += ExtensionOf(fichero);
    return false;
  }
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), fichero);
    return false;
  }
  // Any failure from here on drops the temporary file: the old file stays whole.
  if (!Escribe_Cabecera(f, error) || !Escribe_Seccion(f, monitor, error)) {
    f.AbandonSave();
    f.Close();
    return false;
  }
  f.WriteChar(0).WriteChar(0);
  // Closing completes the save, so its result must be tested: the modified marks are cleared only
  // after it succeeds, and a failed save leaves the map still asking to be saved.
  if (!f.Close()) {
    error = f.ErrorText();
    return false;
  }
  Desmarca_Modificado();
  cjto_.Desmarca_Modificado();
  return true;
}
