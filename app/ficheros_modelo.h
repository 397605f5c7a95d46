#pragma once
// What the data model needs of the dialogs: loading an element from a file,
// asking to save one before it is closed, a message to the user and a text
// asked of the user. The dialogs layer installs the version that shows the
// progress dialog, the message dialog and the text dialog; without it
// (headless runs, tests of this layer) the model uses TFicherosSinDialogos.
#include <cstdint>

#include "core/dstring.h"

class TElementoGPS;

// Message-box flags and answers of TFicherosModelo::Mensaje.
namespace mensaje {
constexpr unsigned kSiNoCancelar = 3;
constexpr unsigned kSiNo = 4;
constexpr unsigned kIconoError = 0x10;
constexpr unsigned kIconoPregunta = 0x20;
constexpr unsigned kIconoInformacion = 0x40;
constexpr int kCancelar = 2;
constexpr int kNo = 7;
}  // namespace mensaje

class TFicherosModelo {
 public:
  virtual ~TFicherosModelo() = default;
  // Reads the element from `path` (on a worker when `en_thread`); a failure is
  // told to the user here. False on failure.
  virtual bool Abre(TElementoGPS* elemento, const char* path, bool en_thread) = 0;
  // The same, telling nobody of a failure (files read without the user asking,
  // another program's request): its text goes into `error`.
  virtual bool Lee(TElementoGPS* elemento, const char* path, bool en_thread, DString& error) = 0;
  // Before a modified element is closed; false keeps it open.
  virtual bool Pregunta_Guardar(TElementoGPS* elemento, bool permite_no) = 0;
  // A message with message-box flags (low four bits: 0 OK, 1 OK/Cancel, 3
  // Yes/No/Cancel, 4 Yes/No); the button pressed: 1 OK, 2 Cancel, 6 Yes, 7 No.
  virtual int Mensaje(const DString& texto, const DString& titulo, unsigned flags) = 0;
  // Asks for a text, `texto` the initial one and the answer; false on Cancel.
  virtual bool Pide_Texto(const DString& pregunta, const DString& titulo, DString& texto) = 0;
};

// Loads on the slow-task runner, holding the element until the worker ends, and
// reports a failure as an error notice. Nobody can be asked: a modified element
// stays open, a message is a notice answered with the button that commits to
// nothing (OK, Cancel, or No for Yes/No), and no text is given.
class TFicherosSinDialogos : public TFicherosModelo {
 public:
  bool Abre(TElementoGPS* elemento, const char* path, bool en_thread) override;
  bool Lee(TElementoGPS* elemento, const char* path, bool en_thread, DString& error) override;
  bool Pregunta_Guardar(TElementoGPS* elemento, bool permite_no) override;
  int Mensaje(const DString& texto, const DString& titulo, unsigned flags) override;
  bool Pide_Texto(const DString& pregunta, const DString& titulo, DString& texto) override;
};
