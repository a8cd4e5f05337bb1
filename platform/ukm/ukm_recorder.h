#ifndef PLATFORM_UKM_UKM_RECORDER_H_
#define PLATFORM_UKM_UKM_RECORDER_H_

#include <cstdint>
#include <string>

#include "platform/base/containers/flat_map.h"

namespace ukm {

// The page (URL) a metrics entry belongs to; 0 is no page.
using SourceId = int64_t;
inline constexpr SourceId kInvalidSourceId = 0;

// One URL-keyed metrics event: named integer metrics about one page.
struct UkmEntry {
  SourceId source_id = kInvalidSourceId;
  std::string event_name;
  base::flat_map<std::string, int64_t, std::less<>> metrics;
};

// Where the process's URL-keyed metrics go. There is at most one per process; a process may have
// none, and then its entries are not recorded. Implementations are thread-safe.
class UkmRecorder {
 public:
  UkmRecorder(const UkmRecorder&) = delete;
  UkmRecorder& operator=(const UkmRecorder&) = delete;
  virtual ~UkmRecorder();

  // The process's recorder, or null.
  static UkmRecorder* Get();

  virtual void AddEntry(UkmEntry entry) = 0;

 protected:
  UkmRecorder();

  // Installs `recorder` as the process's recorder (null removes it); returns the previous one.
  static UkmRecorder* SetForProcess(UkmRecorder* recorder);
};

}  // namespace ukm

#endif  // PLATFORM_UKM_UKM_RECORDER_H_
