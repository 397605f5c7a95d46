// The map definition text ("Tarvolin MAP File") and its older line format.
#include <cmath>
#include <memory>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "elements/balizas.h"
#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "geodesy/conversiones.h"
#include "geodesy/datum.h"
#include "geodesy/zona_utm.h"
#include "raster/mapa.h"
#include "raster/relieve.h"
#include "raster/rutas_mapa.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "tracks/lector_gpx_kml.h"
#include "tracks/vol_gps.h"

namespace {

// Compared whole, after the line breaks are trimmed, to tell the two formats apart: any other
// first line is taken as the older format, where it names the image. Escribe_Definicion writes the
// same text as its heading.
constexpr const char* kCabecera = "Tarvolin MAP File";

// The section whose keys Lee_Texto is reading. kNinguna holds before the first tag, after a
// closing tag and inside tags the reader doesn't know.
enum class Seccion { kNinguna, kCabecera, kMapa, kCalibracion, kPoligonoBitmap, kBorde };

// A line with "key=value": key trimmed; false when either part is empty.
bool Clave_Valor(const DString& linea, DString& clave, DString& valor) {
  const int igual = linea.FindChar('=');
  // Refuses a line without '=' and one that starts with it. The value keeps its blanks, but the
  // key is trimmed, so " =5" also fails because nothing is left of the key.
  if (igual <= 0) return false;
  clave = linea.Substring(0, igual);
  clave.TrimBlanks();
  valor = linea.Substring(igual + 1, linea.Length());
  return !clave.IsEmpty() && !valor.IsEmpty();
}

// The fields of a value split at ',' (empty fields kept).
int Campos(const DString& valor, Vector<DString>& campos) {
  // Keeping empty fields holds the later ones in place: "1,2,,3,4" still gives five fields, with
  // the coordinates in the fourth and fifth.
  SplitFields(valor.Text(), ",", campos, -1, true);
  return campos.Count();
}

double Numero(const DString& texto) { return StringToDouble(texto.Text()); }

// The element a package layer's file makes, by its extension: a map, a relief
// layer, a track or a waypoint set; -1 for any other file.
int Tipo_Capa_Paquete(const DString& ruta) {
  // GPX isn't listed because one such file can bring several elements; Lee_Capas_Paquete handles
  // it before asking for a type here.
  const char* f = ruta.Text();
  for (const char* e : {"IMP", "MAP"})
    if (HasExtension(f, e)) return kTipoMapa;
  for (const char* e : {"HDR", "QDEM"})
    if (HasExtension(f, e)) return kTipoRelieve;
  for (const char* e : {"TRK", "PLE", "PLT", "IGC", "IGZ"})
    if (HasExtension(f, e)) return kTipoTrack;
  for (const char* e : {"WPT", "MRK", "MMK"})
    if (HasExtension(f, e)) return kTipoBalizas;
  return -1;
}

}  // namespace

// Starts a new chain of reads. The set of open files begins with this file's own normalised path
// and is handed on to the submaps and package maps read from it.
bool TMapa::Lee_Definicion(const char* fichero, DString& error) {
  TLectura lectura;
  lectura.abiertos.insert(Ruta_Normalizada(fichero));
  return Lee_Definicion_Con(fichero, error, lectura);
}

bool TMapa::Lee_Definicion_Con(const char* fichero, DString& error, TLectura& lectura) {
  tipo_transformacion = 0;
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText)) {
    // A failed open leaves no image name from an earlier definition behind.
    fichero_imagen.Clear();
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero);
    if (f.HasError()) error += ": " + f.ErrorText();
    return false;
  }
  nombre_ = fichero;
  // The text format is read by lines throughout (a raw read of the heading
  // would leave the next line's first character behind after a bare line
  // feed); the older line format is read raw from its first line.
  DString primera;
  f.ReadLine(primera);
  primera.TrimLineBreaks();
  if (primera.Compare(kCabecera) != 0) {
    // The older format has no heading, so its first line is already data. The file is rewound and
    // that line read again raw, then handed over as the image name.
    f.SetPos(0);
    f.ReadRawLine(primera);
    primera.TrimLineBreaks();
    return Lee_Formato_Antiguo(fichero, f, primera, error);
  }
  bool aceptada = true;
  if (!Lee_Texto(fichero, f, error, aceptada, lectura)) return false;
  // A refusal doesn't stop the reading, so it can arrive here without a text; the caller is still
  // given a reason.
  if (!aceptada && error.IsEmpty()) error = "Map definition not accepted";
  return aceptada;
}

// Reads from the file's current position and doesn't look for the heading, so the caller must
// already be past it. Unlike Lee_Definicion, it hands `aceptada` back separately from the result.
bool TMapa::Lee_Definicion_Texto(const char* fichero, TFicheroQJX& f, DString& error, bool& aceptada) {
  TLectura lectura;
  lectura.abiertos.insert(Ruta_Normalizada(fichero));
  return Lee_Texto(fichero, f, error, aceptada, lectura);
}

// Reads line by line, with `seccion` deciding what a key means. There are two kinds of failure:
// returning false stops at once, while an unknown datum or projection only clears `aceptada` and
// lets the reading go on. `aceptada` is never set to true here, so the caller must start it as
// true.
bool TMapa::Lee_Texto(const char* fichero, TFicheroQJX& f, DString& error, bool& aceptada, TLectura& lectura) {
  Seccion seccion = Seccion::kNinguna;
  // How the P lines give their coordinates: 0 is UTM with a zone, -1 is raw projected values,
  // anything else is a plain x,y pair. It applies to the points read after it, so the header must
  // come before the calibration.
  int coordenadas = 1;
  // Stays -1 when the text names no datum; border points are then taken as they stand, without
  // conversion.
  int datum_leido = -1;
  int siguiente_punto = 0;
  bool hay_borde = false;
  DString linea, clave, valor;
  Vector<DString> campos(8, 8);
  while (true) {
    f.ReadLine(linea);
    if (linea.IsEmpty()) {
      // An empty string alone isn't the end of the text; only the end of the file or a read error
      // leaves the loop.
      if (f.Eof() || f.HasError()) break;
      continue;
    }
    linea.RemoveChar('\r');
    linea.RemoveChar('\n');
    if (linea.CharAt(0) == '<') {
      // Any line starting with '<' closes the current section first, so a closing tag such as
      // "</Map>" needs no case of its own.
      seccion = Seccion::kNinguna;
      if (linea.Compare("<Header>") == 0) seccion = Seccion::kCabecera;
      else if (linea.Compare("<Map>") == 0) seccion = Seccion::kMapa;
      else if (linea.Compare("<Calibration>") == 0) seccion = Seccion::kCalibracion;
      else if (linea.Compare("<MainPolygonBitmap>") == 0) {
        seccion = Seccion::kPoligonoBitmap;
        // The section replaces the polygon instead of adding to it, so a second reading doesn't
        // double its vertices.
        poligono_bitmap.RemoveAll();
      } else if (linea.Compare("<MainPolygonCoords>") == 0) {
        seccion = Seccion::kBorde;
      } else if (linea.Compare("<Layers>") == 0) {
        TMapaAdjunto* objeto = Crea_Mapa_Vectorial();
        if (objeto == nullptr) {
          error = "Format not supported: layers without a vector map";
          return false;
        }
        if (!objeto->Lee_Capas(f, error)) return false;
      } else if (linea.Compare("<ZandomapLayers>") == 0) {
        // The tag line is the opening of the XML root element, so it goes back to the file for the
        // XML reader to find. After the layers the loop ends: text behind them isn't read, but the
        // checks and calibration below still run.
        f.PushBack(linea);
        if (!Lee_Capas_Paquete(fichero, f, error, lectura)) return false;
        break;
      } else if (linea.Compare("<ContextMenu>") == 0) {
        error = "Err: <ContextMenu>";
        return false;
      }
      continue;
    }
    if (!Clave_Valor(linea, clave, valor)) continue;
    switch (seccion) {
      case Seccion::kNinguna:
        if (clave.Compare("File") == 0) {
          DString ruta, error_ruta;
          // Lee_Con runs on this same map, so the named file fills this object instead of creating
          // a child. Sharing `lectura` lets the nested read see which files are already open.
          if (!Resuelve_Ruta_Interna(fichero, valor, ruta, error_ruta) || !Lee_Con(ruta.Text(), error_ruta, lectura)) {
            error = "Error reading submap: ";
            error.Append(error_ruta);
            return false;
          }
        }
        break;
      case Seccion::kCabecera:
        if (clave.Compare("Projection") == 0) {
          DString error_proy;
          if (!proyeccion.Lee_Texto(valor, error_proy)) {
            // When the full text isn't understood, the part after the first comma is tried as a
            // projection name alone. Only if that fails too, or there is no such part, is the map
            // refused, with the error of the first attempt.
            const int coma = valor.FindChar(',');
            if (coma <= 0 || !proyeccion.Lee_Nombre(valor.Substring(coma + 1, valor.Length()))) {
              error = error_proy;
              aceptada = false;
            }
          }
        } else if (clave.Compare("Datum") == 0) {
          datum_leido = FindDatumByName(valor);
          if (datum_leido < 0) {
            error = LanguageText("ZarerADE", 56);
            error.Append(valor);
            aceptada = false;
          }
        } else if (clave.Compare("ProjectionToView") == 0) {
          if (!proyeccion_vista) proyeccion_vista = std::make_unique<TProyeccion>();
          if (!proyeccion_vista->Lee_Texto(valor, error)) {
            // A projection that failed to read is dropped, so the pointer is either null or holds
            // one that was read whole.
            proyeccion_vista.reset();
            return false;
          }
        } else if (clave.Compare("Coordinates") == 0) {
          coordenadas = valor.ToInt();
        } else if (clave.Compare("MaxZoomLevel") == 0) {
          max_metros_pixel = static_cast<float>(Numero(valor));
        } else if (clave.Compare("MinZoomLevel") == 0) {
          min_metros_pixel = static_cast<float>(Numero(valor));
        } else if (clave.Compare("ReqVersion") == 0) {
          const double v = Numero(valor);
          // The small addition keeps a decimal from falling one short: 1.15 * 100 comes out just
          // under 115 and would floor to 114, whereas 1.1501 * 100 floors to 115. A value that
          // isn't finite is refused as well.
          if (!std::isfinite(v) || std::floor((v + 0.0001) * 100) > kVersionPrograma) {
            error.Append("m2 ");
            error.Append(LanguageText("ZarerADE", 49));
            return false;
          }
        } else if (clave.Compare("Type") == 0) {
          tipo_bits = static_cast<uint32_t>(valor.ToInt());
        }
        break;
      case Seccion::kMapa:
        if (clave.Compare("Bitmap") == 0) fichero_imagen = valor;
        else if (clave.Compare("BitmapWidth") == 0) ancho = valor.ToInt();
        else if (clave.Compare("BitmapHeight") == 0) alto = valor.ToInt();
        else if (clave.Compare("BitsPerPixel") == 0) bits_pixel = valor.ToInt();
        else if (clave.Compare("MemoryUse") == 0) memoria = valor.ToInt();
        else if (clave.Compare("Remote") == 0) remoto = static_cast<uint8_t>(valor.ToInt());
        else if (clave.Compare("VectorMap") == 0) fichero_vectorial = valor;
        else if (clave.Compare("VectorMapDatum") == 0) {
          datum_vectorial = FindDatumByName(valor);
          if (datum_vectorial < 0) {
            error = LanguageText("ZarerADE", 56);
            error.Append(valor);
            aceptada = false;
          }
        }
        else if (clave.Compare("ScaleMpix") == 0) {
          const double s = Numero(valor);
          TMapaAdjunto* objeto = Crea_Mapa_Vectorial();
          if (objeto != nullptr && s > 1e-7) objeto->Pon_Escala_Etiquetas(s);
        } else if (clave.Compare("TransparentColor") == 0) {
          // The colour is written as an unsigned number, so it passes through 64 bits before
          // narrowing: 4294967294 doesn't fit an int32_t directly and comes back as -2.
          color = static_cast<int32_t>(static_cast<long long>(Numero(valor)));
        } else if (clave.Compare("TolTransparentColor") == 0) {
          tolerancia_transparente = static_cast<uint8_t>(valor.ToInt());
        } else if (clave.Compare("ReloadTime") == 0) {
          recarga = valor.ToInt();
        }
        break;
      case Seccion::kCalibracion:
        if (clave.CharAt(0) == 'P') {
          // Fields are pixel x, pixel y, zone, x, y. The zone field must be present even when it
          // isn't used, since the coordinates are taken from places 3 and 4.
          if (Campos(valor, campos) < 5) {
            error = "Error reading calibration point IMP2";
            return false;
          }
          while (puntos.Count() <= siguiente_punto) puntos.Insert(new TPuntoUnion());
          TPuntoUnion& p = *puntos.At(siguiente_punto++);
          p.pixel = vector2D(Numero(campos[0]), Numero(campos[1]));
          const double x = Numero(campos[3]), y = Numero(campos[4]);
          if (coordenadas == 0) {
            TPuntoUTM u;
            Lee_Zona_UTM(u.Zona_Letra(), campos[2]);
            u.x = x;
            // A negative northing counts from the equator southwards; UTM gives the southern
            // hemisphere a false northing of 10,000,000 m, so -250000 becomes 9750000.
            u.y = y < 0 ? y + 10000000.0 : y;
            p.dada.Desde_UTM(u);
          } else if (coordenadas == -1) {
            // Kept raw because the projection is needed to turn it into a position;
            // Recalcula_Desde_Proyectadas is called for that once the whole text has been read.
            p.proyectada_bruta = vector2D(x, y);
          } else {
            p.dada = TPuntoProy();
            p.dada.p = vector2D(x, y);
          }
        } else if (clave.Compare("Offset") == 0 && Campos(valor, campos) >= 2) {
          offset = vector2D(Numero(campos[0]), Numero(campos[1]));
        }
        break;
      case Seccion::kPoligonoBitmap:
        if (clave.CharAt(0) == 'M' && Campos(valor, campos) >= 2)
          poligono_bitmap.Insert(new vector2D(Numero(campos[0]), Numero(campos[1])));
        break;
      case Seccion::kBorde:
        if (clave.CharAt(0) == 'M' && Campos(valor, campos) >= 2) {
          TPuntoCoord c;
          c.lon = Numero(campos[0]);
          c.lat = Numero(campos[1]);
          // The border is held in the program's current datum, so points are converted from the
          // file's datum as they come. The Datum line must therefore stand before this section.
          // Escribe_Definicion does the reverse.
          if (datum_leido >= 0) c.Cambia_Datum(datum_leido, Datum_Actual_Indice());
          // The old border is emptied at the first valid vertex, not at the tag, so a section
          // without usable points leaves it untouched.
          if (!hay_borde) borde.Vacia_Puntos();
          hay_borde = true;
          borde.Inserta_Punto(c);
        }
        break;
    }
  }
  // A map needs an image, a vector map or child lists; package layers create the lists, so a
  // package passes without an image name.
  if (fichero_imagen.IsEmpty() && fichero_vectorial.IsEmpty() && !listas) {
    error = "Map does not specify a image file name.";
    return false;
  }
  datum = datum_leido;
  calibracion_proyectada = coordenadas == -1 ? 1 : 0;
  if (aceptada && !Recalcula_Desde_Proyectadas(error)) {
    // A map with only a vector file still counts as read when this step fails. The text stays in
    // `error`, although the result is true, and the border step below is skipped.
    if (!fichero_vectorial.IsEmpty() && fichero_imagen.IsEmpty()) {
      error = "Map does not specify a image file name.";
      return true;
    }
    return false;
  }
  if (hay_borde) {
    borde.tipo = 6;
    borde.Calcula_Caja();
    // With a usable calibration the border in coordinates takes precedence: the pixel polygon is
    // rebuilt from it, leaving out vertices that can't be converted. Without one, the polygon read
    // from the text stays.
    if (Ajusta_Calibracion()) {
      poligono_bitmap.RemoveAll();
      for (int i = 0; i < borde.Num_Puntos(); ++i) {
        vector2D pixel;
        if (Coord_a_Pixel(borde.Punto(i), pixel)) poligono_bitmap.Insert(new vector2D(pixel));
      }
    }
  }
  return true;
}

// The package layers: an XML tree of "ZLayer" elements naming the files that come
// with the map, each read as its own element.
bool TMapa::Lee_Capas_Paquete(const char* fichero, TFicheroQJX& f, DString& error, TLectura& lectura) {
  TItemXML raiz;
  TLectorXML lector;
  if (!lector.Lee_Elemento(f, raiz, error)) return false;
  for (int i = 0; i < raiz.Num_Hijos(); ++i) {
    const TItemXML& capa = raiz.Hijo(i);
    if (capa.nombre.Compare("ZLayer") != 0) continue;
    // The map or relief last read in this ZLayer, which the zoom limits that follow apply to. It
    // starts as null for each layer, so limits placed before the file are ignored. It doesn't own
    // the element.
    TMapa* ultimo = nullptr;
    for (int j = 0; j < capa.Num_Hijos(); ++j) {
      const TItemXML& item = capa.Hijo(j);
      if (item.nombre.Compare("File") == 0) {
        DString ruta;
        if (!Resuelve_Ruta_Interna(fichero, item.texto, ruta, error)) return false;
        // Must come before the type lookup, which would reject the extension as unknown.
        if (HasExtension(ruta.Text(), "GPX")) {
          if (!Lee_Capa_GPX(ruta.Text(), error)) return false;
          continue;
        }
        const int tipo = Tipo_Capa_Paquete(ruta);
        if (tipo < 0) {
          error = "Zandomap layer cannot be created: ";
          error.Append(nombre_);
          error.Append(" unknown file type: ");
          error.Append(ruta);
          return false;
        }
        if (tipo == kTipoMapa) {
          // The unique_ptr frees the submap on any failed return. Its address is kept in `ultimo`
          // before release() hands it to the list.
          auto sub = std::make_unique<TMapa>(this);
          if (!sub->Lee_Con(ruta.Text(), error, lectura) || !sub->Termina_Lectura(error)) return false;
          sub->Pon_Flag(0x10);
          ultimo = sub.get();
          Listas().submapas.Insert(sub.release());
        } else if (tipo == kTipoRelieve) {
          auto relieve = std::make_unique<TRelieve>(this);
          if (!relieve->Lee(ruta.Text(), error, nullptr)) return false;
          relieve->Pon_Flag(0x10);
          ultimo = relieve.get();
          Listas().submapas.Insert(relieve.release());
        } else {
          std::unique_ptr<TElementoGPS> hijo;
          if (tipo == kTipoTrack) hijo = std::make_unique<TVolGPS>(this);
          else hijo = std::make_unique<TBalizas>(this);
          if (!hijo->Lee(ruta.Text(), error, nullptr)) return false;
          hijo->Pon_Flag(0x10);
          Listas().hijos.Insert(hijo.release());
        }
      } else if (ultimo != nullptr && item.nombre.Compare("MaxZoomLevel") == 0) {
        ultimo->max_metros_pixel = static_cast<float>(Numero(item.texto));
      } else if (ultimo != nullptr && item.nombre.Compare("MinZoomLevel") == 0) {
        ultimo->min_metros_pixel = static_cast<float>(Numero(item.texto));
      }
    }
  }
  return true;
}

// A GPX file of a package layer brings every element it holds (its waypoints,
// routes and tracks) as child elements.
bool TMapa::Lee_Capa_GPX(const char* ruta, DString& error) {
  TListaElementos leidos;
  const bool ok = Lee_GPX_KML(ruta, leidos, error, nullptr);
  for (int i = 0; i < leidos.Count(); ++i) {
    TElementoGPS* e = leidos.At(i);
    // The list holds plain pointers that this function must pass on or free. After a failed read
    // the elements already made are deleted, so a damaged file adds nothing to the map.
    if (!ok) {
      delete e;
      continue;
    }
    e->Pon_Padre(this);
    e->Pon_Flag(0x10);
    Listas().hijos.Insert(e);
  }
  return ok;
}

// ---- Older line format ----

bool TMapa::Lee_Formato_Antiguo(const char*, TFicheroQJX& f, const DString& primera, DString& error) {
  // Returns false only when nothing more can be read. A blank line in the middle counts as a line,
  // with empty text, so the fields after it keep their places.
  auto linea = [&f](DString& out) {
    if (f.Eof()) return false;
    f.ReadRawLine(out);
    out.TrimBlanks();
    return !(out.IsEmpty() && f.Eof());
  };
  DString texto;
  fichero_imagen = primera;
  fichero_imagen.TrimBlanks();
  if (fichero_imagen.IsEmpty()) {
    error = "Map does not specify a image file name.";
    return false;
  }
  TPuntoUTM utm[2];
  for (int i = 0; i < 2; ++i) {
    double v[4] = {0, 0, 0, 0};
    // Each of the two points takes four lines: pixel x, pixel y, UTM x, UTM y. Missing lines count
    // as 0. The map must already hold two points here, as this loop doesn't add them.
    for (double& x : v) x = linea(texto) ? texto.ToInt() : 0;
    puntos.At(i)->pixel = vector2D(v[0], v[1]);
    utm[i].x = v[2];
    utm[i].y = v[3];
  }
  // This line is read and dropped; it must still be consumed so that width, height and zone are
  // taken from the right lines.
  linea(texto);
  if (linea(texto)) {
    ancho = texto.ToInt();
    if (linea(texto)) alto = texto.ToInt();
    if (linea(texto)) Lee_Zona_UTM(utm[0].Zona_Letra(), texto);
  }
  // The datum is given as an index into the program's list, so it must lie from 0 to the count
  // minus one before it is stored.
  if (!linea(texto) || texto.ToInt() < 0 || texto.ToInt() >= ListaDatums().Numero()) {
    error = LanguageText("ZarerADE", 56);
    error.Append(texto);
    return false;
  }
  datum = texto.ToInt();
  proyeccion.Borra();
  if (linea(texto)) {
    if (!proyeccion.Lee_Texto(texto, error)) return false;
  } else {
    proyeccion.Crea_Por_Tipo(0);
  }
  // The zone goes in after the projection has been read or created, so that the first point's zone
  // is the one that stands.
  proyeccion.Pon_Zona_Letra(utm[0].zona, utm[0].letra);
  // The second point takes the first one's zone unless the next line gives its own. The conversion
  // waits until both zones are known.
  utm[1].zona = utm[0].zona;
  utm[1].letra = utm[0].letra;
  if (linea(texto)) Lee_Zona_UTM(utm[1].Zona_Letra(), texto);
  for (int i = 0; i < 2; ++i) puntos.At(i)->dada.Desde_UTM(utm[i]);
  const int version = linea(texto) ? texto.ToInt() : 0;
  if (version > 2) {
    error.Append("m1 ");
    error.Append(LanguageText("ZarerADE", 49));
    return false;
  }
  if (version >= 1) {
    // Extra points start again at index 0, so they replace the two corners: with n = 3, two are
    // overwritten and one is added. Each takes five lines, four numbers and a zone. The test for
    // the end of the file stops a count larger than the data.
    const int n = linea(texto) ? texto.ToInt() : 0;
    for (int i = 0; i < n && !f.Eof(); ++i) {
      double v[4] = {0, 0, 0, 0};
      for (double& x : v) x = linea(texto) ? texto.ToInt() : 0;
      TPuntoUTM u;
      u.x = v[2];
      u.y = v[3];
      if (linea(texto)) Lee_Zona_UTM(u.Zona_Letra(), texto);
      while (puntos.Count() <= i) puntos.Insert(new TPuntoUnion());
      puntos.At(i)->pixel = vector2D(v[0], v[1]);
      puntos.At(i)->dada.Desde_UTM(u);
    }
    if (version >= 2 && linea(texto)) bits_pixel = texto.ToInt();
  }
  return Calcula_Calibracion(error);
}

// ---- Writing ----

bool TMapa::Escribe_Definicion(TFicheroQJX& f) {
  DString t;
  auto linea = [&t](const char* texto) {
    t.Append(texto);
    t.Append("\r\n");
  };
  auto numero = [&t](const char* clave, const char* formato, double v) {
    DString n;
    n.Format(formato, v);
    t.Append(clave);
    t.Append(n);
    t.Append("\r\n");
  };
  linea(kCabecera);
  linea("<Header>");
  linea("Version=2");
  linea("VerTarvolin=6.4.s");
  DString texto;
  proyeccion.Escribe_Texto(texto);
  t.Append("Projection=");
  linea(texto.Text());
  // The first point's type decides the format of all the P lines, as the file has a single
  // Coordinates key.
  const int tipo_coord = puntos.Count() > 0 ? puntos.At(0)->dada.tipo : 1;
  numero("Coordinates=", "%.0f", tipo_coord);
  t.Append("Datum=");
  linea(DatumAt(datum >= 0 ? datum : Datum_Actual_Indice()).nombre.Text());
  // A negative limit means none is set. When either is set both are written, the unset one with
  // its negative value.
  if (max_metros_pixel > -0.5 || min_metros_pixel > -0.5) {
    numero("MaxZoomLevel=", "%.3f", max_metros_pixel);
    numero("MinZoomLevel=", "%.3f", min_metros_pixel);
  }
  linea("</Header>");
  if (Num_Submapas() > 0) {
    Desmarca_Modificado();
    return f.WriteBlock(t.Text(), t.Length());
  }
  linea("<Map>");
  if (!fichero_imagen.IsEmpty()) {
    // Shortens the path relative to `nombre_`, and changes the field itself. `nombre_` must
    // therefore already be the file being written, which Guarda_IMP sees to.
    StripSameDirectory(fichero_imagen, nombre_.Text());
    t.Append("Bitmap=");
    linea(fichero_imagen.Text());
    numero("BitsPerPixel=", "%.0f", bits_pixel);
  }
  if (!fichero_vectorial.IsEmpty()) {
    StripSameDirectory(fichero_vectorial, nombre_.Text());
    t.Append("VectorMap=");
    linea(fichero_vectorial.Text());
    if (datum_vectorial >= 0) {
      t.Append("VectorMapDatum=");
      linea(DatumAt(datum_vectorial).nombre.Text());
    }
    if (adjunto && adjunto->Tiene_Escala_Etiquetas()) numero("ScaleMpix=", "%.8f", adjunto->Escala_Etiquetas());
  }
  numero("BitmapWidth=", "%.0f", ancho);
  numero("BitmapHeight=", "%.0f", alto);
  // -1 stands for no transparent colour. Others are written unsigned, so -2 goes out as
  // 4294967294, which the reader turns back.
  if (color != -1) {
    numero("TransparentColor=", "%.0f", static_cast<uint32_t>(color));
    numero("TolTransparentColor=", "%.0f", tolerancia_transparente);
  }
  if (recarga > 1.0) numero("ReloadTime=", "%.1f", recarga);
  Actualiza_Tipo();
  numero("Type=", "%.0f", tipo_bits);
  linea("</Map>");
  if (!fichero_imagen.IsEmpty() || !fichero_vectorial.IsEmpty()) {
    linea("<Calibration>");
    for (int i = 0; i < puntos.Count(); ++i) {
      const TPuntoUnion& p = *puntos.At(i);
      DString l;
      l.Format("P%d=%.1f,%.1f,", i, p.pixel.x, p.pixel.y);
      if (tipo_coord == 0) {
        TPuntoUTM u;
        A_UTM(p.dada, u, datum);
        DString n;
        n.Format("%02d%c,%.1f,%.1f", u.Numero_Zona(), u.letra != 0 ? u.letra : 'N', u.x, u.y);
        l.Append(n);
      } else {
        TPuntoGrados g;
        p.dada.A_Grados(g, datum);
        DString n;
        // The "A" fills the zone's place, so that both forms have five fields and the reader finds
        // the coordinates in the same positions.
        n.Format("A,%.8f,%.8f", g.x, g.y);
        l.Append(n);
      }
      linea(l.Text());
    }
    if (std::fabs(offset.x) > 1e-6 || std::fabs(offset.y) > 1e-6) {
      DString l;
      l.Format("Offset=%.8f,%.8f", offset.x, offset.y);
      linea(l.Text());
    }
    linea("</Calibration>");
  }
  // The text so far must reach the file before the attached vector map writes its layers straight
  // to it. The buffer is then cleared so the header isn't written twice.
  if (!f.WriteBlock(t.Text(), t.Length())) return false;
  t.Clear();
  if (!fichero_vectorial.IsEmpty() && adjunto && !adjunto->Escribe_Capas(f)) return false;
  // The outline is stored in one form only: pixels for a map without a vector file, otherwise
  // longitude and latitude if there is a border.
  if (poligono_bitmap.Count() > 0 && fichero_vectorial.IsEmpty()) {
    linea("<MainPolygonBitmap>");
    for (int i = 0; i < poligono_bitmap.Count(); ++i) {
      DString l;
      l.Format("M%d=%.1f,%.1f", i, poligono_bitmap.At(i)->x, poligono_bitmap.At(i)->y);
      linea(l.Text());
    }
    linea("</MainPolygonBitmap>");
  } else if (borde.Num_Puntos() > 0) {
    linea("<MainPolygonCoords>");
    for (int i = 0; i < borde.Num_Puntos(); ++i) {
      TPuntoCoord c = borde.Punto(i);
      if (datum >= 0) c.Cambia_Datum(Datum_Actual_Indice(), datum);
      DString l;
      l.Format("M%d=%.7f,%.7f", i, c.lon, c.lat);
      linea(l.Text());
    }
    linea("</MainPolygonCoords>");
  }
  Desmarca_Modificado();
  return f.WriteBlock(t.Text(), t.Length());
}

bool TMapa::Guarda_IMP(const char* fichero, DString& error) {
  if (!HasExtension(fichero, "IMP")) {
    error = LanguageText("Mapas", 50);
    return false;
  }
  Ajusta_Calibracion();
  Calcula_Mundo();
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave | TFicheroQJX::kLegacyText)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), fichero);
    return false;
  }
  // The name changes before writing because the image and vector paths are shortened against it;
  // the old one returns if the save fails.
  const DString anterior = nombre_;
  nombre_ = fichero;
  const bool escrito = Escribe_Definicion(f);
  // Drops the unfinished save before closing. Closing can fail too, so success needs both the
  // writing and the close.
  if (!escrito) f.AbandonSave();
  const bool cerrado = f.Close();
  if (escrito && cerrado) return true;
  nombre_ = anterior;
  error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), fichero);
  if (f.HasError()) {
    error.Append(" ");
    error.Append(f.ErrorText());
  }
  return false;
}
