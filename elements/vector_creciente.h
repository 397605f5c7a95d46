#pragma once
// An owning pointer list that starts with the capacity and grow step it is
// given and, once it is larger, grows by half of what it holds: the lists of a
// file's elements (XML children, waypoints) reach hundreds of thousands of
// entries, which a fixed small step would copy over and over.
#include "core/containers.h"

template <class T>
class VectorCreciente : public VectorP<T> {
 public:
  VectorCreciente(int capacity, int step) : VectorP<T>(capacity, step, true) {}
  // Appends at the end and gives the index.
  int Append(T* element) { return InsertAt(element, -1); }
  // Inserts at i (-1 at the end) and gives the index.
  int InsertAt(T* element, int i) {
    const int count = this->Count();
    if (count >= this->Capacity() && count / 2 > this->step_) this->step_ = count / 2;
    return this->Insert(element, i);
  }
};
