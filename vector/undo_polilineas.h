#pragma once
// The undo list of polyline editing in one polyline set. Before each edit
// the map view records a step holding a full copy of the polyline as it was;
// undoing the last step puts that copy back (and keeps the state it replaced
// in the step, which moves to the undone steps). At most 20 steps are kept;
// recording for another set drops every step.
//
// A step names its polyline by the polyline's identity (its serial number),
// never by its address: a deleted polyline's memory may hold a new one. A
// deleted polyline that comes back is a new polyline: the older steps of the
// old one are renamed to it, so undoing goes on past the deletion.
//
// A chained step is undone together with the step recorded before it: one
// user action that changed several polylines is undone as one.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCjtoPolilineasCoords;
class TPolilineaVectorial;

// One step.
struct TUnUndoEditLineas {
  uint64_t serie = 0;                         // the edited polyline's identity
  std::unique_ptr<TPolilineaVectorial> copia;  // its state when recorded (parent: the set)
  bool borrada = false;                       // recorded before the polyline was deleted
  bool creada = false;                        // recorded after the polyline was created
  bool encadenada = false;                    // undone with the step before it
};

class ListaUndoPolilineas {
 public:
  static constexpr int kMaxPasos = 20;

  ListaUndoPolilineas();
  ~ListaUndoPolilineas();

  // Records the polyline's present state (`creada`: the polyline was just
  // added to the set, and undoing deletes it).
  void Anota(TCjtoPolilineasCoords* conjunto, const TPolilineaVectorial* p, bool borrada, bool creada = false,
             bool encadenada = false);
  // Undoes the last step of the set, and the one before while the step is
  // chained: a deleted polyline comes back at the end of the set; a created
  // one leaves the set; a changed one takes its recorded state, if still in
  // the set. A created polyline leaves through `borra` when given (the model's
  // one delete, which tells what holds the polyline first), else the set's own.
  using TBorra = std::function<void(TCjtoPolilineasCoords& conjunto, TPolilineaVectorial* p)>;
  void Deshaz(TCjtoPolilineasCoords* conjunto, const TBorra& borra = nullptr);

  int Num_Pasos() const { return static_cast<int>(pasos_.size()); }
  int Num_Deshechos() const { return static_cast<int>(deshechos_.size()); }

 private:
  void Deshaz_Paso(TCjtoPolilineasCoords* conjunto, TUnUndoEditLineas& paso, const TBorra& borra);
  void Cambia_Conjunto(TCjtoPolilineasCoords* conjunto);

  std::vector<std::unique_ptr<TUnUndoEditLineas>> pasos_;      // oldest first
  std::vector<std::unique_ptr<TUnUndoEditLineas>> deshechos_;  // emptied by every new step
  TCjtoPolilineasCoords* conjunto_ = nullptr;
};
