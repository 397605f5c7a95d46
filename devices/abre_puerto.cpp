/*
 * Turns a saved connection into an open port with a protocol connected on it, either on one chosen
 * port or by searching the listed serial ports. The public entry points share one attempt routine,
 * which opens the port through AbrePuertoCOM and Abre_Puerto and then lets the protocol connect.
 * Failures travel in two ways, as a 0 with the error filled or as a thrown TErrorPr, and the
 * searches turn both into a move to the next port. A search disconnects the protocol and closes
 * the port before it goes on, because an attempt on a port that is still open would keep using the
 * old device.
 */
#include "devices/abre_puerto.h"

#include <memory>
#include <string>

#include "devices/evento_gps.h"
#include "devices/lista_puertos_serie.h"
#include "devices/puerto_com.h"
#include "platform/gui_types.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/idioma.h"

namespace {

constexpr const char* kSinUSB = "This protocol does not admit USB connections. Try a serial COM port connection.";

// "Error opening the port" and the device of port `numero`: the record's own
// path for PUERTO_RUTA, the device at that number, "COM" + (n + 1) when none is.
DString TextoPuerto(int numero, const TConfigPuerto& config) {
  DString nombre;
  if (numero == PUERTO_RUTA) {
    nombre = config.dispositivo;
  } else if (const std::string ruta = platform::SerialDevicePath(numero); !ruta.empty()) {
    nombre = ruta.c_str();
  } else {
    nombre = "COM";
    nombre.AppendInt(numero + 1);
  }
  return FormatLanguageText(LanguageText("Comunicaciones", 5).Text(), nombre.Text());
}

// One attempt on port `numero`: open, then connect. 1 connected (or opened when
// `conecta` is 0); 0 with `error` filled. Throws what the protocol throws.
int Intenta(TEventoGPS* evento, DString& identificacion, const TCancelacion& cancel, void* contexto, int orden,
            const TConfigPuerto& config, TProtocolo& protocolo, TPuertoCom& puerto, int conecta, int baudios,
            int numero, int acepta_sin_respuesta, DString& t2, DString& t3, DString& t4, TErrorPr& error) {
  // A protocol that is not a continuous source gets no port opened here: only the number is
  // recorded, and ConectaP receives the port object as it is.
  if (protocolo.Es_Fuente_Continua() == 0) {
    puerto.numero_puerto = numero;
  } else if (!AbrePuertoCOM(baudios, numero, puerto, config.baudios, error, config)) {
    return 0;
  }
  if (conecta == 0) return 1;
  // Cleared first so that a name left by an earlier attempt cannot pass the empty test below.
  identificacion.Clear();
  const int r = protocolo.ConectaP(evento, puerto, identificacion, cancel, contexto, orden, t2, t3, t4,
                                   acepta_sin_respuesta, error);
  if (r == 0) return 0;
  // ConectaP may succeed without a name. That is enough for a port the user chose, but a search
  // needs proof that a receiver is there, so it counts as a failure.
  if (identificacion.IsEmpty() && acepta_sin_respuesta == 0) {
    error = TErrorPr(TErrorPr::kFailed, TextoPuerto(numero, config).Text());
    return 0;
  }
  puerto.identificacion = identificacion;
  return 1;
}

// The search's announcement of the device it tries, by its path; the message
// owns its text.
void Anuncia(TEventoGPS* evento, int numero) {
  const DString texto =
      FormatLanguageText(LanguageText("Comunicaciones", 12).Text(), Nombre_Puerto_Serie(numero).Text());
  Envia_Texto(evento, MSG_COMM_AUTODETECCION, texto.Text());
}

// The rate a connection opens at: the protocol's forced one, else the
// configured one, else 4800.
int Baudios_Conexion(TProtocolo& protocolo, TPuertoCom& puerto, int orden, const TConfigPuerto& config) {
  // -1 means "not set" at both levels: forced -1 and configured 9600 gives 9600, both -1 gives
  // 4800.
  int baudios = protocolo.Baudios_Forzados(&puerto, orden);
  if (baudios == -1) baudios = config.baudios;
  if (baudios == -1) baudios = 4800;
  return baudios;
}

}  // namespace

bool Puerto_Buscable(int numero) {
  const std::string ruta = platform::SerialDevicePath(numero);
  if (ruta.empty()) return false;
  const std::string patrones = Config().Comm_Search_Ports.Get().Text();
  bool permitido = false;
  // Walks the patterns between semicolons. With "a;b", i = 0 gives "a", i = 2 gives "b" and i = 4
  // ends the loop. Empty patterns match nothing, so a blank setting allows no port.
  for (size_t i = 0; i <= patrones.size() && !permitido;) {
    size_t fin = patrones.find(';', i);
    if (fin == std::string::npos) fin = patrones.size();
    const std::string patron = patrones.substr(i, fin - i);
    permitido = !patron.empty() && platform::WildcardMatch(patron.c_str(), ruta.c_str());
    i = fin + 1;
  }
  return permitido && !platform::SerialDeviceHeldElsewhere(ruta);
}

int Abre_Puerto(TPuertoCom& puerto, int baudios, int numero, int baudios_config, const TConfigPuerto& config) {
  puerto.numero_puerto = numero;
  if (numero == PUERTO_USB) return 1;
  puerto.baudios_config = baudios_config;
  // A port already open is kept as it is: the new rate, the configuration copy and the auxiliary
  // ports below are not applied. Callers that want another device must close the port first.
  if (puerto.IsOpen()) return 1;
  try {
    const bool abierto = numero == PUERTO_RUTA ? puerto.Open_Device(config.dispositivo.Text(), baudios, true)
                                               : puerto.Open(numero, baudios, true);
    if (!abierto) return 0;
    puerto.SetReadInterval(static_cast<unsigned>(Config().Comm_Timeout_Chars2.Value()));
  } catch (const TXErrorRScom& e) {
    // The serial layer's exception becomes a TErrorPr, the only type that AbrePuertoCOM and the
    // searches catch.
    DString texto;
    e.Texto(texto);
    LanzaError(TErrorPr::kFailed, texto.Text());
  }
  // From here the main port is open. State left from an earlier connection, the auxiliary ports
  // and unread input, is dropped before the new auxiliaries are opened.
  puerto.config.Copia(config);
  puerto.aux_entrada.reset();
  puerto.aux_salida.reset();
  puerto.lector_nmea.Vacia();
  if (config.puerto_aux1 >= 0) {
    auto aux = std::make_unique<TRscombase>();
    if (!aux->Open(config.puerto_aux1, baudios, false)) LanzaError(TErrorPr::kFailed, "Error opening auxiliar IN COM port");
    puerto.aux_entrada = std::move(aux);
  }
  if (config.puerto_aux2 >= 0) {
    auto aux = std::make_unique<TRscombase>();
    if (aux->Open(config.puerto_aux2, baudios, false)) puerto.aux_salida = std::move(aux);
  }
  return 1;
}

int AbrePuertoCOM(int baudios, int numero, TPuertoCom& puerto, int baudios_config, TErrorPr& error,
                  const TConfigPuerto& config) {
  try {
    if (Abre_Puerto(puerto, baudios, numero, baudios_config, config) != 0) return 1;
  } catch (const TErrorPr& e) {
    // The device text replaces the thrown message, which is kept in brackets, and the failure
    // stays an exception; only a plain 0 from Abre_Puerto is reported through `error`.
    DString texto = TextoPuerto(numero, config);
    if (!e.message.IsEmpty()) {
      texto += " (";
      texto += e.message;
      texto += ")";
    }
    LanzaError(TErrorPr::kFailed, texto.Text());
  }
  error = TErrorPr(TErrorPr::kFailed, TextoPuerto(numero, config).Text());
  return 0;
}

int AbrePuertoGPS(TEventoGPS* evento, DString& identificacion, const TCancelacion& cancel, void* contexto, int orden,
                  TConfigPuerto& config, TProtocolo& protocolo, TPuertoCom& puerto, int conecta, DString& texto2,
                  DString& texto3, DString& texto4, TErrorPr& error) {
  const bool busca = config.puerto == PUERTO_POR_NOMBRE;
  int numero = config.puerto;
  int acepta_sin_respuesta = 1;
  ListaPuertosSerie& lista = Lista_Puertos_Serie();
  if (busca) {
    lista.Actualiza();
    numero = lista.Busca(config.puerto_actual);
    // The port found last time may now hold another device, so it too must identify itself.
    if (numero >= 0) acepta_sin_respuesta = 0;
    conecta = 1;
  }
  const int baudios = Baudios_Conexion(protocolo, puerto, orden, config);
  if (numero == PUERTO_USB && protocolo.Admite_USB() == 0) {
    error = TErrorPr(TErrorPr::kNotOffered, kSinUSB);
    protocolo.Desconecta();
    return 0;
  }
  // Ports already tried in this round with nothing answering: a round that tried
  // them all and found none searchable stops.
  int intentos_vacios = 0;
  // One port per pass. A chosen port gets a single pass; a search keeps going round while some
  // listed port is searchable, until one answers or the user cancels.
  for (;;) {
    if (!busca || Puerto_Buscable(numero)) {
      if (busca) Anuncia(evento, numero);
      try {
        if (Intenta(evento, identificacion, cancel, contexto, orden, config, protocolo, puerto, conecta, baudios, numero,
                    acepta_sin_respuesta, texto2, texto3, texto4, error) != 0) {
          if (busca) config.puerto_actual = numero;
          return 1;
        }
      } catch (const TErrorPr& e) {
        protocolo.Desconecta();
        // For a chosen port, or after a cancel, the protocol's own exception reaches the caller;
        // otherwise the search treats it as "not this port".
        if (!busca || cancel.load() != 0) throw;
        error = e;
      }
      // Only skips in a row count: with 3 listed ports, the fourth consecutive skip ends the
      // search.
      intentos_vacios = 0;
    } else if (++intentos_vacios > lista.Count()) {
      error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 63).Text());
      return 0;
    }
    protocolo.Desconecta();
    if (!busca) return 0;
    // Needed before the next number is tried, as Abre_Puerto returns at once on an open port.
    puerto.Cierra_Puerto();
    if (cancel.load() != 0) {
      error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text());
      return 0;
    }
    const int siguiente = lista.Siguiente(numero);
    if (lista.Count() == 0) {
      error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 63).Text());
      return 0;
    }
    numero = siguiente;
    acepta_sin_respuesta = 0;
  }
}

int Busca_Receptor(TEventoGPS* evento, DString& identificacion, const TCancelacion& cancel, int orden,
                   const TConfigPuerto& config, TProtocolo& protocolo, TPuertoCom& puerto, int desde,
                   TErrorPr& error) {
  ListaPuertosSerie& lista = Lista_Puertos_Serie();
  lista.Actualiza();
  const int baudios = Baudios_Conexion(protocolo, puerto, orden, config);
  DString t2, t3, t4, probados;
  int numero = lista.Busca(desde);
  // Count() passes make one round, and skipped ports use up a pass too. `config` is not changed
  // here; the number of the port that answered is left in puerto.numero_puerto.
  for (int i = 0; i < lista.Count() && cancel.load() == 0; ++i, numero = lista.Siguiente(numero)) {
    if (!Puerto_Buscable(numero)) continue;
    if (!probados.IsEmpty()) probados += ", ";
    probados += Nombre_Puerto_Serie(numero);
    Anuncia(evento, numero);
    try {
      if (Intenta(evento, identificacion, cancel, nullptr, orden, config, protocolo, puerto, 1, baudios, numero, 0, t2,
                  t3, t4, error) != 0)
        return 1;
    } catch (const TErrorPr&) {
      // Not a receiver of this protocol, or not one that answers: the next.
    }
    protocolo.Desconecta();
    puerto.Cierra_Puerto();
  }
  error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 63).Text(), probados.Text());
  return 0;
}
