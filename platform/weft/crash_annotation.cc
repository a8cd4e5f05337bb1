/*
 * Links each annotation into a process-wide list on its first Set, so Find misses ones never set.
 * Nothing unlinks an entry, so it must outlive the list's users.
 */
#include "platform/weft/crash_annotation.h"

#include <algorithm>
#include <cstring>

namespace weft {

namespace {

std::atomic<CrashAnnotation*> g_list_head{nullptr};

}  // namespace

void CrashAnnotation::Set(std::string_view value) {
  RegisterOnce();
  base::AutoLock hold(set_lock_);
  size_ = std::min(value.size(), kMaxSize);
  if (size_) std::memcpy(value_, value.data(), size_);
}

std::string_view CrashAnnotation::value() const {
  base::AutoLock hold(set_lock_);
  return {value_, size_};
}

CrashAnnotation* CrashAnnotation::ListHead() { return g_list_head.load(std::memory_order_acquire); }

CrashAnnotation* CrashAnnotation::Find(std::string_view name) {
  for (CrashAnnotation* a = ListHead(); a; a = a->next()) {
    if (name == a->name()) return a;
  }
  return nullptr;
}

void CrashAnnotation::RegisterOnce() {
  // Linking twice would overwrite next_ and could loop the list.
  if (registered_.exchange(true, std::memory_order_acq_rel)) return;
  CrashAnnotation* head = g_list_head.load(std::memory_order_relaxed);
  // A failed exchange reloads head, so next_ is set again before the next try; the release order
  // publishes it to ListHead's acquire.
  do {
    next_ = head;
  } while (!g_list_head.compare_exchange_weak(head, this, std::memory_order_release,
                                              std::memory_order_relaxed));
}

}  // namespace weft
