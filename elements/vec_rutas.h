#pragma once
// TVecRutas: the open routes of the data model, element kind 28; it owns its
// routes and deletes them when emptied or destroyed.
// Threads: the user-interface thread.
#include "core/containers.h"
#include "elements/ruta.h"

class TVecRutas : public TElementoGPS {
 public:
  explicit TVecRutas(TElementoGPS* padre = nullptr);
  TVecRutas(const TVecRutas&) = delete;
  TVecRutas& operator=(const TVecRutas&) = delete;

  int Num_Rutas() const { return rutas_.Count(); }
  TRuta* Ruta(int i) const { return rutas_.At(i); }
  // Inserts a route (taken over; -1 appends). Its parent is left as it is: the
  // creator names the collection as the parent when it builds the route.
  int Anyade_Ruta(TRuta* ruta, int indice = -1) { return rutas_.Insert(ruta, indice); }

  // Takes the route out and deletes it; false when it is not here.
  bool Quita_Ruta(TRuta* ruta) {
    const int i = rutas_.IndexOf(ruta);
    if (i < 0) return false;
    rutas_.Delete(i);
    return true;
  }

  void Vacia() override { rutas_.RemoveAll(); }
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  // Takes the element out (not deleted); false when it is not here.
  bool Quita_Hijo(TElementoGPS* hijo) override {
    const int i = rutas_.IndexOf(dynamic_cast<TRuta*>(hijo));
    if (i < 0) return false;
    rutas_.Extract(i);
    return true;
  }
  int Num_Hijos() override { return rutas_.Count(); }
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  // A waypoint while at most one route is open; a track only when dropped.
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Anyade_Soltado(TElementoGPS*) override { return false; }
  int Tipo_Hijos() override { return kTipoRuta; }
  uint32_t Operaciones() override { return 4; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;

 private:
  VectorP<TRuta> rutas_{10, 10, true};
};
