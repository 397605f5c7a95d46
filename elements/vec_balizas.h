#pragma once
// TVecBalizas: the open waypoint files of the data model, element kind 27; it
// owns its sets and deletes them when emptied or destroyed. It does not check
// names: callers look for an open file with Busca before adding it again.
// Threads: the user-interface thread.
#include "core/containers.h"
#include "elements/balizas.h"

class TVecBalizas : public TElementoGPS {
 public:
  explicit TVecBalizas(TElementoGPS* padre = nullptr);
  TVecBalizas(const TVecBalizas&) = delete;
  TVecBalizas& operator=(const TVecBalizas&) = delete;

  int Num_Balizas() const { return sets_.Count(); }
  TBalizas* Balizas(int i) const { return sets_.At(i); }
  // Appends a set (taken over; index -1 at the end); the collection becomes its parent.
  int Anyade_Balizas(TBalizas* set, int indice = -1);
  // Index of the first set whose file name equals `fichero` ignoring case; -1.
  int Busca(const char* fichero) const;

  void Vacia() override { sets_.RemoveAll(); }
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  // 0 when empty or holding one unnamed set, else 1.
  int Num_Hijos() override;
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int) override { return true; }
  bool Mueve_Hijo(TElementoGPS*, int) override { return false; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Anyade_Soltado(TElementoGPS*) override { return false; }
  // Removes the set without deleting it; true when it was there.
  bool Quita_Hijo(TElementoGPS* hijo) override;
  int Tipo_Hijos() override { return kTipoBalizas; }
  uint32_t Operaciones() override { return 4; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override;

 private:
  VectorP<TBalizas> sets_{10, 10, true};
};

// Index of the first element of a list whose file name equals `fichero`
// ignoring case; -1 when none.
template <class T>
int Busca_Por_Fichero(const VectorI<T>& lista, const char* fichero) {
  const DString buscado(fichero);
  for (int i = 0; i < lista.Count(); ++i)
    if (lista.At(i)->Nombre().EqualsNoCase(buscado)) return i;
  return -1;
}
