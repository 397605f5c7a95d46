/*
 * Gets the broadcast channels of the live-tracking service and switches GPS source 2 between
 * running and stopped. Descarga_Canales runs Tarea_Descarga as a slow task on a shared TDescarga,
 * then gives the text to Lee_Lista_Canales, which fills two parallel lists once the version and
 * the clock have passed. The commands that need a server share one test, Hay_Servidor_Seguimiento:
 * one caller turns its answer into a notice on the viewer, the other into a reason returned as
 * text.
 */
#include "app/canales_broadcast.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/visor_base.h"
#include "core/temps.h"
#include "live/proceso_lento.h"
#include "live/thread_envio_mlp.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/http.h"
#include "services/idioma.h"
#include "services/numeros_puerto.h"
#include "services/registra.h"
#include "services/url.h"

namespace {

constexpr char kNombreProtocolo[] = "Tarvo-Broadcast";

// An answer that is not the channel list: what failed and what to do.
DString Sin_Lista(const DString& servidor) {
  return Palabras_Servidor_Seguimiento(NetFailure::kAnswer, servidor, false) + " " +
         LanguageText("Comunicaciones", 171);
}

// The non-empty pieces of `texto` between any of the separator bytes.
void Trozos(const char* texto, const char* separadores, Vector<DString>& out) {
  const char* p = texto;
  while (*p != '\0') {
    const size_t n = std::strcspn(p, separadores);
    if (n > 0) {
      DString t;
      t.AssignPrefix(p, static_cast<int>(n));
      out.Add(t);
    }
    p += n;
    if (*p != '\0') ++p;
  }
}

// What the task and its caller share: the caller fills `url` and `autoridades` before the task
// starts, and reads `texto` only after a success.
struct TDescarga {
  DString url;
  DString texto;
  DString autoridades;
  // What ended a failed download (read by the caller: atomic, as an abandoned
  // task may still end after the caller has its answer).
  std::atomic<NetFailure> fallo{NetFailure::kNone};
};

bool Tarea_Descarga(void* datos, DString& error, TMonitorProc* monitor) {
  auto& d = *static_cast<TDescarga*>(datos);
  HttpConnection http;
  http.SetCaBundle(d.autoridades.Text());
  if (http.OpenInternet(error) && http.GetToMemory(d.url.Text(), d.texto, error, monitor)) return true;
  d.fallo = http.Failure().kind;
  return false;
}

}  // namespace

bool Lee_Lista_Canales(const DString& texto, const DString& servidor, int64_t ahora, Vector<DString>& ids,
                       Vector<DString>& nombres, DString& error) {
  Vector<DString> lineas;
  Trozos(texto.Text(), "\r\n", lineas);
  if (lineas.Count() < 2 || std::strcmp(lineas[0].Text(), "channel_list_version=2") != 0) {
    error = Sin_Lista(servidor);
    return false;
  }
  const char* fecha = lineas[1].Text();
  constexpr size_t kPrefijo = sizeof "fecha=" - 1;
  // Stays null when the "fecha=" prefix is missing, as strtoll is then not called. Otherwise it
  // tells "no digits" (still at the start) from "trailing text" (not at the terminator, as in
  // "123x").
  char* fin = nullptr;
  // strtoll sets errno on overflow but does not clear it, so a value left by an earlier call would
  // make a good time look wrong.
  errno = 0;
  const long long hora_servidor =
      std::strncmp(fecha, "fecha=", kPrefijo) == 0 ? std::strtoll(fecha + kPrefijo, &fin, 10) : 0;
  // A time that is not a whole number is as wrong as a missing one.
  if (fin == nullptr || fin == fecha + kPrefijo || *fin != '\0' || errno != 0) {
    error = Sin_Lista(servidor);
    return false;
  }
  // The subtraction is done in doubles, so an extreme server time cannot overflow an integer. A
  // difference of exactly 300 s passes, in either direction; 301 s is refused.
  if (std::fabs(static_cast<double>(ahora) - static_cast<double>(hora_servidor)) > kDesfaseMaximo) {
    TTemps t;
    t.FromSeconds(static_cast<double>(hora_servidor));
    DString cuando;
    t.DateMonTimeText(cuando, true);
    error = LanguageText("ZarerADE", 303) + " " + cuando;
    return false;
  }
  ids.RemoveAll();
  nombres.RemoveAll();
  for (int i = 2; i < lineas.Count(); ++i) {
    Vector<DString> campos;
    Trozos(lineas[i].Text(), "|", campos);
    // Both lists grow together, so one index serves an identifier and its name. "17|" yields a
    // single piece and is skipped. An answer with no usable channel lines still succeeds, with
    // empty lists.
    if (campos.Count() < 2) continue;
    ids.Add(campos[0]);
    nombres.Add(campos[1]);
  }
  return true;
}

bool Descarga_Canales(Vector<DString>& ids, Vector<DString>& nombres, DString& error, const char* autoridades) {
  auto d = std::make_shared<TDescarga>();
  const DString web = Config().GPRS_Web_Host.Get();
  d->url = TUrlServicio(web.Text(), "broadcast/channel_embedded.php").Param("ver", "2").Text();
  d->autoridades = autoridades != nullptr ? autoridades : "";
  // The cast to void shares ownership with `d`, so the record outlives this function if the task
  // still holds it, and is destroyed as a TDescarga.
  if (!Ejecuta_Proceso_Lento(Tarea_Descarga, std::static_pointer_cast<void>(d), error, LanguageText("ZarerADE", 304).Text(),
                             LanguageText("ZarerADE", 1).Text(), true)) {
    // With kNone or kCancelled `error` goes back to the caller unchanged; other failures are
    // reworded.
    const NetFailure fallo = d->fallo.load();
    // The user's words say what failed and what to do; the log keeps the library's.
    if (fallo != NetFailure::kNone && fallo != NetFailure::kCancelled) {
      // Logged before the next statement overwrites `error`.
      ProgramLog().Write(DString("Channel list: ") + error, true);
      error = Palabras_Servidor_Seguimiento(fallo, web, false) + " " + LanguageText("Comunicaciones", 171);
    }
    return false;
  }
  return Lee_Lista_Canales(d->texto, web, platform::NowUtcMillis() / 1000, ids, nombres, error);
}

const char* const kSinServidorSeguimiento =
    "No live-tracking server is named. Give its address in Options, on the Live tracking page.";

namespace {

// Works on trimmed values, so a host of blanks counts as unnamed. With only the receiver's host
// given, positions have a server but channels do not.
bool Hay_Servidor_Seguimiento(bool para_posiciones) {
  DString web = Config().GPRS_Web_Host.Get(), receptor = Config().GPRS_Sending_Host.Get();
  web.Trim();
  receptor.Trim();
  return !web.IsEmpty() || (para_posiciones && !receptor.IsEmpty());
}

}  // namespace

bool Servidor_Seguimiento_Nombrado(TVisor_Tarvolin_Comun& visor, bool para_posiciones) {
  if (Hay_Servidor_Seguimiento(para_posiciones)) return true;
  visor.Avisa_No_Se_Puede(kSinServidorSeguimiento);
  return false;
}

DString Motivo_Sin_Servidor(TVisor_Tarvolin_Comun& visor, int comando) {
  // True only when the command would switch something on: switching off needs no server.
  const bool enciende = (comando == kComandoEnviaPosicion && !Config().GPRS_Sending_Enabled.Value()) ||
                        (comando == kComandoSigueCanal && !visor.Flota.Fuente_Activa(2));
  if (!enciende || Hay_Servidor_Seguimiento(comando == kComandoEnviaPosicion)) return DString();
  return DString(kSinServidorSeguimiento);
}

void Conmuta_Broadcast(TVisor_Tarvolin_Comun& visor) {
  TConfig& c = Config();
  if (visor.Flota.Fuente_Activa(2)) {
    // The same call stops source 2 here and starts it below; the state on entry makes the
    // difference.
    visor.Activa_Fuente_GPS(true, true, 2);
    c.GPRS_Sending_Enabled.Set(false);
    visor.RedrawView(nullptr);
    return;
  }
  // Makes sure that entry 2 exists before At(2) is used. The entry is then filled and saved before
  // the source starts, so that it starts on this protocol.
  if (!c.Puertos.Existe(2)) c.Puertos.Insert(new TConfigPuerto(&c), 2);
  TConfigPuerto& puerto = c.Puertos.At(2);
  puerto.nombre_protocolo = kNombreProtocolo;
  puerto.puerto = PUERTO_INTERNET;
  puerto.Save(2);
  visor.Activa_Fuente_GPS(true, true, 2);
  visor.RedrawView(nullptr);
  visor.Actualiza_Interfaz();
}

void Comando_Broadcast(TVisor_Tarvolin_Comun& visor) {
  if (!Config().GPRS_Sending_Config_Ok.Value()) return;
  Conmuta_Broadcast(visor);
  visor.Actualiza_Interfaz();
}
