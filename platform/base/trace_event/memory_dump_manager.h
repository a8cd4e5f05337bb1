#ifndef PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_MANAGER_H_
#define PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_MANAGER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/trace_event/memory_dump_provider.h"
#include "platform/base/trace_event/memory_dump_request_args.h"

namespace base::trace_event {

class ProcessMemoryDump;

// The process-wide registry of memory-dump providers. A dump runs the providers that live on
// the calling sequence (or registered without a task runner), in registration order.
class LOOM_PLATFORM_EXPORT MemoryDumpManager {
 public:
  static constexpr uint64_t kInvalidTracingProcessId = 0;

  static MemoryDumpManager* GetInstance();

  MemoryDumpManager(const MemoryDumpManager&) = delete;
  MemoryDumpManager& operator=(const MemoryDumpManager&) = delete;

  // Registers `provider` under `name`, to be asked on `task_runner`'s thread (any thread when
  // null). Registering a provider again replaces its name and runner.
  void RegisterDumpProvider(MemoryDumpProvider* provider, const char* name,
                            scoped_refptr<SingleThreadTaskRunner> task_runner);
  // Unregistering a provider that is not registered does nothing.
  void UnregisterDumpProvider(MemoryDumpProvider* provider);

  // Tells the dumps of this process apart from those of others; never kInvalidTracingProcessId.
  uint64_t GetTracingProcessId() const;

  // Asks every provider that lives on the calling sequence for its dump into `pmd`; false when
  // one of them fails (the others are still asked).
  bool CreateProcessDump(const MemoryDumpArgs& args, ProcessMemoryDump* pmd);

  bool IsDumpProviderRegistered(const MemoryDumpProvider* provider, std::string_view name) const;

 private:
  struct Registration {
    MemoryDumpProvider* provider;
    std::string name;
    scoped_refptr<SingleThreadTaskRunner> task_runner;
  };

  MemoryDumpManager();
  ~MemoryDumpManager();

  bool IsRegistered(const MemoryDumpProvider* provider) const;

  mutable Lock lock_;
  std::vector<Registration> registrations_ GUARDED_BY(lock_);
};

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_MANAGER_H_
