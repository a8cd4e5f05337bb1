/*
 * Keeps a process-wide table of named, size-limited string values. Allocation hands out a raw
 * pointer to a table entry, setting and clearing go through that pointer, and reading looks the
 * entry up by name. One mutex in the registry guards both the table and the values, so value() is
 * to be used only with that lock held.
 */
#include "platform/base/debug/crash_logging.h"

#include <map>
#include <memory>
#include <mutex>

namespace base::debug {

class CrashKeyString {
 public:
  explicit CrashKeyString(size_t max_size) : max_size_(max_size) {}

  size_t max_size() const { return max_size_; }
  std::optional<std::string>& value() { return value_; }

 private:
  const size_t max_size_;
  std::optional<std::string> value_;
};

namespace {

struct CrashKeyRegistry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<CrashKeyString>, std::less<>> keys;
};

CrashKeyRegistry& GetRegistry() {
  // Never deleted, so key pointers stay usable even during static destruction.
  static CrashKeyRegistry* registry = new CrashKeyRegistry;
  return *registry;
}

}  // namespace

CrashKeyString* AllocateCrashKeyString(const char name[], CrashKeySize size) {
  CrashKeyRegistry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  // operator[] adds a null slot for a new name, so null here means first use.
  std::unique_ptr<CrashKeyString>& key = registry.keys[name];
  if (!key) key = std::make_unique<CrashKeyString>(static_cast<size_t>(size));
  return key.get();
}

void SetCrashKeyString(CrashKeyString* crash_key, std::string_view value) {
  if (!crash_key) return;
  std::lock_guard<std::mutex> hold(GetRegistry().lock);
  crash_key->value() = std::string(value.substr(0, crash_key->max_size()));
}

void ClearCrashKeyString(CrashKeyString* crash_key) {
  if (!crash_key) return;
  std::lock_guard<std::mutex> hold(GetRegistry().lock);
  crash_key->value().reset();
}

std::optional<std::string> GetCrashKeyValue(std::string_view name) {
  CrashKeyRegistry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto it = registry.keys.find(name);
  if (it == registry.keys.end()) return std::nullopt;
  return it->second->value();
}

void ClearCrashKeysForTesting() {
  CrashKeyRegistry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  // Only the values go; the keys stay, so pointers already handed out remain valid.
  for (auto& [name, key] : registry.keys) key->value().reset();
}

}  // namespace base::debug
