#pragma once
// TListaProtocolos: the one list of protocols, one object per class, in the order
// they are offered to the user; a protocol's position is the index a saved port
// configuration stores. Filled once at start-up, emptied at exit.
#include "core/containers.h"
#include "devices/protocolo.h"
#include "services/config_puertos.h"

class TProtocolo_VTR_Broadcast;

class TListaProtocolos : public ProtocolNameSource {
 public:
  TListaProtocolos() = default;
  ~TListaProtocolos() override;
  TListaProtocolos(const TListaProtocolos&) = delete;
  TListaProtocolos& operator=(const TListaProtocolos&) = delete;

  // Builds one protocol of each class in display order; nothing when the list is
  // already filled. The list then names the protocols of the saved connections.
  void FillProtocolList();
  // Deletes every protocol.
  void Vacia();

  // The index of the first protocol of that display name (ignoring case), or -1.
  int Indice_Protocolo(const char* nombre) const;
  bool Existe_Protocolo(const char* nombre) const { return Indice_Protocolo(nombre) >= 0; }
  // The protocol of saved connection `config`: the one its protocol name names,
  // else its stored index; the automatic one (index 0) when that is not in the list.
  // Null only when the list is empty.
  TProtocolo* Protocolo_Puerto(int config) const;
  // The protocol of the main GPS source (connection 0).
  TProtocolo* Protocolo_Actual() const { return Protocolo_Puerto(0); }
  // The same for a connection record given directly.
  TProtocolo* Protocolo_Config(const TConfigPuerto& config) const;

  int Count() const { return lista_.Count(); }
  TProtocolo* At(int i) const { return lista_.At(i); }
  DString Name(int index) const override { return lista_.At(index)->name; }
  // The protocol through which the viewer sets the broadcast channel.
  TProtocolo_VTR_Broadcast* Broadcast() const { return broadcast_; }

 private:
  VectorP<TProtocolo> lista_{5, 5, true};
  TProtocolo_VTR_Broadcast* broadcast_ = nullptr;
};

// The process's protocol list (empty until FillProtocolList).
TListaProtocolos& ListaProtocolos();
