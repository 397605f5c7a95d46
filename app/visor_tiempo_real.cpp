// The real-time message of the GPS sources on the user-interface thread: the
// view follows the mobile (centre modes, track-up, look-ahead, autozoom), the
// map under the position is chosen from the map index, the elevation model
// under it is loaded, waypoints in proximity are announced, and the end of a
// source is reported.
//
// Centre modes (setting CenterMode_MovingMap): 0 the view moves only when
// something else changed it; 1 the mobile is kept inside the central 70 %;
// 2 the mobile is centred, low on the screen in track-up and behind the
// centre (the view looks ahead) in north-up; 3 the mobile is centred.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "app/visor_base.h"
#include "core/filenames.h"
#include "core/report.h"
#include "devices/lectores_nmea.h"
#include "devices/lista_puertos_serie.h"
#include "devices/sentencia_nmea.h"
#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"
#include "geodesy/zona_utm.h"
#include "graphics/beep.h"
#include "graphics/map_view.h"
#include "live/avisos_ruta.h"
#include "live/proceso_lento.h"
#include "live/sonido_estado_gps.h"
#include "live/thread_envio_mlp.h"
#include "live/thread_tiempo_real.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "services/registra.h"

namespace {

// The repaint at each fix lets the view limit how often it redraws.
constexpr TRedrawOptions kLimitado{0, 1};

double Angulo_Centrado(double a) {
  a = std::remainder(a, 2.0 * std::numbers::pi);
  return a;
}

// A time span in the unit a reader takes in at a glance.
std::string Texto_Duracion(double segundos) {
  const auto cuenta = [](double n, const char* unidad) {
    const long v = std::lround(n);
    return std::to_string(v) + " " + unidad + (v == 1 ? "" : "s");
  };
  if (segundos < 2 * 3600.0) return cuenta(segundos / 60.0, "minute");
  if (segundos < 2 * 86400.0) return cuenta(segundos / 3600.0, "hour");
  return cuenta(segundos / 86400.0, "day");
}

void Registra_Fallo(const char* donde, const std::string& detalle) {
  std::string linea = std::string("catch(...) en ") + donde + " " + detalle;
  LogGlobal(linea.c_str());
  MessageBeepIG(0, donde);
}

}  // namespace

// ---- The message ----

int TVisor_Tarvolin_Comun::MsgTiempoReal(uintptr_t tipo, const TEstadoFuente* estado) {
  // Only the settings change: nothing of the view or the fleet, so it need not
  // wait for an outer call.
  if (tipo == kFuenteReceptorHallado) {
    if (estado != nullptr) Guarda_Receptor_Hallado(estado->fuente, estado->texto.Text());
    return 0;
  }
  if (en_mensaje_) {
    // A message box of the outer call pumps the queue: handling this now would
    // work on a view and a fleet half way through a change. It waits for the
    // outer call, and changes that pile up meanwhile are handled once (and logged
    // once: a box the user leaves open sees a change every second).
    if (!cambio_pendiente_ && fines_pendientes_.empty()) LogGlobal("Reentra en TVisor_Tarvolin_Comun::MsgTiempoReal");
    if (tipo == kFuenteNuevoEstado) cambio_pendiente_ = true;
    else if (tipo == kFuenteTerminada && estado != nullptr) fines_pendientes_.push_back(*estado);
    return 0;
  }
  en_mensaje_ = true;
  const int resultado = Atiende_Mensaje(tipo, estado);
  while (cambio_pendiente_ || !fines_pendientes_.empty()) {
    if (!fines_pendientes_.empty()) {
      const TEstadoFuente fin = fines_pendientes_.front();
      fines_pendientes_.erase(fines_pendientes_.begin());
      Atiende_Mensaje(kFuenteTerminada, &fin);
    } else {
      cambio_pendiente_ = false;
      Atiende_Mensaje(kFuenteNuevoEstado, nullptr);
    }
  }
  en_mensaje_ = false;
  return resultado;
}

int TVisor_Tarvolin_Comun::Atiende_Mensaje(uintptr_t tipo, const TEstadoFuente* estado) {
  int paso = 0;
  try {
    Comprueba_Envio_Posiciones();
    paso = 1;
    if (tipo == kFuenteNuevoEstado) return Ventana_Activa() ? Actualiza_Moving_Map() : 0;
    if (tipo == kFuenteTerminada && estado != nullptr) Fuente_Terminada(*estado);
    return 0;
  } catch (...) {
    Registra_Fallo(" TVisor_TarvolinPocket::MsgTiempoReal",
                   std::to_string(tipo) + " " + std::to_string(reinterpret_cast<uintptr_t>(estado)) + " " +
                       std::to_string(paso));
    return 0;
  }
}

void TVisor_Tarvolin_Comun::Fuente_Terminada(const TEstadoFuente& estado) {
  DString texto;
  if (estado.fuente != 0) {
    texto = "GPS #";
    texto += std::to_string(estado.fuente + 1).c_str();
    texto += " ";
  }
  if (estado.fuente >= 0 && estado.fuente <= 9) texto += estado.texto;
  Flota.Borra_Moviles_Fuente(estado.fuente);
  Actualiza_Interfaz();
  RedrawView(nullptr);
  if (TSonidoEstadoGPS* sonido = TSonidoEstadoGPS::Instalado()) sonido->Sonido_Estado_GPS(kSonidoError);
  if (!texto.IsEmpty()) Avisa(TThreadTiempoReal::Codigo_Aviso(estado.fuente), texto);
}

void TVisor_Tarvolin_Comun::Avisa(int codigo, const DString& texto) { ReportProgress(codigo, texto, kReportNotice); }

int TVisor_Tarvolin_Comun::Actualiza_Moving_Map() {
  const int movil = Flota.Movil_a_Seguir();
  if (movil >= 0) {
    Repaint_Nuevo_Punto_Moving_Map(movil, true, true);
    return 1;
  }
  // No mobile moved: the view stays, unless the source's link changed (a receiver
  // waited for, one that fell silent), whose status cell must show it.
  const int estado = Flota.Estado_GPS();
  const bool enlace = estado != estado_gps_redibujado;
  estado_gps_redibujado = estado;
  if (moving_map_activo && !Vista_Vacia() && !enlace) return 0;
  RedrawView(nullptr);
  return 1;
}

int TVisor_Tarvolin_Comun::Nuevo_Punto_Moving_Map(int indice, const TDatosGPSActual& fix, bool repinta) {
  int paso = 2;
  bool resultado = false;
  try {
    Flota.Marca_Ultimo_Fix();
    paso = 3;
    const TControlFlota::Movil movil = Flota.Retorna_Movil(indice);
    paso = 4;
    resultado = movil->Anyade(fix) && repinta;
    if (Repaint_Nuevo_Punto_Moving_Map(indice, repinta, repinta) != 0) resultado = true;
  } catch (...) {
    Registra_Fallo("TVisor_Tarvolin_Comun::Nuevo_Punto_Moving_Map", std::to_string(paso));
  }
  return resultado ? 1 : 0;
}

// Another program's sentences go through the links' one entry, read with the
// settings of source 0 (its geoid correction, its altitude offset), as the own
// receiver's would be. A request ends the cycle it carries while the sender's
// cycle is not known (its first one), and a later sentence of that cycle hands the
// completed fix again; once known, a cycle is handed over when complete, as a
// receiver's.
// While the GPS is on (a source runs, or a replay feeds the own mobile) each fix
// takes a receiver's way on source 0: the fleet routes it, its current fix becomes
// it, and the moving map and the panels follow as at a source's message. Off, it
// is only kept as the own mobile's last fix.
// What takes nothing says why: a receiver of source 0 that is sending its own
// fixes (two receivers would zigzag the trail), a sentence refused or of a kind
// the program does not read, a fix whose time lies far from the clock (a replayed
// or stale log would be recorded as now).
bool TVisor_Tarvolin_Comun::Procesa_Sentencia_NMEA(const DString& sentencia, DString& motivo) {
  motivo.Clear();
  if (Receptor_Propio_Enviando()) {
    motivo = "The receiver is sending its own positions: another program's are taken only while it is silent";
    return false;
  }
  const TConfigPuerto& config = Config().Puertos.Existe(0) ? Config().Puertos.At(0) : TConfigPuerto();
  if (!Fecha_Aceptable(sentencia, config, motivo)) return false;
  fix_externo.protocol_code = "NMEA";
  lector_externo.registra = false;
  const auto entrega = [this](TDatosGPSActual& fix) {
    if (!fix.fix_valid) return;
    if (Flota.Hay_Moviles_Activos()) {
      const bool anyadido = Flota.Anyade_Punto(0, fix);
      Flota.Actualiza_GPS_Externo(fix);
      if (anyadido) Avisa_Fix_Externo();
      return;
    }
    bool creado = false;
    const int indice = Flota.Busca_o_Crea_Movil(0, DString(), creado);
    if (indice < 0) return;
    Flota.Retorna_Movil(indice)->Pon_Actual(fix);
    Avisa_Fix_Externo();
  };
  lector_externo.Toma_Linea(sentencia.Text(), fix_externo, config, entrega);
  if (!Sentencia_Leida(sentencia, motivo)) return false;
  ultima_sentencia_nmea = sentencia;
  // The first cycle goes at once and again as its later sentences complete it (the
  // mobile takes a fix of the same time as the completion of its point).
  if (!lector_externo.Ciclo_Conocido() && (lector_externo.Cierra_Ciclo() || lector_externo.Parte_Tardia()))
    entrega(fix_externo);
  return true;
}

// A sentence that dates its fix (RMC) is judged alone, before it joins the
// sender's cycle: merged, it would be handed over with the next sentence and
// that one's request would hear of it. A time of day alone (GGA, GLL) is taken
// on the day that puts it nearest the clock (a fix just before midnight belongs
// to yesterday), and judged so.
bool TVisor_Tarvolin_Comun::Fecha_Aceptable(const DString& sentencia, const TConfigPuerto& config, DString& motivo) {
  TSentenciaNMEA s;
  TErrorPr error;
  if (!s.Lee(sentencia.Text(), error)) return true;
  const TTipoSentencia* tipo = Busca_Tipo_Sentencia(s);
  if (tipo == nullptr || tipo->papel != PapelSentencia::kPosicion || tipo->campo_hora <= 0 ||
      s.Num_Campos() < tipo->min_campos)
    return true;
  TLectorNMEA solo;
  solo.registra = false;
  TDatosGPSActual fix;
  solo.Toma_Linea(sentencia.Text(), fix, config, [](TDatosGPSActual&) {});
  if (!fix.fix_valid || fix.time.year == 0 || s.Campo_Vacio(tipo->campo_hora)) return true;
  if (s.type != "RMC") {
    constexpr double kDia = 86400.0;
    const double ahora = static_cast<double>(platform::NowUtcMillis()) * 0.001;
    TTempsUTC hoy;
    hoy.FromSeconds(ahora);
    hoy.hour = fix.time.hour;
    hoy.minute = fix.time.minute;
    hoy.seconds = fix.time.seconds;
    double t = hoy.ToSeconds();
    if (t - ahora > kDia / 2) t -= kDia;
    else if (ahora - t > kDia / 2) t += kDia;
    fix.time.FromSeconds(t);
  }
  return Hora_Fix_Aceptable(fix, motivo);
}

bool TVisor_Tarvolin_Comun::Receptor_Propio_Enviando() const {
  const TThreadTiempoReal* hilo = Flota.Hilo(0);
  if (hilo == nullptr) return false;
  const TDatosGPSActual actual = hilo->Actual();
  return actual.status == kEstadoRecibiendo && actual.fix_valid;
}

bool TVisor_Tarvolin_Comun::Hora_Fix_Aceptable(const TDatosGPSActual& fix, DString& motivo) {
  const double ahora = static_cast<double>(platform::NowUtcMillis()) * 0.001;
  const double diferencia = ahora - fix.time.ToSeconds();
  if (std::fabs(diferencia) <= kDesfaseMaximoExterno) return true;
  DString hora;
  hora.Format("%04d-%02d-%02d %02d:%02d:%02d UTC", fix.time.year, fix.time.month, fix.time.day, fix.time.hour,
              fix.time.minute, static_cast<int>(fix.time.seconds));
  motivo = "Position refused: its time, ";
  motivo += hora;
  motivo += ", lies ";
  motivo += Texto_Duracion(std::fabs(diferencia)).c_str();
  motivo += diferencia > 0 ? " before this computer's clock" : " after this computer's clock";
  return false;
}

// Why the reader took nothing from the sentence, if it did not: as the reader
// tells a refused sentence from one of a kind it has no row for.
bool TVisor_Tarvolin_Comun::Sentencia_Leida(const DString& sentencia, DString& motivo) const {
  TSentenciaNMEA s;
  TErrorPr error;
  if (!s.Lee(sentencia.Text(), error)) {
    motivo = "Sentence refused: it does not read as NMEA";
  } else if (s.Checksum_Erroneo()) {
    motivo = "Sentence refused: its checksum does not match";
  } else if (lector_externo.Tipo()[0] == '\0') {
    motivo = "Sentence refused: it has no checksum, and the setting Use_Checksum_NMEA asks for one";
  } else {
    const TTipoSentencia* tipo = Busca_Tipo_Sentencia(s);
    if (tipo != nullptr && s.Num_Campos() >= tipo->min_campos) {
      // A position sentence its reader changed nothing with was refused by it.
      if (tipo->papel != PapelSentencia::kPosicion || !Posicion_Elegida(tipo->tipo) || lector_externo.Cambios() != 0)
        return true;
      motivo = "Sentence refused: its time or its position is out of range";
      return false;
    }
    motivo = tipo == nullptr ? "Sentence not read: this program does not read " : "Sentence not read: too few fields in ";
    motivo += s.type;
    motivo += tipo == nullptr ? " sentences" : "";
  }
  return false;
}

// As a source's thread does: the window handles the message, so the panels
// follow with the map.
void TVisor_Tarvolin_Comun::Avisa_Fix_Externo() {
  if (Evento != nullptr) {
    Evento->Envia_Si_No_Pendiente(MSG_TIEMPO_REAL, kFuenteNuevoEstado, 0);
    return;
  }
  MsgTiempoReal(kFuenteNuevoEstado, nullptr);
}

// ---- Following the mobile ----

int TVisor_Tarvolin_Comun::Repaint_Nuevo_Punto_Moving_Map(int indice, bool repinta, bool invalida) {
  int paso = 0;
  bool solo = false;
  try {
    if (Modo_Direccion()) return 1;
    const TControlFlota::Movil movil = Flota.Retorna_Movil(indice);
    const TDatosMovilMovingMap::TInstantanea estado = movil->Instantanea();
    const TPuntoCoord& posicion = estado.posicion;
    paso = 5;
    if (!Coleccion_Mapas.Hay_Mapas()) {
      ApplyAction(1, nullptr);
      Actualiza_Interfaz();
    }
    paso = 6;
    if (indice != Flota.Retorna_Indice_Actual() || bloqueo_vista) {
      // Another mobile (or a locked view): drawn where it is, the view stays.
      solo = true;
      movil->Pinta_Con_Track(*vista_, false, Flota.Num_Moviles() > 1);
      if (repinta) vista_->Invalidate(&kLimitado);
      return 1;
    }
    if (!posicion.Valida()) return 0;
    Carga_Relieve_Posicion(posicion);
    movil->Actualiza_Ruta_Proa(vista_->GetProyeccion());
    paso = 7;
    bool cambiada = vista_->IsPerspective();
    if (Coleccion_Mapas.Hay_Mapas()) Gira_Vista(*movil, cambiada);
    paso = 9;
    if (!Coleccion_Mapas.Hay_Mapas() || (Config().CambioMapa_MovingMap != 0 && !Hay_Proceso_Lento())) {
      paso = 10;
      Elige_Mapa(posicion, cambiada);
      paso = 11;
    }
    paso = 13;
    if (Coleccion_Mapas.Hay_Mapas() && Config().Autozoom_MovingMap != 0) Autozoom(*movil, cambiada);
    paso = 14;
    // A mobile beyond the reach of the view's projection (a map's zone far from
    // its meridian) would be drawn nowhere: the view takes one that reaches it.
    Proyeccion_Vista_Alcanza(posicion, cambiada);
    // The screen point is taken once the map choice and the zoom are done, so
    // that the recentring works on the view as it now stands.
    vector2D p;
    vista_->WorldToScreenD(posicion, p);
    if (Config().CenterMode_MovingMap == 2 && !Config().TrackUp_MovingMap) p = Punto_Adelantado(*movil, p);
    paso = 16;
    if (Coleccion_Mapas.Hay_Mapas()) Recentra(posicion, p, repinta, invalida, cambiada);
    Proximidad(posicion);
    return 0;
  } catch (...) {
    Registra_Fallo("TVisor_Tarvolin_Comun::Repaint_Nuevo_Punto_Moving_Map", std::to_string(paso));
    return solo ? 1 : 0;
  }
}

// Track-up turns the maps to the heading; north-up (or centre modes 0 and 1)
// turns them back.
void TVisor_Tarvolin_Comun::Gira_Vista(const TDatosMovilMovingMap& movil, bool& cambiada) {
  const int modo = Config().CenterMode_MovingMap;
  const bool track_up = Config().TrackUp_MovingMap && (modo == 2 || modo == 3);
  double rumbo = 0.0;
  if (track_up) {
    std::lock_guard<std::recursive_mutex> l(movil.cerrojo_movil);
    rumbo = movil.Retorna_Rumbo();
  }
  const double angulo = track_up ? Angulo_Centrado(rumbo) : 0.0;
  double rotacion = 0.0, valor = 0.0;
  if (!Coleccion_Mapas.Rota_Vista(angulo, rotacion, valor, *vista_)) return;
  vista_->rotation = rotacion;
  vista_->ZoomBy(1.0, &kLimitado);
  cambiada = true;
}

void TVisor_Tarvolin_Comun::Proyeccion_Vista_Alcanza(const TPuntoCoord& posicion, bool& cambiada) {
  const TProyeccion* actual = vista_->GetProyeccion();
  vector2D q;
  if (actual == nullptr || actual->Vacia() || actual->Proyecta(posicion, q, -1)) return;
  // The mobile's own UTM zone: true to shape where it is.
  TProyeccion utm;
  utm.Crea_Por_Tipo(kProyUTM);
  utm.Pon_Zona_Letra(Zona_De_Longitud(posicion.lon), posicion.lat < 0.0 ? 'M' : 'N');
  vista_->axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
  vista_->rotation = 0.0;
  vista_->SetProjection(utm);
  vista_->UpdateTransform();
  cambiada = true;
}

void TVisor_Tarvolin_Comun::Elige_Mapa(const TPuntoCoord& posicion, bool& cambiada) {
  const bool vacios = Coleccion_Mapas.Solo_Mapa_Vacio();
  // Without a map the index is asked even when automatic changes are off; mode
  // 0 would find nothing, so the most detailed map is taken.
  const int ajuste = Config().CambioMapa_MovingMap;
  const int modo = ajuste != 0 ? ajuste : 1;
  if (!Cambia_Mapa_Posicion(posicion, 2, true, nullptr, modo)) return;
  vista_->rotation = 0.0;
  vista_->UpdateTransform();
  if (vacios) {
    Ajusta_Zoom_Mapa(1.0);
  } else if (modo == 1) {
    const double z = Escala_Relativa();
    if (z > 2.0) Ajusta_Zoom_Mapa(2.0);
    else if (z < 0.5) Ajusta_Zoom_Mapa(0.5);
  }
  cambiada = true;
}

// The faster the mobile, the more ground the view shows: one pixel a metre up
// to 100 m/s, then one pixel for each hundredth of the speed.
void TVisor_Tarvolin_Comun::Autozoom(TDatosMovilMovingMap& movil, bool& cambiada) {
  double v = 0.0;
  {
    std::lock_guard<std::recursive_mutex> l(movil.cerrojo_movil);
    v = std::min(movil.Punto_Hace(), movil.velocidad);
  }
  const double s = std::max(0.01 * v, 1.0);
  const double escala = vista_->GetScale();
  if (escala < 1e-6) return;
  vista_->ZoomBy(1.0 / (escala * s), &kLimitado);
  cambiada = true;
}

vector2D TVisor_Tarvolin_Comun::Punto_Adelantado(TDatosMovilMovingMap& movil, const vector2D& p) {
  const RectI r = vista_->GetRect();
  const PointI c = r.Centre();
  TPuntoCoord centro, arriba, derecha;
  if (!vista_->ScreenToWorld(c, centro) || !vista_->ScreenToWorld(PointI(c.x, r.top), arriba) ||
      !vista_->ScreenToWorld(PointI(r.right, c.y), derecha))
    return p;
  const double d = std::min(Distancia(centro, arriba, 1), Distancia(centro, derecha, 1));
  TPuntoCoord adelante;
  movil.Desplaza_Vista(adelante, kAdelanto * d);
  vector2D q;
  return vista_->WorldToScreenD(adelante, q) ? q : p;
}

void TVisor_Tarvolin_Comun::Recentra(const TPuntoCoord& posicion, const vector2D& p, bool repinta, bool invalida,
                                     bool cambiada) {
  const int modo = Config().CenterMode_MovingMap;
  const bool track_up = Config().TrackUp_MovingMap;
  const RectI r = vista_->GetRect();
  const double w = r.Width(), h = r.Height();
  const double margen = (modo == 2 || modo == 3) ? 0.4999 : kMargenDentro;
  double izquierda = r.left + margen * w, derecha = r.right - margen * w;
  double arriba = r.top + margen * h, abajo = r.bottom - margen * h;
  vector2D ancla((izquierda + derecha) / 2.0, (arriba + abajo) / 2.0);
  if (modo == 2 && track_up) {
    const double alto = vista_->IsPerspective() ? kAnclaPerspectiva : kAnclaTrackUp;
    ancla = vector2D(r.left + w / 2.0, r.top + h * alto);
    izquierda = ancla.x - 1.0;
    derecha = ancla.x + 1.0;
    arriba = ancla.y - 1.0;
    abajo = ancla.y + 1.0;
  }
  bool fuera = p.x < izquierda || p.x > derecha || p.y < arriba || p.y > abajo;
  if (modo == 0) fuera = fuera && cambiada;
  if (fuera) cambiada = true;
  if (!repinta) return;
  if (cambiada) Desplaza_Vista(posicion, p, ancla, &kLimitado);
  else if (invalida) vista_->Invalidate(&kLimitado);
}

void TVisor_Tarvolin_Comun::Desplaza_Vista(const TPuntoCoord& posicion, const vector2D& de, const vector2D& a,
                                           const TRedrawOptions* opciones) {
  if (vista_->IsPerspective()) {
    // The point the view looks at, pinned to the anchor.
    TPuntoCoord objetivo = posicion;
    vista_->ScreenToWorldD(de, objetivo);
    vista_->PinPointToScreen(objetivo, PointI(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y))),
                             opciones);
    return;
  }
  RectI r = vista_->GetRect();
  r.Offset(static_cast<int>(std::lround(de.x - a.x)), static_cast<int>(std::lround(de.y - a.y)));
  vista_->ZoomToRect(r, false, false, opciones, false);
}

// ---- Proximity ----

void TVisor_Tarvolin_Comun::Proximidad(const TPuntoCoord& posicion) {
  TBaliza* cerca = nullptr;
  if (Coleccion_Balizas.Num_Balizas() > 0) cerca = Retorna_Balizas_Actual()->Calcula_Proximidades(posicion);
  if (cerca == ultima_baliza_proximidad) return;
  if (cerca != nullptr) Anuncia_Proximidad(*cerca);
  else Notifica_Host();
  ultima_baliza_proximidad = cerca;
}

void TVisor_Tarvolin_Comun::Anuncia_Proximidad(TBaliza& baliza) {
  TVecFitxCont* adjuntos = baliza.Retorna_FitxCont(-1);
  if (adjuntos == nullptr || adjuntos->Vacia()) {
    const DString alarma = Config().Nombre_Fitx_Alarma.Get();
    if (HasExtension(alarma.Text(), "WAV")) {
      TListaSonidos lista;
      lista.Add(alarma);
      ReproductorAvisos().Anyade_Lista_Sonidos(lista);
    }
    return;
  }
  bool sonido = false, imagen = false, video = false;
  for (int i = 0; i < adjuntos->Count(); ++i) {
    TFitxCont& f = *adjuntos->At(i);
    const int tipo = f.Tipo_Efectivo();
    if (tipo == kFitxSonido && !sonido) {
      sonido = true;
      TListaSonidos lista;
      lista.Add(f.Ruta());
      ReproductorAvisos().Anyade_Lista_Sonidos(lista);
    } else if ((tipo == kFitxImagen && !imagen) || (tipo == kFitxVideo && !video)) {
      (tipo == kFitxImagen ? imagen : video) = true;
      if (FileExists(f.Ruta().Text())) Muestra_Imagen_Adjunta(adjuntos, f.Ruta(), 0, baliza.Nombre());
    }
  }
}

// ---- Maps and elevation models from the index ----

bool TVisor_Tarvolin_Comun::Cambia_Mapa_Posicion(const TPuntoCoord& posicion, int modo_apertura, bool automatico,
                                                 DString* ruta, int modo) {
  if (!Indice_Mapas) return false;
  double referencia = -1.0;
  if (modo == 2) referencia = vista_->GetScale();
  else if (modo == 3 || modo == 4) referencia = Escala_Mapa_Actual();
  // Maps of the kind the user drives on (off-road or on-road) first, else any.
  uint32_t mascara = Config().OffRoadOnRoadMode == 1 ? kMapaCampo : kMapaCarretera;
  int i = Indice_Mapas->Busca_Mapa_Punto(posicion, automatico, referencia, modo, mascara);
  if (i < 0) {
    mascara = 0xFFFF;
    i = Indice_Mapas->Busca_Mapa_Punto(posicion, automatico, referencia, modo, mascara);
  }
  if (i < 0) return false;
  TMapa* elegido = Indice_Mapas->Mapa(i);
  const DString fichero = elegido->Nombre();
  if (TChartBase* ultimo = Coleccion_Mapas.Ultimo_Mapa()) {
    if (ultimo->Nombre().EqualsNoCase(fichero)) return false;
    // A finer map of a kind the choice accepted that still covers the position
    // stays: the index would only trade it for a coarser one. Modes 3 and 4
    // ask for a finer or a coarser map than the open one, and get it.
    if (modo <= 2 && ultimo->Escala_Metros_Pixel() < elegido->Escala_Metros_Pixel() && !ultimo->Es_Vacio() &&
        (ultimo->Tipo_Mapa() & mascara) != 0 && ultimo->Contiene_Punto(posicion, 0))
      return false;
  }
  if (modo == 4) Cierra_Mapas();
  WaitCursor espera;
  if (ruta != nullptr) *ruta = fichero;
  if (Abre_Mapa(fichero.Text(), modo_apertura, false, true) != nullptr) return true;
  // A map that does not open is not chosen again.
  Indice_Mapas->Quita_Mapa(i);
  return false;
}

bool TVisor_Tarvolin_Comun::Cambia_Mapa_Zona(const TPuntoCoord& p1, const TPuntoCoord& p2, int modo_apertura) {
  if (!Indice_Mapas) return false;
  const int i = Indice_Mapas->Busca_Mapa_Zona(p1, p2, true);
  if (i < 0) return Cambia_Mapa_Posicion(p1, modo_apertura, true, nullptr, 1);
  const DString fichero = Indice_Mapas->Mapa(i)->Nombre();
  TChartBase* ultimo = Coleccion_Mapas.Ultimo_Mapa();
  if (ultimo != nullptr && ultimo->Nombre().EqualsNoCase(fichero)) return false;
  WaitCursor espera;
  if (Abre_Mapa(fichero.Text(), modo_apertura, false, true) != nullptr) return true;
  Indice_Mapas->Quita_Mapa(i);
  return false;
}

bool TVisor_Tarvolin_Comun::Cambia_Mapa_Punto_Pantalla(const PointI& punto, int modo_apertura) {
  try {
    TPuntoCoord posicion;
    if (!vista_->ScreenToWorld(punto, posicion)) return false;
    DString ruta;
    if (!Cambia_Mapa_Posicion(posicion, modo_apertura, false, &ruta, 1)) return false;
    Config().AddRecentFile(ruta.Text());
    return true;
  } catch (...) {
    return false;  // the user tapped again on a map that cannot be had
  }
}

void TVisor_Tarvolin_Comun::Carga_Relieve_Posicion(const TPuntoCoord& posicion) {
  if (Coleccion_Relieves.Num_Relieves() > 0 || !Indice_Mapas) return;
  const int i = Indice_Mapas->Busca_DEM_Punto(posicion);
  if (i < 0) return;
  const DString fichero = Indice_Mapas->DEM(i)->Nombre();
  if (Carga_Relieve(fichero.Text(), true, false) == nullptr) Indice_Mapas->Quita_DEM(i);
}

void TVisor_Tarvolin_Comun::Comprueba_Envio_Posiciones() {
  auto* emisor = dynamic_cast<TThreadEnvioPuntosMLP*>(TEmisorPosiciones::Existente());
  if (emisor == nullptr || !emisor->Terminado() || !emisor->Deshabilitado()) return;
  // The user's words; the log has the error itself.
  DString texto = emisor->Aviso();
  if (texto.IsEmpty()) texto = emisor->Mensaje_Error();
  if (texto.IsEmpty()) {
    texto = "Error NULL! ";
    texto += emisor->Estado();
  }
  TEmisorPosiciones::Libera();
  Config().GPRS_Sending_Enabled.Set(false);
  Actualiza_Interfaz();
  Mensaje(texto, LanguageText("ZarerADE", 1), kMensajeError);
}

double TVisor_Tarvolin_Comun::Escala_Mapa_Actual() {
  const double metros_pixel = Coleccion_Mapas.Hay_Mapas() ? Coleccion_Mapas.Escala_Ultimo_Mapa() : 0.0;
  return metros_pixel > 1e-12 ? 1.0 / metros_pixel : 1.0;
}

void TVisor_Tarvolin_Comun::Ajusta_Zoom_Mapa(double factor) {
  const double s = Escala_Mapa_Actual();
  if (s < 1e-8) return;
  const double objetivo = s * factor;
  vista_->ZoomBy(objetivo / vista_->GetScale(), nullptr);
  // The view keeps its scale within its limits: once more for what is left.
  const double resto = objetivo / vista_->GetScale();
  if (resto > 1.001 || resto < 0.995) vista_->ZoomBy(resto, nullptr);
}
