// The data fields of a waypoint, its description, its context menu and the
// opening of its link.
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "core/report.h"
#include "core/units.h"
#include "elements/baliza.h"
#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "graphics/dib_girable.h"
#include "geodesy/coord_texto.h"
#include "platform/codepage.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/escritorio.h"
#include "services/idioma.h"
#include "services/shell_hooks.h"

namespace {

// Message-box buttons and answer of the question before a link is opened.
constexpr unsigned kMessageYesNo = 4;
// ShowMessage's result is compared with this one value in Abre_Enlace, so closing the box any
// other way counts as a no.
constexpr int kMessageAnswerYes = 6;
// The notice of a link the opener took but could not open.
constexpr int kCodigoEnlace = 12004;

// Es_Campo_Editable tests these numbers as ranges (701-703, 705-709, 716-724), so a number moved
// or inserted here also changes what may be edited.
enum CampoBaliza {
  kNombre = 701,
  kComentario = 702,
  kSimbolo = 703,
  kNombreSimbolo = 704,
  kPosicion = 705,
  kEscala = 706,
  kAltitud = 707,
  kColorTexto = 708,
  kColorFondo = 709,
  kPosTexto = 711,
  kDistancia = 713,
  kLongitud = 714,
  kLatitud = 715,
  kFuente = 716,
  kAdjuntos = 717,
  kBitNombre = 718,
  kBitComentario = 719,
  kBitAltitud = 720,
  kBitSimbolo = 721,
  kEnlace = 722,
  kBitEnlace = 723,
  kBitCirculo = 724,
  kVelocidad = 1306,
  kRadio = 1401,
};

// The label flag bit of fields 718-724 (722, the link, has none).
int Bit_Campo(int campo) {
  // The bits follow the kVer... flags, not the field order: field 720 (altitude) is bit 3 and
  // field 721 (symbol) is bit 2, since kVerSimbolo is 0x04. The -1 sends callers on to their own
  // switch.
  switch (campo) {
    case kBitNombre: return 0;
    case kBitComentario: return 1;
    case kBitSimbolo: return 2;
    case kBitAltitud: return 3;
    case kBitEnlace: return 4;
    case kBitCirculo: return 5;
    default: return -1;
  }
}

// The static registers the field at the first call and returns the same id afterwards. Its caption
// is therefore the language text of that first call. Because the id is known only at run time, it
// can't be a case label and is compared in the default branches.
int Campo_Vista() {
  static const int id = Registra_Campo("Wpt:View", LanguageText("Balizas", 0).Text(), kCampoTexto);
  return id;
}

int Campo_Base_Datos() {
  static const int id = Registra_Campo("Wpt:databaseid", "databaseid", kCampoTexto);
  return id;
}

DString Texto_Balizas(int n) { return LanguageText("Balizas", n); }

// Returned by reference so that Pon_Programa_Enlaces can replace the value that Abre_Enlace reads
// later.
std::string& Programa_Enlaces() {
  static std::string program = "xdg-open";
  return program;
}

}  // namespace

// Label bits are answered first, then the switch. A case that breaks goes on to FormatFieldValue,
// which may rewrite the text from the number; a case that returns true has its final text already.
// Unknown ids are passed to the extra record, when there is one.
bool TBaliza::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  try {
    // The caller may reuse v for several fields, so the image, object, number and text of the
    // previous one are wiped first.
    v.imagen = nullptr;
    v.objeto = nullptr;
    v.valor = 0;
    v.texto.Clear();
    const int bit = Bit_Campo(campo);
    if (bit >= 0) {
      // With the default flags 0x27 (binary 100111), field 724 reads bit 5 and gives 1, while
      // field 720 reads bit 3 and gives 0.
      v.valor = (etiqueta >> bit) & 1;
      v.texto.AppendInt(static_cast<int>(v.valor));
    } else {
      switch (campo) {
        case kNombre: v.texto = nombre; break;
        case kComentario: v.texto = comentario; break;
        case kSimbolo:
          // An image field: the number formatting would replace the file's name by "0".
          if (nombre_simbolo.IsEmpty()) {
            v.texto = Texto_Balizas(kTextoSinSimbolo);
            return true;
          }
          v.texto = Fichero_Simbolo_Baliza();
          // Carga_Simbolo fills imagen_simbolo_ when it succeeds, so the pointer may be used only
          // after a true result.
          if (Carga_Simbolo()) v.imagen = imagen_simbolo_->GetDib();
          return true;
        case kNombreSimbolo: v.texto = nombre_simbolo; break;
        case kPosicion:
          Texto(posicion, v.texto, false);
          // Points at the waypoint's own position, not a copy, so it is valid no longer than the
          // waypoint.
          v.objeto = &posicion;
          break;
        case kEscala:
          // The stored limit is 100 times the shown one: 2500 reads as 25. The default -1 gives
          // -0.01, and that, like 0, shows the "always" text instead of a number.
          if (escala_maxima * 0.01 < 0.0001) {
            v.texto = Texto_Balizas(kTextoSiempre);
            return true;
          }
          v.valor = escala_maxima * 0.01;
          break;
        case kAltitud:
          if (!Tiene_Altitud()) return true;  // no value: an empty text
          v.valor = posicion.altitud;
          break;
        case kColorTexto: v.valor = color_texto; break;
        case kColorFondo:
          // The flag hides the colour but color_fondo keeps its value.
          if (texto_transparente) {
            v.texto = Texto_Balizas(kTextoTransparente);
            return true;
          }
          v.valor = color_fondo;
          break;
        case kPosTexto:
          v.valor = posicion_texto;
          // A code outside 0 to 4 has no language text: the number is still returned, with an
          // empty text.
          if (posicion_texto >= 0 && posicion_texto <= 4) v.texto = Texto_Balizas(kTextoPosicion0 + posicion_texto);
          return true;
        case kDistancia: v.valor = distancia; break;
        case kLongitud:
        case kLatitud: {
          TPuntoGrados g;
          posicion.A_Grados(g);
          if (campo == kLongitud) Texto_Lon(g, v.texto);
          else Texto_Lat(g, v.texto);
          return true;
        }
        case kAdjuntos:
          if (adjuntos != nullptr) v.texto = adjuntos->Nombres();
          // The list stays owned by the waypoint, and the pointer is null when nothing is
          // attached.
          v.objeto = adjuntos;
          return true;
        case kEnlace: v.texto = enlace; break;
        case kVelocidad: v.valor = velocidad; break;
        case kRadio: v.valor = radio; break;
        default:
          // The view field is just the heading of the label-bit group, so it succeeds with no
          // value.
          if (campo == Campo_Vista()) return true;
          if (campo == Campo_Base_Datos()) {
            v.texto = id_base_datos;
            return true;
          }
          if (registro_extra != nullptr)
            return registro_extra->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad);
          v.texto = "Internal Error";
          return false;
      }
    }
    FormatFieldValue(campo, v, bruto, con_unidad);
    return true;
  } catch (const std::exception&) {
    // A failure while building or formatting the value ends here as a text and false, and doesn't
    // reach the caller as an exception.
    v.texto = "Undef. error in TBaliza::Retorna_Val_Campo_Global";
    return false;
  }
}

// The order of the calls is the order in which fields are added. The six label bits go under the
// view group through the pointer Anyade_Campo returned, which is used before another field is
// added to the list. The extra record appends its own fields last.
void TBaliza::Retorna_Lista_Campos(TListaCampos& lista) {
  Anyade_Campo(lista, kNombre);
  Anyade_Campo(lista, kComentario);
  Anyade_Campo(lista, kEnlace);
  TDatosCampo* grupo = Anyade_Campo(lista, Campo_Vista());
  for (int id : {kBitNombre, kBitComentario, kBitAltitud, kBitSimbolo, kBitEnlace, kBitCirculo})
    Anyade_Campo_Elemento(*grupo, id);
  for (int id : {kSimbolo, kPosicion, kEscala, kAltitud, kColorTexto, kColorFondo, kPosTexto, kDistancia, kRadio,
                 kAdjuntos})
    Anyade_Campo(lista, id);
  Anyade_Campo(lista, Campo_Base_Datos());
  if (registro_extra != nullptr) registro_extra->Retorna_Lista_Campos(lista);
}

bool TBaliza::Es_Campo_Editable(int campo) {
  if ((campo >= kNombre && campo <= kSimbolo) || (campo >= kPosicion && campo <= kColorFondo) ||
      campo == kPosTexto || (campo >= kFuente && campo <= kBitCirculo) || campo == kRadio ||
      campo == Campo_Base_Datos())
    return true;
  // Ids that are not the waypoint's own are decided by the extra record; without one they are
  // read-only.
  return registro_extra != nullptr && registro_extra->Es_Campo_Editable(campo);
}

// Takes back the texts that Retorna_Val_Campo_Global and Retorna_Opciones_Campo give out. Cases
// that break end in Marca_Modificado; a false return leaves the modified mark alone.
bool TBaliza::Asigna_Val_Campo(int campo, const TValCampo& v) {
  const int bit = Bit_Campo(campo);
  if (bit >= 0) {
    // A non-zero number wins, otherwise the text is read as an integer, so both valor 1 and the
    // text "1" switch the flag on.
    const int on = static_cast<int>(v.valor != 0 ? v.valor : v.texto.ToInt()) & 1;
    // Changes one bit and keeps the others: clearing the symbol bit turns 0x27 into 0x23.
    etiqueta = static_cast<uint8_t>(on ? (etiqueta | (1 << bit)) : (etiqueta & ~(1 << bit)));
    Marca_Modificado();
    return true;
  }
  switch (campo) {
    case kNombre: nombre = v.texto; break;
    case kComentario: comentario = v.texto; break;
    case kEnlace: enlace = v.texto; break;
    case kSimbolo:
    case kNombreSimbolo: {
      DString s = v.texto;
      // The option list offers "no symbol" as a language text; choosing it must empty the name,
      // not store that text as a symbol.
      if (s.EqualsNoCase(Texto_Balizas(kTextoSinSimbolo))) s.Clear();
      const DString ext = ExtensionOf(s.Text());
      // The extra 1 takes off the dot: "flag.bmp" has 8 characters, 8 - 3 - 1 = 4, leaving "flag".
      if (!ext.IsEmpty()) s = s.Substring(0, s.Length() - ext.Length() - 1);
      // Pon_Simbolo is needed here because assigning the name directly would leave the image of
      // the old symbol in use.
      Pon_Simbolo(s.Text());
      break;
    }
    // The reverse of the reading case: an entry of 25 is stored as 2500.
    case kEscala: escala_maxima = static_cast<float>(v.texto.ToDouble() * 100.0); break;
    case kAltitud: {
      DString texto = v.texto;
      texto.TrimBlanks();
      // A blank text means unknown, while "0" is a real altitude of zero.
      posicion.altitud =
          texto.IsEmpty() ? kSinAltitud : static_cast<float>(FromDisplayUnits(texto.ToDouble(), kCampoAltitud));
      break;
    }
    case kColorTexto: color_texto = static_cast<uint32_t>(v.texto.ToInt()); break;
    case kColorFondo:
      if (v.texto.EqualsNoCase(Texto_Balizas(kTextoTransparente))) {
        texto_transparente = 1;
      } else {
        texto_transparente = 0;
        color_fondo = static_cast<uint32_t>(v.texto.ToInt());
      }
      break;
    case kPosicion:
    case kDistancia: break;
    case kPosTexto:
      // The text must equal one of the five offered placements; with any other the code keeps its
      // value.
      for (int code = 0; code <= 4; ++code)
        if (v.texto == Texto_Balizas(kTextoPosicion0 + code)) posicion_texto = code;
      break;
    case kFuente:
      // Refused before anything is changed or marked. A non-null objeto must point to a TLogFont,
      // since the cast can't check it.
      if (v.objeto == nullptr) return false;
      Pon_Fuente(*static_cast<const TLogFont*>(v.objeto));
      break;
    case kAdjuntos: {
      // The list handed over becomes the waypoint's; an old one is let go.
      TVecFitxCont* nueva = static_cast<TVecFitxCont*>(v.objeto);
      // An editor may hand back the very list it was given by reading this field; deleting it then
      // would leave adjuntos dangling.
      if (nueva != adjuntos) delete adjuntos;
      adjuntos = nueva;
      break;
    }
    case kRadio:
      radio = static_cast<float>(FromDisplayUnits(v.texto.ToDouble(), Tipo_Valor_Campo(kRadio)));
      break;
    default:
      if (campo == Campo_Base_Datos()) {
        id_base_datos = v.texto;
        break;
      }
      if (registro_extra == nullptr || !registro_extra->Asigna_Val_Campo(campo, v)) return false;
      break;
  }
  Marca_Modificado();
  return true;
}

bool TBaliza::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  if (campo == kSimbolo) {
    opciones.Insert(new TValCampo(0, Texto_Balizas(kTextoSinSimbolo).Text()));
    if (!nombre_simbolo.IsEmpty()) opciones.Insert(new TValCampo(1, nombre_simbolo.Text()));
    return true;
  }
  if (campo == kPosTexto) {
    // These are the same texts that Asigna_Val_Campo compares with, so a chosen option finds its
    // code again.
    for (int code = 0; code <= 4; ++code)
      opciones.Insert(new TValCampo(code, Texto_Balizas(kTextoPosicion0 + code).Text()));
    return true;
  }
  return registro_extra != nullptr && registro_extra->Retorna_Opciones_Campo(campo, opciones);
}

DString& TBaliza::Retorna_Descripcion(DString& out) {
  out.Clear();
  // The description supplies what the map label leaves out. With the default flags 0x27 the name
  // and comment are already on the label, so neither is repeated.
  if ((etiqueta & kVerNombre) == 0) {
    out.Append(nombre);
    out.Append("  ");
  }
  // Altitudes within a metre of zero are left out. The unknown value -9999 passes the first test,
  // so Tiene_Altitud must drop it.
  if (std::fabs(posicion.altitud) > 1.0 && Tiene_Altitud()) {
    out.Append(Texto_Altitud());
    out.Append("  ");
  }
  DString pos;
  Texto(posicion, pos, false);
  out.Append(pos);
  out.Append("  ");
  if (!comentario.IsEmpty() && (etiqueta & kVerComentario) == 0) {
    out.Append("\r\n");
    out.Append(comentario);
  }
  if (Config().Multiples_WaypointFiles && Padre() != nullptr && !Padre()->Nombre().IsEmpty()) {
    out.Append("\r\n");
    out.Append(FileNameOf(Padre()->Nombre().Text()));
  }
  return out;
}

// ---- Menu and link ----

bool TBaliza::Construye_Menu(TVectorComandas& lista, int flags) {
  Construye_Menu_Baliza(lista, (flags & 1) != 0, (flags & 2) != 0);
  return true;
}

void TBaliza::Construye_Menu_Baliza(TVectorComandas& lista, bool flag, bool flag2) {
  lista.Anyade_Comando(451, true, "");
  lista.Anyade_Comando(452, false, "");
  // Only a web address is offered, never a local path or another scheme.
  if (Enlace_Abrible()) lista.Anyade_Comando(583, false, "");
  // A program attached by a data file is never offered for starting.
  if (adjuntos != nullptr && adjuntos->Count() > 0 && !adjuntos->At(0)->Es_Programa()) {
    // Just the first attachment gets an entry, captioned with its file name without the folder.
    const DString caption = LanguageText("ZarerADE", 137) + " " + FileNameOf(adjuntos->At(0)->Ruta().Text());
    lista.Anyade_Comando(150, false, caption.Text());
  }
  lista.Anyade_Comando(TComanda::kSeparador, false, "");
  if (flag) lista.Anyade_Comando(455, false, "");
  if (flag2) lista.Anyade_Comando(123, false, "");
  lista.Anyade_Comando(TComanda::kSeparador, false, "");
  // flag both adds command 455 and ends the menu here, without the submenu and command 453.
  if (flag) return;
  TVectorComandas* sub = new TVectorComandas();
  sub->Anyade_Comando(454, false, "");
  lista.Anyade_Submenu(LanguageText("ZarerADE", 96).Text(), sub);
  lista.Anyade_Comando(453, false, "");
}

// programa must not be null, since it is assigned to a std::string.
void Pon_Programa_Enlaces(const char* programa) { Programa_Enlaces() = programa; }

bool TBaliza::Abre_Enlace(DString& error) {
  DString link = enlace;
  link.Trim();
  // Tested again although the menu offers the command for web links alone: other callers can reach
  // this method without the menu.
  if (!Enlace_Abrible()) {
    error = LanguageText("ZarerADE", 370) + ": " + link;
    return false;
  }
  const DString pregunta = LanguageText("ZarerADE", 369) + "\r\n" + link;
  if (ShowMessage(nullptr, pregunta.Text(), LanguageText("ZarerADE", 0).Text(), kMessageYesNo) != kMessageAnswerYes) {
    // The empty text lets the caller tell a refusal by the user from a failure worth showing.
    error.Clear();
    return false;
  }
  // The opener is not waited for (it may stay while the browser runs): a late
  // failure reaches the user as a notice.
  return Abre_Con_Escritorio(
      link.Text(), [](const DString& fallo) { ReportProgress(kCodigoEnlace, fallo, kReportError); }, error,
      Programa_Enlaces());
}
