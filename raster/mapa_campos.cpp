// The data fields and the context menu of a map.
#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "geodesy/datum.h"
#include "graphics/dib_format.h"
#include "raster/mapa.h"
#include "services/idioma.h"

namespace {

// Field ids that Val_Campo_Global answers itself. The ids answered by the attached object have no
// name here and stand as plain numbers in Del_Objeto, Retorna_Lista_Campos and Es_Campo_Editable,
// so a new one has to be added in each place that concerns it.
enum : int {
  kRuta = 801,
  kNombreFichero = 802,
  kMetrosPixel = 805,
  kReservado = 806,
  kMemoria = 807,
  kNada = 808,
  kExclamaciones = 809,
  kImagen = 810,
  kClase = 811,
  kProyeccion = 812,
  kTamanyo = 813,
  kBitsPixel = 814,
  kTamanyoMetros = 815,
  kDatum = 816,
  kNumPuntos = 817,
  kUno = 818,
  kOrientacion = 825,
  kCarpeta = 826,
  kColorTransparente = 827,
  kRecarga = 828,
  kTolerancia = 830,
  kMinMetros = 833,
  kMaxMetros = 834,
};

// Fields whose value only the attached object can give. Retorna_Lista_Campos offers the same five
// ids when there is such an object, so the two sets must stay equal.
bool Del_Objeto(int campo) { return campo == 819 || campo == 821 || campo == 822 || campo == 835 || campo == 837; }

}  // namespace

// On an exception only the text is replaced; the number keeps whatever Val_Campo_Global had stored
// before it failed.
bool TMapa::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  // A failure inside (a container error, an attached object that throws) is
  // the field's answer, never the caller's.
  try {
    return Val_Campo_Global(campo, v, bruto, con_unidad);
  } catch (...) {
    v.texto = "Undef. error in TMapa::Retorna_Val_Campo_Global";
    return false;
  }
}

// Each case fills either the text or the number. A text still empty after the switch is what sends
// the number to FormatFieldValue, so a case that wants its own wording must leave a text that is
// not empty.
bool TMapa::Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  v.texto.Clear();
  v.valor = 0;
  // Returns before the formatting below: the attached object formats its own answer. With no
  // object the result is false, with an empty text and a zero.
  if (Del_Objeto(campo)) return adjunto && adjunto->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad);
  switch (campo) {
    case kRuta: v.texto = nombre_; break;
    case kNombreFichero: v.texto = FileNameOf(nombre_.Text()); break;
    case kMetrosPixel: v.valor = Escala_Metros_Pixel(); break;
    case kReservado: v.valor = reservado; break;
    case kMemoria: {
      // Bytes to units of 1024 * 1024: 1572864 bytes give 1.5 and the text "1.5 Mb". As the text
      // is set, `bruto` and `con_unidad` have no effect on this field.
      v.valor = static_cast<double>(Memoria_Ocupada(false)) / 1048576.0;
      v.texto.Format("%.1f Mb", v.valor);
      break;
    }
    case kNada: break;
    case kExclamaciones: v.texto = "!!!"; break;
    case kImagen: v.texto = fichero_imagen; break;
    case kClase:
      // Emptiness is tested first, so an empty map gets this text even with an object attached.
      // Construye_Menu compares the map's name with the same text.
      v.texto = Es_Vacio() ? LanguageText("Mapas", 143) : adjunto ? DString("Vector Map") : DString("Raster Map");
      break;
    case kProyeccion:
      proyeccion.Descripcion(v.texto);
      // Hands out the address of the map's own projection, not a copy, so it is valid only as long
      // as the map lives.
      v.objeto = &proyeccion;
      break;
    case kTamanyo: v.texto.Format("%d x %d", ancho, alto); break;
    case kBitsPixel:
      if (visor) v.valor = visor->GetBitsPerPixel();
      break;
    case kTamanyoMetros: {
      // Used as pixels per metre: 2000 pixels at 0.5 make 4000 m. The limit keeps a zero or tiny
      // scale out of the divisions.
      const double ppm = Escala();
      if (ppm > 1e-5) {
        v.texto.AppendDouble(ancho / ppm);
        v.texto.Append("m x ");
        v.texto.AppendDouble(alto / ppm);
        v.texto.Append("m");
      }
      break;
    }
    case kDatum: {
      // An attached object's datum takes precedence over the map's own. The default TMapaAdjunto
      // answers -1, which the range check below stops before it can index the list.
      const int d = adjunto ? adjunto->Datum() : datum;
      if (d >= 0 && d < ListaDatums().Numero()) v.texto = DatumAt(d).nombre;
      break;
    }
    case kNumPuntos: v.valor = puntos.Count(); break;
    case kUno: v.valor = 1.0; break;
    case kOrientacion:
      v.texto = !visor ? "--" : visor->GetHeight() < 0 ? "Y down" : "Y up";
      break;
    case kCarpeta: v.texto = DirectoryOf(nombre_.Text()); break;
    case kColorTransparente:
      // -1 stands for no transparent colour and is answered with a text. Other values go through
      // uint32_t so that a colour with its top bit set does not become a negative number.
      if (color == -1) {
        v.texto = LanguageText("ZarerADE", 163);
        return true;
      }
      v.valor = static_cast<uint32_t>(color);
      break;
    case kRecarga: v.valor = recarga; break;
    case kTolerancia: v.valor = tolerancia_transparente; break;
    case kMinMetros:
    case kMaxMetros: {
      const double m = campo == kMinMetros ? min_metros_pixel : max_metros_pixel;
      // A limit under 0.0001 is answered with a text and false, while 2.5 goes on to be formatted
      // as a number.
      if (m < 1e-4) {
        v.texto = LanguageText("ZarerADE", 143);
        return false;
      }
      v.valor = m;
      break;
    }
    default: v.texto = "Internal Error"; return false;
  }
  // Fields given as texts keep them; numbers are formatted in the user's units.
  if (v.texto.IsEmpty()) FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

// The fields appear in the order they are added. A map with `mapa_rectangulo` set gets only the
// short common list, without its path; the image fields and those of the attached object exclude
// each other.
void TMapa::Retorna_Lista_Campos(TListaCampos& lista) {
  if (mapa_rectangulo == 0) Anyade_Campo(lista, kRuta);
  for (int id : {kClase, kMetrosPixel, kReservado, kProyeccion, kTamanyoMetros, kDatum}) Anyade_Campo(lista, id);
  if (mapa_rectangulo != 0) return;
  Anyade_Campo(lista, kMemoria);
  if (!adjunto) {
    for (int id : {kImagen, kTamanyo, kBitsPixel, kNumPuntos, kColorTransparente}) Anyade_Campo(lista, id);
    if (Estado_Carga() == 3) Anyade_Campo(lista, kRecarga);
  } else {
    for (int id : {819, 821, 822, 835, 837}) Anyade_Campo(lista, id);
  }
  for (int id : {kMinMetros, kMaxMetros, kOrientacion}) Anyade_Campo(lista, id);
}

// Scale, projection and 819 are left to the attached object to decide, so a map without one
// refuses to edit them.
bool TMapa::Es_Campo_Editable(int campo) {
  switch (campo) {
    case kMetrosPixel:
    case kProyeccion:
    case 819: return adjunto && adjunto->Es_Campo_Editable(campo);
    case kColorTransparente:
    case kRecarga:
    case kTolerancia:
    case kMinMetros:
    case kMaxMetros:
    case 837: return true;
    default: return false;
  }
}

bool TMapa::Construye_Menu(TVectorComandas& lista, int flags) {
  // The low byte is the mode and bit 8 a separate flag: 0x100 is mode 0 with the flag set.
  const int modo = flags & 0xFF;
  const bool flag = (flags & 0x100) != 0;
  const int sep = TComanda::kSeparador;
  DString nombre;
  Retorna_Nombre(nombre);
  // A map inside another map, one without a name, or one still bearing the empty map's text gets
  // no commands that name or save it.
  const bool placeholder = (Padre() != nullptr && Padre()->Tipo() == kTipoMapa) || nombre.IsEmpty() ||
                           nombre.Compare(LanguageText("Mapas", 143)) == 0;
  lista.Anyade_Comando(354, false, "");
  if (adjunto && adjunto->Tipo() == kTipoMapaVectorial) lista.Anyade_Comando(1610, false, "");
  if (!placeholder) {
    DString texto = LanguageText("Menu", 52);
    texto.Append("  (");
    texto.Append(nombre);
    texto.Append(")");
    lista.Anyade_Comando(353, false, texto.Text());
    if (!HasExtension(nombre_.Text(), "MPVF")) {
      if (Esta_Modificado()) lista.Anyade_Comando(374, false, "");
      // Saving the vector map: only an edited one has anything to save.
      if (adjunto && adjunto->Tipo() == kTipoMapaVectorial && adjunto->Esta_Modificado())
        lista.Anyade_Comando(363, false, "");
    }
    if (Estado_Carga() == 3) lista.Anyade_Comando(368, false, "");
  }
  lista.Anyade_Comando(sep, false, "");
  if (modo == 0) lista.Anyade_Comando(329, false, "");
  if (flag) lista.Anyade_Comando(123, false, "");
  lista.Anyade_Comando(sep, false, "");
  if (modo == 0) {
    // Each submenu is filled before it is handed to Anyade_Submenu; nothing here uses or frees it
    // afterwards.
    auto ventanas = new TVectorComandas();
    ventanas->Anyade_Comando(adjunto ? 362 : 365, false, "");
    lista.Anyade_Submenu(LanguageText("Windows", 23).Text(), ventanas);
    auto mapas = new TVectorComandas();
    for (int id : {358, 357, sep}) mapas->Anyade_Comando(id, false, "");
    if (!flag) mapas->Anyade_Comando(303, false, "");
    lista.Anyade_Submenu(LanguageText("Mapas", 91).Text(), mapas);
  }
  return true;
}
