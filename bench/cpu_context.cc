// Every benchmark's header names the processor and the vector paths it offers, so that a figure
// quoted carries the machine it was measured on.

#include <fstream>
#include <string>

#include "benchmark/benchmark.h"

namespace loom {
namespace {

struct CpuContext {
  CpuContext() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::string model;
    std::string flags;
    while (std::getline(cpuinfo, line) && (model.empty() || flags.empty())) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos || colon + 2 > line.size()) continue;
      const std::string value = line.substr(colon + 2);
      if (model.empty() && line.rfind("model name", 0) == 0) model = value;
      if (flags.empty() && line.rfind("flags", 0) == 0) flags = " " + value + " ";
    }
    std::string paths;
    for (const char* path : {"avx512f", "avx2", "sse4_1"}) {
      if (flags.find(std::string(" ") + path + " ") == std::string::npos) continue;
      paths += paths.empty() ? path : std::string(" ") + path;
    }
    benchmark::AddCustomContext("cpu_model", model.empty() ? "unknown" : model);
    benchmark::AddCustomContext("cpu_vector_paths", paths.empty() ? "none" : paths);
  }
};

// Before main, which reads the context when it prints the header.
const CpuContext cpu_context;

}  // namespace
}  // namespace loom
