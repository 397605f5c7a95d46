#pragma once
// The undo list of polyline editing in one polyline set. Before each edit
// the map view records a step holding a full copy of the polyline as it was;
// undoing the last step puts that copy back (and keeps the state it replaced
// in the step, which moves to the undone steps). At most 20 steps are kept;
// recording for another set drops every step.
//
// A step names its polyline by the polyline's identity (its serial number),
// never by its address: a deleted polyline's memory may hold a new one.
#include <cstdint>
#include <memory>
#include <vector>

class TCjtoPolilineasCoords;
class TPolilineaVectorial;

// One step.
struct TUnUndoEditLineas {
  uint64_t serie = 0;                         // the edited polyline's identity
  std::unique_ptr<TPolilineaVectorial> copia;  // its state when recorded (parent: the set)
  bool borrada = false;                       // recorded before the polyline was deleted
};

class ListaUndoPolilineas {
 public:
  static constexpr int kMaxPasos = 20;

  ListaUndoPolilineas();
  ~ListaUndoPolilineas();

  // Records the polyline's present state.
  void Anota(TCjtoPolilineasCoords* conjunto, const TPolilineaVectorial* p, bool borrada);
  // Undoes the last step of the set: a deleted polyline comes back at the end
  // of the set; a changed one takes its recorded state, if still in the set.
  void Deshaz(TCjtoPolilineasCoords* conjunto);

  int Num_Pasos() const { return static_cast<int>(pasos_.size()); }
  int Num_Deshechos() const { return static_cast<int>(deshechos_.size()); }

 private:
  void Cambia_Conjunto(TCjtoPolilineasCoords* conjunto);

  std::vector<std::unique_ptr<TUnUndoEditLineas>> pasos_;      // oldest first
  std::vector<std::unique_ptr<TUnUndoEditLineas>> deshechos_;  // emptied by every new step
  TCjtoPolilineasCoords* conjunto_ = nullptr;
};
