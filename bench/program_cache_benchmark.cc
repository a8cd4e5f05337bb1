// What a draw pays to pick its GL program once the program is built: the key's completion with
// its colour transform, one hash lookup, and no GL call when the program is already current.
// Over the recording GL, so that only the cache's own work is timed.

#include <benchmark/benchmark.h>

#include "loom/service/display/gl/gl_renderer_program_cache.h"
#include "loom/service/display/gl/gl_renderer_program_key.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gfx/color_space.h"
#include "testing/gpu/test_context_provider.h"

namespace {

void CacheHit(benchmark::State& state, const gfx::ColorSpace& source) {
  auto provider = base::MakeRefCounted<loom::TestContextProvider>();
  loom::ProgramCache cache(provider.get(), loom::ProgramCache::ClientOfResource());
  const loom::ProgramCache::FrameState frame;
  const gfx::ColorSpace destination = gfx::ColorSpace::CreateSRGB();
  const loom::ProgramKey key = loom::ProgramKey::DebugBorder();
  cache.SetUseProgram(key, source, destination, false, frame);
  for (auto _ : state) {
    cache.SetUseProgram(key, source, destination, false, frame);
    benchmark::DoNotOptimize(cache.current_program());
  }
}

void SameColorSpace(benchmark::State& state) { CacheHit(state, gfx::ColorSpace::CreateSRGB()); }
void VideoColorSpace(benchmark::State& state) {
  CacheHit(state, gfx::ColorSpace::CreateREC709());
}

BENCHMARK(SameColorSpace);
BENCHMARK(VideoColorSpace);

}  // namespace
