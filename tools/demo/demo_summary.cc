#include "tools/demo/demo_summary.h"

#include "platform/base/strings/stringprintf.h"

namespace loom::demo {

std::string ResourcesLine(const DemoReport& report) {
  constexpr char kLabel[] = "resources not returned once:   ";
  if (!report.completed) return std::string(kLabel) + "not counted, the run was cut off";
  int missing = 0;
  for (const ClientStats& client : report.clients)
    missing += client.resources_missing + client.resources_returned_twice;
  return kLabel + std::to_string(missing);
}

std::string CutOffMessage(const DemoReport& report, base::TimeDelta patience) {
  if (report.completed) return std::string();
  return base::StringPrintf(
      "the run was cut off: no client had an answer from the service for %g s",
      patience.InSecondsF());
}

}  // namespace loom::demo
