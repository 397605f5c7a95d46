#pragma once
// Attachments: files attached to a waypoint, a waypoint set, a track, a segment
// or a track point (a photo, a sound played on approach, a video, a document, a
// 3-D model). TFitxCont is one attached file, TVecFitxCont the owning list an
// element holds; this unit also reads and writes the text forms in which the
// program's waypoint and track files and IGC flight logs store them.
//
// Safety: attachments come from data files that others write. The program never
// starts a program an attachment names (Es_Programa), and a path read from a data
// file is trusted only when it resolves inside that file's folder
// (Ruta_Verificada); any other path is kept as read, so nothing is lost when the
// file is saved again, but the viewer asks the user before it opens it.
#include "core/containers.h"
#include "core/dstring.h"
#include "elements/elemento_gps.h"

class TVecFitxCont;

// Attachment kinds (stored kind 0: decided by the file extension).
enum TipoFitxCont {
  kFitxPorExtension = 0,
  kFitxSonido = 1,     // wav, ogg
  kFitxImagen = 2,     // jpg, bmp, gif, png
  kFitxPrograma = 4,   // exe: never started by the program
  kFitxModelo3D = 5,   // 3di, 3ds
  kFitxDocumento = 6,  // htm, html, doc, psw, pxl, mp3 (path query only)
  kFitxVideo = 7,      // avi, wmv, mpg, mpeg, asf, vob
  kFitxBMP = 8,        // query only: the first BMP whose stored kind is not 3
};

// The extension list of a kind ("wav;ogg"); null for kinds without one.
const char* Extensiones_Tipo_Fitx(int tipo);

class TFitxCont : public TElementoGPS {
 public:
  // The code of the attachment taken from an OziExplorer file-attachment field.
  static constexpr int kCodigoOzi = 5;

  // parent: the element that owns the list (for a track point, the track).
  TFitxCont(TVecFitxCont* lista, TElementoGPS* padre);
  TFitxCont(const TFitxCont& otro) = default;
  ~TFitxCont() override;

  // The path is the element name.
  const DString& Ruta() const { return Nombre(); }
  // The extension of the path, without '.'.
  DString Extension() const;
  // The kind by which the attachment is shown: the stored one, or the one its
  // extension stands for (0 when none does).
  int Tipo_Efectivo() const;
  // A program (kind 4, or an "exe" file): never started by the program.
  bool Es_Programa() const;
  // Whether the viewer may open it without asking: not a program, and a path
  // the user gave or that resolved inside the data file's folder.
  bool Ruta_Verificada() const { return ruta_verificada; }
  // Whether the viewer may open it: never a program; a verified path at once,
  // any other only once the user agreed.
  bool Se_Puede_Abrir(bool usuario_conforme) const { return !Es_Programa() && (ruta_verificada || usuario_conforme); }

  // The text form: "path,0", or "path,1,kind,code,description".
  void Escribe_Texto(DString& out) const;
  // Reads a text form (path trimmed; kind, code and description when the second
  // field is above 0). The path is taken as read, not verified.
  void Lee_Texto(const char* texto);
  // Resolves a path read from a data file against the folder of the owner's
  // file (or its parent's): a relative path, or the file name of an absolute
  // one that is missing, is looked up there ignoring case. Sets the verified mark.
  void Resuelve_Ruta();

  DString& Retorna_Nombre(DString& out) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  void Retorna_Icono(int&, DString&) override {}
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override;
  bool Asigna_Val_Campo(int campo, const TValCampo& valor) override;
  bool Construye_Menu(TVectorComandas& lista, int flags) override;

  int primera = -1;  // copied, not read
  int codigo = 0;    // kept and stored; kCodigoOzi for an OziExplorer attachment
  int tipo = kFitxPorExtension;
  int cuarta = 0;    // copied, not read
  DString descripcion;
  TVecFitxCont* lista;
  bool ruta_verificada = false;
};

class TVecFitxCont {
 public:
  explicit TVecFitxCont(TElementoGPS* propietario);
  ~TVecFitxCont();
  TVecFitxCont(const TVecFitxCont&) = delete;
  TVecFitxCont& operator=(const TVecFitxCont&) = delete;

  TElementoGPS* Propietario() const { return propietario_; }
  int Count() const { return fitx_.Count(); }
  bool Vacia() const { return fitx_.Count() == 0; }
  TFitxCont* At(int i) const { return fitx_.At(i); }
  void Borra(int i) { fitx_.Delete(i); }
  // Times at which the live position plays the attachments (seconds, ascending).
  // A route waypoint's announcement distances live here too: the route prompts
  // drop them on the real-time thread under the owner's exclusive element lock,
  // so another thread reads them under its shared lock (TThreadBlockElem).
  Vector<double>& Tiempos() { return tiempos_; }

  // Appends an attachment the user chose (its path counts as verified).
  TFitxCont* Anyade(const char* ruta, const char* descripcion = nullptr, int tipo = kFitxPorExtension);
  // Appends the attachment of a text form read from a data file, path resolved;
  // null (nothing appended) when the form names no file.
  TFitxCont* Anyade_Texto(const char* texto);
  // Replaces the own attachments by copies of the other's.
  void Copia(const TVecFitxCont& otro);

  TFitxCont* Busca_Fichero(const char* ruta) const;
  // File names joined with ", ".
  DString Nombres() const;
  // The first description, else Nombres().
  DString Descripcion() const;
  // Path of the first attachment of a query (3 sound, 10 picture, 5 any); empty
  // when none.
  DString Fichero_De_Tipo(int consulta) const;
  // The attachment for a ';'-separated extension list: extensions tried in order.
  TFitxCont* Busca_Extensiones(const char* extensiones) const;
  DString Fichero_Tipo_Extension(int tipo) const;
  TFitxCont* Busca_Tipo(int tipo) const;

  // "a "/"A " lines, each ended by CR LF.
  void Escribe_Lineas(DString& out, bool mayusculas) const;
  // IGC L records, CR LF between two records, none after the last.
  void Escribe_IGC(DString& out, bool tta) const;
  // "a path,0" lines of the waypoint file.
  void Escribe_WPT(TFicheroQJX& fichero) const;
  // A line of any of the forms above; false when none matches or it names no file.
  bool Lee_Linea(const char* linea);
  // A line starting with 'a': its text from the third character.
  bool Lee_Linea_a(const char* linea);
  // Fields 21-23 of an OziExplorer waypoint line; true when the list is not empty.
  bool Lee_Campos_Ozi(const Vector<DString>& campos);
  // Drops the times below t from the front; true when one was dropped.
  bool Descarta_Hasta(double t);
  // The same list read as the announcement distances of a route waypoint
  // (metres, descending): drops those above d from the front; true when one was
  // dropped, so that each distance is announced once.
  bool Descarta_Distancias_Mayores(double d);

 private:
  TElementoGPS* propietario_;
  VectorP<TFitxCont> fitx_{10, 10, true};
  Vector<double> tiempos_{10, 10};
};
