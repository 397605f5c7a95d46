#pragma once
// TVecVuelos: the open tracks of the data model, element kind 26; it owns its
// tracks and deletes them when emptied or destroyed. It does not check names:
// callers look for an open file with Busca before adding it again. Its fields add
// up its tracks (count, points, length, climb and descent).
// Threads: the user-interface thread; the live track, which a worker appends to,
// is read under its own lock by the track operations used here.
#include "core/containers.h"
#include "core/temps.h"
#include "tracks/vol_gps.h"

class TVecVuelos : public TElementoGPS {
 public:
  explicit TVecVuelos(TElementoGPS* padre = nullptr);
  TVecVuelos(const TVecVuelos&) = delete;
  TVecVuelos& operator=(const TVecVuelos&) = delete;

  int Num_Tracks() const { return tracks_.Count(); }
  TVolGPS* Track(int i) const { return tracks_.At(i); }
  // Inserts a track (taken over; -1 appends); the collection becomes its parent.
  int Anyade_Track(TVolGPS* track, int indice = -1);
  // Index of the first track whose file name equals `fichero` ignoring case; -1.
  // Each name is read under its track's file lock, which a save renaming it holds.
  int Busca(const char* fichero) const;
  // The earliest start of the tracks that have points; with none, the first
  // track's start; unset when the collection is empty.
  TTemps Hora_Inicio() const;

  void Vacia() override { tracks_.RemoveAll(); }
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  // Takes the element out (not deleted); false when it is not here.
  bool Quita_Hijo(TElementoGPS* hijo) override {
    const int i = tracks_.IndexOf(dynamic_cast<TVolGPS*>(hijo));
    if (i < 0) return false;
    tracks_.Extract(i);
    return true;
  }
  int Num_Hijos() override { return tracks_.Count(); }
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Tiene_Datos() override { return tracks_.Count() > 0; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Anyade_Soltado(TElementoGPS*) override { return false; }
  int Tipo_Hijos() override { return kTipoTrack; }
  // Bit 2 only, as every collection of the data model.
  static constexpr uint32_t kOperacionesColeccion = 0x04;
  uint32_t Operaciones() override { return kOperacionesColeccion; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;

 private:
  VectorP<TVolGPS> tracks_{40, 40, true};
};
