// Data fields of the vector map's polyline (2301-2320, 2404): values, the
// field list, editing and choice lists. Fields the polyline does not know go
// to its attribute row.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/valcampo.h"
#include "graphics/dib_girable.h"
#include "graphics/idc.h"
#include "graphics/symbol_cache.h"
#include "services/idioma.h"
#include "vector/cjto_polilineas.h"
#include "vector/datos_shape.h"
#include "vector/polilinea.h"

namespace {

// These numbers arrive as campo in the methods below, which switch on them to read, edit and offer
// choices. A number without a case falls to the default branches and so to datos_, which means
// that a new id needs a case for reading and one for editing. kOpacidad, kElevacionExtra,
// kElevacion and kPluma can be read and set although Retorna_Lista_Campos does not add them
// itself.
enum CampoPolilinea {
  kNombre = 2301, kTipo = 2302, kColor = 2303, kColor2 = 2304, kRelleno = 2305, kOpacidad = 2306,
  kLimite = 2307, kSentido = 2308, kElevacionExtra = 2309, kElevacion = 2310, kAnchoMinimo = 2311,
  kAnchoMetros = 2312, kCapa = 2313, kLongitud = 2314, kArea = 2315, kNumPuntos = 2316, kPluma = 2317,
  kDatoAux = 2318, kSimbolo = 2319, kSoloAtributos = 2320, kNivel = 2404,
};

// Types without a case, such as 7 or 8, come out as "!!!" instead of an empty text. Language texts
// 127 and 126 are also the ones Retorna_Opciones_Campo offers for kPolArea and kPolLinea.
DString Nombre_Tipo(int tipo) {
  switch (tipo) {
    case 0: return "POLIL__NIVEL";
    case 1: return "POLIL__ARISTA";
    case 2: return "POLIL__RIO";
    case 3: return LanguageText("Mapas", 127);
    case 4: return LanguageText("Mapas", 126);
    case 5: return "POLIL__POLIGTRANGS";
    case 6: return "POLIL__LINEA_CERRADA";
    case 9: return "Point";
    default: return "!!!";
  }
}

bool Es_Area(int tipo) { return tipo == kPolArea || tipo == kPolMalla; }

// The text of a choice of that number, empty when none.
DString Texto_Opcion(const VectorP<TValCampo>& opciones, int numero) {
  // The first match wins, and the comparison is between whole numbers.
  for (int i = 0; i < opciones.Count(); ++i)
    if (opciones.At(i)->Valor_Entero() == numero) return opciones.At(i)->texto;
  return DString();
}

// The owning set's choices of a field (layers, levels); false without set.
bool Opciones_Conjunto(TElementoGPS* padre, int campo, VectorP<TValCampo>& opciones) {
  // The cast gives null both for a null parent and for a parent of another class, so either case
  // returns false and leaves opciones as it came.
  auto* cjto = dynamic_cast<TCjtoPolilineasCoords*>(padre);
  return cjto != nullptr && cjto->Retorna_Opciones_Campo(campo, opciones);
}

}  // namespace

// Gives a field as number and text. Cases that write their own text return at once; those that
// leave the switch with break have only a number, which FormatFieldValue turns into text at the
// end, so bruto and con_unidad matter for these alone.
bool TPolilineaVectorial::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  v.texto.Clear();
  v.valor = 0;
  const TEstiloPolilinea* e = Estilo();
  // Every case below that reads e without testing it must be in this list, because Estilo() can be
  // null. kSimbolo is left out since it makes its own test.
  const bool de_estilo = campo == kColor || campo == kColor2 || campo == kRelleno || campo == kOpacidad ||
                         campo == kLimite || campo == kElevacionExtra || campo == kElevacion ||
                         campo == kAnchoMinimo || campo == kAnchoMetros || campo == kPluma;
  // Without a style the field still counts as known: it gives -1 and the "unset" text, the same
  // text that Asigna_Val_Campo_Texto recognises for colours.
  if (de_estilo && e == nullptr) {
    v.valor = -1.0;
    v.texto = LanguageText("Mapas", 164);
    return true;
  }
  switch (campo) {
    case kNombre: v.texto = Nombre(); return true;
    case kTipo:
      v.valor = tipo;
      v.texto = Nombre_Tipo(tipo);
      return true;
    case kColor:
    case kColor2: {
      const uint32_t c = campo == kColor ? e->color : e->color_2;
      // A top byte of 0xFF means no colour. The 0xFFFFFFFF stored for "unset" therefore reads back
      // as -1, while 0x00FFFFFF is a real colour and goes on to be formatted.
      if (c >= 0xFF000000u) {
        v.valor = -1.0;
        v.texto = LanguageText("Mapas", 164);
        return true;
      }
      v.valor = c;
      break;
    }
    case kRelleno:
    case kPluma: {
      const int valor = campo == kRelleno ? e->estilo_relleno : e->estilo_linea;
      v.valor = valor;
      // The text is looked up in the same list the user chooses from, so -1 finds the "unset"
      // entry and 0 the first style name. A style beyond the list leaves the text empty.
      VectorP<TValCampo> opciones(12, 12, true);
      Retorna_Opciones_Campo(campo, opciones);
      v.texto = Texto_Opcion(opciones, valor);
      return true;
    }
    case kOpacidad: v.valor = e->opacidad_relleno; break;
    case kLimite:
      // Zero, negative and tiny limits all mean no limit; the number stays 0 and only the text
      // says so.
      if (e->limite_visibilidad < 0.0001) {
        v.texto = LanguageText("ZarerADE", 143);
        return true;
      }
      v.valor = e->limite_visibilidad;
      break;
    case kSentido: v.valor = sentido_unico ? 1 : 0; break;
    case kElevacionExtra: v.valor = e->elevacion_extra; break;
    case kElevacion: v.valor = e->elevacion; break;
    case kAnchoMinimo:
    case kAnchoMetros: {
      const double valor = campo == kAnchoMinimo ? e->ancho_minimo : e->ancho_metros;
      v.valor = valor;
      // A negative width is unset. The number keeps its negative value, and only the text is
      // replaced.
      if (valor < 0) {
        v.texto = LanguageText("Mapas", 164);
        return true;
      }
      break;
    }
    case kCapa:
    case kNivel: {
      const int numero = campo == kCapa ? capa_id : nivel;
      v.valor = numero;
      VectorP<TValCampo> opciones(12, 12, true);
      // The result can be ignored: without a set the list stays empty, Texto_Opcion finds nothing,
      // and the bare number is shown instead.
      Opciones_Conjunto(Padre(), campo, opciones);
      v.texto = Texto_Opcion(opciones, numero);
      if (v.texto.IsEmpty()) v.texto.AppendInt(numero);
      return true;
    }
    case kLongitud:
      // The length is worked out on first need. A value under 0.0001 is taken as not yet
      // calculated, so a line of no length is measured again at each reading.
      if (Longitud() < 0.0001) Calcula_Longitud();
      v.valor = Longitud();
      break;
    // Area() is signed by the direction of the ring, hence fabs. It gives 0 while no projected
    // points match the polyline's points.
    case kArea: v.valor = std::fabs(Area()); break;
    case kNumPuntos: v.valor = Num_Puntos(); break;
    case kDatoAux: v.valor = tipo_aux_; break;
    case kSimbolo:
      if (e != nullptr && e->simbolo != nullptr) v.texto = FileTitleOf(e->simbolo->FileName().Text());
      else v.texto = LanguageText("Balizas", 26);
      return true;
    case kSoloAtributos:
    // Without an attribute row the answer is false, with the text empty and the number 0 from the
    // top of the method.
    default: return datos_ && datos_->Retorna_Val_Campo(campo, v);
  }
  FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

// A polyline from a shapefile shows only the fields of its attribute row; the others get their own
// fields first and then those of the row, if they have one.
void TPolilineaVectorial::Retorna_Lista_Campos(TListaCampos& lista) {
  if (!Es_De_Shapefile()) {
    for (int id : {kNombre, kTipo, kCapa}) Anyade_Campo(lista, id);
    if (nivel != 255) Anyade_Campo(lista, kNivel);
    Anyade_Campo(lista, kColor);
    // The second colour is used by areas and by the composite pens, whose styles start at 6, the
    // same bound that Dibuja and Pluma_Linea test.
    if (Estilo() != nullptr && (Es_Area(tipo) || Estilo()->estilo_linea > 5)) Anyade_Campo(lista, kColor2);
    if (Es_Area(tipo)) Anyade_Campo(lista, kRelleno);
    if (tipo == kPolPunto) {
      Anyade_Campo(lista, kSimbolo);
      Anyade_Campo(lista, kSoloAtributos);
    }
    Anyade_Campo(lista, kLimite);
    if (!Es_Area(tipo) && tipo != kPolPunto) Anyade_Campo(lista, kSentido);
    if (tipo != kPolPunto) {
      for (int id : {kAnchoMinimo, kAnchoMetros, kDatoAux, kNumPuntos, kLongitud}) Anyade_Campo(lista, id);
      if (Es_Area(tipo)) Anyade_Campo(lista, kArea);
    }
  }
  if (datos_) datos_->Anyade_Campos(lista);
}

// Climbs the parents up to the first map or map zone, whose name's extension decides. Ancestors
// above that one are not looked at.
bool TPolilineaVectorial::Es_De_Shapefile() {
  for (TElementoGPS* e = Padre(); e != nullptr; e = e->Padre())
    if (e->Tipo() == kTipoZonaMapa || e->Tipo() == kTipoMapaVectorial)
      return HasExtension(e->Nombre().Text(), "SHP");
  return false;
}

// The four fields refused here are those that Asigna_Val_Campo_Texto drops. For the rest an
// attribute row has the last word, even on the polyline's own fields such as the colour.
bool TPolilineaVectorial::Es_Campo_Editable(int campo) {
  if (campo == kLongitud || campo == kArea || campo == kNumPuntos || campo == kSoloAtributos) return false;
  return !datos_ || datos_->Es_Campo_Editable(campo);
}

// The name, the colours and the symbol are taken from texto, the other own fields from numero.
// Style fields are written through Retorna_Atributos(), whose result is used without a null test,
// unlike that of Estilo() when reading.
void TPolilineaVectorial::Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) {
  const DString t(texto);
  // The "unset" text, else the colour's decimal number.
  auto color = [&](uint32_t& c) {
    // 0xFFFFFFFF lies above the limit for real colours, so it reads back as unset. Parsing as long
    // long lets values over 2147483647 through whole, and a text that is no number gives 0.
    c = t.Compare(LanguageText("Mapas", 164)) == 0 ? 0xFFFFFFFFu
                                                   : static_cast<uint32_t>(std::strtoll(texto, nullptr, 10));
  };
  switch (campo) {
    case kNombre: Pon_Nombre(texto); break;
    case kTipo: tipo = static_cast<int8_t>(numero); break;
    case kColor: color(Retorna_Atributos()->color); break;
    case kColor2: color(Retorna_Atributos()->color_2); break;
    case kRelleno: Retorna_Atributos()->estilo_relleno = static_cast<int8_t>(numero); break;
    case kOpacidad: Retorna_Atributos()->opacidad_relleno = static_cast<float>(numero); break;
    case kLimite: Retorna_Atributos()->limite_visibilidad = static_cast<float>(numero); break;
    case kSentido: sentido_unico = numero != 0; break;
    case kElevacionExtra: Retorna_Atributos()->elevacion_extra = static_cast<float>(numero); break;
    case kElevacion: Retorna_Atributos()->elevacion = static_cast<float>(numero); break;
    case kAnchoMinimo: Retorna_Atributos()->ancho_minimo = static_cast<int>(numero); break;
    case kAnchoMetros: Retorna_Atributos()->ancho_metros = static_cast<float>(numero); break;
    case kPluma: Retorna_Atributos()->estilo_linea = static_cast<int16_t>(numero); break;
    case kDatoAux: Pon_Tipo_Dato_Aux(static_cast<uint8_t>(numero)); break;
    case kCapa: {
      capa_id = static_cast<int>(numero);
      // Cleared before the search, so that a number the set does not know leaves no pointer to the
      // former layer, whose style Dibuja would go on using.
      capa = nullptr;
      VectorP<TValCampo> opciones(12, 12, true);
      Opciones_Conjunto(Padre(), campo, opciones);
      for (int i = 0; i < opciones.Count(); ++i)
        if (opciones.At(i)->Valor_Entero() == capa_id) capa = static_cast<TCapaPolilineas*>(opciones.At(i)->objeto);
      break;
    }
    // The number is cut to eight bits, so 256 becomes 0. Level 255 is the one that
    // Retorna_Lista_Campos does not show.
    case kNivel: nivel = static_cast<uint8_t>(static_cast<unsigned>(numero)); break;
    case kSimbolo: {
      TEstiloPolilinea& e = *Retorna_Atributos();
      // Cleared first, so both the "no symbol" text and a name that Fichero_Simbolo cannot resolve
      // leave the polyline without a symbol.
      e.simbolo = nullptr;
      DString fichero;
      if (t.Compare(LanguageText("Balizas", 26)) != 0 && Fichero_Simbolo(texto, fichero))
        e.simbolo = Busca_o_Carga_Simbolo(fichero.Text());
      break;
    }
    case kLongitud:
    case kArea:
    case kNumPuntos:
    case kSoloAtributos: break;
    default:
      if (datos_) {
        datos_->Asigna_Val_Campo_Texto(campo, texto, numero);
        Aplica_Atributos_DBF();
      }
      break;
  }
  Marca_Modificado();
}

// Adds the choices to the end of opciones without emptying it, so callers pass a fresh list. False
// means that the field has no choices to offer.
bool TPolilineaVectorial::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  switch (campo) {
    case kTipo:
      if (Num_Puntos() > 0) opciones.Insert(new TValCampo(kPolPunto, "Point"));
      opciones.Insert(new TValCampo(kPolArea, LanguageText("Mapas", 127).Text()));
      opciones.Insert(new TValCampo(kPolLinea, LanguageText("Mapas", 126).Text()));
      return true;
    case kRelleno:
    case kPluma: {
      // Because -1 goes first, an entry's position is one more than its value: style 0 stands at
      // position 1. Look entries up by value, not by position.
      opciones.Insert(new TValCampo(-1, LanguageText("Mapas", 164).Text()));
      std::vector<DString> nombres;
      if (campo == kRelleno) IDC::FillBrushStyleNames(nombres);
      else IDC::FillPenStyleNames(nombres);
      for (size_t i = 0; i < nombres.size(); ++i)
        opciones.Insert(new TValCampo(static_cast<double>(i), nombres[i].Text()));
      return true;
    }
    case kCapa:
    case kNivel: return Opciones_Conjunto(Padre(), campo, opciones);
    case kSimbolo: {
      std::vector<TOpcionSimbolo> lista;
      Lista_Simbolos(lista);
      // The first entry of Lista_Simbolos is skipped and the numbering starts after it, so
      // lista[1] gets the value 0.
      for (size_t i = 1; i < lista.size(); ++i)
        opciones.Insert(new TValCampo(static_cast<double>(i - 1), lista[i].texto.Text()));
      return true;
    }
    default: return datos_ && datos_->Retorna_Opciones_Campo(campo, opciones);
  }
}
