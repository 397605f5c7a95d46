/*
 * Writes and reads one polyline record: style fields laid out by version, then kind, point count
 * and points. Writer and reader walk the fields in the same order under the same version tests, so
 * a change to one needs its counterpart in the other. The record states neither its version nor
 * its point form, so both sides must be given the same values.
 */
#include "elements/polilinea_binario.h"

#include "elements/polilinea_coords.h"
#include "geodesy/conversiones.h"
#include "services/fichero.h"

namespace {

constexpr uint8_t kNivelSinCapa = 255;

}  // namespace

void Guarda_Binario(const TPolilineaCoords& pl, TFicheroQJX& f, bool geografico, int v) {
  const TEstiloPolilinea defecto;
  // Versions below 23 have no presence byte, so a polyline without a style still fills those
  // fields, with the unset defaults.
  const TEstiloPolilinea& e = pl.Estilo() != nullptr ? *pl.Estilo() : defecto;
  if (v >= 23) {
    f.WriteChar(pl.Estilo() != nullptr ? 1 : 0);
    f.WriteInt(0);  // layer id
    f.WriteText(pl.Nombre());
    f.WriteBool(false);  // one-way
    f.WriteChar(static_cast<char>(kNivelSinCapa));
    if (pl.Estilo() != nullptr) {
      f.WriteUInt(e.color).WriteUInt(e.color_2).WriteChar(e.estilo_relleno);
      f.WriteChar(static_cast<char>(e.ancho_minimo)).WriteFloat(e.limite_visibilidad).WriteFloat(e.opacidad_relleno);
      f.WriteFloat(e.elevacion).WriteFloat(e.elevacion_extra).WriteChar(static_cast<char>(e.estilo_linea));
    }
  } else {
    f.WriteUInt(e.color).WriteUInt(e.color_2).WriteInt(e.estilo_relleno);
    if (v >= 11) {
      f.WriteInt(e.ancho_minimo).WriteInt(0).WriteDouble(e.limite_visibilidad).WriteText(pl.Nombre());
    }
    if (v >= 15) f.WriteDouble(e.opacidad_relleno).WriteBool(false);
    if (v >= 16) f.WriteDouble(e.elevacion).WriteFloat(e.elevacion_extra);
    if (v >= 18) f.WriteShort(e.estilo_linea);
  }
  // Only version 20 has a double here; from 21 on there is a one-byte kind instead.
  if (v == 20) f.WriteDouble(0.0);
  if (v >= 21) f.WriteChar(0);  // auxiliary value kind
  if (v >= 22) f.WriteChar(0);  // no symbol
  f.WriteInt(pl.tipo).WriteInt(pl.Num_Puntos());
  for (int i = 0; i < pl.Num_Puntos(); ++i) Guarda_Coord(pl.Punto(i), f, geografico);
}

bool Lee_Binario(TPolilineaCoords& pl, TFicheroQJX& f, bool geografico, int v) {
  char c = 0;
  int32_t entero = 0;
  int16_t corto = 0;
  double doble = 0;
  bool logico = false;
  DString texto;
  TEstiloPolilinea* e = nullptr;
  if (v >= 23) {
    char presencia = 0;
    f.ReadChar(presencia).ReadInt32(entero).ReadString(texto).ReadBool(logico).ReadChar(c);
    // Bit 1 marks the style, bit 2 a pair of shorts that are read past; without bit 1 a style
    // already held stays unchanged.
    if ((presencia & 1) != 0) {
      e = pl.Retorna_Atributos();
      *e = TEstiloPolilinea();
      f.ReadUInt32(e->color).ReadUInt32(e->color_2).ReadChar(c);
      e->estilo_relleno = static_cast<int8_t>(c);
      f.ReadChar(c);
      // Going through signed char turns byte 0xFF into -1, the unset width, even where plain char
      // is unsigned.
      e->ancho_minimo = static_cast<signed char>(c);
      f.ReadFloat(e->limite_visibilidad).ReadFloat(e->opacidad_relleno).ReadFloat(e->elevacion);
      f.ReadFloat(e->elevacion_extra).ReadChar(c);
      e->estilo_linea = static_cast<signed char>(c);
    }
    if ((presencia & 2) != 0) f.ReadShort(corto).ReadShort(corto);
  } else {
    e = pl.Retorna_Atributos();
    f.ReadUInt32(e->color).ReadUInt32(e->color_2).ReadInt32(entero);
    e->estilo_relleno = static_cast<int8_t>(entero);
    if (v >= 11) {
      f.ReadInt32(e->ancho_minimo).ReadInt32(entero).ReadDouble(doble).ReadString(texto);
      e->limite_visibilidad = static_cast<float>(doble);
    }
    if (v >= 15) {
      f.ReadDouble(doble).ReadBool(logico);
      e->opacidad_relleno = static_cast<float>(doble);
    }
    if (v >= 16) {
      f.ReadDouble(doble).ReadFloat(e->elevacion_extra);
      e->elevacion = static_cast<float>(doble);
    }
    if (v >= 18) f.ReadShort(e->estilo_linea);
  }
  // Taken before the symbol text reuses the same buffer; versions below 11 store no name, so the
  // current one stays.
  if (v >= 11) pl.Pon_Nombre(texto.Text());
  if (v == 20) f.ReadDouble(doble);
  char aux = 0;
  if (v >= 21) f.ReadChar(aux);
  if (v >= 22) {
    f.ReadChar(c);
    if (c != 0) f.ReadString(texto);  // the symbol belongs to the vector layer's drawing
  }
  int32_t tipo = 0, n = 0;
  f.ReadInt32(tipo).ReadInt32(n);
  if (f.HasError()) return false;
  pl.tipo = static_cast<int8_t>(tipo);
  const int64_t por_punto = (geografico ? 24 : 22) + (aux == 2 ? 4 : 0);
  const int64_t quedan = f.Size() - f.Tell();
  // With 100 bytes left and 28 per point, 100 / 28 gives 3, so a count of 4 is refused while the
  // old points are still in place.
  if (n < 0 || n > quedan / por_punto) return false;
  // Also resets the box and stored length, which Inserta_Punto does not update; Calcula_Caja and
  // Calcula_Longitud bring them up to date afterwards.
  pl.Vacia_Puntos();
  for (int i = 0; i < n; ++i) {
    TPuntoCoord p;
    if (!Lee_Coord(p, f, geografico)) return false;
    if (aux == 2) f.ReadFloat(p.valor_extra);
    pl.Inserta_Punto(p);
  }
  return !f.HasError();
}
