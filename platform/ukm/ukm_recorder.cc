/*
 * Holds the process's current recorder in one atomic pointer, without owning it.
 */
#include "platform/ukm/ukm_recorder.h"

#include <atomic>

namespace ukm {
namespace {

std::atomic<UkmRecorder*> g_recorder{nullptr};

}  // namespace

UkmRecorder::UkmRecorder() = default;
UkmRecorder::~UkmRecorder() = default;

UkmRecorder* UkmRecorder::Get() { return g_recorder.load(); }

UkmRecorder* UkmRecorder::SetForProcess(UkmRecorder* recorder) {
  // A single exchange returns exactly the pointer it replaced, even when callers race.
  return g_recorder.exchange(recorder);
}

}  // namespace ukm
