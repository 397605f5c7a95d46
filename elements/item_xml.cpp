/*
 * Nodes own their children through a list made when the first child is added, so a leaf may have
 * none and reading code allows for null. Children are either deleted with that list or handed
 * over, after which the list must forget them undeleted.
 */
#include "elements/item_xml.h"

#include <cstring>

TItemXML::~TItemXML() { delete hijos_; }

TItemsGPX& TItemXML::Hijos() {
  if (hijos_ == nullptr) hijos_ = new TItemsGPX();
  return *hijos_;
}

int TItemXML::Anyade_Valor(const char* name, const DString& text, bool as_attribute) {
  TItemXML* leaf = new TItemXML(name);
  leaf->texto = text;
  leaf->atributo = as_attribute ? 1 : 0;
  Hijos().Append(leaf);
  return hijos_->Count() - 1;
}

TItemXML* TItemXML::Anyade_Elemento(const char* name) {
  TItemXML* child = new TItemXML(name);
  // An element even while it is empty (an empty track segment): as an
  // attribute it would be written name="" and break the document's schema.
  child->atributo = 0;
  Hijos().Append(child);
  return child;
}

// The node's attribute flag stays as it came: a childless one still set to 1 counts as an
// attribute.
void TItemXML::Anyade_Hijo(TItemXML* node) { Hijos().Append(node); }

std::vector<std::unique_ptr<TItemXML>> TItemXML::Suelta_Hijos() {
  std::vector<std::unique_ptr<TItemXML>> hijos;
  for (int i = 0; i < Num_Hijos(); ++i) hijos.emplace_back(hijos_->At(i));
  // The unique_ptrs own the nodes now; a deleting clear would free them twice.
  if (hijos_ != nullptr) hijos_->Clear(false);
  return hijos;
}

TItemXML& TItemXML::Hijo(int i) const {
  if (hijos_ == nullptr) RaiseContainerError(7);
  return *hijos_->At(i);
}

TItemXML* TItemXML::Busca_Hijo(const char* name) const {
  const int n = Num_Hijos();
  for (int i = 0; i < n; ++i) {
    TItemXML* child = hijos_->At(i);
    if (std::strcmp(child->nombre.Text(), name) == 0) return child;
  }
  return nullptr;
}

void TItemXML::Vacia() {
  delete hijos_;
  hijos_ = nullptr;
  nombre.Clear();
  texto.Clear();
  atributo = 1;
  declaracion = 0;
  comentario = 0;
  conservado = 0;
}

// Descendants go first: for a > b > c, calling it on a pushes c, then b, and a stays with the
// caller. Name and attribute flag keep their old values, so reuse must set both.
void TItemXML::Recicla(std::vector<TItemXML*>& libres) {
  for (int i = 0; i < Num_Hijos(); ++i) {
    TItemXML* child = hijos_->At(i);
    child->Recicla(libres);
    libres.push_back(child);
  }
  if (hijos_ != nullptr) hijos_->Clear(false);
  texto.Clear();
  declaracion = 0;
  comentario = 0;
  conservado = 0;
}
