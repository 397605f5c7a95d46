#pragma once
// TItemXML: one node of the small in-memory XML tree that GPX and KML files and
// the XML section of map text files are read into and written from.
//
// A node has a name, a text (UTF-8, like all program texts) and an
// ordered list of children that holds both its attributes and its child elements,
// attributes first. A leaf whose attribute flag is set is written as an attribute
// of its parent; any other child is written as an element. Deleting a node deletes its subtree.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "elements/vector_creciente.h"

class TItemXML;

// The ordered, owning child list of a node: room for 20 at first, then growing
// by 1000 or by half of what it holds, whichever is more.
class TItemsGPX : public VectorCreciente<TItemXML> {
 public:
  TItemsGPX() : VectorCreciente<TItemXML>(20, 1000) {}
};

class TItemXML {
 public:
  DString nombre;           // tag or attribute name as written (prefixes included)
  DString texto;            // element text or attribute value, UTF-8
  uint8_t atributo = 1;     // a leaf with this set is written as an attribute
  uint8_t declaracion = 0;  // set on a node read from a "<?...?>" tag
  // A comment ("<!--texto-->", the text as written), kept where it stood so that
  // a save writes it back: 1 among its parent's children, 2 (a child of the
  // document element) before the document element.
  uint8_t comentario = 0;
  // Kept as read where no modelled element stands for it (an empty "trk" or
  // "trkseg"): a save writes it back as it is and matches no written one to it.
  uint8_t conservado = 0;

  explicit TItemXML(const char* name = "") : nombre(name) {}
  ~TItemXML();
  TItemXML(const TItemXML&) = delete;
  TItemXML& operator=(const TItemXML&) = delete;

  // Appends a leaf child; as_attribute chooses attribute (1) or element (0).
  // Gives its index.
  int Anyade_Valor(const char* name, const DString& text, bool as_attribute);
  int Anyade_Valor(const char* name, const char* text, bool as_attribute) {
    return Anyade_Valor(name, DString(text), as_attribute);
  }
  // Appends a new child element and gives it (owned by this node); it is
  // written as an element even when it stays empty.
  TItemXML* Anyade_Elemento(const char* name);
  // Appends an existing node as the last child and takes ownership of it.
  void Anyade_Hijo(TItemXML* node);
  // Hands every child over to the caller, in order; the node keeps none.
  std::vector<std::unique_ptr<TItemXML>> Suelta_Hijos();

  int Num_Hijos() const { return hijos_ ? hijos_->Count() : 0; }
  bool Hijo_Valido(int i) const { return hijos_ != nullptr && hijos_->IsValidIndex(i); }
  // A bad index is a fatal container error.
  TItemXML& Hijo(int i) const;
  // The first child of that exact name, or null.
  TItemXML* Busca_Hijo(const char* name) const;
  // Whether the node is written as an attribute of its parent.
  bool Es_Atributo() const { return atributo != 0 && comentario == 0 && Num_Hijos() == 0; }

  // Deletes the children, empties name and text, sets the flags back to 1, 0 and 0.
  void Vacia();
  // Hands the whole subtree below this node to `libres` for reuse and empties
  // the text and the child list; the texts keep their memory.
  void Recicla(std::vector<TItemXML*>& libres);

 private:
  TItemsGPX* hijos_ = nullptr;
  TItemsGPX& Hijos();
};
