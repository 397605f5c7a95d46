#pragma once
// TThreadBlockElem: the element lock, held while a worker thread and the
// user-interface thread share an element (the live track, a track being
// recalculated or drawn). Exclusive for a writer, shared for readers; readers do
// not wait for each other, but a new reader waits while a writer waits (writers
// first), so a thread that reads in a loop never keeps a writer out.
//
// The lock is a scoped object: build it on the stack before touching the
// element's points and let it go at the end of the block. The wait is bounded
// (10 seconds by default): when the element stays locked that long the lock is
// NOT taken, Adquirido() answers false, the time-out is written to the program
// log, and the caller must give up its operation. A lock is never broken or
// forced open, so a holder that is slow never finds its data changed under it.
//
// A shared lock may be taken again by a thread that already holds one (even
// while a writer waits); an
// exclusive lock is not re-entrant (a thread asking for it while holding the
// element's lock in either mode waits out the time-out and fails).

class TElementoGPS;

class TThreadBlockElem {
 public:
  static constexpr int kEsperaMaximaMs = 10000;

  // Takes the lock of the element (exclusive or shared), waiting at most
  // espera_ms milliseconds. A null element makes a lock that does nothing and
  // counts as taken.
  TThreadBlockElem(TElementoGPS* elemento, bool exclusivo, int espera_ms = kEsperaMaximaMs);
  ~TThreadBlockElem();
  TThreadBlockElem(const TThreadBlockElem&) = delete;
  TThreadBlockElem& operator=(const TThreadBlockElem&) = delete;

  // Whether the lock is held (or the element is null).
  bool Adquirido() const { return adquirido_ || elemento_ == nullptr; }
  explicit operator bool() const { return Adquirido(); }
  bool Exclusivo() const { return exclusivo_; }

 private:
  // One attempt without waiting.
  bool Intenta();
  void Espera(int espera_ms);

  TElementoGPS* elemento_;
  bool exclusivo_;
  bool adquirido_ = false;
};
