#pragma once
// How the data model loads an element from a file and asks to save one before it
// is closed. The dialogs layer installs the version that shows the progress
// dialog and asks the user; without it (headless runs, tests of this layer) the
// model uses TFicherosSinDialogos.
class TElementoGPS;

class TFicherosModelo {
 public:
  virtual ~TFicherosModelo() = default;
  // Reads the element from `path` (on a worker when `en_thread`); a failure is
  // told to the user here. False on failure.
  virtual bool Abre(TElementoGPS* elemento, const char* path, bool en_thread) = 0;
  // Before a modified element is closed; false keeps it open.
  virtual bool Pregunta_Guardar(TElementoGPS* elemento, bool permite_no) = 0;
};

// Loads on the slow-task runner, holding the element until the worker ends, and
// reports a failure as an error notice. Nobody can be asked to save, so a
// modified element stays open.
class TFicherosSinDialogos : public TFicherosModelo {
 public:
  bool Abre(TElementoGPS* elemento, const char* path, bool en_thread) override;
  bool Pregunta_Guardar(TElementoGPS* elemento, bool permite_no) override;
};
