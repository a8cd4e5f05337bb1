// Validation and reading of compositing wire structs (a frame's worth of transferable resources,
// a copy-output result, frames) and the writing of frames.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "bench/beside_floor.h"
#include "benchmark/benchmark.h"
#include "loom/public/cpp/compositing/compositor_frame_traits.h"
#include "loom/public/cpp/compositing/copy_output_result_traits.h"
#include "loom/public/cpp/compositing/resource_traits.h"
#include "loom/public/wire/compositor_frame.weft.h"
#include "loom/public/wire/copy_output.weft.h"
#include "loom/public/wire/resources.weft.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/weft/container_validation.h"
#include "platform/weft/message.h"
#include "platform/weft/platform_handle.h"
#include "platform/weft/scoped_handle.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"

namespace {

using ResourceArray = weft::ArrayDataView<loom::wire::TransferableResourceDataView>;
using ResourceArrayData = weft::internal::WireTraits<ResourceArray>::Data;

constexpr weft::internal::ContainerValidateParams kResourceArrayParams{
    .expected_num_elements = 0,
    .element_is_nullable = false,
    .element_params = nullptr,
    .key_params = nullptr,
    .value_params = nullptr,
    .validate_enum = nullptr,
    .max_array_start = weft::internal::kMaxArrayStartInclusive};

std::vector<loom::TransferableResource> MakeResources(int count) {
  std::vector<loom::TransferableResource> resources(count);
  for (int i = 0; i < count; ++i) {
    loom::TransferableResource& resource = resources[i];
    resource.id = loom::ResourceId::FromUnsafeValue(i + 1);
    resource.size = gfx::Size(256, 256);
    gpu::Mailbox::Name name{};
    name[0] = static_cast<int8_t>(i);
    gpu::SyncToken token(gpu::CommandBufferNamespace::kGpuChannel,
                         gpu::CommandBufferId::FromUnsafeValue(7), i);
    token.SetVerifyFlush();
    resource.mailbox_holder = gpu::MailboxHolder(gpu::Mailbox::FromName(name), token, 0x0DE1);
    resource.color_space = gfx::ColorSpace::CreateSRGB();
  }
  return resources;
}

weft::Message WriteResources(int count) {
  weft::Message message(1, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<ResourceArrayData> fragment(message);
  std::vector<loom::TransferableResource> resources = MakeResources(count);
  weft::internal::Serialize<ResourceArray>(resources, fragment);
  return message;
}

bool ValidateResources(weft::Message& message) {
  weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(), 0,
                                            &message);
  return weft::internal::ValidateArray(
      reinterpret_cast<const ResourceArrayData*>(message.payload()), &context,
      &kResourceArrayParams);
}

void BM_ValidateTransferableResources(benchmark::State& state) {
  weft::Message message = WriteResources(static_cast<int>(state.range(0)));
  if (!ValidateResources(message)) return state.SkipWithError("refused");
  for (auto _ : state) benchmark::DoNotOptimize(ValidateResources(message));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.payload_num_bytes()));
}
BENCHMARK(BM_ValidateTransferableResources)->Arg(1000);

// Each read fills a new vector, as a receiver does.
void BM_ValidateAndReadTransferableResources(benchmark::State& state) {
  weft::Message message = WriteResources(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<loom::TransferableResource> resources;
    if (!ValidateResources(message) ||
        !weft::internal::Deserialize<ResourceArray>(
            reinterpret_cast<ResourceArrayData*>(message.mutable_payload()), &resources,
            &message)) {
      return state.SkipWithError("refused");
    }
    benchmark::DoNotOptimize(resources.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.payload_num_bytes()));
}
BENCHMARK(BM_ValidateAndReadTransferableResources)->Arg(1000);

using ResultData = weft::internal::WireTraits<loom::wire::CopyOutputResultDataView>::Data;

// A written bitmap result of `side` x `side` pixels; its region's descriptor is kept so that
// each read gets a message of its own (reading takes the handle out of the message).
struct WrittenResult {
  explicit WrittenResult(int side) {
    SkBitmap pixels;
    if (!pixels.tryAllocN32Pixels(side, side)) std::abort();
    pixels.eraseColor(SkColorSetARGB(255, 7, 7, 7));
    loom::CopyOutputResultPtr result = std::make_unique<loom::CopyOutputSkBitmapResult>(
        gfx::Rect(0, 0, side, side), std::move(pixels), gfx::ColorSpace::CreateSRGB());
    weft::Message message(1, 0, 0, 0, nullptr);
    weft::internal::MessageFragment<ResultData> fragment(message);
    weft::internal::Serialize<loom::wire::CopyOutputResultDataView>(result, fragment);
    bytes.assign(message.data(), message.data() + message.data_num_bytes());
    fd = message.mutable_handles()->front().TakePlatformHandle().ReleaseFD();
  }
  ~WrittenResult() { close(fd); }

  weft::Message Received() const {
    std::vector<weft::ScopedHandle> handles;
    handles.emplace_back(weft::PlatformHandle(dup(fd)));
    return weft::Message::CreateFromBytes(bytes.data(), bytes.size(), std::move(handles));
  }

  std::vector<uint8_t> bytes;
  int fd = -1;
};

bool ValidateResult(weft::Message& message) {
  weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                            message.handles().size(), &message);
  return ResultData::Validate(message.payload(), &context);
}

void BM_ValidateCopyOutputResult(benchmark::State& state) {
  WrittenResult written(static_cast<int>(state.range(0)));
  weft::Message message = written.Received();
  for (auto _ : state) benchmark::DoNotOptimize(ValidateResult(message));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.payload_num_bytes()));
}
BENCHMARK(BM_ValidateCopyOutputResult)->Arg(256);

// Bytes are the message's: reading maps the pixels' region but touches no pixel.
void BM_ValidateAndReadCopyOutputResult(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  WrittenResult written(side);
  for (auto _ : state) {
    state.PauseTiming();
    weft::Message message = written.Received();
    state.ResumeTiming();
    loom::CopyOutputResultPtr result;
    if (!ValidateResult(message) ||
        !weft::internal::Deserialize<loom::wire::CopyOutputResultDataView>(
            reinterpret_cast<ResultData*>(message.mutable_payload()), &result, &message)) {
      return state.SkipWithError("refused");
    }
    benchmark::DoNotOptimize(result.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(
      state.iterations() * (written.bytes.size() - weft::Message::kHeaderSize)));
}
BENCHMARK(BM_ValidateAndReadCopyOutputResult)->Arg(256);

using FrameData = weft::internal::WireTraits<loom::wire::CompositorFrameDataView>::Data;

// A pass of `quads` quads cycling through solid-colour, texture, tile and pass quads, with a
// new shared quad state every ten quads, as a layer tree gives them.
loom::CompositorRenderPassPtr MakeMixedPass(uint64_t id, int quads) {
  loom::CompositorRenderPassPtr pass = loom::CompositorRenderPass::Create();
  pass->id = loom::CompositorRenderPassId::FromUnsafeValue(id);
  pass->output_rect = gfx::Rect(0, 0, 1920, 1080);
  pass->damage_rect = pass->output_rect;
  loom::SharedQuadState* state = nullptr;
  for (int i = 0; i < quads; ++i) {
    if (i % 10 == 0) {
      state = pass->CreateAndAppendSharedQuadState();
      state->quad_layer_rect = gfx::Rect(0, 0, 512, 512);
      state->visible_quad_layer_rect = state->quad_layer_rect;
      state->clip_rect = pass->output_rect;
    }
    loom::DrawQuad* quad;
    switch (i % 4) {
      case 0:
        quad = pass->quad_list.AllocateAndConstruct<loom::SolidColorDrawQuad>();
        break;
      case 1: {
        auto* texture = pass->quad_list.AllocateAndConstruct<loom::TextureDrawQuad>();
        texture->resources.ids[0] = loom::ResourceId::FromUnsafeValue(i + 1);
        texture->resources.count = 1;
        texture->uv_bottom_right = gfx::PointF(1, 1);
        quad = texture;
        break;
      }
      case 2: {
        auto* tile = pass->quad_list.AllocateAndConstruct<loom::TileDrawQuad>();
        tile->resources.ids[0] = loom::ResourceId::FromUnsafeValue(i + 1);
        tile->resources.count = 1;
        tile->texture_size = gfx::Size(256, 256);
        quad = tile;
        break;
      }
      default: {
        auto* child = pass->quad_list.AllocateAndConstruct<loom::CompositorRenderPassDrawQuad>();
        child->render_pass_id = loom::CompositorRenderPassId::FromUnsafeValue(id + 100);
        quad = child;
        break;
      }
    }
    quad->rect = gfx::Rect(0, 0, 256, 256);
    quad->visible_rect = quad->rect;
    quad->shared_quad_state = state;
  }
  return pass;
}

// A pass of `quads` YUV quads, the kind with the most nested objects, each carrying a shared
// quad state of its own: the most objects a frame can pack into its bytes.
loom::CompositorRenderPassPtr MakeDensePass(uint64_t id, int quads) {
  loom::CompositorRenderPassPtr pass = loom::CompositorRenderPass::Create();
  pass->id = loom::CompositorRenderPassId::FromUnsafeValue(id);
  pass->output_rect = gfx::Rect(0, 0, 1920, 1080);
  loom::SharedQuadState* states[2];
  for (loom::SharedQuadState*& state : states) {
    state = pass->CreateAndAppendSharedQuadState();
    state->clip_rect = pass->output_rect;
  }
  for (int i = 0; i < quads; ++i) {
    auto* yuv = pass->quad_list.AllocateAndConstruct<loom::YUVVideoDrawQuad>();
    for (uint32_t plane = 0; plane < 4; ++plane)
      yuv->resources.ids[plane] = loom::ResourceId::FromUnsafeValue(plane + 1);
    yuv->resources.count = 4;
    yuv->damage_rect = gfx::Rect(0, 0, 8, 8);
    yuv->rect = gfx::Rect(0, 0, 256, 256);
    yuv->visible_rect = yuv->rect;
    yuv->shared_quad_state = states[i % 2];
  }
  return pass;
}

loom::CompositorFrame EmptyFrame() {
  loom::CompositorFrame frame;
  frame.metadata.device_scale_factor = 1;
  frame.metadata.frame_token = 1;
  frame.metadata.begin_frame_ack = loom::BeginFrameAck(0, 1, true);
  return frame;
}

// Not const: writing a frame moves its passes' copy requests into the message.
weft::Message Write(loom::CompositorFrame& frame) {
  weft::Message message(1, 0, 0, 0, nullptr);
  weft::internal::MessageFragment<FrameData> fragment(message);
  weft::internal::Serialize<loom::wire::CompositorFrameDataView>(frame, fragment);
  return message;
}

// A frame of 400 quads in three passes (50, 50 and a root of 300), of mixed kinds or dense.
weft::Message WriteFrame(bool dense) {
  loom::CompositorFrame frame = EmptyFrame();
  const int quads[] = {50, 50, 300};
  for (int i = 0; i < 3; ++i) {
    frame.render_pass_list.push_back(dense ? MakeDensePass(i + 1, quads[i])
                                           : MakeMixedPass(i + 1, quads[i]));
  }
  return Write(frame);
}

bool ValidateFrame(weft::Message& message) {
  weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(), 0,
                                            &message);
  return FrameData::Validate(message.payload(), &context);
}

// Argument 1: the dense frame.
void BM_ValidateFrame(benchmark::State& state) {
  weft::Message message = WriteFrame(state.range(0) == 1);
  if (!ValidateFrame(message)) return state.SkipWithError("refused");
  for (auto _ : state) benchmark::DoNotOptimize(ValidateFrame(message));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.payload_num_bytes()));
}
BENCHMARK(BM_ValidateFrame)->Arg(0)->Arg(1);

// The peer of validation: a plain copy of the same bytes.
void BM_CopyFrame(benchmark::State& state) {
  weft::Message message = WriteFrame(state.range(0) == 1);
  std::vector<uint8_t> copy(message.payload_num_bytes());
  for (auto _ : state) {
    std::memcpy(copy.data(), message.payload(), copy.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copy.size()));
}
BENCHMARK(BM_CopyFrame)->Arg(0)->Arg(1);

// Validation and its copy in turns, so that the ratio sees one load where the two benchmarks
// above run seconds apart; a turn does each 32 times, as one takes a few microseconds and reading
// the clock costs a fraction of one. Argument 1: the dense frame.
void BM_ValidateFrameBesideItsFloor(benchmark::State& state) {
  constexpr int kPerTurn = 32;
  weft::Message message = WriteFrame(state.range(0) == 1);
  if (!ValidateFrame(message)) return state.SkipWithError("refused");
  std::vector<uint8_t> copy(message.payload_num_bytes());
  bench::RunBesideFloor(
      state, "validate", [] {},
      [&] {
        for (int i = 0; i < kPerTurn; ++i) benchmark::DoNotOptimize(ValidateFrame(message));
      },
      [&] {
        for (int i = 0; i < kPerTurn; ++i) {
          std::memcpy(copy.data(), message.payload(), copy.size());
          benchmark::ClobberMemory();
        }
      });
}
BENCHMARK(BM_ValidateFrameBesideItsFloor)->Arg(0)->Arg(1);

// Validates and reads `message` a round; false when it is refused.
bool ValidateAndReadRounds(benchmark::State& state, weft::Message& message) {
  for (auto _ : state) {
    loom::CompositorFrame frame;
    if (!ValidateFrame(message) ||
        !weft::internal::Deserialize<loom::wire::CompositorFrameDataView>(
            reinterpret_cast<FrameData*>(message.mutable_payload()), &frame, &message)) {
      state.SkipWithError("refused");
      return false;
    }
    benchmark::DoNotOptimize(frame.render_pass_list.data());
  }
  return true;
}

void BM_ValidateAndReadFrame(benchmark::State& state) {
  weft::Message message = WriteFrame(state.range(0) == 1);
  if (!ValidateAndReadRounds(state, message)) return;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.payload_num_bytes()));
}
BENCHMARK(BM_ValidateAndReadFrame)->Arg(0)->Arg(1);

// A frame of range(0) passes of range(1) mixed quads each.
loom::CompositorFrame MixedFrame(const benchmark::State& state) {
  loom::CompositorFrame frame = EmptyFrame();
  for (int64_t i = 0; i < state.range(0); ++i) {
    frame.render_pass_list.push_back(
        MakeMixedPass(static_cast<uint64_t>(i + 1), static_cast<int>(state.range(1))));
  }
  return frame;
}

// Writing a frame, what sending it costs its client: arguments are the passes and the mixed
// quads of each (one pass of 400 quads, of 100,000; 5,000 passes of two). Beside its floor, the
// same bytes copied into memory already written once; process CPU time.
void BM_WriteFrameBesideItsFloor(benchmark::State& state) {
  loom::CompositorFrame frame = MixedFrame(state);
  const weft::Message written = Write(frame);
  const size_t bytes = written.payload_num_bytes();
  std::vector<uint8_t> copy(bytes);
  bench::RunBesideFloor(
      state, "write", [] {},
      [&] {
        weft::Message message = Write(frame);
        benchmark::DoNotOptimize(message.payload());
      },
      [&] {
        std::memcpy(copy.data(), written.payload(), bytes);
        benchmark::ClobberMemory();
      });
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_WriteFrameBesideItsFloor)
    ->Args({1, 400})
    ->Args({1, 100000})
    ->Args({5000, 2})
    ->Unit(benchmark::kMillisecond);

// Reading the same large frames, what receiving them costs the service.
void BM_ValidateAndReadLargeFrame(benchmark::State& state) {
  loom::CompositorFrame frame = MixedFrame(state);
  weft::Message message = Write(frame);
  static_cast<void>(ValidateAndReadRounds(state, message));
}
BENCHMARK(BM_ValidateAndReadLargeFrame)
    ->Args({1, 100000})
    ->Args({5000, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
