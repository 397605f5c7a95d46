#include "devices/lista_protocolos.h"

#include "devices/protocolo_vtr.h"
#include "devices/protocolos.h"
#include "services/config.h"

TListaProtocolos::~TListaProtocolos() { Vacia(); }

void TListaProtocolos::FillProtocolList() {
  if (lista_.Count() > 0) return;
  // Display order: a saved connection stores the position.
  TProtocolo* const protocolos[] = {
      new TProtocoloGlobal(),        new TProtocoloGarmin(),          new TProtocoloMLR(),
      new TProtocoloMagellan(),      new TProtocoloNMEA(),            new TProtocolo_Sirf(),
      new TProtocolo_MuzzyLogger(),  new TProtocolo_Tracklogger(),    new TProtocoloTOP(),
      new TProtocoloTOP_Rapido(),    new TProtocoloAircotec_XC_MXP(), new TProtocolo_Log_It(),
      new TProtocolo_Renschler(),    new TProtocoloGalileo(),         new TProtocoloFlytech5030(),
      new TProtocoloGraviter(),      new TProtocolo_APRS(),           new TProtocolo_MLR_Nmea(),
      new TProtocolo_Kenwood_Nmea(), new TProtocolo_VTR(),            new TProtocolo_VTR_Broadcast()};
  for (TProtocolo* p : protocolos) lista_.Insert(p, -1);
  broadcast_ = static_cast<TProtocolo_VTR_Broadcast*>(protocolos[20]);
  InstallProtocolNames(this);
}

void TListaProtocolos::Vacia() {
  if (lista_.Count() == 0) return;
  InstallProtocolNames(nullptr);
  broadcast_ = nullptr;
  lista_.RemoveAll();
}

int TListaProtocolos::Indice_Protocolo(const char* nombre) const {
  for (int i = 0; i < lista_.Count(); ++i)
    if (lista_.At(i)->name.EqualsNoCase(nombre)) return i;
  return -1;
}

TProtocolo* TListaProtocolos::Protocolo_Config(const TConfigPuerto& config) const {
  if (lista_.Count() == 0) return nullptr;
  const int i = config.nombre_protocolo.IsEmpty() ? config.indice_protocolo
                                                  : Indice_Protocolo(config.nombre_protocolo.Text());
  return lista_.At(i >= 0 && i < lista_.Count() ? i : 0);
}

TProtocolo* TListaProtocolos::Protocolo_Puerto(int config) const {
  const TConfigPuertos& puertos = Config().Puertos;
  if (puertos.Existe(config)) return Protocolo_Config(puertos.At(config));
  return lista_.Count() > 0 ? lista_.At(0) : nullptr;
}

TListaProtocolos& ListaProtocolos() {
  static TListaProtocolos lista;
  return lista;
}
