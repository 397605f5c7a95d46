#pragma once
// Holds on elements that a load or save on a worker still uses. The model closes
// an element through Cierra: one that nobody holds is deleted at once; one that
// a worker holds (the progress dialog may have given up on it) is deleted when
// the last hold ends, on whichever thread lets it go. The element must already be
// out of every collection when it is closed.
//
// Threads: any; one lock guards the table.
#include <map>
#include <memory>
#include <mutex>

class TElementoGPS;

class TRetencionElementos {
 public:
  // The process's table (the model installs it into the load and save functions).
  static TRetencionElementos& Global();

  // A hold on the element until the returned pointer's last copy goes.
  std::shared_ptr<void> Retiene(TElementoGPS* elemento);
  // Deletes the element now, or when its last hold ends.
  void Cierra(TElementoGPS* elemento);
  int Retenciones(const TElementoGPS* elemento) const;

 private:
  void Libera(TElementoGPS* elemento);

  struct TEstado {
    int retenciones = 0;
    bool cerrado = false;
  };
  mutable std::mutex cerrojo_;
  std::map<const TElementoGPS*, TEstado> tabla_;
};
