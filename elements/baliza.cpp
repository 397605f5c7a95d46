/*
 * Implements the waypoint element: its style, the objects it owns and the operations it answers as
 * a TElementoGPS. A new waypoint takes its style from the configuration, and Guarda_Estilo_Defecto
 * writes a waypoint's style back there for later ones. Attachments, font and leg polyline are held
 * by pointer, null meaning none of its own, and are freed or replaced here. Copying goes through
 * Copia for the whole waypoint or Copia_Estilo for its looks; both share the same style and
 * attachment helpers.
 */
#include "elements/baliza.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/units.h"
#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/polilinea_coords.h"
#include "geodesy/coord_texto.h"
#include "geodesy/rect_proy.h"
#include "graphics/symbol_cache.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/fichero.h"

TBaliza::TBaliza(TElementoGPS* padre)
    : TElementoGPS(kTipoBaliza, padre),
      nombre_simbolo(Config().Simbolo.Get()),
      color_fondo(static_cast<uint32_t>(Config().Color_Fondo.Value())),
      color_texto(static_cast<uint32_t>(Config().Color.Value())),
      texto_transparente(Config().Texto_Transp ? 1 : 0),
      radio(static_cast<float>(Config().Radio_Default_Balizas_Ruta.Value())) {
  const int modo = Config().PresentationMode;
  // A negative mode in the configuration stands for the default label.
  etiqueta = modo < 0 ? kEtiquetaDefecto : static_cast<uint8_t>(modo);
  // Until a reader, the user or an elevation model gives one.
  posicion.altitud = kSinAltitud;
}

TBaliza::~TBaliza() {
  delete adjuntos;
  delete fuente_;
  delete registro_extra;
  delete polilinea_tramo_;
}

void TBaliza::Borra_Polilinea_Tramo() { Pon_Polilinea_Tramo(nullptr); }

// Hands the polyline to the caller, who must free it; the waypoint forgets it without deleting it.
TPolilineaCoords* TBaliza::Quita_Polilinea_Tramo() {
  TPolilineaCoords* p = polilinea_tramo_;
  polilinea_tramo_ = nullptr;
  return p;
}

void TBaliza::Pon_Polilinea_Tramo(TPolilineaCoords* p) {
  // Setting the polyline already held must do nothing, or it would be deleted and then kept as a
  // dangling pointer.
  if (p == polilinea_tramo_) return;
  delete polilinea_tramo_;
  polilinea_tramo_ = p;
}

// The style both copies take: symbol, label, colours, scale and radius.
void TBaliza::Copia_Campos_Estilo(const TBaliza& o) {
  simbolo = o.simbolo;
  // Goes through the setter so that the image and failure flag of the previous symbol are dropped
  // too.
  Pon_Simbolo(o.nombre_simbolo.Text());
  posicion_texto = o.posicion_texto;
  escala_maxima = o.escala_maxima;
  color_fondo = o.color_fondo;
  color_texto = o.color_texto;
  texto_transparente = o.texto_transparente;
  etiqueta = o.etiqueta;
  radio = o.radio;
}

// The other waypoint must have a list, as both callers check. The copy goes into a list owned by
// this waypoint, made here if needed.
void TBaliza::Copia_Adjuntos(const TBaliza& o) {
  if (adjuntos == nullptr) adjuntos = new TVecFitxCont(this);
  adjuntos->Copia(*o.adjuntos);
}

// Makes this waypoint match the other, also where the other has nothing: its own attachments or
// font are then deleted. The leg polyline is not copied, and the one held here stays.
void TBaliza::Copia(const TBaliza& o) {
  nombre = o.nombre;
  comentario = o.comentario;
  descripcion = o.descripcion;
  tiempo = o.tiempo;
  posicion = o.posicion;
  Copia_Campos_Estilo(o);
  distancia = o.distancia;
  velocidad = o.velocidad;
  Pon_Leido_GPX(o.Leido_GPX());
  if (o.adjuntos != nullptr) {
    Copia_Adjuntos(o);
  } else {
    delete adjuntos;
    adjuntos = nullptr;
  }
  if (o.fuente_ != nullptr) {
    Pon_Fuente(*o.fuente_);
  } else {
    delete fuente_;
    fuente_ = nullptr;
  }
}

// Unlike Copia, this only adds: attachments are kept when the other has none, and its comment is
// taken only if this one is empty.
void TBaliza::Copia_Estilo(const TBaliza& p) {
  Copia_Campos_Estilo(p);
  if (p.adjuntos != nullptr) Copia_Adjuntos(p);
  if (comentario.IsEmpty()) comentario = p.comentario;
}

void TBaliza::Pon_Simbolo(const char* nombre_nuevo) {
  // The old failure and image belong to the previous symbol, so they are cleared before the
  // renewal. The image is not deleted, as the waypoint does not own it.
  simbolo_fallido = 0;
  imagen_simbolo_ = nullptr;
  nombre_simbolo = nombre_nuevo;
  Renueva_Simbolos();
}

void TBaliza::Pon_Fuente(const TLogFont& f) {
  if (fuente_ == nullptr) fuente_ = new TLogFont();
  *fuente_ = f;
}

// The radius counts only while the label shows the circle. A radius above 0.1 is used as it is; a
// smaller one gives the configured default if there are attachments, its own or its parent's, and
// 0 otherwise.
double TBaliza::Radio_Proximidad() const {
  if ((etiqueta & kVerCirculo) == 0) return 0.0;
  if (radio > 0.1f) return radio;
  TBaliza* self = const_cast<TBaliza*>(this);
  return self->Retorna_FitxCont(-1) != nullptr ? Config().Radio_Default_Balizas_Ruta.Value() : 0.0;
}

// Compares with the configuration as it is now, so a change of defaults can change the answer for
// an untouched waypoint. Only the low six bits of the label take part.
bool TBaliza::Estilo_Propio() const {
  return !nombre_simbolo.IsEmpty() || escala_maxima > 0 || posicion_texto != 0 ||
         color_fondo != static_cast<uint32_t>(Config().Color_Fondo.Value()) ||
         color_texto != static_cast<uint32_t>(Config().Color.Value()) ||
         (texto_transparente != 0) != Config().Texto_Transp.Value() || !enlace.IsEmpty() ||
         (etiqueta & 0x3F) != kEtiquetaDefecto || radio > 0.0001f || !id_base_datos.IsEmpty();
}

namespace {

DString Ascii(const DString& text) {
  DString out = text;
  out.StripAccents();
  out.ToUpper();
  return out;
}

}  // namespace

DString TBaliza::Nombre_ASCII() const { return Ascii(nombre); }
DString TBaliza::Comentario_ASCII() const { return Ascii(comentario); }

DString TBaliza::Texto_Altitud() const {
  const double v = ToDisplayUnits(posicion.altitud, kCampoAltitud);
  DString out;
  // Values up to 10, negative ones included, keep the unit's decimals. Larger ones are cut to
  // whole numbers after adding 0.1, so 123.95 gives 124 but 123.5 gives 123.
  if (v <= 10.0) {
    out.SetPrecision(static_cast<int8_t>(UnitDecimals(CurrentUnit(kCampoAltitud))));
    out.AppendDouble(v);
  } else {
    out.AppendInt(static_cast<long long>(v + 0.1));
  }
  return out;
}

bool TBaliza::Enlace_Abrible() const {
  DString l = enlace;
  l.Trim();
  l.ToLower();
  return (l.Compare("http://", 7) == 0 && l.Length() > 7) || (l.Compare("https://", 8) == 0 && l.Length() > 8);
}

void Lee_Adjunto_En(TVecFitxCont*& lista, TElementoGPS* propietario, const DString& linea) {
  const bool nueva = lista == nullptr;
  if (nueva) lista = new TVecFitxCont(propietario);
  // A list made for this line is removed again if the line could not be read, since an empty list
  // would hide the parent's in Retorna_FitxCont. A list that was there before stays.
  if (!lista->Lee_Linea_a(linea.Text()) && nueva) {
    delete lista;
    lista = nullptr;
  }
}

void TBaliza::Lee_Adjunto(const DString& linea) { Lee_Adjunto_En(adjuntos, this, linea); }

// ---- Element operations ----

DString& TBaliza::Retorna_Nombre(DString& out) {
  out = nombre;
  return out;
}

// Its own list hides the parent's, and the result may be null. The list still belongs to the
// element that holds it.
TVecFitxCont* TBaliza::Retorna_FitxCont(int punto) {
  if (adjuntos != nullptr) return adjuntos;
  return Padre() != nullptr ? Padre()->Retorna_FitxCont(punto) : nullptr;
}

// Clears texts, time and symbol only; position, colours, radius and attachments stay.
void TBaliza::Vacia() {
  nombre.Clear();
  comentario.Clear();
  descripcion.Clear();
  tiempo = TTemps();
  nombre_simbolo.Clear();
  simbolo = -1;
}

bool TBaliza::Valida(DString& error) {
  if (posicion.Valida()) return true;
  error = "Error in Coordinates";
  return false;
}

void TBaliza::Cambia_Datum(int datum_de, int datum_a) {
  posicion.Cambia_Datum(datum_de, datum_a);
  // The leg polyline has to change together with the point, or the two would be in different
  // datums.
  if (polilinea_tramo_ != nullptr) polilinea_tramo_->Cambia_Datum(datum_de, datum_a);
}

bool TBaliza::Anyade_Limites(TRectProy& caja, int) {
  // The box grows by the radius so that the circle fits in it; a negative radius counts as 0.
  caja.Extiende(posicion, radio > 0 ? radio : 0.0);
  return true;
}

bool TBaliza::Copia_En(int tipo_destino, TElementoGPS* destino) {
  if (tipo_destino != kTipoBaliza || destino == nullptr) return false;
  // The cast is unchecked, so tipo_destino must be the real type of destino.
  static_cast<TBaliza*>(destino)->Copia(*this);
  return true;
}

void TBaliza::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = -1;
  fichero_simbolo = Fichero_Simbolo_Baliza();
}

bool TBaliza::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  return soltar && item != nullptr && item->Tipo() == kSoltadoFichero;
}

void TBaliza::Mueve_A(const TPuntoCoord& nueva, int) {
  // The assignment below overwrites the altitude, so it is saved first. A waypoint that had none
  // takes whatever the new position carries.
  const float altitud = posicion.altitud;
  const bool tenia = Tiene_Altitud();
  posicion = nueva;
  if (tenia) posicion.altitud = altitud;
  Marca_Modificado();
}

bool TBaliza::Anyade_Soltado(TElementoGPS* item) {
  if (item == nullptr || item->Tipo() != kSoltadoFichero) return false;
  if (adjuntos == nullptr) adjuntos = new TVecFitxCont(this);
  adjuntos->Anyade(item->Nombre().Text());
  Marca_Modificado();
  // False even after attaching the file: only the item's name went into the list, and the item
  // itself is not kept here.
  return false;
}

void TBaliza::Guarda_Estilo_Defecto() {
  TConfig& c = Config();
  c.Simbolo.Set(nombre_simbolo);
  c.Texto_Transp.Set(texto_transparente != 0);
  c.Color_Fondo.Set(static_cast<int>(color_fondo));
  c.Color.Set(static_cast<int>(color_texto));
  // Without a font of its own the configured one stays, and likewise a text position of 0 leaves
  // TextPos alone.
  if (fuente_ != nullptr) c.Balizas_Fuente.Set(*fuente_);
  c.PresentationMode.Set(etiqueta);
  if (posicion_texto != 0) c.TextPos.Set(posicion_texto);
}
