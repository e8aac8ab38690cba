// SPDX-License-Identifier: AGPL-3.0-or-later
#include "object/live_objects.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tov::live {

namespace {

// The entry owns its extension, which stays null until AttachedTo first asks for it.
struct Entry {
  Kind kind;
  std::unique_ptr<Extension> extension;
};

struct List {
  std::mutex mutex;
  std::unordered_map<const void*, Entry> entries;
};

// Never destroyed: objects may be released while the process ends.
List& TheList() {
  static List* list = new List();
  return *list;
}

}  // namespace

void Register(const void* object, Kind kind) {
  List& list = TheList();
  std::lock_guard<std::mutex> guard(list.mutex);
  // Registering an address again replaces its entry: the newest kind counts and no earlier
  // extension carries over.
  list.entries[object] = Entry{kind, nullptr};
}

void Unregister(const void* object) noexcept {
  List& list = TheList();
  std::unique_ptr<Extension> extension;
  {
    std::lock_guard<std::mutex> guard(list.mutex);
    const auto it = list.entries.find(object);
    if (it == list.entries.end()) return;
    // Moved out first, because erasing the entry with the extension still inside would run its
    // destructor under the lock.
    extension = std::move(it->second.extension);
    list.entries.erase(it);
  }
  // Outside the lock: an extension's teardown may wait for a worker whose
  // callbacks look objects up.
  extension.reset();
}

bool IsLive(const void* object, Kind kind) noexcept {
  List& list = TheList();
  std::lock_guard<std::mutex> guard(list.mutex);
  const auto it = list.entries.find(object);
  // The address alone is not enough: a live page asked for as kDocument gives false.
  return it != list.entries.end() && it->second.kind == kind;
}

Extension* AttachedTo(const void* object, Kind kind, Extension* (*make)(const void* object)) {
  List& list = TheList();
  std::lock_guard<std::mutex> guard(list.mutex);
  const auto it = list.entries.find(object);
  if (it == list.entries.end() || it->second.kind != kind) return nullptr;
  // The mutex is held from lookup to store, so two threads asking at once cannot both make an
  // extension. A null from make is not remembered; the next call tries again.
  if (!it->second.extension) it->second.extension.reset(make(object));
  return it->second.extension.get();
}

}  // namespace tov::live
