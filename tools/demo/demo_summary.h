#ifndef TOOLS_DEMO_DEMO_SUMMARY_H_
#define TOOLS_DEMO_DEMO_SUMMARY_H_

#include <string>

#include "platform/base/time/time.h"
#include "tools/demo/demo_run.h"

namespace loom::demo {

// The summary's first line: the display, named by what draws it (`drawn_with` for the Skia
// output), and the clients.
std::string DisplayLine(const DemoOptions& options, gpu::GrContextType drawn_with);

// The summary's line on the resources the clients lent. A run that was cut off does not count
// them: what its clients still had lent was on its way back, not lost.
std::string ResourcesLine(const DemoReport& report);

// Why the run failed, for stderr; empty when it completed.
std::string CutOffMessage(const DemoReport& report, base::TimeDelta patience);

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_SUMMARY_H_
