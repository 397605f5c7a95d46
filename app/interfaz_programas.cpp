#include "app/interfaz_programas.h"

#include <charconv>
#include <cstring>
#include <mutex>

#include "app/visor_pocket.h"
#include "app/datos_tarvolin.h"
#include "core/filenames.h"
#include "devices/sentencia_nmea.h"
#include "live/movil_moving_map.h"
#include "platform/ui_queue.h"
#include "tracks/punt_vol.h"
#include "services/registra.h"

namespace {

constexpr const char* kErrorParametros = "G|Error:Wrong Parameters";
constexpr const char* kNoDisponible = "G|Error:Not available";

// The whole text as a decimal whole number within [min, max].
bool Entero(const std::string& texto, long min, long max, long& out) {
  const char* fin = texto.data() + texto.size();
  long v = 0;
  const auto r = std::from_chars(texto.data(), fin, v);
  if (texto.empty() || r.ec != std::errc() || r.ptr != fin || v < min || v > max) return false;
  out = v;
  return true;
}

// One NMEA sentence as a receiver sends it: "$", printable ASCII, at most 82
// characters, and a checksum that matches when one is given.
bool Sentencia_Valida(const std::string& texto) {
  if (texto.size() < 7 || texto.size() > 82 || texto[0] != '$') return false;
  for (const char c : texto) {
    if (c < ' ' || c > '~') return false;
  }
  TSentenciaNMEA s;
  TErrorPr error;
  return s.Lee(texto.c_str(), error) && !s.Checksum_Erroneo();
}

std::string Texto_Movil(TDatosMovilMovingMap& movil) {
  TPuntoCoord p;
  movil.Retorna_Ultima_Posicion(p);
  TPuntoGrados g;
  p.A_Grados(g);
  DString estado;
  {
    std::lock_guard<std::mutex> lock(movil.cerrojo_textos);
    estado = movil.texto_estado;
  }
  // The texts are appended, never formatted: a formatted text is cut at its
  // buffer's size, and a cut reply would be taken for the whole one. A mobile
  // without an altitude answers an empty field, as a waypoint without one does,
  // and one without a position empty fields for all three.
  DString numeros(",,");
  if (p.Definida()) numeros.Format("%.8f,%.8f,", g.x, g.y);
  if (p.Definida() && p.altitud > kAltitudNinguna) {
    DString altitud;
    altitud.Format("%.1f", g.altitud);
    numeros += altitud;
  }
  return std::string(numeros.Text()) + "," + movil.nombre.Text() + "," + estado.Text();
}

}  // namespace

TInterfazProgramas::TInterfazProgramas(TDatos_Tarvolin& modelo, TServiciosPeticiones servicios,
                                       platform::ReadBounds cotas)
    : modelo_(modelo), servicios_(std::move(servicios)), cotas_(cotas) {}

TInterfazProgramas::~TInterfazProgramas() { Cierra(); }

std::string TInterfazProgramas::Nombre_Peticiones(const std::string& base) {
  return base + "_tx-" + std::to_string(platform::EffectiveUserId());
}

std::string TInterfazProgramas::Nombre_Respuestas(const std::string& base) {
  return base + "_rx-" + std::to_string(platform::EffectiveUserId());
}

bool TInterfazProgramas::Abre(const std::string& base, DString& error) {
  Cierra();
  const std::string nombres[2] = {Nombre_Peticiones(base), Nombre_Respuestas(base)};
  const platform::QueueAccess accesos[2] = {platform::QueueAccess::kRead, platform::QueueAccess::kWrite};
  int* colas[2] = {&peticiones_, &respuestas_};
  for (int i = 0; i < 2; ++i) {
    std::string motivo;
    int err = 0;
    bool creada = false;
    *colas[i] = platform::OpenUserQueue(nombres[i], accesos[i], kMaxMensajes, kMaxBytesMensaje, &motivo, &err, &creada);
    // The request queue's lock says which program answers: a second one (a login
    // with another runtime folder) leaves the pair to the first, untouched.
    const bool otro_programa = *colas[i] >= 0 && i == 0 && !platform::LockQueue(*colas[i], &err);
    if (otro_programa) {
      motivo = "another running program of this user answers on " + nombres[i];
    } else if (*colas[i] >= 0) {
      if (creada) nombres_[i] = nombres[i];
      continue;
    }
    error = ("Interface for other programs shut: " + motivo + " (" + std::strerror(err) + ")").c_str();
    LogGlobal(error.Text());
    if (!otro_programa) cerrada_por_ = DString(motivo.c_str());
    Cierra();
    return false;
  }
  return true;
}

bool TInterfazProgramas::Atiende(platform::UiQueue& cola, platform::WinHandle ventana, DString& error) {
  if (peticiones_ < 0) return false;
  if (lector_ != nullptr) return true;
  lector_ = std::make_unique<platform::QueueReader>(peticiones_, cotas_, [this, &cola, ventana](std::string m) {
    if (!cola.Post(ventana, kMsgPeticionApi, kWParamPeticionApi, kLParamColasApi, platform::MakePayload(std::move(m))))
      lector_->Done();
  });
  int err = 0;
  if (!lector_->Start(&err)) {
    error = (std::string("Interface for other programs shut: no reader thread (") + std::strerror(err) + ")").c_str();
    LogGlobal(error.Text());
    cerrada_por_ = DString("no reader thread");
    Cierra();
    return false;
  }
  return true;
}

void TInterfazProgramas::Cierra() {
  // Stopped before it is dropped: its thread reaches it through lector_.
  if (lector_ != nullptr) lector_->Stop();
  lector_.reset();
  platform::CloseQueue(peticiones_);
  platform::CloseQueue(respuestas_);
  peticiones_ = respuestas_ = -1;
  for (std::string& nombre : nombres_) {
    int err = 0;
    if (!nombre.empty()) platform::UnlinkQueue(nombre, &err);
    nombre.clear();
  }
}

void TInterfazProgramas::Procesa_Peticion(const platform::Message& mensaje) {
  if (mensaje.wparam != kWParamPeticionApi) return;
  const std::string* peticion = mensaje.PayloadAs<std::string>();
  if (peticion == nullptr) return;
  bool termina = false;
  const std::string respuesta = Responde(*peticion, termina);
  if (lector_ != nullptr) lector_->Done();
  int err = 0;
  // A sender that does not read its replies loses them; the UI never waits.
  if (!respuesta.empty() && respuestas_ >= 0) {
    const std::string enviada = Cabe_En_Cola(respuesta, platform::QueueMessageSize(respuestas_));
    platform::QueueSendNow(respuestas_, enviada.data(), enviada.size(), &err);
  }
  if (termina && servicios_.Termina) servicios_.Termina();
}

std::string TInterfazProgramas::Cabe_En_Cola(const std::string& respuesta, long maximo) {
  if (maximo <= 0 || respuesta.size() <= static_cast<size_t>(maximo)) return respuesta;
  // Never a cut reply the client would take for the whole one.
  return "G|Error:Reply too long: " + std::to_string(respuesta.size()) + " bytes, a reply holds " +
         std::to_string(maximo);
}

std::string TInterfazProgramas::Responde(const std::string& recibida, bool& termina) {
  termina = false;
  if (recibida.size() > kMaxPeticion) return "G|Error:Request too long";
  const std::string texto = recibida.substr(0, recibida.find('\n'));
  const size_t barra = texto.find('|');
  if (barra == std::string::npos) return "";
  if (texto.find('\0') != std::string::npos) return kErrorParametros;
  const std::string codigo = texto.substr(0, barra);
  const std::string argumento = texto.substr(barra + 1);
  if (codigo == "F") return "G|" + Consulta(argumento);
  if (codigo == "M" || codigo == "N" || codigo == "P") return Baliza(codigo[0], argumento);
  if (codigo == "S") return "A|";
  if (codigo == "D") {
    if (argumento.empty()) return kErrorParametros;
    // A relative path would be read from this program's folder, which the sender
    // cannot know. A web address is whole as it stands (the opener says it opens
    // files only); any other "x://" is a relative path.
    const std::string ruta = argumento.substr(argumento[0] == '"' ? 1 : 0);
    if (ruta.substr(0, 1) != "/" && !IsWebAddress(ruta.c_str()))
      return "G|Error:Relative path refused, give the whole path from /: " + argumento;
    if (!servicios_.Abre_Fichero) return kNoDisponible;
    DString error;
    if (servicios_.Abre_Fichero(DString(argumento.c_str()), error)) return "A|";
    return std::string("G|Error:") + error.Text();
  }
  if (codigo == "E") {
    if (!Sentencia_Valida(argumento)) return kErrorParametros;
    if (!servicios_.Sentencia_GPS) return kNoDisponible;
    DString motivo;
    if (servicios_.Sentencia_GPS(DString(argumento.c_str()), motivo)) return "A|";
    return std::string("G|Error:") + (motivo.IsEmpty() ? "Sentence not taken" : motivo.Text());
  }
  if (codigo == "I") {
    long comando = 0;
    if (!Entero(argumento, 1, 65535, comando)) return kErrorParametros;
    // An id the program has no operation for would be posted and do nothing:
    // the catalogue names some hundreds whose operation this program lacks.
    if (!TVisor_TarvolinPocket::Tiene_Operacion(static_cast<int>(comando)))
      return "G|Error:No command " + argumento + " in this program";
    if (!servicios_.Comando) return kNoDisponible;
    DString motivo;
    if (servicios_.Comando(static_cast<int>(comando), motivo)) return "A|";
    return std::string("G|Error:") + (motivo.IsEmpty() ? "Command not taken" : motivo.Text());
  }
  if (codigo == "R") {
    if (!servicios_.Cierra || !servicios_.Termina) return kNoDisponible;
    if (!servicios_.Cierra()) return "G|Error:Close declined";
    termina = true;
    return "A|";
  }
  return "";  // "H" and codes not known: no reply
}

std::string TInterfazProgramas::Consulta(const std::string& argumento) {
  // A comma at the very start does not cut: the whole argument is the sub-code.
  const size_t coma = argumento.find(',', 1);
  const std::string sub = argumento.substr(0, coma);
  if (sub == "0" && coma == std::string::npos) return "hello world!";
  if (sub == "1" && coma == std::string::npos) return "Comanda NO Implementada!";
  if (sub == "2" && coma == std::string::npos) return std::to_string(modelo_.Flota.Num_Moviles());
  if (sub == "3") {
    long indice = 0;
    if (coma == std::string::npos || !Entero(argumento.substr(coma + 1), 0, 1L << 30, indice))
      return "Error:Wrong Parameters";
    const auto moviles = modelo_.Flota.Moviles();
    if (static_cast<size_t>(indice) >= moviles.size()) return "Error:No existe el movil";
    return Texto_Movil(*moviles[static_cast<size_t>(indice)]);
  }
  if (sub == "4" || sub == "5" || sub == "6" || sub == "7") {
    DString respuesta;
    modelo_.Peticion_Balizas_Externa(DString(argumento.c_str()), respuesta);
    if ((sub == "6" || sub == "7") && respuesta == "ok" && servicios_.Redibuja) servicios_.Redibuja();
    return respuesta.Text();
  }
  if (sub == "0" || sub == "1" || sub == "2") return "Error:Wrong Parameters";
  return "Error: command unknown:" + argumento;
}

std::string TInterfazProgramas::Baliza(char codigo, const std::string& argumento) {
  if (argumento.empty()) return kErrorParametros;
  const int tipo = codigo == 'M' ? 12 : codigo == 'N' ? 13 : 16;
  if (!modelo_.Comando_Balizas_Externo(tipo, DString(argumento.c_str())))
    return codigo == 'N' ? "G|Error:Not found" : kErrorParametros;
  if (servicios_.Redibuja) servicios_.Redibuja();
  return "A|";
}
