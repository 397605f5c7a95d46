// The binary record of a polyline inside zone files and map definitions.
//
// Version 23 on: a presence byte (bit 0 a style, bit 1 a label size), then
// layer id, name, one-way flag and level, the style in narrow fields and the
// label sizes. Before 23 the style comes first in wide fields, each group
// from the version that added it. Then for every version: a spare double
// (version 20 only), the kilometre kind (21), the symbol's title (22), the
// kind, the point count and the points.
#include <cstring>
#include <string>

#include "core/filenames.h"
#include "geodesy/puntos.h"
#include "graphics/dib_girable.h"
#include "graphics/symbol_cache.h"
#include "services/fichero.h"
#include "vector/polilinea.h"
#include "vector/posicion_binaria.h"

namespace {

// The symbol's file title, empty without symbol.
DString Titulo_Simbolo(const TEstiloPolilinea* e) {
  if (e == nullptr || e->simbolo == nullptr) return DString();
  return FileTitleOf(e->simbolo->FileName().Text());
}

}  // namespace

bool TPolilineaVectorial::Guarda_Binario(TFicheroQJX& f, bool geograficas, int v) const {
  static const TEstiloPolilinea kDefecto;
  const TEstiloPolilinea& e = Estilo() != nullptr ? *Estilo() : kDefecto;
  if (v >= 23) {
    const char bits = static_cast<char>((Estilo() != nullptr ? 1 : 0) | (etiqueta_ ? 2 : 0));
    f.WriteChar(bits).WriteInt(capa_id).WriteText(Nombre()).WriteBool(sentido_unico);
    f.WriteChar(static_cast<char>(nivel));
    if (Estilo() != nullptr) {
      f.WriteUInt(e.color).WriteUInt(e.color_2).WriteChar(static_cast<char>(e.estilo_relleno));
      f.WriteChar(static_cast<char>(e.ancho_minimo & 0xFF)).WriteFloat(e.limite_visibilidad);
      f.WriteFloat(e.opacidad_relleno).WriteFloat(e.elevacion).WriteFloat(e.elevacion_extra);
      f.WriteChar(static_cast<char>(e.estilo_linea & 0xFF));
    }
    if (etiqueta_) f.WriteShort(etiqueta_->tamanyo).WriteShort(etiqueta_->tamanyo_2);
  } else {
    f.WriteUInt(e.color).WriteUInt(e.color_2).WriteInt(e.estilo_relleno);
    if (v >= 11) {
      f.WriteInt(e.ancho_minimo).WriteInt(capa_id).WriteDouble(e.limite_visibilidad).WriteText(Nombre());
    }
    if (v >= 15) f.WriteDouble(e.opacidad_relleno).WriteBool(sentido_unico);
    if (v >= 16) f.WriteDouble(e.elevacion).WriteFloat(e.elevacion_extra);
    if (v >= 18) f.WriteShort(e.estilo_linea);
  }
  if (v == 20) f.WriteDouble(0.0);
  if (v >= 21) f.WriteChar(static_cast<char>(tipo_aux_));
  if (v >= 22) {
    const DString titulo = Titulo_Simbolo(Estilo());
    f.WriteChar(titulo.IsEmpty() ? 0 : 1);
    if (!titulo.IsEmpty()) f.WriteText(titulo);
  }
  f.WriteInt(tipo).WriteInt(Num_Puntos());
  const bool extra = tipo_aux_ == 2 && f.LeadingValue() >= 21;
  for (int i = 0; i < Num_Puntos(); ++i) {
    Guarda_Posicion(f, Punto(i), geograficas);
    if (extra) {
      int32_t bits = 0;
      std::memcpy(&bits, &Punto(i).valor_extra, sizeof bits);
      f.WriteInt(bits);
    }
  }
  return !f.HasError();
}

bool TPolilineaVectorial::Lee_Binario(TFicheroQJX& f, bool geograficas, int v, DString& error) {
  auto fallo = [&](const char* texto) {
    error = f.HasError() ? f.ErrorText() : DString(texto);
    return false;
  };
  DString nombre;
  if (v >= 23) {
    char bits = 0, byte = 0;
    bool uno = false;
    f.ReadChar(bits).ReadInt32(capa_id).ReadString(nombre).ReadBool(uno).ReadChar(byte);
    sentido_unico = uno;
    nivel = static_cast<uint8_t>(byte);
    Borra_Estilo();
    etiqueta_.reset();
    if ((bits & 1) != 0) {
      TEstiloPolilinea& e = *Retorna_Atributos();
      char relleno = 0, ancho = 0, pluma = 0;
      f.ReadUInt32(e.color).ReadUInt32(e.color_2).ReadChar(relleno).ReadChar(ancho);
      f.ReadFloat(e.limite_visibilidad).ReadFloat(e.opacidad_relleno).ReadFloat(e.elevacion);
      f.ReadFloat(e.elevacion_extra).ReadChar(pluma);
      e.estilo_relleno = static_cast<int8_t>(relleno);
      e.ancho_minimo = static_cast<signed char>(ancho);
      e.estilo_linea = static_cast<signed char>(pluma);
    }
    if ((bits & 2) != 0) {
      TEtiquetaPolilinea& l = *Crea_Etiqueta();
      f.ReadShort(l.tamanyo).ReadShort(l.tamanyo_2);
    }
  } else {
    TEstiloPolilinea& e = *Retorna_Atributos();
    int32_t relleno = 0;
    f.ReadUInt32(e.color).ReadUInt32(e.color_2).ReadInt32(relleno);
    e.estilo_relleno = static_cast<int8_t>(relleno);
    if (v >= 11) {
      double limite = 0;
      f.ReadInt32(e.ancho_minimo).ReadInt32(capa_id).ReadDouble(limite).ReadString(nombre);
      e.limite_visibilidad = static_cast<float>(limite);
    }
    if (v >= 15) {
      double opacidad = 0;
      bool uno = false;
      f.ReadDouble(opacidad).ReadBool(uno);
      e.opacidad_relleno = static_cast<float>(opacidad);
      sentido_unico = uno;
    }
    if (v >= 16) {
      double elevacion = 0;
      f.ReadDouble(elevacion).ReadFloat(e.elevacion_extra);
      e.elevacion = static_cast<float>(elevacion);
    }
    if (v >= 18) f.ReadShort(e.estilo_linea);
  }
  if (v >= 11) Pon_Nombre(nombre.Text());
  if (v == 20) {
    double reservado = 0;
    f.ReadDouble(reservado);
  }
  if (v >= 21) {
    char aux = 0;
    f.ReadChar(aux);
    tipo_aux_ = static_cast<uint8_t>(aux);
  }
  if (v >= 22) {
    char simbolo = 0;
    f.ReadChar(simbolo);
    if (simbolo != 0) {
      DString titulo, fichero;
      f.ReadString(titulo);
      // A name that resolves to no file leaves the symbol unset.
      if (!f.HasError() && Fichero_Simbolo(titulo.Text(), fichero))
        Retorna_Atributos()->simbolo = Busca_o_Carga_Simbolo(fichero.Text());
    }
  }
  int32_t clase = 0, n = 0;
  f.ReadInt32(clase).ReadInt32(n);
  if (f.HasError()) return fallo("Damaged polyline record");
  tipo = static_cast<int8_t>(clase);
  const bool extra = tipo_aux_ == 2 && f.LeadingValue() >= 21;
  const int64_t por_punto = (geograficas ? kBytesGeograficas : kBytesUTM) + (extra ? 4 : 0);
  // The count comes from the file: it may not promise more points than one
  // block holds (the points are kept in one), nor more than bytes.
  VectorQ<TPuntoCoord>& puntos = Puntos_Editables();
  if (n > VectorQ<TPuntoCoord>::kMaxBlockCount) {
    const std::string texto = "Damaged polyline record: " + std::to_string(n) + " points, more than the " +
                              std::to_string(VectorQ<TPuntoCoord>::kMaxBlockCount) + " a polyline holds";
    return fallo(texto.c_str());
  }
  if (n < 0 || static_cast<int64_t>(n) * por_punto > f.Size() - f.Tell())
    return fallo("Damaged polyline record: more points than the rest of the file holds");
  if (!puntos.TryReserveBlock(n)) {
    Cambio_Puntos();
    return fallo("Not enough memory for the polyline's points");
  }
  for (int i = 0; i < n; ++i) {
    TPuntoCoord p;
    if (!Lee_Posicion(f, p, geograficas)) break;
    if (extra) {
      int32_t bits = 0;
      f.ReadInt32(bits);
      std::memcpy(&p.valor_extra, &bits, sizeof bits);
    }
    *puntos.AppendNew() = p;
  }
  Cambio_Puntos();
  if (f.HasError()) return fallo("Damaged polyline record");
  Calcula_Caja();
  partes_.clear();
  Detecta_Partes();
  return true;
}
