#include "app/command_ids.h"
#include "app/visor_pocket.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/abridor_ficheros.h"
#include "app/acciones_elemento.h"
#include "app/espacio_trabajo.h"
#include "app/recuperacion.h"
#include "app/vista_abridor.h"
#include "core/filenames.h"
#include "elements/balizas.h"
#include "elements/pantalla.h"
#include "elements/ruta.h"
#include "graphics/canvas.h"
#include "graphics/scale_bar.h"
#include "raster/mapa.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ui_queue.h"
#include "services/config.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "services/registra.h"

TVisor_TarvolinPocket::TVisor_TarvolinPocket(const platform::ScreenModel& pantalla_in)
    : TVisor_Tarvolin_Comun(&vista), pantalla(pantalla_in) {
  ultima_accion.SetNow();
  nombre_espacio_trabajo = Ruta_Espacio_Trabajo_Automatico();
}

// The maps and elevation models belong to the base and outlive this view: a
// tile read still under way when the program ends must not notify it.
TVisor_TarvolinPocket::~TVisor_TarvolinPocket() {
  for (int i = 0; i < Coleccion_Mapas.Num_Mapas(); ++i)
    if (auto* mapa = dynamic_cast<TMapa*>(Coleccion_Mapas.Mapa(i))) mapa->Deja_De_Avisar(&vista);
  for (int i = 0; i < Coleccion_Relieves.Num_Relieves(); ++i)
    if (auto* mapa = dynamic_cast<TMapa*>(Coleccion_Relieves.Relieve(i))) mapa->Deja_De_Avisar(&vista);
}

void TVisor_TarvolinPocket::Asigna_Ventana_Mapa(std::shared_ptr<platform::UiQueue> cola, platform::WinHandle ventana) {
  cola_ = std::move(cola);
  ventana_mapa = ventana;
  vista.BindToWindow(static_cast<std::intptr_t>(ventana), this);
}

// An option of the command line ("/reloadmenu"): a leading '/' and no other,
// so that an absolute path, which also starts with '/', is a file.
static bool Es_Opcion(const DString& texto) {
  return texto.Text()[0] == '/' && std::strchr(texto.Text() + 1, '/') == nullptr;
}

void TVisor_TarvolinPocket::Inicio_Diferido(const DString& linea_comandos) {
  if (!linea_comandos.IsEmpty() && !Es_Opcion(linea_comandos)) {
    Abridor().Abre_Fichero(linea_comandos.Text(), 0);
    Actualiza_Interfaz();
  } else if (Config().Cargar_Ultimos_Objetos) {
    // The workspace of the last exit is used once: a second start without an
    // exit in between does not bring it back.
    const DString fichero = Ruta_Espacio_Trabajo_Automatico();
    Abridor().Abre_Espacio_Trabajo(fichero.Text(), false);
    platform::DeleteFileNarrow(fichero.Text());
    Actualiza_Interfaz();
  }
  Ofrece_Recuperacion();
  Carga_POIs();
  if (Config().Puertos.ActivateMovingMap_at_Start) Conmuta_MovingMap();
}

void TVisor_TarvolinPocket::Ofrece_Recuperacion() {
  const TRecuperacion recuperacion;
  const std::vector<TCopiaRecuperacion> copias = recuperacion.Pendientes();
  if (copias.empty()) return;
  DString texto = LanguageText("ZarerADE", 205);
  for (const TCopiaRecuperacion& c : copias) {
    // Whose edits: the user's file, and the element's name in it when the
    // file holds several ("tour.gpx: Low Road"); a route never saved by its name.
    DString linea = c.original.IsEmpty() ? DString() : FileNameOf(c.original.Text());
    if (!c.nombre.IsEmpty()) {
      if (!linea.IsEmpty()) linea += ": ";
      linea += FileNameOf(c.nombre.Text());
    }
    if (c.original.IsEmpty()) linea += (linea.IsEmpty() ? DString() : DString(" ")) + LanguageText("ZarerADE", 207);
    texto += "\n";
    texto += linea;
  }
  // Whole paths are in the log; the box is narrow: the folder under the home folder reads "~/...".
  std::string carpeta = TRecuperacion::Carpeta();
  const std::string casa = platform::HomeFolder();
  if (casa.size() > 1 && carpeta.compare(0, casa.size(), casa) == 0) carpeta = "~/" + carpeta.substr(casa.size());
  texto += "\n\n";
  texto += FormatLanguageText(LanguageText("ZarerADE", 206).Text(), carpeta.c_str());
  LogGlobal((DString("Recovery copies of the last session's end offered: ") + std::to_string(copias.size()).c_str()).Text());
  const int respuesta = Mensaje(texto, LanguageText("ZarerADE", 1), kMensajeYesNo | kMensajePregunta);
  // A question ended unanswered (the session ending meanwhile) offers them again at the next start.
  if (respuesta != platform::kIdYes && respuesta != platform::kIdNo) return;
  recuperacion.Olvida_Pendientes();
  if (respuesta != platform::kIdYes) return;
  for (const TCopiaRecuperacion& c : copias) {
    TElementoGPS* e = TRecuperacion::Recupera(c, *this, Abridor());
    if (e == nullptr) continue;
    Anota_Recuperado(e, c.copia);
    // As a file opened: the model's change told, then the element shown.
    Actualiza(0, nullptr);
    Vista_Abridor().Muestra_Elemento(e);
  }
  Actualiza_Interfaz();
}

void TVisor_TarvolinPocket::Marca_Actividad() {
  // The labels hidden while the user was away come back now, not at a redraw
  // that may never come (no fix after a receiver's loss).
  if (usuario_activo == 0) RedrawView(nullptr);
  usuario_activo = 1;
  ultima_accion.SetNow();
}

void TVisor_TarvolinPocket::Reinicia_Interaccion() {
  subestado_edicion = 0;
  vista.mode = TZoomScrolls::kModePan;
}

void TVisor_TarvolinPocket::Actualiza_Vista_General() {
  if (!Config().Ver_Mapa_Miniatura || vista_general == nullptr) return;
  RectI cliente;
  if (!vista_general->Rectangulo_Cliente(cliente)) return;
  RectI usada;
  vista.OverviewRect(cliente, usada, area_vista_general);
  rectangulo_vista_general = cliente;
  vista_general->Muestra_Area(usada, area_vista_general);
}

void TVisor_TarvolinPocket::Dibuja_Rectangulo_Seleccion() { vista.DrawRubberBand(TColorIG::Black); }

void TVisor_TarvolinPocket::Actualiza_Interfaz() {
  if (cola_ && ventana_mapa != 0) cola_->Post(ventana_mapa, kMsgActualizaInterfaz, 0, 0);
}

int TVisor_TarvolinPocket::Mensaje(const DString& texto, const DString& titulo, int flags) {
  return Muestra_Mensaje(texto, titulo, static_cast<unsigned>(flags));
}

bool TVisor_TarvolinPocket::Guarda_Espacio_Trabajo(const DString& fichero) {
  TVistaEspacio estado;
  if (!Extension_Espacio(estado.extension)) estado.extension.Invalida();
  DString error;
  return ::Guarda_Espacio_Trabajo(*this, estado, fichero.Text(), error);
}

void TVisor_TarvolinPocket::Avisa_Error_Fuente(const DString& texto) {
  if (cola_ && Ventana != 0) cola_->Post(Ventana, kMsgErrorFuente, 0, 0);
  Mensaje(texto, LanguageText("ZarerADE", 1), kMensajeError);
}

int TVisor_TarvolinPocket::MsgTiempoReal(uintptr_t tipo, const TEstadoFuente* estado) {
  if (usuario_activo != 0) {
    TTempsUTC ahora;
    ahora.SetNow();
    if (SecondsBetween(ahora, ultima_accion).value > kInactividad) usuario_activo = 0;
  }
  return TVisor_Tarvolin_Comun::MsgTiempoReal(tipo, estado);
}

double TVisor_TarvolinPocket::Retorna_Escala() {
  if (Vista_Vacia()) return 0.0;
  const double s = vista.GetScale() * Coleccion_Mapas.Escala_Ultimo_Mapa();
  return s > 1e-5 ? 1.0 / s : s;
}

bool TVisor_TarvolinPocket::Ventana_Activa() { return ventana_dialogos == 0 || ventana_dialogos == ventana_mapa; }

// ---- The picture ----

void TVisor_TarvolinPocket::Dibuja() {
  dibujado = 1;
  vista.SetSizeFactor(pantalla.dpi / 96 > 0 ? pantalla.dpi / 96 : 1);
  Dibuja_Vista(false);
  if (elemento_actual != nullptr && !Contiene(elemento_actual)) elemento_actual = nullptr;
  TRuta* const ruta = elemento_actual != nullptr ? Busca_Ruta(elemento_actual) : nullptr;
  if (ruta != nullptr) {
    TPantalla pantalla_ruta(vista);
    ruta->Marca_Baliza(pantalla_ruta, punto_actual);
  } else if (elemento_actual != nullptr && elemento_actual->Tipo() != 0) {
    elemento_actual->Dibuja_Seleccion(&vista, ultimo_toque, punto_actual);
  }
  cursor_cruz.Dibuja(vista);
}

void TVisor_TarvolinPocket::Dibuja_Vista(bool rapido) {
  const uint64_t inicio = platform::MonotonicMillis();
  const bool arrastre = vista.view_moving != 0;
  std::optional<WaitCursor> espera;
  if (dibujo_lento != 0 && !arrastre) espera.emplace();
  try {
    Dibuja_Elementos(vista, rapido);
    Dibuja_Cielo();
    if (modo_edicion == kModoDireccion && punto_direccion.Definida()) {
      PointI p;
      if (vista.WorldToScreen(punto_direccion, p)) {
        vista.SetPen(TColorIG(255, 0, 0), 2, kPenSolid);
        vista.Cross(p, 10);
      }
    }
    if (!rapido) {
      // The banner's text once a draw: the label goes right of it.
      const DString modo = Texto_Modo();
      Dibuja_Nombre_Mapa(modo);
      if (dibujado != 0) {
        Flota.Dibuja_Flota(vista);
        Dibuja_Modo(modo);
      }
      DrawScaleBar(vista, true);
    }
  } catch (...) {
    // A failing element leaves the rest of the picture out; the next paint
    // tries again.
  }
  const uint64_t fin = platform::MonotonicMillis();
  tiempo_dibujo = static_cast<double>(fin - inicio) / 1000.0;
  ultimo_dibujo = static_cast<double>(fin / 1000);
  if (!arrastre && tiempo_dibujo > 0.8) dibujo_lento = 1;
  if (!arrastre && tiempo_dibujo > 0.5) vista.blit_drag = 1;
}

// The band of sky above the horizon of a tilted view, fading into the ground.
void TVisor_TarvolinPocket::Dibuja_Cielo() {
  if (!vista.IsPerspective()) return;
  const int h = vista.HorizonRow();
  if (h <= 0) return;
  int ancho = 0, alto = 0;
  vista.GetSize(ancho, alto);
  const TColorIG cielo(153, 204, 255);
  vista.SetPen(cielo, 1, kPenSolid);
  vista.SetBrush(cielo);
  vista.Rectangle(RectI(0, 0, ancho, h));
  const int n = pantalla.ResolutionFactor() > 1.9 ? 32 : 16;
  for (int k = 1; k < n; ++k) vista.BlendSpan(0, h + k - 1, ancho - 1, 255 - k * (256 / n));
}

DString TVisor_TarvolinPocket::Nombre_Fichero_Balizas(const TBalizas& set) {
  return set.Nombre().IsEmpty() ? LanguageText("Balizas", 59) : FileNameOf(set.Nombre().Text());
}

bool TVisor_TarvolinPocket::En_Banda_Modo(const PointI& p) const {
  return Comando_Fin_Modo() != 0 && p.x >= banda_modo_.left && p.x < banda_modo_.right && p.y >= banda_modo_.top &&
         p.y < banda_modo_.bottom;
}

int TVisor_TarvolinPocket::Comando_Fin_Modo() const {
  switch (modo_edicion) {
    case kModoCreaBalizas: return kCmdCreaBalizasTocando;
    case kModoEditaPuntos: return kCmdArrastraObjetos;
    case kModoEditaElemento: return kCmdTerminaEdicionPuntos;
    case kModoDireccion: return kCmdModoBuscaDireccion;
    default: return 0;
  }
}

DString TVisor_TarvolinPocket::Texto_Modo() {
  DString texto;
  if (modo_edicion == kModoCreaBalizas) {
    // The file the next tapped waypoint goes to (the one a tap makes when none is on screen).
    const TBalizas* destino = Balizas_Para_Nueva();
    const DString fichero = destino == nullptr ? LanguageText("Balizas", 59) : Nombre_Fichero_Balizas(*destino);
    texto = DString(" ") + FormatLanguageText(LanguageText("Balizas", 58).Text(), fichero.Text());
  } else if (modo_edicion == kModoEditaPuntos || modo_edicion == kModoEditaElemento) {
    texto = DString(" ") + LanguageText(Busca_Ruta(elemento_actual) != nullptr ? "Rutas" : "ZarerADE",
                                        Busca_Ruta(elemento_actual) != nullptr ? 27 : 210);
  } else if (modo_edicion == kModoDireccion) {
    texto = DString(" ") + LanguageText("DaviriRev", 139);
  }
  if (!texto.IsEmpty()) texto += " ";
  return texto;
}

void TVisor_TarvolinPocket::Dibuja_Modo(const DString& texto) {
  banda_modo_ = RectI();
  if (!texto.IsEmpty()) {
    vista.CreateFont("Arial", 12, 400);
    vista.SetBkMode(kBkOpaque);
    vista.SetTextColor(TColorIG::White);
    vista.SetBkColor(TColorIG(0, 119, 0));
    vista.TextOut(0, 0, texto.Text());
    const PointI tamano = vista.GetTextExtent(texto.Text());
    banda_modo_ = RectI(0, 0, tamano.x, tamano.y);
    vista.RestoreFont();
  }
  int ancho = 0, alto = 0;
  vista.GetSize(ancho, alto);
  // The cell keeps its pixel size on every screen.
  Flota.Dibuja_Estado(vista, RectI(ancho - 36, 0, ancho, 42));
}

// The label and the zoom speak of the map under the middle of the view, the one
// the user looks at, not of the map opened last, which may lie elsewhere.
TChartBase* TVisor_TarvolinPocket::Mapa_Bajo_Vista(double& zoom) {
  zoom = 0.0;
  TPuntoCoord centro;
  if (Vista_Vacia() || !Posicion_Centro(centro)) return nullptr;
  TChartBase* mapa = Coleccion_Mapas.Busca_Mapa_En(centro, 0);
  if (mapa != nullptr) zoom = 100.0 * vista.GetScale() * mapa->Escala_Metros_Pixel();
  return mapa;
}

void TVisor_TarvolinPocket::Dibuja_Nombre_Mapa(const DString& modo) {
  if (usuario_activo == 0) return;
  const int escala = vista.SizeFactor();
  double zoom = 0.0;
  TChartBase* mapa = Mapa_Bajo_Vista(zoom);
  if (mapa == nullptr) return;
  DString nombre;
  mapa->Retorna_Nombre(nombre);
  if (!nombre.IsEmpty() && nombre != LanguageText("Mapas", 143)) {
    const DString texto = DString(" ") + nombre + " ";
    const TColorIG fondo(255, 255, 140);
    int ancho = 0, alto = 0;
    vista.GetSize(ancho, alto);
    // Right of the mode's banner, which would cover it.
    int desde = ancho * 38 / 100;
    if (!modo.IsEmpty()) {
      vista.CreateFont("Arial", 12, 400);
      desde = std::max(desde, vista.GetTextExtent(modo.Text()).x + 14 * escala);
      vista.RestoreFont();
    }
    vista.CreateFont("Arial", 12 * escala, 400);
    vista.SetBkMode(kBkOpaque);
    vista.SetTextColor(TColorIG::Black);
    vista.SetBkColor(fondo);
    RectI caja(desde, 0, desde, 12 * escala);
    vista.DrawText(texto.Text(), caja, kDtCalcRect | kDtSingleLine);
    caja.top = 0;
    caja.bottom = 12 * escala;
    vista.DrawText(texto.Text(), caja, kDtBottom | kDtSingleLine);
    // Slanted ends so the label reads as a tab hanging from the top edge.
    const int d = caja.bottom - caja.top;
    vista.SetPen(fondo, 1, kPenSolid);
    vista.SetBrush(fondo);
    const PointI izquierda[4] = {{caja.left - d, caja.top}, {caja.left, caja.top}, {caja.left, caja.bottom},
                                 {caja.left - 1, caja.bottom}};
    const PointI derecha[4] = {{caja.right, caja.top}, {caja.right + d, caja.top}, {caja.right + 1, caja.bottom},
                               {caja.right, caja.bottom}};
    vista.Polygon(izquierda, 4);
    vista.Polygon(derecha, 4);
    vista.RestoreFont();
  }
  Dibuja_Porcentaje(escala, zoom);
}

// The zoom, bold on the draw right after it changed.
void TVisor_TarvolinPocket::Dibuja_Porcentaje(int escala, double zoom) {
  const int p = std::isfinite(zoom) && zoom > 0.0 ? static_cast<int>(std::min(zoom, 1e8) + 0.5) : 0;
  char texto[32];
  if (p >= 1) std::snprintf(texto, sizeof texto, " %d%% ", p);
  else if (zoom >= 0.1) std::snprintf(texto, sizeof texto, " %.1f%% ", zoom);
  else std::snprintf(texto, sizeof texto, " <0.1%% ");
  int ancho = 0, alto = 0;
  vista.GetSize(ancho, alto);
  const int derecha = ancho - 33 * escala;
  const bool resaltado = p != porcentaje_dibujado_ && porcentaje_dibujado_ >= 1;
  vista.CreateFont("Arial", (resaltado ? 16 : 13) * escala, resaltado ? 700 : 400);
  // The box grows to the left, blanks and all, for a number that does not fit
  // in it (a zoom of 80250%); the usual three or four digits keep its width.
  const int ancho_cifras = vista.GetTextExtent(texto + 1, static_cast<int>(std::strlen(texto)) - 2).x;
  const int ancho_caja = ancho_cifras <= 32 * escala ? 32 * escala : vista.GetTextExtent(texto).x;
  RectI caja(derecha - ancho_caja, 0, derecha, (resaltado ? 16 : 11) * escala);
  vista.SetBkMode(kBkOpaque);
  vista.SetTextColor(TColorIG::White);
  vista.SetBkColor(TColorIG(0, 85, 85));
  vista.SetPen(TColorIG(0, 85, 85), 1, kPenSolid);
  vista.SetBrush(TColorIG(0, 85, 85));
  vista.Rectangle(caja);
  vista.DrawText(texto, caja, kDtBottom | kDtCenter | kDtSingleLine);
  vista.RestoreFont();
  // A zoom step's draft leaves the bold figure to the full picture that follows it.
  if (vista.draft_drawn == 0) porcentaje_dibujado_ = p;
}
