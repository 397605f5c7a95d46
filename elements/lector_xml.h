#pragma once
// TLectorXML: reads an XML document into a TItemXML tree and writes a tree back.
//
// The subset served is what GPX, KML and the map files use: elements, attributes
// in double or single quotes, the five predefined entities and numeric character
// references, CDATA sections; a leading XML declaration, processing instructions,
// comments and a DOCTYPE are skipped.
//
// Every text in the tree is UTF-8. A document is read as UTF-8 unless its XML
// declaration names a single-byte code page (ISO-8859-1, windows-1252,
// windows-1251, KOI8-R...), which is decoded; a numeric character reference gives
// its character (a control character too, which is written back as a reference;
// NUL and the characters no text holds give '?'). A byte that is
// not valid UTF-8 is read as its Windows-1252 character, so a tree read is always
// valid UTF-8. Documents are written in UTF-8, whatever they were read in.
//
// Element text: leading white space is skipped and every run of white space
// becomes one blank (so text may end in one blank); when text is interrupted by a
// child element or a CDATA section, only the last piece is kept (an element the
// reader's Texto_Literal names keeps its whole text as written). Attribute values
// are decoded like element text, but each white-space character becomes one blank.
// Elements read get the attribute flag 0, so a tree read writes back the same.
//
// Error texts (the result is false and the partly filled tree stays with the
// caller; a node that failed to read is discarded):
//   "EOF"        the input ends inside a token or before the document element closes
//   "Canceled!"  the monitor was cancelled
//   "Err1"       no tag name after '<' ("/", ">", a quote or the end of a token)
//   "Err2"       "/" inside a tag not followed by ">"
//   "Err4"       an end tag names another element
//   "Err5"       an end tag's name not followed by ">"
//   "Err6"       text before the document element
//   "Err7"       an attribute without '='
//   "Err8"       an attribute value not in quotes
//   kTooDeep     elements nested deeper than kMaxDepth
//   kSinMemoria  the tree does not fit in memory (the tree is then emptied)
//   kDetenido    a consumer stopped the read (Detiene)
//   kTextoLargo  a text or attribute value longer than kMaxTexto
//   kCodificacion + ": " + name  the declaration names an encoding that is not
//                UTF-8 nor a single-byte code page this system converts
//   kNulo + " " + offset  the input holds a NUL byte (read no further); read
//                from a file, the text starts with its path and ": "
// and the language texts 50 / 51 of section ZarerADE for files that cannot be
// opened for reading / writing.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/dstring.h"
#include "elements/item_xml.h"

class TFicheroQJX;
class TMonitorProc;

class TLectorXML {
 public:
  static constexpr int kMaxDepth = 256;
  static constexpr const char* kTooDeep = "XML elements nested too deeply";
  static constexpr const char* kSinMemoria = "Not enough memory to read this XML file";
  // The longest text or attribute value one node holds.
  static constexpr int kMaxTexto = 1 << 30;
  static constexpr const char* kTextoLargo = "XML text too long";
  static constexpr const char* kCancelado = "Canceled!";
  static constexpr const char* kDetenido = "Read stopped by its reader";
  static constexpr const char* kCodificacion = "Unsupported XML encoding";
  // Followed by the byte's offset; a file's path comes first ("path: ...").
  static constexpr const char* kNulo = "Not an XML file: a NUL byte at offset";

  // Fills buf with up to n bytes of the document; 0 at its end, < 0 on a read error.
  using Origen = std::function<long long(char* buf, size_t n)>;

  // Takes a child of the document element as soon as it has been read whole
  // (the document element and the child); when it answers true the child is
  // not kept in the tree. Long files are so read without holding every element.
  using Consumidor = std::function<bool(const TItemXML& documento, const TItemXML& hijo)>;

  // Takes an element deeper down (a grandchild of the document element or
  // below) as soon as it has been read whole, given its open ancestors from the
  // document element to its parent; when it answers true the element is not
  // kept. A long track is so read point by point.
  using Consumidor_Interior = std::function<bool(const std::vector<TItemXML*>& ancestros, const TItemXML& hijo)>;

  // Tells, given the document element and an element below it whose content
  // was its text alone, whether that text is kept as written (free text a
  // format keeps as it stands) instead of by the rule above: its white space
  // as it stands, but for a run that starts or ends it over a line break (the
  // file's layout).
  // Asked only for a text that holds white space.
  using Texto_Literal = std::function<bool(const TItemXML& documento, const TItemXML& elemento)>;

  explicit TLectorXML(TMonitorProc* monitor = nullptr) : monitor_(monitor) {}
  void Pon_Consumidor(Consumidor consumidor) { consumidor_ = std::move(consumidor); }
  void Pon_Consumidor_Interior(Consumidor_Interior consumidor) { interior_ = std::move(consumidor); }
  void Pon_Texto_Literal(Texto_Literal literal) { literal_ = std::move(literal); }
  // While a consumer runs: the bytes of the document read so far (the element
  // it is given ends there), and the file's size (-1 when not read from a file);
  // readers estimate from them how many elements the file holds.
  long long Posicion() const { return posicion_; }
  long long Tamanyo() const { return tamanyo_; }
  // Called by a consumer that knows the read fails whatever follows: the read
  // ends before the next element, so that the rest is neither parsed nor held
  // up while what was built waits to be freed.
  void Detiene() { detenido_ = true; }

  // Reads the document element of the file into root (emptied first), block by
  // block: the file is never held whole. The monitor, when given, replaces the
  // reader's own for this read; it follows the bytes read and its cancel flag
  // stops the read.
  bool Lee_Fichero(const DString& path, TItemXML& root, DString& error,
                   TMonitorProc* monitor = nullptr);
  // The same for a document pulled block by block (a zip member); only one
  // block is held at a time. "Read error" when the source fails. `tamanyo`,
  // the document's length when known (-1: unknown), is the monitor's total.
  bool Lee_Origen(const Origen& pull, TItemXML& root, DString& error, long long tamanyo = -1);
  // The monitor of the reads (null: none).
  TMonitorProc* Monitor() const { return monitor_; }
  // The same for a document held in memory (a plug-in's output).
  bool Lee_Memoria(const char* data, size_t n, TItemXML& root, DString& error);
  // Reads one element with its subtree from the file's current position (the XML
  // section of a map text file); the characters after it stay unread.
  bool Lee_Elemento(TFicheroQJX& file, TItemXML& node, DString& error);

  // The tree as the text of a UTF-8 file, appended to out: a declaration
  // line, then the root with two-space indentation, lines ended by CR LF.
  static void Escribe_Documento(const TItemXML& root, std::string& out);

 private:
  TMonitorProc* monitor_;
  Consumidor consumidor_;
  Consumidor_Interior interior_;
  Texto_Literal literal_;
  long long posicion_ = 0;
  long long tamanyo_ = -1;
  bool detenido_ = false;
};

// One of the reader's error texts with what it means, for a message that names
// the document ("Err6" gives "text before the document element (Err6)"); any
// other text as it is.
DString Explica_Error_XML(const DString& error);

// The pieces of the text Escribe_Documento writes, for a writer that makes a
// document as it writes it (elements/salida_gpx.h). The declaration and the
// comments that stand before the document element:
void Escribe_Declaracion_XML(const TItemXML& root, std::string& out);
// An element's start at `profundidad`: its indentation, its tag with its
// attributes and its text. False when that wrote it whole (a comment, an
// element of attributes alone); else its child elements follow, each one
// level deeper, and Escribe_Fin_XML ends it.
bool Escribe_Inicio_XML(const TItemXML& node, int depth, std::string& out);
void Escribe_Fin_XML(const TItemXML& node, int depth, std::string& out);

// Language text `entry` of section ZarerADE with the path put in its place.
DString Texto_Error_Fichero(int entry, const DString& path);
