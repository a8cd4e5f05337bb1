#ifndef TESTING_FRAME_SINKS_HOSTILE_CASES_H_
#define TESTING_FRAME_SINKS_HOSTILE_CASES_H_

#include <span>
#include <string>

#include "platform/base/time/time.h"
#include "testing/frame_sinks/hostile_client_pipeline.h"

namespace loom {

// One way a client can try to take the display from the others.
struct HostileCase {
  const char* what;
  HostileClientPipeline::Behaviour behaviour;
  // Its frames cost more than two budgets to receive: it is sent at most one begin frame for
  // every two of the good client's frames drawn.
  bool held_back = false;
  HostileClientPipeline::AckBehaviour on_ack = {};
  // When set: the most of its frames the service may take for each of the good client's frames
  // drawn, however many it sends.
  int most_taken_per_good_frame = 0;
  // As many clients, and sinks of each, doing the same.
  int clients = 1;
  int sinks_per_client = 1;
  // It names colour conversions the display has not made before, every frame.
  bool names_new_conversions = false;
  // Its content takes the software output far longer than its price says: it is charged the
  // time.
  bool mispriced = false;
};

// The cases for every output, and those only a GPU display reads.
std::span<const HostileCase> HostileCases();
std::span<const HostileCase> GpuHostileCases();

// What the good client saw over `good_frames` of its frames beside a hostile one, after the
// hostile client had its say.
struct HostileRun {
  // Empty when the run went to its end; otherwise what it waited for in vain.
  std::string failure;
  // The good client's frames presented in the measured stretch: those asked for, or more when
  // the hostile client's frames were still to be taken.
  int good_frames = 0;
  base::TimeDelta per_good_frame;
  base::TimeDelta longest_good_frame_gap;
  base::TimeDelta compositor_cpu_per_good_frame;
  // Only over the stretches between two presentations of the good client in which the hostile
  // client was sent a begin frame or had a frame taken: what it costs while it is at work, not
  // while its sink holds it back.
  base::TimeDelta per_good_frame_while_hostile;
  int good_frames_while_hostile = 0;
  int hostile_frames_taken_while_hostile = 0;
  // Over the measured frames.
  int hostile_begin_frames = 0;
  int hostile_frames_taken = 0;
  int good_frames_acknowledged = 0;
  int good_resources_returned = 0;
  // How many times its price the display charged the hostile client's drawing at the end, in
  // sixteenths.
  int64_t hostile_time_scale = 0;
  // The display renderer's colour caches when the measured stretch began and when it ended.
  HostileClientPipeline::ColorCaches color_caches_at_start;
  HostileClientPipeline::ColorCaches color_caches_at_end;
};

// Runs `c` beside the good client with the frame-rate limit off until `good_frames` of the good
// client's frames were presented and, if the hostile client submitted frames meanwhile,
// `hostile_frames` of them were taken; or until a hang's limit passed. With `hostile_frames`
// above 0 the run also starts only once the hostile client's first frame, if it sends one, was
// taken; an instrumented build takes minutes to build and read the heaviest.
HostileRun RunBesideTheGoodClient(const HostileCase& c, HostileClientPipeline::Output output,
                                  const gfx::Size& client_size, int good_frames,
                                  int hostile_frames);

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_HOSTILE_CASES_H_
