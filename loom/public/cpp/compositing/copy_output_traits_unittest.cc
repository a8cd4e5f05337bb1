/*
 * Checks that copy requests and results keep their wire layout, are refused when malformed, and
 * bring one answer back to the requester. Layout tests compare written payloads with bytes built
 * by hand in CopyOutputRequestBytes and CopyOutputResultBytes, whose defaults describe a valid
 * message; refusal cases change single fields of it. Round-trip tests send a Requester's request
 * through CrossTheWire, answer the read copy and look at what the Requester recorded. Answers and
 * disconnects arrive in posted tasks, so RunUntilIdle has to come before those records are
 * checked.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_pixmap.h"
#include "loom/public/cpp/compositing/copy_output_request_traits.h"
#include "loom/public/cpp/compositing/copy_output_result_sender_impl.h"
#include "loom/public/cpp/compositing/copy_output_result_traits.h"
#include "loom/public/cpp/compositing/texture_releaser_impl.h"
#include "loom/public/wire/copy_output.weft.h"
#include "platform/base/bind.h"
#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

// A premultiplied bitmap holding the given RGBA rows, as a renderer's copy would hand it over.
SkBitmap BitmapFromRGBA(int width, int height, const std::vector<uint8_t>& rgba) {
  // The pixmap only points at the vector, which must hold width * height * 4 bytes and stay alive
  // until readPixels has copied them. Both sides are premultiplied, so the copy puts channels into
  // N32 order without altering their values.
  const SkPixmap source(SkImageInfo::Make(width, height, kRGBA_8888_SkColorType,
                                          kPremul_SkAlphaType),
                        rgba.data(), static_cast<size_t>(width) * 4);
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(width, height));
  EXPECT_TRUE(source.readPixels(bitmap.pixmap()));
  return bitmap;
}

using weft::internal::ValidationError;
using weft::test::DeserializationFailureReason;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// Writes a 16-byte struct, an 8-byte header and two 32-bit values, and returns its offset for the
// caller's Pointer. The cast keeps the bits of a negative number, so -1 goes out as 0xFFFFFFFF.
size_t PutPair(WireWriter& w, int32_t a, int32_t b) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U32(at + 8, static_cast<uint32_t>(a));
  w.U32(at + 12, static_cast<uint32_t>(b));
  return at;
}

// Negative sizes are written as given, which the refusal cases rely on. The values start after the
// 8-byte header, so height lands at 8 + 4 * 3 = 20.
size_t PutRect(WireWriter& w, int32_t x, int32_t y, int32_t width, int32_t height) {
  const size_t at = w.Alloc(24);
  w.StructHeader(at, 24);
  const int32_t values[] = {x, y, width, height};
  for (int i = 0; i < 4; ++i) w.U32(at + 8 + 4 * i, static_cast<uint32_t>(values[i]));
  return at;
}

// The received form of a hand-built payload, carrying `handles`.
weft::Message WithHandles(const WireWriter& w, std::vector<weft::ScopedHandle> handles) {
  // ToMessage gives a message without handles here, so its bytes go into a second one that takes
  // the handles over. Their order matters, because the payload names handles by index.
  weft::Message plain = w.ToMessage(1, 0);
  return weft::Message::CreateFromBytes(plain.data(), plain.data_num_bytes(), std::move(handles));
}

weft::ScopedHandle RegionHandle(size_t size, uint8_t fill) {
  // The region is mapped and filled first, because TakeHandleForSerialization consumes it.
  base::WritableSharedMemoryRegion region = base::WritableSharedMemoryRegion::Create(size);
  base::WritableSharedMemoryMapping mapping = region.Map();
  std::memset(mapping.memory(), fill, size);
  return weft::ScopedHandle(weft::PlatformHandle(
      base::WritableSharedMemoryRegion::TakeHandleForSerialization(std::move(region))
          .PassPlatformHandle()
          .release()));
}

// The defaults match MakeFullRequest value for value, so a case changes only what it tests.
// Destination 1 is native textures.
struct RequestBytes {
  uint32_t format = 0;
  uint32_t destination = 1;
  int32_t scale_from_x = 2, scale_from_y = 3, scale_to_x = 4, scale_to_y = 5;
  int32_t area_width = 30;
};

WireWriter CopyOutputRequestBytes(const RequestBytes& r) {
  WireWriter w;
  // The 64-byte request comes first and its structs follow in field order: scale from at 64, scale
  // to at 80, token at 96, area at 120 and selection at 144. The order of allocation is part of
  // what is expected, since the layout test compares the whole payload.
  w.Alloc(64);
  w.StructHeader(0, 64);
  w.U32(8, r.format);
  w.U32(12, r.destination);
  w.Pointer(16, PutPair(w, r.scale_from_x, r.scale_from_y));
  w.Pointer(24, PutPair(w, r.scale_to_x, r.scale_to_y));
  const size_t token = w.Alloc(24);
  w.StructHeader(token, 24);
  w.U64(token + 8, 7);
  w.U64(token + 16, 8);
  w.Pointer(32, token);
  w.Pointer(40, PutRect(w, 1, 2, r.area_width, 40));
  w.Pointer(48, PutRect(w, 0, 0, 10, 10));
  w.U32(56, 0);  // handle index of the result sender
  w.U32(60, 0);  // its version
  return w;
}

// A request whose callback records what it got and on which sequence.
struct Requester {
  // The callback holds a bare pointer to this object, so the Requester must outlive each request
  // made here and the sender that its callback moves to.
  std::unique_ptr<CopyOutputRequest> MakeRequest(CopyOutputResult::Format format,
                                                 CopyOutputResult::Destination destination) {
    return std::make_unique<CopyOutputRequest>(
        format, destination,
        base::BindOnce(
            [](Requester* self, std::unique_ptr<CopyOutputResult> result) {
              ++self->calls;
              self->on_requester_sequence = self->runner->RunsTasksInCurrentSequence();
              self->result = std::move(result);
            },
            base::Unretained(this)));
  }

  base::scoped_refptr<base::SequencedTaskRunner> runner = base::SequencedTaskRunnerHandle::Get();
  int calls = 0;
  bool on_requester_sequence = false;
  std::unique_ptr<CopyOutputResult> result;
};

class CopyOutputTraitsTest : public testing::Test {
 protected:
  // Pipes closed by the test body disconnect their receivers in tasks.
  void TearDown() override { task_environment_.RunUntilIdle(); }

  // Member order matters: requester_ asks for the current task runner when it is built, and this
  // environment must already be there to provide one.
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  // Outlives every result the test's requests can still produce.
  Requester requester_;
};

std::unique_ptr<CopyOutputRequest> MakeFullRequest(Requester& requester) {
  auto request = requester.MakeRequest(CopyOutputResult::Format::RGBA,
                                       CopyOutputResult::Destination::kNativeTextures);
  request->SetScaleRatio(gfx::Vector2d(2, 3), gfx::Vector2d(4, 5));
  request->set_source(*base::UnguessableToken::Deserialize(7, 8));
  request->set_area(gfx::Rect(1, 2, 30, 40));
  request->set_result_selection(gfx::Rect(0, 0, 10, 10));
  return request;
}

TEST_F(CopyOutputTraitsTest, RequestLayoutBothWays) {
  Requester& requester = requester_;
  auto request = MakeFullRequest(requester);
  weft::Message written = WriteStruct<wire::CopyOutputRequestDataView>(request);
  EXPECT_FALSE(request->has_result_callback());
  EXPECT_EQ(written.handles().size(), 1u);
  const WireWriter w = CopyOutputRequestBytes({});
  // The result sender shows in the payload only as handle index 0 and version 0; the pipe end
  // itself is in handles().
  EXPECT_EQ(PayloadBytes(written), w.payload());

  weft::Message received = w.ToMessage(1, 0, /*num_handles=*/1);
  CopyOutputRequestPtr read;
  ASSERT_TRUE(ValidateAndRead<wire::CopyOutputRequestDataView>(received, &read));
  EXPECT_EQ(read->result_destination(), CopyOutputResult::Destination::kNativeTextures);
  EXPECT_EQ(read->scale_from(), gfx::Vector2d(2, 3));
  EXPECT_EQ(read->scale_to(), gfx::Vector2d(4, 5));
  EXPECT_EQ(read->source(), *base::UnguessableToken::Deserialize(7, 8));
  EXPECT_EQ(read->area(), gfx::Rect(1, 2, 30, 40));
  EXPECT_EQ(read->result_selection(), gfx::Rect(0, 0, 10, 10));
  read->TakeResultCallback();
}

// Bad scales pass validation and fail in Read with a text of their own. Unknown enum values fail
// validation, before Read could leave a text, and a negative area width fails in Read without one.
TEST_F(CopyOutputTraitsTest, RequestRefusals) {
  struct Case {
    const char* what;
    RequestBytes bytes;
    ValidationError validation;
    const char* reason;
  } cases[] = {
      {"format 1", {.format = 1}, ValidationError::kUnknownEnumValue, nullptr},
      {"destination 2", {.destination = 2}, ValidationError::kUnknownEnumValue, nullptr},
      {"scale from (0, 4)", {.scale_from_x = 0, .scale_from_y = 4}, ValidationError::kNone,
       "Invalid readback scale from x"},
      {"scale from (4, -1)", {.scale_from_x = 4, .scale_from_y = -1}, ValidationError::kNone,
       "Invalid readback scale from y"},
      {"scale to (0, 1)", {.scale_to_x = 0, .scale_to_y = 1}, ValidationError::kNone,
       "Invalid readback scale to x"},
      {"scale to (1, 0)", {.scale_to_x = 1, .scale_to_y = 0}, ValidationError::kNone,
       "Invalid readback scale to y"},
      {"area width -1", {.area_width = -1}, ValidationError::kNone, nullptr},
  };
  for (const Case& c : cases) {
    // A known text set beforehand shows whether the read left one: cases with a null reason must
    // still find "earlier".
    SetDeserializationFailureReason("earlier");
    weft::Message message = CopyOutputRequestBytes(c.bytes).ToMessage(1, 0, 1);
    EXPECT_EQ(ValidateStruct<wire::CopyOutputRequestDataView>(message), c.validation) << c.what;
    CopyOutputRequestPtr read;
    EXPECT_FALSE(ValidateAndRead<wire::CopyOutputRequestDataView>(message, &read)) << c.what;
    EXPECT_FALSE(read) << c.what;
    EXPECT_EQ(DeserializationFailureReason(), c.reason ? c.reason : "earlier") << c.what;
  }
}

// Writes `request`, reads it back as the serving side would, and gives the read request.
CopyOutputRequestPtr CrossTheWire(CopyOutputRequestPtr request) {
  // Writing empties the request of its callback, so the local request can be destroyed on return
  // while the answer path lives on in the pipe held by the read request.
  weft::Message message = WriteStruct<wire::CopyOutputRequestDataView>(request);
  CopyOutputRequestPtr read;
  EXPECT_TRUE(ValidateAndRead<wire::CopyOutputRequestDataView>(message, &read));
  return read;
}

TEST_F(CopyOutputTraitsTest, BitmapResultComesBackThroughTheSenderOnce) {
  Requester& requester = requester_;
  // I420_PLANES does not survive the trip: the format's ToWire writes RGBA for any input, so the
  // served request asks for RGBA.
  auto request = requester.MakeRequest(CopyOutputResult::Format::I420_PLANES,
                                       CopyOutputResult::Destination::kSystemMemory);
  CopyOutputRequestPtr served = CrossTheWire(std::move(request));
  ASSERT_TRUE(served);
  EXPECT_EQ(served->result_format(), CopyOutputResult::Format::RGBA);

  std::vector<uint8_t> pixels(3 * 2 * 4);
  // The bytes run from 0 to 23: the first pixel is (0, 1, 2, 3) and the last (20, 21, 22, 23).
  // Alpha is the largest in each pixel, which keeps the colours validly premultiplied, and no two
  // bytes agree, so a swapped channel or row would show.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  served->SendResult(std::make_unique<CopyOutputSkBitmapResult>(
      gfx::Rect(5, 6, 3, 2), BitmapFromRGBA(3, 2, pixels), gfx::ColorSpace::CreateSRGB()));
  // Neither this empty second answer nor the reset below may reach the requester; the non-empty
  // rect checked later shows that the first answer did.
  served->SendResult(std::make_unique<CopyOutputResult>(
      CopyOutputResult::Format::RGBA, CopyOutputResult::Destination::kSystemMemory, gfx::Rect(),
      false));
  served.reset();
  task_environment_.RunUntilIdle();

  ASSERT_EQ(requester.calls, 1);
  EXPECT_TRUE(requester.on_requester_sequence);
  ASSERT_TRUE(requester.result);
  EXPECT_EQ(requester.result->rect(), gfx::Rect(5, 6, 3, 2));
  std::vector<uint8_t> read(pixels.size());
  ASSERT_TRUE(requester.result->ReadRGBAPlane(read.data(), 3 * 4));
  EXPECT_EQ(read, pixels);
}

TEST_F(CopyOutputTraitsTest, ClosedSenderGivesOneEmptyResult) {
  Requester& requester = requester_;
  CopyOutputRequestPtr served = CrossTheWire(requester.MakeRequest(
      CopyOutputResult::Format::RGBA, CopyOutputResult::Destination::kNativeTextures));
  // The serving side drops the answer path without answering.
  served->TakeResultCallback().Reset();
  task_environment_.RunUntilIdle();

  ASSERT_EQ(requester.calls, 1);
  EXPECT_TRUE(requester.on_requester_sequence);
  EXPECT_TRUE(requester.result->IsEmpty());
  EXPECT_EQ(requester.result->destination(), CopyOutputResult::Destination::kNativeTextures);
}

TEST_F(CopyOutputTraitsTest, RefusedRequestStillAnswersOnceWithAnEmptyResult) {
  Requester& requester = requester_;
  auto request = requester.MakeRequest(CopyOutputResult::Format::RGBA,
                                       CopyOutputResult::Destination::kSystemMemory);
  weft::Message message = WriteStruct<wire::CopyOutputRequestDataView>(request);
  // scale_from (first struct after the 64-byte request) gets x = 0.
  std::memset(message.mutable_payload() + 64 + 8, 0, 4);
  CopyOutputRequestPtr read;
  EXPECT_FALSE(ValidateAndRead<wire::CopyOutputRequestDataView>(message, &read));
  // The message is still in scope, so its destruction cannot be what closes the sender's pipe. The
  // failed read must have let go of that end for the empty answer to arrive.
  task_environment_.RunUntilIdle();
  ASSERT_EQ(requester.calls, 1);
  EXPECT_TRUE(requester.on_requester_sequence);
  EXPECT_TRUE(requester.result->IsEmpty());
}

TEST_F(CopyOutputTraitsTest, TextureResultComesBackWithAWorkingReleaser) {
  Requester& requester = requester_;
  CopyOutputRequestPtr served = CrossTheWire(requester.MakeRequest(
      CopyOutputResult::Format::RGBA, CopyOutputResult::Destination::kNativeTextures));

  // Filled only if the release goes the whole way back: the received callback, ReleaseThrough, the
  // releaser's pipe, TextureReleaserImpl and then the lambda below.
  std::optional<std::pair<gpu::SyncToken, bool>> released;
  CopyOutputResult::ReleaseCallbacks callbacks;
  callbacks.push_back(base::BindOnce(
      [](std::optional<std::pair<gpu::SyncToken, bool>>* released, const gpu::SyncToken& token,
         bool is_lost) { *released = std::make_pair(token, is_lost); },
      base::Unretained(&released)));
  gpu::Mailbox::Name name{};
  // One non-zero byte is needed, because Read turns an all-zero mailbox into an empty result.
  name[3] = 9;
  gpu::SyncToken token(gpu::CommandBufferNamespace::kInProcess,
                       gpu::CommandBufferId::FromUnsafeValue(4), 5);
  token.SetVerifyFlush();
  served->SendResult(std::make_unique<CopyOutputTextureResult>(
      CopyOutputResult::Format::RGBA, gfx::Rect(0, 0, 8, 8),
      CopyOutputResult::TextureResult{gpu::Mailbox::FromName(name), token,
                                      gfx::ColorSpace::CreateSRGB()},
      std::move(callbacks)));
  task_environment_.RunUntilIdle();

  ASSERT_EQ(requester.calls, 1);
  const CopyOutputResult::TextureResult* texture = requester.result->GetTextureResult();
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->mailbox, gpu::Mailbox::FromName(name));
  EXPECT_EQ(texture->sync_token, token);
  CopyOutputResult::ReleaseCallbacks received = requester.result->TakeTextureOwnership();
  ASSERT_EQ(received.size(), 1u);
  // Differs from the texture's own token in namespace, id and count, so handing back the wrong one
  // would be caught.
  gpu::SyncToken release_token(gpu::CommandBufferNamespace::kGpuIo,
                               gpu::CommandBufferId::FromUnsafeValue(6), 7);
  // A Release with an unverified token can be refused when it is read, as the last test shows, and
  // then the callback at the far end would not run.
  release_token.SetVerifyFlush();
  std::move(received[0]).Run(release_token, true);
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(released);
  EXPECT_EQ(released->first, release_token);
  EXPECT_TRUE(released->second);
}

TEST_F(CopyOutputTraitsTest, SenderDropsASecondResult) {
  Requester& requester = requester_;
  CopyOutputResultSenderImpl sender(
      CopyOutputResult::Format::RGBA, CopyOutputResult::Destination::kSystemMemory,
      requester.MakeRequest(CopyOutputResult::Format::RGBA,
                            CopyOutputResult::Destination::kSystemMemory)
          ->TakeResultCallback(),
      requester.runner);
  // The sender is called directly, without a pipe. The first pass moves the callback out and posts
  // it; the second finds it null and posts nothing.
  for (int i = 0; i < 2; ++i) {
    sender.SendResult(std::make_unique<CopyOutputResult>(
        CopyOutputResult::Format::RGBA, CopyOutputResult::Destination::kSystemMemory,
        gfx::Rect(0, 0, 1, 1), false));
  }
  task_environment_.RunUntilIdle();
  EXPECT_EQ(requester.calls, 1);
}

// A system-memory result of 2 x 2 RGBA pixels at (0, 0), its bitmap in one region.
struct ResultBytes {
  uint32_t destination = 0;
  // Width of the result's rect only; the bitmap info stays 2 x 2.
  int32_t width = 2;
  bool bitmap = true;
  bool pixels = true;
  // Two BGRA pixels take 2 * 4 = 8 bytes. A value of 4 is too short for a row, and 10 is not a
  // whole number of pixels.
  uint64_t row_bytes = 8;
  bool mailbox = false;
  bool zero_mailbox = false;
  // Written only for destination 1, as is color_space, so the defaults describe a plain bitmap
  // result.
  bool sync_token = true;
  bool color_space = true;
  bool releaser = false;
};

// The 64-byte root points to the rect at 16, bitmap at 24, mailbox at 32, sync token at 40 and
// colour space at 48, and holds the releaser's handle index at 56. A part that is switched off
// leaves its pointer unset, which reads as absent.
WireWriter CopyOutputResultBytes(const ResultBytes& r) {
  WireWriter w;
  w.Alloc(64);
  w.StructHeader(0, 64);
  w.U32(12, r.destination);
  w.Pointer(16, PutRect(w, 0, 0, r.width, 2));
  if (r.bitmap) {
    const size_t bitmap = w.Alloc(32);
    w.StructHeader(bitmap, 32);
    w.Pointer(24, bitmap);
    const size_t info = w.Alloc(40);
    w.StructHeader(info, 40);
    w.U32(info + 8, 6);   // BGRA 8888
    w.U32(info + 12, 2);  // premultiplied
    w.U32(info + 16, 2);
    w.U32(info + 20, 2);
    w.Pointer(bitmap + 8, info);
    w.U64(bitmap + 16, r.row_bytes);
    if (r.pixels) {
      const size_t region = w.Alloc(16);
      w.StructHeader(region, 16);
      w.U32(region + 8, 0);
      w.Pointer(bitmap + 24, region);
    }
  }
  if (r.mailbox) {
    const size_t mailbox = w.Alloc(16);
    w.StructHeader(mailbox, 16);
    const size_t name = w.Alloc(8 + 16);
    // The array header takes the size in bytes and the element count: 8 + 16 = 24 bytes for 16
    // one-byte elements.
    w.ArrayHeader(name, 24, 16);
    if (!r.zero_mailbox) w.U8(name + 8, 1);
    w.Pointer(mailbox + 8, name);
    w.Pointer(32, mailbox);
  }
  if (r.sync_token && r.destination == 1) {
    const size_t token = w.Alloc(32);
    w.StructHeader(token, 32);
    w.U32(token + 12, static_cast<uint32_t>(-1));
    w.Pointer(40, token);
  }
  if (r.color_space && r.destination == 1) {
    const size_t color_space = w.Alloc(40);
    w.StructHeader(color_space, 40);
    const size_t matrix = w.Alloc(8 + 36);
    w.ArrayHeader(matrix, 44, 9);
    w.Pointer(color_space + 24, matrix);
    const size_t params = w.Alloc(8 + 28);
    w.ArrayHeader(params, 36, 7);
    w.Pointer(color_space + 32, params);
    w.Pointer(48, color_space);
  }
  // The releaser's pipe is the second handle, hence index 1; 0xFFFFFFFF means that there is none.
  w.U32(56, r.releaser ? 1 : 0xFFFFFFFF);
  return w;
}

weft::Message ResultMessage(const ResultBytes& r, size_t region_size = 16) {
  std::vector<weft::ScopedHandle> handles;
  // The region is attached even when the payload has no bitmap, which keeps the releaser at index
  // 1. The default size of 16 is exactly two rows of 8 bytes.
  handles.push_back(RegionHandle(region_size, 0xAB));
  if (r.releaser) handles.emplace_back(weft::WeftCreateMessagePipe().handle0);
  return WithHandles(CopyOutputResultBytes(r), std::move(handles));
}

TEST_F(CopyOutputTraitsTest, BitmapResultLayoutBothWays) {
  CopyOutputResultPtr result = std::make_unique<CopyOutputSkBitmapResult>(
      gfx::Rect(0, 0, 2, 2), BitmapFromRGBA(2, 2, std::vector<uint8_t>(16, 0xAB)),
      gfx::ColorSpace::CreateSRGB());
  weft::Message written = WriteStruct<wire::CopyOutputResultDataView>(result);
  EXPECT_EQ(PayloadBytes(written), CopyOutputResultBytes({}).payload());
  ASSERT_EQ(written.handles().size(), 1u);

  // This region is filled by hand, so reading is checked without relying on the writer. Its bytes
  // are all alike, so channel order plays no part here.
  weft::Message received = ResultMessage({});
  CopyOutputResultPtr read;
  ASSERT_TRUE(ValidateAndRead<wire::CopyOutputResultDataView>(received, &read));
  std::vector<uint8_t> pixels(16);
  ASSERT_TRUE(read->ReadRGBAPlane(pixels.data(), 8));
  EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0xAB));
}

// `empty` counts only for accepted results. Two cases become empty although their rect is not: a
// missing bitmap and a zero mailbox.
TEST_F(CopyOutputTraitsTest, ResultReadRules) {
  struct Case {
    const char* what;
    ResultBytes bytes;
    bool accepted;
    bool empty;
  } cases[] = {
      {"width -1", {.width = -1}, false, false},
      {"empty rect with a bad bitmap", {.width = 0, .row_bytes = 1}, true, true},
      {"no bitmap", {.bitmap = false}, true, true},
      {"bitmap without pixels", {.pixels = false}, false, false},
      {"row bytes below a row", {.row_bytes = 4}, false, false},
      {"row bytes not whole pixels", {.row_bytes = 10}, false, false},
      {"zero mailbox without releaser",
       {.destination = 1, .bitmap = false, .mailbox = true, .zero_mailbox = true}, true, true},
      {"mailbox without releaser", {.destination = 1, .bitmap = false, .mailbox = true}, false,
       false},
      {"mailbox with releaser",
       {.destination = 1, .bitmap = false, .mailbox = true, .releaser = true}, true, false},
      {"no mailbox", {.destination = 1, .bitmap = false, .releaser = true}, false, false},
      {"no sync token",
       {.destination = 1, .bitmap = false, .mailbox = true, .sync_token = false, .releaser = true},
       false, false},
      {"no colour space",
       {.destination = 1, .bitmap = false, .mailbox = true, .color_space = false,
        .releaser = true},
       false, false},
  };
  for (const Case& c : cases) {
    // A 64-byte region is more than the cases need, 2 * 10 = 20 bytes at the largest row bytes, so
    // bad row bytes are refused for themselves and not for a short region.
    weft::Message message = ResultMessage(c.bytes, 64);
    CopyOutputResultPtr read;
    EXPECT_EQ(ValidateAndRead<wire::CopyOutputResultDataView>(message, &read), c.accepted)
        << c.what;
    if (c.accepted) {
      EXPECT_EQ(read->IsEmpty(), c.empty) << c.what;
    }
  }
}

// A peer's region shorter than the rows it describes is refused rather than read past its end.
TEST_F(CopyOutputTraitsTest, BitmapRegionMustHoldEveryRow) {
  auto bitmap_message = [](size_t region_size) {
    WireWriter w;
    w.Alloc(32);
    w.StructHeader(0, 32);
    const size_t info = w.Alloc(40);
    w.StructHeader(info, 40);
    w.U32(info + 8, 6);
    w.U32(info + 12, 2);
    w.U32(info + 16, 100);
    w.U32(info + 20, 100);
    w.Pointer(8, info);
    // A row of 100 four-byte pixels takes 400 bytes, so 100 rows need 40000. The short region
    // below, with 4000, holds only ten.
    w.U64(16, 400);
    const size_t region = w.Alloc(16);
    w.StructHeader(region, 16);
    w.Pointer(24, region);
    std::vector<weft::ScopedHandle> handles;
    handles.push_back(RegionHandle(region_size, 1));
    return WithHandles(w, std::move(handles));
  };
  weft::Message short_region = bitmap_message(4000);
  SkBitmap bitmap;
  EXPECT_FALSE(ValidateAndRead<wire::BitmapInSharedMemoryDataView>(short_region, &bitmap));
  weft::Message full_region = bitmap_message(40000);
  ASSERT_TRUE(ValidateAndRead<wire::BitmapInSharedMemoryDataView>(full_region, &bitmap));
  EXPECT_EQ(bitmap.info(), SkImageInfo::MakeN32Premul(100, 100));
  EXPECT_EQ(bitmap.rowBytes(), 400u);
  // The last byte, at 400 * 100 - 1, shows that the bitmap's pixels reach the end of the final
  // row.
  EXPECT_EQ(static_cast<const uint8_t*>(bitmap.getPixels())[39999], 1);
}

// Rows padded past their pixels travel with their own row bytes and come back as written.
TEST_F(CopyOutputTraitsTest, BitmapTravelsWithItsOwnInfoAndRowBytes) {
  SkBitmap bitmap;
  // Three pixels take 12 bytes, so row bytes of 16 leave 4 bytes of padding in each row.
  ASSERT_TRUE(bitmap.tryAllocPixels(SkImageInfo::MakeN32(3, 2, kOpaque_SkAlphaType), 16));
  // Each pixel holds its own row and column under full alpha: x = 2, y = 1 gives 0xFF000102.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) *bitmap.getAddr32(x, y) = 0xFF000000u | (y << 8) | x;
  weft::Message message = WriteStruct<wire::BitmapInSharedMemoryDataView>(bitmap);
  const std::vector<uint8_t> bytes = PayloadBytes(message);
  ASSERT_GE(bytes.size(), 32u + 40u);
  uint64_t row_bytes;
  // Row bytes sit at offset 16 of the 32-byte root struct. The bitmap info follows at 32, with its
  // colour type at 8 and alpha type at 12 inside it.
  std::memcpy(&row_bytes, &bytes[16], 8);
  EXPECT_EQ(row_bytes, 16u);
  EXPECT_EQ(bytes[32 + 8], 6);   // BGRA 8888
  EXPECT_EQ(bytes[32 + 12], 1);  // opaque
  ASSERT_EQ(message.handles().size(), 1u);

  SkBitmap read;
  ASSERT_TRUE(ValidateAndRead<wire::BitmapInSharedMemoryDataView>(message, &read));
  EXPECT_EQ(read.info(), bitmap.info());
  EXPECT_EQ(read.rowBytes(), 16u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(*read.getAddr32(x, y), *bitmap.getAddr32(x, y));
}

TEST_F(CopyOutputTraitsTest, NativeTextureResultIsWrittenWithAReleaserEvenWhenEmpty) {
  CopyOutputResultPtr empty = std::make_unique<CopyOutputResult>(
      CopyOutputResult::Format::RGBA, CopyOutputResult::Destination::kNativeTextures,
      gfx::Rect(), false);
  weft::Message written = WriteStruct<wire::CopyOutputResultDataView>(empty);
  EXPECT_EQ(written.handles().size(), 1u);
  const std::vector<uint8_t> bytes = PayloadBytes(written);
  // Only the root and the rect are there: IsWholeTexture fails for an empty rect, so no mailbox,
  // token or colour space is written. The releaser depends on the destination alone.
  EXPECT_EQ(bytes.size(), 64u + 24u);
  // Index 0 is the releaser's handle; without one the field would hold 0xFFFFFFFF.
  EXPECT_EQ(bytes[56], 0);
}

// Release(sync_token, is_lost) sent raw: params {24, 0}, the token at 8, is_lost in bit 0 of 16.
weft::Message ReleaseMessage(bool verified) {
  WireWriter w;
  w.Alloc(24);
  w.StructHeader(0, 24);
  const size_t token = w.Alloc(32);
  w.StructHeader(token, 32);
  w.U8(token + 8, verified ? 1 : 0);
  w.U32(token + 12, 2);
  w.U64(token + 16, 3);
  w.U64(token + 24, 4);
  w.Pointer(8, token);
  w.U8(16, 1);
  return w.ToMessage(0x469A96CB, 0);
}

TEST_F(CopyOutputTraitsTest, ReleaserRunsTheCallbackOnlyForAReadableRelease) {
  for (bool verified : {false, true}) {
    // Declared before the releaser, whose callback points at it, and so destroyed after it. The
    // receiver, declared later, is gone before the releaser it calls.
    std::optional<bool> released_lost;
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    TextureReleaserImpl releaser(base::BindOnce(
        [](std::optional<bool>* lost, const gpu::SyncToken&, bool is_lost) { *lost = is_lost; },
        base::Unretained(&released_lost)));
    weft::Receiver<wire::TextureReleaser> receiver(
        &releaser, weft::PendingReceiver<wire::TextureReleaser>(std::move(pipe.handle0)));
    weft::test::ValidationErrorRecorder recorder;
    ASSERT_TRUE(pipe.handle1.get()->Write(ReleaseMessage(verified)));
    task_environment_.RunUntilIdle();
    if (verified) {
      EXPECT_EQ(released_lost, std::optional<bool>(true));
      EXPECT_TRUE(recorder.reports().empty());
    } else {
      // The failed read stops the message before Release is called, so the callback has not run.
      // The releaser is still alive at this point, so its destructor plays no part in the check.
      EXPECT_FALSE(released_lost);
      ASSERT_FALSE(recorder.reports().empty());
      EXPECT_EQ(recorder.reports()[0].error, ValidationError::kReadFailed);
      EXPECT_EQ(recorder.reports()[0].interface_name, "loom.wire.TextureReleaser");
      EXPECT_EQ(recorder.reports()[0].method_index, 0);
    }
  }
}

}  // namespace
}  // namespace loom
