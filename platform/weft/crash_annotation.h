#ifndef PLATFORM_WEFT_CRASH_ANNOTATION_H_
#define PLATFORM_WEFT_CRASH_ANNOTATION_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace weft {

// A named string of at most 128 bytes that a crash report would carry. It joins the process's
// annotation list the first time it is set; the list only grows, by lock-free insertion at the
// head. Writers of one annotation take turns; a crash report reads it as it stands.
class CrashAnnotation {
 public:
  static constexpr size_t kMaxSize = 128;

  explicit CrashAnnotation(const char* name) : name_(name) {}
  CrashAnnotation(const CrashAnnotation&) = delete;
  CrashAnnotation& operator=(const CrashAnnotation&) = delete;

  // Copies min(value.size(), kMaxSize) bytes; no terminating zero.
  void Set(std::string_view value);

  const char* name() const { return name_; }
  // The value as last set; the view holds until the next Set.
  std::string_view value() const;

  // The registered annotations, most recently registered first.
  static CrashAnnotation* ListHead();
  CrashAnnotation* next() const { return next_; }
  // The registered annotation of that name, or null.
  static CrashAnnotation* Find(std::string_view name);

 private:
  void RegisterOnce();

  const char* const name_;
  mutable base::Lock set_lock_;
  char value_[kMaxSize] GUARDED_BY(set_lock_) = {};
  size_t size_ GUARDED_BY(set_lock_) = 0;
  std::atomic<bool> registered_{false};
  CrashAnnotation* next_ = nullptr;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_CRASH_ANNOTATION_H_
