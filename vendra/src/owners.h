#pragma once
// Owners of the database objects the plug-in opens or makes, so that every
// path, a failing one included, closes or deletes them.
#include "simhost/classes/dbobjects.h"

namespace vendra {

// An object opened from the database, closed however the scope ends.
template <class T>
struct Opened {
  T* p = nullptr;
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() {
    if (p) p->close();
  }
  T* operator->() const { return p; }
};

// A new object until the database takes it: deleted when it never gets there.
template <class T>
struct NewObject {
  T* p;
  explicit NewObject(T* object) : p(object) {}
  NewObject(const NewObject&) = delete;
  NewObject& operator=(const NewObject&) = delete;
  ~NewObject() { delete p; }
  T* operator->() const { return p; }
};

} // namespace vendra
