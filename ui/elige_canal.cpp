/*
 * Switches source 2 on or off: a running one is toggled off at once, while a start reaches the
 * toggle only after a server is named, the channel list has come down, a channel is picked and the
 * protocol has taken its identifier.
 */
#include "ui/elige_canal.h"

#include "app/canales_broadcast.h"
#include "app/visor_base.h"
#include "devices/lista_protocolos.h"
#include "devices/protocolo_vtr.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"

void Elige_Canal(TVisor_Tarvolin_Comun& visor, const char* autoridades) {
  if (visor.Flota.Fuente_Activa(2)) {
    Conmuta_Broadcast(visor);
    visor.Actualiza_Interfaz();
    return;
  }
  if (!Servidor_Seguimiento_Nombrado(visor, false)) return;
  const DString titulo = LanguageText("ZarerADE", 1);
  Vector<DString> ids, nombres;
  DString error;
  if (!Descarga_Canales(ids, nombres, error, autoridades)) {
    visor.Mensaje(error, titulo, kMensajeError);
    return;
  }
  if (nombres.Count() == 0) return;
  // The answer is a position in nombres that is used on ids too, so the two vectors must stay in
  // step; a negative one leaves with nothing started.
  const int i = Dialogo_Elige_Lista(nombres, Texto_Dialogo("DaviriRev", 128).c_str(), titulo.Text(), -1);
  if (i < 0) return;
  TProtocolo_VTR_Broadcast* broadcast = ListaProtocolos().Broadcast();
  // An identifier the protocol refuses (too long, control bytes) starts nothing.
  if (broadcast == nullptr || !broadcast->Fija_Canal(ids[i].Text())) {
    visor.Mensaje(LanguageText("ZarerADE", 302), titulo, kMensajeError);
    return;
  }
  Config().CambioMapa_MovingMap.Set(0);
  Config().Usar_Linea_Proa.Set(false);
  Conmuta_Broadcast(visor);
  visor.Actualiza_Interfaz();
}
