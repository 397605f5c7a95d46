// The raster operations of the plug-in list: open, zone, close, the per-map
// options, address lookup and route calculation.
#include <cctype>
#include <cstring>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "core/report.h"
#include "geodesy/puntos.h"
#include "graphics/dib.h"
#include "graphics/dib_format.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "vector/lista_plugins.h"
#include "vector/texto_plugin.h"

namespace {

constexpr TColorIG kGrisSinDatos(0x99, 0x99, 0x99);

// Makes the target image from the sizes the plug-in asked for; sizes beyond
// the program's caps or depths it does not have leave the pixels null. The
// pixels are not cleared: a plug-in that answers with the image writes each.
void CrearImagen(plugin_abi::TPeticionZonaPlugIn* p) {
  if (p == nullptr) return;
  // Both outputs are cleared before the first check, so each refusal below reaches the plug-in as
  // a null pointer. AbreZona and Abre_Jpeg_Memoria also read pixels after the call to learn
  // whether an image was made.
  p->pixels = nullptr;
  p->bytes_fila = 0;
  TDibIG* imagen = static_cast<TDibIG*>(p->imagen);
  const int bits = p->bits;
  // A negative height passes with its absolute value checked, while CreateForOverwrite gets the
  // signed one. The 64-bit type lets the lowest 32-bit height be negated and the product below be
  // formed without overflow.
  const int64_t ancho = p->ancho, alto = p->alto < 0 ? -int64_t(p->alto) : p->alto;
  const bool profundidad = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (imagen == nullptr || !profundidad || ancho < 1 || alto < 1 || ancho > TListaMapasPlugIn::kLadoMaximo ||
      alto > TListaMapasPlugIn::kLadoMaximo || ancho * alto > TListaMapasPlugIn::kPixelesMaximos)
    return;
  int colores = 0;
  // Palettes belong to depths up to 8 bits, and the count must fit the depth: at 4 bits, 16
  // colours pass and 17 leave the pixels null.
  if (bits <= 8) {
    colores = p->num_colores;
    if (colores < 0 || colores > (1 << bits)) return;
  }
  // A zero count gives a null palette here, and a null palette gives a zero count in the next
  // call, so the two arguments agree.
  const RGBQuadIG* paleta = colores > 0 ? reinterpret_cast<const RGBQuadIG*>(p->paleta) : nullptr;
  if (imagen->CreateForOverwrite(p->ancho, p->alto, bits, paleta ? colores : 0, paleta) != 1) return;
  p->pixels = imagen->GetBits();
  p->bytes_fila = imagen->GetRowBytes();
  // No palette is read at 16 bits, so the count field is free to carry this answer back to the
  // plug-in.
  if (bits == 16) p->num_colores = 565;
}

// The first bytes of a file that should have been an image: an HTML page
// (a web server's error) is told by its first byte '<' or a "<h" early on.
bool TextoHtml(const char* fichero, DString& error) {
  platform::File f;
  if (!f.Open(fichero, platform::File::kRead, platform::File::kOpenExisting)) return false;
  char cabecera[6] = {};
  if (f.Read(cabecera, sizeof cabecera) != static_cast<int64_t>(sizeof cabecera)) return false;
  bool html = cabecera[0] == '<';
  // Bytes before the tag are tolerated: a page starting EF BB BF and then "<h" is found at i = 3.
  // The bound keeps i + 1 inside the six bytes.
  for (int i = 0; i + 1 < 6 && !html; ++i) html = cabecera[i] == '<' && cabecera[i + 1] == 'h';
  if (!html) return false;
  char resto[8];
  char texto[41] = {};
  // Eight more bytes are skipped, so the quote starts at offset 14. The array is zeroed and one
  // byte longer than the read, so it ends in a zero even when the file is short and nothing is
  // quoted.
  if (f.Read(resto, sizeof resto) == static_cast<int64_t>(sizeof resto)) f.Read(texto, 40);
  // The error is first written here, once the file is known to be HTML. On a false return it is
  // untouched and Zona_De_Fichero puts its own text there.
  error = "html error: ";
  // 40 bytes of the page: a character cut at their end is left out.
  texto[platform::Utf8WholePrefix(texto, std::strlen(texto))] = '\0';
  error += texto;
  return true;
}

// The extension of a file a plug-in wrote, letters and digits only, at most
// 8: the only part of its name that reaches a path of the user's.
DString ExtensionSegura(const char* fichero) {
  // The folder part is removed first, so a dot in a folder's name is not taken for the start of
  // the extension.
  const DString ext = ExtensionOf(FileNameOf(fichero).Text());
  DString out;
  for (int i = 0; i < ext.Length() && out.Length() < 8; ++i)
    if (std::isalnum(static_cast<unsigned char>(ext.CharAt(i)))) out += ext.CharAt(i);
  return out;
}

bool MueveFichero(const char* de, const char* a) {
  if (platform::MoveFileNarrow(de, a)) return true;
  // Another file system: copy, then the original goes.
  if (!platform::CopyFileNarrow(de, a, true)) return false;
  // The copy already counts as success; the result of deleting the source does not change the
  // answer.
  platform::DeleteFileNarrow(de);
  return true;
}

}  // namespace

void OpcionesMapaPlugIn::Lee(const DString& texto) {
  // Empty text changes nothing. Any other text clears layer_scales even if it has no such line,
  // while the other fields keep their value when their key is absent. Unknown keys are passed
  // over.
  if (texto.IsEmpty()) return;
  layer_scales.RemoveAll();
  Vector<DString> lineas(20, 20);
  SplitFields(texto.Text(), "\r\n", lineas);
  for (int i = 0; i < lineas.Count(); ++i) {
    DString clave, valor;
    if (!lineas[i].SplitKeyValue(clave, valor)) continue;
    const auto booleano = [&](uint8_t& campo) { campo = valor.ToInt() != 0 ? 1 : 0; };
    if (clave.Compare("constant_palete") == 0) booleano(constant_palete);
    else if (clave.Compare("cache_it") == 0) booleano(cache_it);
    else if (clave.Compare("cache_dx") == 0) cache_dx = valor.ToInt();
    else if (clave.Compare("cache_dy") == 0) cache_dy = valor.ToInt();
    else if (clave.Compare("cache_quality") == 0) cache_quality = valor.ToDouble();
    else if (clave.Compare("cache_multithread") == 0) booleano(cache_multithread);
    else if (clave.Compare("concurrent") == 0) concurrent = valor.ToInt();
    else if (clave.Compare("barritas") == 0) booleano(barritas);
    else if (clave.Compare("cutsburder") == 0) booleano(cutsburder);
    else if (clave.Compare("cache_disk") == 0) booleano(cache_disk);
    else if (clave.Compare("copyright") == 0) booleano(copyright);
    else if (clave.Compare("layer_scales") == 0) {
      Vector<DString> escalas(10, 10);
      SplitFields(valor.Text(), ",", escalas);
      // Clearing was done once at the top, so a second layer_scales line adds to the first. A
      // value of 1,2.5 adds 1.0 and 2.5.
      for (int j = 0; j < escalas.Count(); ++j) layer_scales.Add(escalas[j].ToDouble());
    }
  }
}

bool TListaMapasPlugIn::Abre_Raster(const char* fichero, plugin_abi::TRasterPlugIn& raster,
                                    OpcionesMapaPlugIn& opciones, DString& error) {
  const int indice = Busca(TARVO_TIPO_RASTER, fichero);
  if (indice < 0) {
    error = "There is No plugIn for this extension";
    return false;
  }
  TFormatMapaPlugIn* plugin = PlugIn(indice);
  if (!plugin->Abre_Raster) {
    error = "TarvoPlugIn_Abre_Raster not present";
    return false;
  }
  // The index is how AbreZona, Cierra_Raster, Coords_a_Geocode and Calcula_Ruta find the plug-in
  // again from the record alone.
  raster.indice_plugin = indice;
  TTextoHost texto_opciones, texto_error;
  raster.opciones = texto_opciones.Record();
  int resultado = 0;
  try {
    resultado = plugin->Abre_Raster(fichero, &raster, texto_error.Record());
  } catch (...) {
    error = "Exception in TarvoPlugIn_Abre_Raster";
    resultado = 0;
  }
  // The record pointed at a local text, so the pointer must go before this method returns. An
  // exception also comes through here.
  raster.opciones = nullptr;
  // Text from the plug-in replaces the exception text, and it is passed on even when the open
  // succeeded.
  if (!texto_error.texto.IsEmpty()) error = texto_error.texto;
  opciones.Lee(texto_opciones.texto);
  return resultado != 0;
}

bool TListaMapasPlugIn::AbreZona(plugin_abi::TRasterPlugIn& raster, const RectI& zona, int* ancho, int* alto,
                                 TDibIG* imagen, TMonitorProc* monitor, DString& error, double* valor,
                                 const char* guardar_como, bool* guardado) {
  // Both outputs are reset before any return, so the caller does not see the result of an earlier
  // zone.
  if (guardado) *guardado = false;
  error.Clear();
  TFormatMapaPlugIn* plugin = PlugInDe(raster.indice_plugin);
  if (plugin == nullptr || !plugin->Abre_Zona) return false;
  plugin_abi::TPeticionZonaPlugIn peticion{};
  peticion.size = sizeof peticion;
  peticion.imagen = imagen;
  peticion.CrearImagen = CrearImagen;
  // Set beforehand, so a plug-in that does not fill in a value leaves -1 for the caller.
  peticion.valor = -1.0f;
  TTextoHost texto_error;
  TMonitorProcessPlugInPriv progreso(monitor);
  int resultado = 0;
  try {
    // The zone goes as left, right, top, bottom.
    resultado = plugin->Abre_Zona(&raster, zona.left, zona.right, zona.top, zona.bottom, ancho, alto, &peticion,
                                  texto_error.Record(), progreso.Record());
  } catch (...) {
    error = "Exception in AbreZona";
    resultado = 0;
  }
  // An image made for an answer that did not come holds whatever its memory held.
  if (resultado != TARVO_ZONA_OK && resultado != TARVO_ZONA_SIN_DATOS && peticion.pixels != nullptr) imagen->Free();
  // No data counts as success: the caller gets a 10 by 10 grey image and those sizes in place of
  // the ones it passed.
  if (resultado == TARVO_ZONA_SIN_DATOS) {
    *ancho = *alto = 10;
    if (imagen->Create(10, 10, 24) == 1) imagen->Fill(kGrisSinDatos);
    if (valor) *valor = peticion.valor;
    return true;
  }
  if (resultado == TARVO_ZONA_OK) {
    // The name field is read only up to its own end.
    const char* fin = static_cast<const char*>(std::memchr(peticion.nombre_fichero, 0, sizeof peticion.nombre_fichero));
    // Zona_De_Fichero uses the name as a C string, so a field with no zero byte must be refused
    // before it gets there.
    if (fin == nullptr) {
      error = "The plug-in's zone file name is not terminated";
      return false;
    }
    // The request starts zeroed, so an untouched name is empty and means the plug-in answered
    // through the image itself.
    if (peticion.nombre_fichero[0] == '\0') {
      if (valor) *valor = peticion.valor;
      return true;
    }
    return Zona_De_Fichero(*plugin, peticion.nombre_fichero, peticion.alto, imagen, error, guardar_como, guardado);
  }
  if (resultado == TARVO_ZONA_ERROR) {
    // The error was cleared on entry, so if it holds text here it came from the exception handler,
    // and that text is kept.
    if (error.IsEmpty()) error = texto_error.texto;
    return false;
  }
  // Any other code ends as a failure, though the value is still handed over. The error stays empty
  // unless an exception filled it.
  if (valor) *valor = peticion.valor;
  return false;
}

bool TListaMapasPlugIn::Zona_De_Fichero(TFormatMapaPlugIn& plugin, const char* nombre, int alto_pedido,
                                        TDibIG* imagen, DString& error, const char* guardar_como, bool* guardado) {
  // Only a file the plug-in wrote in its own private folder is opened, moved
  // or deleted: a name it relays from elsewhere cannot touch the user's files.
  if (plugin.carpeta_temporal.IsEmpty() || !platform::IsPlainFileIn(plugin.carpeta_temporal.Text(), nombre)) {
    error = "The plug-in's zone file is outside its temporary folder: ";
    error += nombre;
    return false;
  }
  // The file is read into a local image and swapped in at the end, so a failed read leaves the
  // caller's image as it was.
  TDibIGformat leida;
  DString error_apertura;
  bool ok = leida.Open(nombre, error_apertura);
  // Open can succeed and still leave a reader in the image. That is turned into a failure, to go
  // through the same error and clean-up steps as a file that did not open.
  if (ok && leida.HasReader()) {
    ok = false;
    error_apertura = "The plug-in's zone image is too large";
  }
  if (ok) {
    // A requested height of exactly -1 acts as a flag for the row order of the loaded image; other
    // negative heights do not.
    if (alto_pedido == -1) leida.SetTopDown(false);
    imagen->Swap(leida);
  } else if (!TextoHtml(nombre, error)) {
    error = error_apertura;
  }
  bool movido = false;
  if (ok && guardar_como != nullptr && guardar_como[0] != '\0') {
    DString destino(guardar_como);
    // The destination keeps the caller's name but takes the extension of the file really written:
    // asked for mapa.dat, a plug-in file z.png is saved with the png extension.
    ChangeExtension(destino, ExtensionSegura(nombre).Text());
    movido = MueveFichero(nombre, destino.Text());
  }
  if (guardado) *guardado = movido;
  // Whatever was not moved is deleted, after a failed read as well, so zone files do not pile up
  // in the folder. A failed move does not fail the zone: it shows only in guardado.
  if (!movido) platform::DeleteFileNarrow(nombre);
  return ok;
}

bool TListaMapasPlugIn::Abre_Jpeg_Memoria(const uint8_t* datos, size_t largo, TDibIG& imagen, DString& error) {
  TFormatMapaPlugIn* plugin = nullptr;
  for (int i = 0; i < plugins_.Count() && plugin == nullptr; ++i) {
    const TFormatMapaPlugIn& p = *plugins_.At(i);
    // The entry is tested in the loop condition, so a plug-in that lists jpg but lacks the memory
    // function is passed over. The outer loop stops at the first plug-in that has both.
    for (int j = 0; j < p.rasters.Count() && p.Abre_Jpeg_Memoria; ++j)
      if (p.rasters[j].extension.EqualsNoCase("jpg")) plugin = plugins_.At(i);
  }
  if (plugin == nullptr) {
    error = "There is No plugIn for this extension";
    return false;
  }
  plugin_abi::TPeticionZonaPlugIn peticion{};
  peticion.size = sizeof peticion;
  peticion.imagen = &imagen;
  peticion.CrearImagen = CrearImagen;
  peticion.valor = -1.0f;
  TTextoHost texto_error;
  int resultado = 0;
  try {
    resultado = plugin->Abre_Jpeg_Memoria(datos, largo, &peticion, texto_error.Record());
  } catch (...) {
    error = "Exception in TarvoPlugIn_Abre_Jpeg_Memoria";
    return false;
  }
  // A file name is not accepted as an answer here: without pixels made by CrearImagen, even an OK
  // result is a failure.
  if (resultado != TARVO_ZONA_OK || peticion.pixels == nullptr) {
    if (peticion.pixels != nullptr) imagen.Free();
    error = texto_error.texto.IsEmpty() ? DString("Error in TarvoPlugIn_Abre_Jpeg_Memoria") : texto_error.texto;
    return false;
  }
  return true;
}

void TListaMapasPlugIn::Cierra_Raster(plugin_abi::TRasterPlugIn& raster) {
  TFormatMapaPlugIn* plugin = PlugInDe(raster.indice_plugin);
  if (plugin == nullptr) return;
  try {
    if (plugin->Cierra_Raster) plugin->Cierra_Raster(&raster);
  } catch (...) {
    DString texto("Exception in ");
    texto += plugin->nombre_dll;
    texto += " TarvoPlugIn_Cierra_Raster";
    // This method has no error output, so an exception is reported as progress instead.
    ReportProgress(9001, texto, kReportError);
  }
  // The index is dropped even when the close threw or the plug-in has no close entry, so the
  // record no longer names a plug-in.
  raster.indice_plugin = -1;
}

bool TListaMapasPlugIn::Coords_a_Geocode(plugin_abi::TRasterPlugIn* raster, const TPuntoCoord& posicion, int, int,
                                         DString& respuesta) {
  TFormatMapaPlugIn* plugin = raster ? PlugInDe(raster->indice_plugin) : nullptr;
  if (plugin == nullptr || !plugin->GetLocalizacion) return false;
  TPuntoGrados grados;
  posicion.A_Grados(grados);
  int32_t nivel = 10;
  // The plug-in gets the address of a local, valid for this call only; it is cleared below on the
  // exception path too.
  raster->nivel_geocodigo = &nivel;
  char buffer[1010] = {};
  TTextoHost texto_error;
  int resultado = 0;
  bool excepcion = false;
  try {
    resultado = plugin->GetLocalizacion(raster, grados.x, grados.y, 0, 0, buffer, 1000, texto_error.Record());
  } catch (...) {
    excepcion = true;
  }
  raster->nivel_geocodigo = nullptr;
  // The plug-in is told 1000 bytes, and the array has a few more. The zero at index 1000 bounds
  // strlen even if the answer was left unterminated.
  buffer[1000] = '\0';
  if (excepcion) {
    // On failure the answer text carries the error, so the caller must look at the returned bool
    // before using it.
    respuesta = "Err2 T-PlugIn::Coords_a_Geocode";
    return false;
  }
  if (resultado == 0) {
    respuesta = DString("Err1 ") + texto_error.texto;
    return false;
  }
  // An answer that fills the buffer may end in a character the plug-in cut.
  const size_t largo = std::strlen(buffer);
  // If the 1000 bytes end in the first half of a two-byte character, the text is cut to 999.
  // Shorter answers are left whole.
  buffer[largo == 1000 ? platform::Utf8WholePrefix(buffer, largo) : largo] = '\0';
  respuesta = buffer;
  return true;
}

int TListaMapasPlugIn::Calcula_Ruta(plugin_abi::TRasterPlugIn* raster, const TPuntoGrados& inicio,
                                    const TPuntoGrados& destino, DString& ruta) {
  TFormatMapaPlugIn* plugin = raster ? PlugInDe(raster->indice_plugin) : nullptr;
  if (plugin == nullptr || !plugin->CalculaRuta) return 0;
  // The entry fills two texts; the second is needed for the call but is not passed on.
  TTextoHost texto_ruta, segundo;
  int resultado = 0;
  try {
    resultado = plugin->CalculaRuta(raster, inicio.x, inicio.y, destino.x, destino.y, texto_ruta.Record(),
                                    segundo.Record());
  } catch (...) {
    return 0;
  }
  // The route is written only on a non-zero result, which is returned as the plug-in gave it. Zero
  // also stands for no plug-in, no entry or an exception.
  if (resultado != 0) ruta = texto_ruta.texto;
  return resultado;
}
