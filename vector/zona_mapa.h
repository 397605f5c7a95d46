#pragma once
// TZonaMapa: the vector map whose data live in the program's own zone file
// format (extensions "ZNA" and "MPV", one format), element kind 10. It holds a
// polyline set with its layers and levels, a geographic extent, a projection,
// a label scale and a few header values it carries unchanged.
//
// The zone file (zona_fichero.cpp): an int32 version (1-25; the writer writes
// 25), a header whose fields depend on the version, then the polygons
// section, plain or, from version 4, zlib-compressed with its two lengths
// stored through a fixed transform. Readers bound every count and length by
// the bytes that remain, and a polyline's points by the one block that holds
// them; memory that runs out while reading is an error text, never a fatal
// error. The writer saves through a temporary file that replaces the old one
// only after a complete write.
//
// Threads: loaded, edited and saved on one thread; the file object has its
// own lock so that other readers of the same file can share it.
#include <cstdint>
#include <memory>
#include <optional>

#include "geodesy/rect_proy.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial_base.h"

class TFicheroQJX;

class TZonaMapa : public TMapaVectorialBase {
 public:
  // The newest version, the one the writer writes.
  static constexpr int kVersion = 25;
  // From this many polylines the section is written plain.
  static constexpr int kPolilineasSinComprimir = 100000;
  // The file marker of versions 17 and later.
  static constexpr int32_t kMarca = 0x315A4E41;
  // The owner text's scrambler: a format detail, not protection.
  static constexpr const char* kMetodoCifrado = "jwiyw96";
  // Data field of the display flag.
  static constexpr int kCampoPresentacion = 819;

  explicit TZonaMapa(TElementoGPS* padre = nullptr, uint8_t tipo = kTipoZonaMapa);
  ~TZonaMapa() override;

  TCjtoPolilineasCoords& Polilineas() { return cjto_; }
  const TRectProy& Extension() const { return extension_; }
  TPolilineaVectorial& Borde() { return borde_; }
  bool Marca_Extra() const { return marca_extra_; }
  const std::string& Bloque_Extra() const { return bloque_extra_; }
  bool Presentacion() const { return presentacion_; }
  double Inversa_Escala_Etiquetas() const { return inversa_escala_; }

  // ---- The zone file ----
  // The file's version into `version`; false (error set) when it cannot be
  // opened or is newer than this program.
  bool Abre_ZNA(TFicheroQJX& f, const char* fichero, int& version, DString& error);
  bool Lee_Cabecera_ZNA(TFicheroQJX& f, int version, DString& error, bool& geograficas);
  bool Lee_Cuerpo_ZNA(TFicheroQJX& f, int version, bool geograficas, DString& error, TMonitorProc* monitor);
  // The whole load: empty, open, header, section, datum conversion, rectangles.
  bool Lee_ZNA(const char* fichero, DString& error, TMonitorProc* monitor);
  // The header of a ZNA or MPV file (a version-1 file is read whole).
  bool Lee_Solo_Cabecera_ZNA(const char* fichero, DString& error);
  bool Escribe_Cuerpo_ZNA(TFicheroQJX& f, bool geograficas, int version, TMonitorProc* monitor, DString& error);
  // The whole save, through a temporary file: a failed or cancelled save
  // leaves the old file as it was.
  bool Escribe_ZNA(const char* fichero, DString& error, TMonitorProc* monitor);

  // ---- Element operations ----
  void Dibuja(IDCcoord* vista, int flags) override;
  // Draws polyline `indice` highlighted (flag bit 0).
  void Dibuja_Polilinea(IDCcoord* vista, int flags, int indice);
  DString& Retorna_Descripcion(DString& out) override;
  // The description of polyline `indice`.
  DString& Descripcion_Polilinea(DString& out, int indice);
  void Vacia() override;
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) override;
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor) override;
  DString& Retorna_Fichero_Guardar(DString& out) override;
  void Cambia_Datum(int datum_de, int datum_a) override;
  // 819 display flag, 821 polylines, 822 vertices.
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  int Num_Hijos() override { return 1; }
  bool Se_Puede_Guardar() override;
  bool Es_Formato_Exportacion(const char* fichero) override;
  bool Es_Campo_Editable(int campo) override;
  bool Asigna_Val_Campo(int campo, const TValCampo& valor) override;
  bool Contiene(const TElementoGPS* elemento) override;
  void Marca_Modificado() override;
  bool Esta_Modificado() override;
  bool Anyade_Soltado(TElementoGPS* item) override;

  // ---- Vector-map operations ----
  bool Lee_Borde(const char* fichero, DString& error, TMonitorProc* monitor, TPolilineaCoords* borde,
                 bool solo_cabecera) override;
  bool Dibuja_Polilineas(IDCcoord& vista, int pasada) override;
  TCapasPolilineas* Retorna_Capas() override { return &cjto_.Capas(); }
  TCapasPolilineas* Retorna_Niveles() override;
  double Escala_Etiquetas() override;
  TProyeccion* Proyeccion_Mapa() override { return &cjto_.Proyeccion(); }
  using TMapaVectorialBase::Memoria_Estimada;
  int64_t Memoria_Estimada(bool recuenta) override;
  bool Es_Vacio_Mapa() override { return cjto_.Num_Polilineas() == 0; }
  void Pon_Escala_Etiquetas(double metros_pixel) override;
  bool Es_Mapa_Autonomo() override { return true; }
  bool Tiene_Escala_Etiquetas() override { return inversa_escala_ > 1e-6; }
  bool Identifica_Elemento(const TPuntoCoord& posicion, double tolerancia, double mpp, TDireccion& direccion,
                           const TProyeccion* proyeccion) override;
  bool Busca_Punto_Kilometrico(const TDireccion& consulta, VectorP<TDireccion>& resultado) override;
  void Cambia_Proyeccion(const TProyeccion& proyeccion) override;
  // identificacion: the polyline's index; otro_1 the insertion index, otro_2
  // the segment.
  void Polilinea_Cercana(const TPuntoCoord& posicion, int64_t& identificacion, double& vertice, int& otro_1,
                         int& otro_2, double escala) override;
  void Calcula_Rects() override;

 protected:
  TRectProy& Extension_Editable() { return extension_; }

 private:
  bool Lee_Seccion(TFicheroQJX& f, int version, bool geograficas, DString& error, TMonitorProc* monitor);
  bool Escribe_Cabecera(TFicheroQJX& f, DString& error);
  bool Escribe_Seccion(TFicheroQJX& f, TMonitorProc* monitor, DString& error);
  // Reads a border record into the border polyline and drops it again: the
  // stored border is not kept.
  bool Salta_Borde(TFicheroQJX& f, bool geograficas, DString& error);

  TCjtoPolilineasCoords cjto_;
  TRectProy extension_;
  double inversa_escala_ = 0.0;
  std::optional<double> inversa_escala_auto_;
  TPolilineaVectorial borde_;
  int64_t memoria_ = 0;
  bool marca_extra_ = true;
  std::string bloque_extra_;
  bool presentacion_ = false;
};
