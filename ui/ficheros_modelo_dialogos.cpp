/*
 * Connects the data model to the element file functions of this layer. The model calls a
 * TFicherosModelo, and the overrides here add the current message handler and pass the call on.
 * Installing also sets Retiene as the maker that every load and save task calls for its hold.
 */
#include "ui/ficheros_modelo_dialogos.h"

#include <memory>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "app/retencion_elementos.h"
#include "elements/fichero_comun.h"
#include "ui/dialogos_simples.h"
#include "ui/ficheros_elementos.h"
#include "ui/mensajes.h"

namespace {

class TFicherosDialogos : public TFicherosModelo {
 public:
  bool Abre(TElementoGPS* elemento, const char* path, bool en_thread) override {
    // The -1 gives the size as unknown, here and in Lee.
    return Abre_Elemento_Fichero(ManejadorMensajes(), elemento, path, -1, en_thread);
  }
  bool Lee(TElementoGPS* elemento, const char* path, bool en_thread, DString& error) override {
    return Lee_Elemento_Fichero(ManejadorMensajes(), elemento, path, error, -1, en_thread);
  }
  bool Pregunta_Guardar(TElementoGPS* elemento, bool permite_no) override {
    return Pregunta_Guardar_Elemento(ManejadorMensajes(), elemento, permite_no);
  }
  int Mensaje(const DString& texto, const DString& titulo, unsigned flags) override {
    return Muestra_Mensaje(ManejadorMensajes(), texto, titulo, flags);
  }
  bool Pide_Texto(const DString& pregunta, const DString& titulo, DString& texto) override {
    return InputTextDialog(pregunta.Text(), titulo.Text(), texto);
  }
};

// A set saved into its file of several elements writes the others of that
// file too: they are held as long as the set, taken here on the user-interface
// thread before the worker starts.
std::shared_ptr<void> Retiene(TElementoGPS* elemento) {
  std::shared_ptr<void> propia = TRetencionElementos::Global().Retiene(elemento);
  if (!elemento->Fichero_Comun()) return propia;
  // The vector starts with one entry, the set's own hold, and gains one for each element listed.
  // Returned as a single pointer, it lets all of them go together when its last copy ends.
  auto todas = std::make_shared<std::vector<std::shared_ptr<void>>>(1, propia);
  for (TElementoGPS* e : Elementos_Comunes(*elemento->Fichero_Comun()))
    todas->push_back(TRetencionElementos::Global().Retiene(e));
  return todas;
}

}  // namespace

void Instala_Ficheros_Dialogos(TDatos_Tarvolin& modelo) {
  // Static because the model is given only the address, which must stay valid after this function
  // returns.
  static TFicherosDialogos dialogos;
  modelo.Pon_Ficheros(&dialogos);
  Instala_Retencion_Elementos(Retiene);
}
