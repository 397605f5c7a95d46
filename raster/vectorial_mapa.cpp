// A map whose picture is a vector map: opening the vector map part of a map,
// and a vector map file opened as a map of its own. Saving is in
// imp_binario.cpp (Guarda_Vectorial).
#include "core/filenames.h"
#include "geodesy/datum.h"
#include "geodesy/rect_proy.h"
#include "raster/mapa.h"
#include "raster/servicios_mapa.h"
#include "services/fichero.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

// The layer definition file of a map: beside it under its name, else
// "default.qlay" in its folder; empty when neither exists.
DString Fichero_Capas(const DString& mapa) {
  DString fichero = mapa;
  ChangeExtension(fichero, "qlay");
  if (FileExists(fichero.Text())) return fichero;
  fichero = JoinPath(DirectoryOf(mapa.Text()).Text(), "default.qlay");
  if (FileExists(fichero.Text())) return fichero;
  return DString();
}

// Reads a layer definition file (its "<Layers>" block) into the object.
bool Lee_Fichero_Capas(TMapaAdjunto& objeto, const char* fichero, DString& error) {
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero);
    if (f.HasError()) error += ": " + f.ErrorText();
    return false;
  }
  DString linea;
  while (!f.Eof() && !f.HasError()) {
    linea.Clear();
    f.ReadLine(linea);
    linea.TrimBlanks();
    if (linea.Compare("<Layers>") == 0) return objeto.Lee_Capas(f, error);
  }
  return true;
}

}  // namespace

bool TMapa::Abre_Vectorial(int flags, DString& error, bool segundo_plano, TMonitorProc* monitor) {
  if (flags == 2) {
    TRectProy caja;
    const bool extension = adjunto && adjunto->Anyade_Limites(caja, 0) && caja.valida != 0;
    if (!(HasExtension(nombre_.Text(), "MPV") && extension)) segundo_plano = true;
  }
  const int actual = Datum_Actual_Indice();
  if (datum >= 0 && datum != actual) {
    error = LanguageText("Mapas", 200);
    if (ListaDatums().Indice_Valido(datum)) {
      DString nombre;
      ListaDatums().Nombre(nombre, datum);
      error += ": ";
      error += nombre;
    }
    return false;
  }
  TMapaAdjunto* objeto = Crea_Mapa_Vectorial();
  if (objeto == nullptr) {
    error = "Format not supported: ";
    error.Append(FileNameOf(fichero_vectorial.Text()));
    return false;
  }
  const DString texto = FormatLanguageText(LanguageText("ZarerADE", 82).Text(), FileNameOf(fichero_vectorial.Text()).Text());
  auto abre = [this, objeto, monitor](DString& e) { return Abre_Fichero_Vectorial(*objeto, e, monitor); };
  if (monitor != nullptr) {
    monitor->SetText(texto.Text());
    return abre(error);
  }
  if (HasExtension(fichero_vectorial.Text(), "sdf")) segundo_plano = false;
  // A plug-in's vector map opened by its own name has no extent until it is
  // read: it is read before the view is placed on it.
  if (Es_Formato(nombre_.Text(), TFormato::kPlugInVectorial)) segundo_plano = false;
  return Servicios_Mapa().tarea_lenta(LanguageText("ZarerADE", 1), texto, segundo_plano, abre, error);
}

bool TMapa::Abre_Fichero_Vectorial(TMapaAdjunto& objeto, DString& error, TMonitorProc* monitor) {
  DString ruta = fichero_vectorial;
  // A map folder moved as a whole still finds its vector map.
  if (IsAbsolutePath(ruta.Text()) && !FileExists(ruta.Text())) ruta = FileNameOf(ruta.Text());
  DString resuelta;
  if (!Resuelve_Ruta_Interna(nombre_.Text(), ruta, resuelta, error)) return false;
  const DString capas = Fichero_Capas(nombre_);
  if (!capas.IsEmpty() && !Lee_Fichero_Capas(objeto, capas.Text(), error)) return false;
  const int datum_objeto = datum_vectorial >= 0 ? datum_vectorial : datum;
  if (!objeto.Abre(resuelta.Text(), proyeccion, datum_objeto, error, monitor, nullptr)) return false;
  if (!Calibra_Desde_Vectorial()) {
    error = "Error, the vector map has no elements";
    return false;
  }
  objeto.Pon_Nombre(fichero_vectorial.Text());
  return true;
}

bool TMapa::Abre_Vectorial_Como_Mapa(const char* fichero, DString& error, TMonitorProc* monitor) {
  if (!adjunto) {
    fichero_vectorial = fichero;
    if (Crea_Mapa_Vectorial() == nullptr) {
      error = "Format not supported: ";
      error.Append(FileNameOf(fichero));
      return false;
    }
  }
  if (!adjunto->Lee_Borde(fichero, error, monitor, &borde, Es_Indice())) {
    adjunto.reset();
    return false;
  }
  if (adjunto->Tiene_Flag(kFlagSinFichero)) Pon_Flag(kFlagSinFichero);
  tipo_bits = adjunto->Valor_Tipo();
  Actualiza_Tipo();
  flag_imp = adjunto->Marca_Fichero();
  if (!Calibra_Desde_Vectorial()) {
    error = "Error 1 opening the MPV file";
    return false;
  }
  nombre_ = fichero;
  fichero_vectorial = fichero;
  return true;
}
