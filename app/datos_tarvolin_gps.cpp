// The data model's GPS device commands (uploads and identification through the
// transfer dialog), the switch of the GPS sources, and its messages and main window.
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "devices/ordenes_gps.h"
#include "platform/evento_gps.h"
#include "services/idioma.h"

namespace {

// The numbers a device stores routes under.
constexpr long kPrimeraRuta = 1;
constexpr long kUltimaRuta = 20;

// Without '&' (the accelerator marks of a caption shown as a prompt).
DString Sin_Ampersand(const DString& texto) {
  DString limpio;
  for (const char* c = texto.Text(); *c != '\0'; ++c)
    if (*c != '&') limpio += *c;
  return limpio;
}

// The whole text as a route number; false for anything else.
bool Numero_Ruta(const DString& texto, long& numero) {
  const char* t = texto.Text();
  char* fin = nullptr;
  errno = 0;
  numero = std::strtol(t, &fin, 10);
  return fin != t && *fin == '\0' && errno == 0;
}

}  // namespace

void TDatos_Tarvolin::Asigna_Ventana(std::shared_ptr<platform::UiQueue> cola, platform::WinHandle ventana) {
  Ventana = ventana;
  Evento = std::make_shared<TEventoGPShWin>(std::move(cola), ventana);
}

// Asks whether to send every element (question `pregunta` of "Comunicaciones");
// No shows the entry after it. True on Yes.
bool TDatos_Tarvolin::Envia_Todos(int pregunta) {
  const int r = Muestra_Mensaje(LanguageText("Comunicaciones", pregunta), LanguageText("ZarerADE", 1),
                                mensaje::kSiNoCancelar | mensaje::kIconoPregunta);
  if (r == mensaje::kNo)
    Muestra_Mensaje(LanguageText("Comunicaciones", pregunta + 1), LanguageText("ZarerADE", 1),
                    mensaje::kIconoInformacion);
  return r != mensaje::kCancelar && r != mensaje::kNo;
}

void TDatos_Tarvolin::Envia_Balizas() {
  TBalizas* set = Retorna_Balizas_Actual();
  if (set->Num_Balizas() == 0) {
    Muestra_Mensaje(LanguageText("Balizas", 1), LanguageText("ZarerADE", 1), mensaje::kIconoError);
    return;
  }
  Orden_Envia_Balizas(Ventana, *set, 0);
}

void TDatos_Tarvolin::Envia_Tracks() {
  const std::vector<TVolGPS*> abiertos = Tracks_Abiertos();
  if (abiertos.empty()) {
    Avisa_No_Se_Puede("There is no open track to upload.");
    return;
  }
  if (abiertos.size() > 1 && !Envia_Todos(45)) return;
  VectorI<TVolGPS> tracks(static_cast<int>(abiertos.size()), 10, false);
  for (TVolGPS* track : abiertos) tracks.Insert(track);
  Orden_Envia_Tracks(Ventana, tracks);
}

// Every protocol of the program stores routes under a number: it is asked first.
void TDatos_Tarvolin::Envia_Ruta(TRuta& ruta) {
  DString texto;
  if (ruta.numero_ruta > 0) texto.AppendInt(static_cast<int>(ruta.numero_ruta));
  if (!ficheros_->Pide_Texto(Sin_Ampersand(LanguageText("Rutas", 4)), LanguageText("Rutas", 8), texto)) return;
  long numero = 0;
  if (!Numero_Ruta(texto, numero) || numero < kPrimeraRuta || numero > kUltimaRuta) {
    Muestra_Mensaje(LanguageText("Rutas", 31), LanguageText("ZarerADE", 1), mensaje::kIconoError);
    return;
  }
  ruta.numero_ruta = static_cast<uint8_t>(numero);
  Orden_Envia_Rutas(Ventana, ruta);
}

void TDatos_Tarvolin::Envia_Rutas() {
  const int n = Coleccion_Rutas.Num_Rutas();
  if (n == 0) {
    Avisa_No_Se_Puede("There is no open route to upload.");
    return;
  }
  if (n > 1 && !Envia_Todos(14)) return;
  for (int i = 0; i < n; ++i) Envia_Ruta(*Coleccion_Rutas.Ruta(i));
}

void TDatos_Tarvolin::Identifica_GPS() {
  DString identificacion, otro, numero_serie, extra;
  if (!Orden_Identifica(Ventana, identificacion, otro, numero_serie, extra)) return;
  Muestra_Mensaje(identificacion + "\r\n SN:" + numero_serie + "\r\n" + otro + "\r\n" + extra,
                  LanguageText("ZarerADE", 4), 0);
}

void TDatos_Tarvolin::Activa_Fuente_GPS(bool multi, bool sin_prueba, int fuente) {
  if (!Flota.Fuente_Activa(fuente) && (sin_prueba || !multi || Orden_Envia_Punto(Ventana, fuente))) {
    Flota.Arranca_Fuente(multi ? fuente : -1, Evento);
    return;
  }
  Flota.Borra_Moviles_Fuente(fuente);
}
