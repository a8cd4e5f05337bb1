/*
 * Turns a run's options and report into the text of its summary, with the completed flag deciding
 * between a resource count and a cut-off message.
 */
#include "tools/demo/demo_summary.h"

#include "platform/base/strings/stringprintf.h"
#include "tools/demo/demo_args.h"

namespace loom::demo {

std::string DisplayLine(const DemoOptions& options, gpu::GrContextType drawn_with) {
  std::string output(NameOf(options.output));
  // Only the Skia output names a back end, taken from drawn_with because options.skia_backend may
  // differ: Dawn asked for but GL used prints "skia (gl)".
  if (options.output == DemoOutput::kSkia) output += " (" + std::string(NameOf(drawn_with)) + ")";
  return base::StringPrintf("loom demo: %dx%d %s display, %d clients, %d frames each",
                            options.display_size.width(), options.display_size.height(),
                            output.c_str(), options.clients, options.frames);
}

std::string ResourcesLine(const DemoReport& report) {
  constexpr char kLabel[] = "resources not returned once:   ";
  if (!report.completed) return std::string(kLabel) + "not counted, the run was cut off";
  int missing = 0;
  // Both kinds of fault add into one total: clients with 1 and 0, then 2 and 3, give 6.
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
