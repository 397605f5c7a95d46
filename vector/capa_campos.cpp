// Data fields of a polyline layer (1101-1119, and 2319 for its symbol) and
// the choice list of a layer set.
#include <vector>

#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/valcampo.h"
#include "graphics/dib_girable.h"
#include "graphics/idc.h"
#include "graphics/symbol_cache.h"
#include "services/idioma.h"
#include "vector/capa_polilineas.h"

namespace {

enum CampoCapa {
  kId = 1101, kNombre = 1102, kColor = 1103, kColor2 = 1104, kMostrada = 1105, kMppMaximo = 1106,
  kAnchoMinimo = 1107, kAnchoMetros = 1108, kOpacidad = 1109, kRelleno = 1110, kPluma = 1111,
  kMppMinimo = 1112, kEdicion = 1114, kNumPolilineas = 1115, kValor1116 = 1116, kTipoGlobal = 1117,
  kFlag1118 = 1118, kMostrarSubcapas = 1119, kSimbolo = 2319,
};

// The name of a pen or brush style, empty when it has none.
DString Nombre_Estilo(bool pluma, int estilo) {
  std::vector<DString> nombres;
  if (pluma) IDC::FillPenStyleNames(nombres);
  else IDC::FillBrushStyleNames(nombres);
  // The style number is the position in the list. A negative or too large number gives an empty
  // name, which makes the caller show the number instead.
  return estilo >= 0 && estilo < static_cast<int>(nombres.size()) ? nombres[estilo] : DString();
}

}  // namespace

// Cases that return directly have written their own text and ignore bruto and con_unidad; those
// that break set only the number and leave the text to FormatFieldValue. An unknown field returns
// false with an error text. The unit and the object are not reset here.
bool TCapaPolilineas::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  v.texto.Clear();
  v.valor = 0;
  switch (campo) {
    case kId:
      v.valor = id;
      v.texto.AppendInt(id);
      return true;
    case kNombre: Retorna_Nombre(v.texto); return true;
    case kColor: v.valor = estilo.color; break;
    case kColor2: v.valor = estilo.color_2; break;
    case kMostrada: v.valor = Mostrada() ? 1.0 : 0.0; break;
    case kMppMaximo:
    case kMppMinimo: {
      const double m = campo == kMppMaximo ? mpp_maximo : mpp_minimo;
      // A limit below 0.0001 is shown as a fixed text, and v.valor stays 0 rather than the stored
      // number: 0.00005 reads back as 0, while 0.5 is formatted as a number.
      if (m < 1e-4) {
        v.texto = LanguageText("ZarerADE", 143);
        return true;
      }
      v.valor = m;
      break;
    }
    case kAnchoMinimo: v.valor = estilo.ancho_minimo; break;
    case kAnchoMetros: v.valor = estilo.ancho_metros; break;
    case kOpacidad: v.valor = estilo.opacidad_relleno; break;
    case kRelleno:
    case kPluma: {
      const int e = campo == kRelleno ? estilo.estilo_relleno : estilo.estilo_linea;
      v.valor = e;
      v.texto = Nombre_Estilo(campo == kPluma, e);
      if (!v.texto.IsEmpty()) return true;
      break;
    }
    case kEdicion: v.valor = edicion; break;
    case kNumPolilineas: v.valor = num_polilineas; break;
    case kValor1116: v.valor = valor_1116; break;
    case kTipoGlobal:
      v.valor = tipo_global;
      v.texto.AppendInt(tipo_global);
      return true;
    case kFlag1118: v.valor = flag_1118; break;
    case kMostrarSubcapas: v.valor = mostrar_subcapas ? 1 : 0; break;
    case kSimbolo:
      // The object is set only when the layer has a symbol. The text used without one is the same
      // that Asigna_Val_Campo recognises as "no symbol", so both must keep using the same language
      // entry.
      if (estilo.simbolo != nullptr) {
        v.objeto = estilo.simbolo;
        v.texto = FileTitleOf(fichero_simbolo.Text());
      } else {
        v.texto = LanguageText("Balizas", 26);
      }
      return true;
    default: v.texto = "Internal Error"; return false;
  }
  FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

void TCapaPolilineas::Retorna_Lista_Campos(TListaCampos& lista) {
  for (int c : {kNombre, kId, kTipoGlobal, kMostrada}) Anyade_Campo(lista, c);
  // A layer with de_niveles set offers just six fields: name, id, type, shown and the two mpp
  // limits. Opacity, pen, edition and 1116 are not listed for any layer, although they can be read
  // and assigned by code.
  if (!de_niveles) {
    Anyade_Campo(lista, kColor);
    Anyade_Campo(lista, kColor2);
  }
  Anyade_Campo(lista, kMppMaximo);
  Anyade_Campo(lista, kMppMinimo);
  if (de_niveles) return;
  for (int c : {kAnchoMinimo, kAnchoMetros, kRelleno, kSimbolo, kNumPolilineas, kFlag1118}) Anyade_Campo(lista, c);
  if (subcapas_) Anyade_Campo(lista, kMostrarSubcapas);
}

// The id, name, colours and symbol are taken from the text, the other fields from the number. The
// polyline count and the global type have no case here, so assigning them returns false and does
// not mark the layer as modified.
bool TCapaPolilineas::Asigna_Val_Campo(int campo, const TValCampo& v) {
  switch (campo) {
    case kId: id = v.texto.ToInt(); break;
    case kNombre: Pon_Nombre(v.texto.Text()); break;
    // A colour is a 32-bit unsigned number written in decimal, and its upper half does not fit a
    // signed 32-bit integer: "4278190080" is 0xFF000000. Hence the 64-bit parse before the cast.
    case kColor: estilo.color = static_cast<uint32_t>(std::strtoll(v.texto.Text(), nullptr, 10)); break;
    case kColor2: estilo.color_2 = static_cast<uint32_t>(std::strtoll(v.texto.Text(), nullptr, 10)); break;
    case kMostrada: Pon_Mostrada(static_cast<int>(v.valor) != 0); break;
    case kMppMaximo: mpp_maximo = v.valor; break;
    case kAnchoMinimo: estilo.ancho_minimo = static_cast<int>(v.valor); break;
    case kAnchoMetros: estilo.ancho_metros = static_cast<float>(v.valor); break;
    case kOpacidad: estilo.opacidad_relleno = static_cast<float>(v.valor); break;
    case kRelleno: estilo.estilo_relleno = static_cast<int8_t>(v.valor); break;
    case kPluma: estilo.estilo_linea = static_cast<int16_t>(v.valor); break;
    case kMppMinimo: mpp_minimo = v.valor; break;
    case kEdicion: edicion = static_cast<uint8_t>(v.valor); break;
    case kValor1116: valor_1116 = static_cast<float>(v.valor); break;
    case kFlag1118: flag_1118 = static_cast<uint8_t>(v.valor); break;
    case kMostrarSubcapas: mostrar_subcapas = v.valor != 0; break;
    case kSimbolo:
      if (v.texto.Compare(LanguageText("Balizas", 26)) == 0) {
        estilo.simbolo = nullptr;
        fichero_simbolo.Clear();
      } else {
        estilo.simbolo = Simbolo_Por_Nombre(v.texto.Text());
        fichero_simbolo = FileTitleOf(v.texto.Text());
      }
      break;
    default: return false;
  }
  Marca_Modificado();
  return true;
}

bool TCapaPolilineas::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  if (campo != kRelleno && campo != kPluma) return false;
  std::vector<DString> nombres;
  if (campo == kPluma) IDC::FillPenStyleNames(nombres);
  else IDC::FillBrushStyleNames(nombres);
  // The option's number is the position in the name list, the same number Asigna_Val_Campo stores
  // and Nombre_Estilo looks up: choosing the third name stores 2, which reads back as that name.
  for (size_t i = 0; i < nombres.size(); ++i) opciones.Insert(new TValCampo(static_cast<double>(i), nombres[i].Text()));
  return true;
}

// The list is built depth first, each layer followed by its sublayers: A with A1 and A2, then B,
// gives A, A1, A2, B. The field code does not change the result.
bool TCapasPolilineas::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  for (int i = 0; i < capas_.Count(); ++i) {
    TCapaPolilineas* c = capas_.At(i);
    DString nombre;
    c->Retorna_Nombre(nombre);
    auto* o = new TValCampo(c->id, nombre.Text());
    // The option points at the layer itself, so it must not be used after the layer is gone.
    o->objeto = c;
    opciones.Insert(o);
    if (c->Subcapas() != nullptr) c->Subcapas()->Retorna_Opciones_Campo(campo, opciones);
  }
  return true;
}
