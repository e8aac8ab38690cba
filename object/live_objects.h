// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's documents and pages that are alive, by address.
//
// Extension calls receive interface pointers from the host and must tell the
// module's own objects from anything else (a host's object, a page passed as
// a document, an object already destroyed) without reading through the
// pointer: a foreign object may be smaller than ours or not be an object at
// all, so neither a mark inside it nor a call of one of its slots is safe.
// Documents and pages enter this list when they are made and leave it when
// they are destroyed; a pointer is trusted only once it is found here.
//
// Each entry can carry one extension object, made on first use and destroyed
// when its owner leaves the list (at the start of the owner's destructor,
// while the owner is still whole).
#ifndef TOVPDF_OBJECT_LIVE_OBJECTS_H
#define TOVPDF_OBJECT_LIVE_OBJECTS_H

#include <cstdint>

namespace tov::live {

enum class Kind : uint8_t { kDocument = 1, kPage = 2 };

// State attached to a live object. Its destructor runs outside the list's
// lock, on the thread that destroys the owner.
class Extension {
 public:
  virtual ~Extension() = default;
};

// Enters object (the address of the interface the host sees). Throws
// std::bad_alloc when memory runs out.
void Register(const void* object, Kind kind);

// Removes object and destroys its extension, if any. Nothing for an address
// that is not in the list.
void Unregister(const void* object) noexcept;

// True when object is in the list with that kind.
bool IsLive(const void* object, Kind kind) noexcept;

// The extension of a live object of that kind, made by make(object) on
// first use (under the list's lock: make must not use the list). Null when
// the object is not live, or make gave null. Throws std::bad_alloc.
Extension* AttachedTo(const void* object, Kind kind, Extension* (*make)(const void* object));

}  // namespace tov::live

#endif
