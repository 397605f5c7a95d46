// The data model's application-wide data fields: free memory, battery, the GPS
// protocol's texts, zoom and scale, the fleet's fields and the tapped position's.
#include "app/datos_tarvolin.h"
#include "devices/lista_protocolos.h"
#include "elements/valcampo.h"
#include "geodesy/coord_texto.h"
#include "platform/memory_status.h"
#include "platform/power_status.h"

namespace {

// The relief altitude asked at the tapped position, and the lowest one shown.
constexpr double kSinAlturaCursor = -20000.0;
constexpr double kAlturaMinimaCursor = -1000.0;

}  // namespace

bool TDatos_Tarvolin::Memoria_Libre(uint64_t& bytes) {
  platform::PhysicalMemory m;
  if (!platform::QueryPhysicalMemory(m)) return false;
  bytes = m.available;
  return true;
}

bool TDatos_Tarvolin::Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool con_unidad) {
  valor.texto.Clear();
  switch (campo) {
    case 80: {
      uint64_t bytes = 0;
      if (Memoria_Libre(bytes)) {
        valor.valor = static_cast<double>(bytes / 1024);
        valor.texto.Format("%llu Kb", static_cast<unsigned long long>(bytes / 1024));
      }
      return true;
    }
    case 98: {
      platform::PowerStatus estado;
      // An unknown battery shows nothing rather than the unknown marker.
      if (platform::QueryPowerStatus(estado, carpeta_energia.Text()) &&
          estado.batteryPercent != platform::PowerStatus::kUnknown) {
        const bool red = estado.acLine == 1;
        valor.valor = red ? -estado.batteryPercent : estado.batteryPercent;
        valor.texto.Format("%s%d%%", red ? "AC " : "", estado.batteryPercent);
      }
      return true;
    }
    case 603:
    case 604:
      if (const TProtocolo* p = ListaProtocolos().Protocolo_Actual()) {
        DString linea, no_entendida;
        p->Ultimas_Lineas(linea, no_entendida);
        valor.texto = campo == 603 ? no_entendida : linea;
      }
      return true;
    case 824:
    case 838:
      Coleccion_Mapas.Retorna_Val_Campo_Global(campo, valor, false, con_unidad);
      return true;
    case 1502:
      valor.valor = Retorna_Zoom();
      valor.texto.AppendDouble(valor.valor * 100.0);
      valor.texto += "%";
      return true;
    case 1503:
      valor.valor = Retorna_Escala();
      valor.texto.AppendDouble(valor.valor);
      return true;
    default:
      if (!Flota.Retorna_Val_Campo_Global(campo, valor, false, con_unidad)) Campo_Cursor(campo, valor, con_unidad);
      return true;
  }
}

// What the fleet does not answer of the tapped position: its text (0, 19) and
// the relief's altitude there (23, 41).
void TDatos_Tarvolin::Campo_Cursor(int campo, TValCampo& valor, bool con_unidad) {
  switch (campo) {
    case 0:
    case 19:
      if (Posicion_Cursor.Definida()) Texto(Posicion_Cursor, valor.texto, false);
      break;
    case 23:
    case 41: {
      const double altura = Retorna_Altura_DEM(Posicion_Cursor).value_or(kSinAlturaCursor);
      if (altura > kAlturaMinimaCursor) {
        valor.valor = altura;
        FormatFieldValue(campo, valor, false, con_unidad);
      }
      break;
    }
    default:
      break;
  }
}
