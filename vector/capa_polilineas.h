#pragma once
// Polyline layers. A layer (TCapaPolilineas, element kind 18) gives the
// polylines of one layer id a name, a style, display-scale limits, a shown
// switch and a symbol, and may hold sub-layers; a layer set
// (TCapasPolilineas, kind 31) is the ordered list of layers of one map, or the
// fixed levels of a polyline set.
//
// Two stored forms: the layer definition text ("<Layers>" blocks, one
// "LayerN=" line of 19 comma-separated fields per layer, sub-layer blocks
// four spaces deeper, CR LF line ends) and the binary layer block of the map
// files (version 1-14 records, sub-layer blocks nested from version 12).
// Readers bound the nesting and every count by the bytes that remain.
#include <cstdint>
#include <memory>

#include "core/containers.h"
#include "core/dstring.h"
#include "elements/elemento_gps.h"
#include "elements/polilinea_coords.h"

class TCapasPolilineas;
class TFicheroQJX;

class TCapaPolilineas : public TElementoGPS {
 public:
  // The deepest nesting of sub-layer blocks a reader follows.
  static constexpr int kProfundidadMaxima = 16;

  explicit TCapaPolilineas(TCapasPolilineas* conjunto = nullptr);
  ~TCapaPolilineas() override;

  int id = 9000;
  bool marcada = false;
  TEstiloPolilinea estilo;    // minimum width 1, pen 0, width in metres 0
  double mpp_minimo = 0.0;    // hidden below it (0: no limit)
  double mpp_maximo = 0.0;    // hidden above it (0: no limit)
  DString fichero_simbolo;
  float valor_1116 = 0.0f;
  uint8_t edicion = 0;
  bool de_niveles = false;    // a level layer: fixed
  uint8_t flag_1118 = 1;
  int32_t tipo_global = -1;
  int32_t num_polilineas = 0;  // counted when the polylines bind to their layers
  bool mostrar_subcapas = true;

  TCapasPolilineas* Subcapas() const { return subcapas_.get(); }
  // Replaces the sub-layers by a new empty set whose parent is this layer.
  TCapasPolilineas* Crea_Subcapas();
  bool Mostrada() const { return Es_Visible(); }
  void Pon_Mostrada(bool si) { Pon_Flag(kFlagVisible, si); }

  // Shown and within its limits at m metres per pixel, and so is every layer
  // above it.
  bool Visible_A_Escala(double m) const;
  // When visible at m: the style from fill opacity to width in metres and the
  // symbol go to `estilo_out`; true. False leaves it unchanged.
  bool Estilo_Visible(double m, TEstiloPolilinea& estilo_out) const;

  // One "LayerN=..." line; false when it holds no '=' or fewer than two fields.
  bool Lee_Linea(const DString& linea, const char* carpeta_simbolos);
  void Guarda_Binario(TFicheroQJX& f, int version) const;
  bool Lee_Binario(TFicheroQJX& f, int version, DString& error, const char* carpeta_simbolos, int profundidad = 0);
  // Loads the image the symbol file names (folder: the file is folder/name.bmp).
  void Carga_Simbolo(const char* carpeta);

  DString& Retorna_Nombre(DString& out) override;
  // Data fields 1101-1119 and 2319.
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override { return campo != 1115; }
  bool Asigna_Val_Campo(int campo, const TValCampo& valor) override;
  bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) override;
  int Num_Hijos() override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  void Marca_Modificado() override;
  int Permite_Edicion(int operacion) override { return operacion == 2 && !de_niveles ? 1 : 0; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Quita_Hijo(TElementoGPS* hijo) override;
  bool Mueve_Hijo(TElementoGPS* hijo, int desplazamiento) override;
  int Tipo_Hijos() override { return kTipoPolilinea; }
  uint32_t Operaciones() override { return de_niveles ? 0 : 5; }
  bool Tiene_Datos() override { return true; }

 private:
  std::unique_ptr<TCapasPolilineas> subcapas_;
};

class TCapasPolilineas : public TElementoGPS {
 public:
  static constexpr int kVersionBinaria = 14;
  static constexpr uint32_t kMaxCapas = 100000;

  explicit TCapasPolilineas(TElementoGPS* padre = nullptr, bool niveles = false);
  ~TCapasPolilineas() override;

  int Num_Capas() const { return capas_.Count(); }
  TCapaPolilineas* Capa(int i) const { return capas_.At(i); }
  bool De_Niveles() const { return niveles_; }
  // Takes the layer; its parent becomes this set; its position.
  int Anyade(TCapaPolilineas* capa);

  // Among the set's own layers (not the sub-layers); an id no layer has is
  // visible, its style unchanged.
  bool Estilo_Capa(double m, int id, TEstiloPolilinea& estilo) const;
  bool Capa_Visible(double m, int id) const;
  // Depth first, each layer's sub-layers right after it; null / 0 when none.
  TCapaPolilineas* Busca_Capa(int id) const;
  int Busca_Por_Nombre(const char* nombre) const;
  int Busca_o_Crea_Capa(const char* nombre, bool mostrada, double mpp_maximo, const uint32_t* color,
                        const uint32_t* color_2, float opacidad, int id);
  int Anyade_Capa(int id, bool mostrada, double mpp_maximo, const uint32_t* color, const uint32_t* color_2,
                  float opacidad);
  // The layer becomes marked and shown; every other one of the set and its
  // sub-sets unmarked.
  void Marca_Capa(TCapaPolilineas* capa);
  int Busca_Capa_Marcada(bool primera_si_ninguna, bool en_subcapas) const;
  bool Quita_Capa(TCapaPolilineas* capa);
  bool Borra_Capa(TCapaPolilineas* capa);

  // The layer definition text at indent n (2n spaces before the tags).
  void Guarda_Capas(TFicheroQJX& f, int n) const;
  void Lee_Capas(TFicheroQJX& f, const char* carpeta_simbolos);
  void Guarda_Binario(TFicheroQJX& f) const;
  bool Lee_Binario(TFicheroQJX& f, DString& error, const char* carpeta_simbolos, int profundidad = 0);

  // Every layer (then its sub-layers): number = id, text = name, object = layer.
  bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) override;
  void Vacia() override;
  DString& Retorna_Nombre(DString& out) override;
  DString& Retorna_Fichero_Guardar(DString& out) override;
  // To a ".qlay" path: the definition text, through a temporary file.
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) override;
  bool Lee(const char*, DString&, TMonitorProc*) override { return false; }
  // The binary layer block.
  bool Guarda_Stream(TFicheroQJX& f) override;
  bool Lee_Stream(TFicheroQJX& f) override;
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  int Permite_Edicion(int operacion) override { return operacion == 2 && !niveles_ ? 1 : 0; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Mueve_Hijo(TElementoGPS* hijo, int desplazamiento) override;
  int Num_Hijos() override { return capas_.Count(); }
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  bool Contiene(const TElementoGPS* elemento) override;
  bool Quita_Hijo(TElementoGPS* hijo) override;
  uint32_t Operaciones() override { return 5; }

 private:
  void Desmarca_Todas();
  bool Lee_Capas_Bloque(TFicheroQJX& f, const char* carpeta_simbolos, int profundidad);

  VectorP<TCapaPolilineas> capas_;
  bool niveles_ = false;
};
