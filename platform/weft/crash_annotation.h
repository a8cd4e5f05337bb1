#ifndef PLATFORM_WEFT_CRASH_ANNOTATION_H_
#define PLATFORM_WEFT_CRASH_ANNOTATION_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace weft {

// A named string of at most 128 bytes that a crash report would carry. It joins the process's
// annotation list the first time it is set; the list only grows, by lock-free insertion at the
// head. Writers of one annotation take turns; a crash report reads it as it stands.
class CrashAnnotation {
 public:
  static constexpr size_t kMaxSize = 128;

  explicit constexpr CrashAnnotation(const char* name) : name_(name) {}
  CrashAnnotation(const CrashAnnotation&) = delete;
  CrashAnnotation& operator=(const CrashAnnotation&) = delete;

  // Copies min(value.size(), kMaxSize) bytes; no terminating zero.
  void Set(std::string_view value);

  const char* name() const { return name_; }
  std::string_view value() const { return {value_, size_}; }

  // The registered annotations, most recently registered first.
  static CrashAnnotation* ListHead();
  CrashAnnotation* next() const { return next_; }
  // The registered annotation of that name, or null.
  static CrashAnnotation* Find(std::string_view name);

 private:
  void RegisterOnce();

  const char* const name_;
  std::mutex set_lock_;
  char value_[kMaxSize] = {};
  size_t size_ = 0;
  std::atomic<bool> registered_{false};
  CrashAnnotation* next_ = nullptr;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_CRASH_ANNOTATION_H_
