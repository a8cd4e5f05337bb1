/*
 * Keeps the list of dump providers behind one lock and runs them for a process dump.
 * CreateProcessDump works from a copy of the list and calls the providers with the lock released,
 * so a provider may register or unregister from inside OnMemoryDump.
 */
#include "platform/base/trace_event/memory_dump_manager.h"

#include <algorithm>

#include "platform/base/process/process_handle.h"
#include "platform/base/trace_event/process_memory_dump.h"

namespace base::trace_event {

MemoryDumpManager* MemoryDumpManager::GetInstance() {
  // Never destroyed: providers unregister from destructors that may run at exit.
  static MemoryDumpManager* instance = new MemoryDumpManager;
  return instance;
}

MemoryDumpManager::MemoryDumpManager() = default;
MemoryDumpManager::~MemoryDumpManager() = default;

void MemoryDumpManager::RegisterDumpProvider(MemoryDumpProvider* provider, const char* name,
                                             scoped_refptr<SingleThreadTaskRunner> task_runner) {
  AutoLock hold(lock_);
  // Dropping the old entry first keeps one registration per provider; a provider registered again
  // moves to the end of the order.
  std::erase_if(registrations_,
                [provider](const Registration& r) { return r.provider == provider; });
  registrations_.push_back({provider, name, std::move(task_runner)});
}

void MemoryDumpManager::UnregisterDumpProvider(MemoryDumpProvider* provider) {
  AutoLock hold(lock_);
  std::erase_if(registrations_,
                [provider](const Registration& r) { return r.provider == provider; });
}

// ProcessMemoryDump mixes this number into the guids of local dumps.
uint64_t MemoryDumpManager::GetTracingProcessId() const {
  return static_cast<uint64_t>(GetCurrentProcId());
}

bool MemoryDumpManager::CreateProcessDump(const MemoryDumpArgs& args, ProcessMemoryDump* pmd) {
  // The copy also holds a reference to each task runner while the dump runs.
  std::vector<Registration> snapshot;
  {
    AutoLock hold(lock_);
    snapshot = registrations_;
  }
  bool success = true;
  for (const Registration& registration : snapshot) {
    // A provider bound to another sequence is skipped, not posted to, and the skip does not count
    // as a failure.
    if (registration.task_runner && !registration.task_runner->RunsTasksInCurrentSequence())
      continue;
    // An earlier provider may have unregistered (and destroyed) this one.
    if (!IsRegistered(registration.provider)) continue;
    // The call is made even when success is already false. With no provider run, the result stays
    // true.
    success &= registration.provider->OnMemoryDump(args, pmd);
  }
  return success;
}

bool MemoryDumpManager::IsDumpProviderRegistered(const MemoryDumpProvider* provider,
                                                 std::string_view name) const {
  AutoLock hold(lock_);
  return std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
    return r.provider == provider && r.name == name;
  });
}

// Takes lock_ itself; CreateProcessDump calls it between providers, with the lock released.
bool MemoryDumpManager::IsRegistered(const MemoryDumpProvider* provider) const {
  AutoLock hold(lock_);
  return std::any_of(registrations_.begin(), registrations_.end(),
                     [provider](const Registration& r) { return r.provider == provider; });
}

}  // namespace base::trace_event
