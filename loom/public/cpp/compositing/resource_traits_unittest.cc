/*
 * Checks the resource traits against wire bytes laid out by hand. The Put helpers append one
 * struct each and return its offset, which the caller stores as a pointer;
 * TransferableResourceBytes() joins them into a full payload, and MakeResource() builds the object
 * that the default bytes describe. The layout tests compare the two byte for byte in the writing
 * direction and as objects in the reading direction, so a change to one side's defaults needs the
 * same change on the other.
 */
#include "loom/public/cpp/compositing/resource_traits.h"

#include <sys/eventfd.h>

#include <cstdint>
#include <utility>

#include "gtest/gtest.h"
#include "loom/public/wire/resources.weft.h"
#include "platform/base/memory/scoped_fd.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::internal::ValidationError;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// The defaults describe a verified token that the reader accepts. Namespace -1 makes the token
// empty, which matters for the check on unverified tokens.
struct Token {
  int32_t namespace_id = 2;
  bool verified = true;
};

// An 8-byte header followed by two 32-bit values. It serves both for an id, with b as zero
// padding, and for a size, with width and height.
size_t PutStruct16(WireWriter& w, uint32_t a, uint32_t b) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U32(at + 8, a);
  w.U32(at + 12, b);
  return at;
}

// The verified flag takes one byte at 8 and the namespace starts at 12, its next 4-byte boundary.
// The values 11 and 12 are the command buffer id and release count that the expected SyncToken
// objects use.
size_t PutSyncToken(WireWriter& w, const Token& token) {
  const size_t at = w.Alloc(32);
  w.StructHeader(at, 32);
  w.U8(at + 8, token.verified ? 1 : 0);
  w.U32(at + 12, static_cast<uint32_t>(token.namespace_id));
  w.U64(at + 16, 11);
  w.U64(at + 24, 12);
  return at;
}

// A mailbox holder whose name bytes are 1..16, texture target 0x0DE1.
size_t PutMailboxHolder(WireWriter& w, const Token& token) {
  const size_t holder = w.Alloc(32);
  w.StructHeader(holder, 32);
  // Children are appended depth first, in field order: the mailbox, its name array, then the sync
  // token. The payload comparison depends on this order, because the offsets stored in the
  // pointers change with it.
  const size_t mailbox = w.Alloc(16);
  w.StructHeader(mailbox, 16);
  w.Pointer(holder + 8, mailbox);
  const size_t name = w.Alloc(8 + 16);
  w.ArrayHeader(name, 8 + 16, 16);
  for (int i = 0; i < 16; ++i) w.U8(name + 8 + i, static_cast<uint8_t>(i + 1));
  w.Pointer(mailbox + 8, name);
  w.Pointer(holder + 16, PutSyncToken(w, token));
  w.U32(holder + 24, 0x0DE1);
  return holder;
}

// sRGB: BT.709 primaries (1), sRGB transfer (14), RGB matrix (1), full range (2).
size_t PutColorSpace(WireWriter& w) {
  const size_t at = w.Alloc(40);
  w.StructHeader(at, 40);
  const uint32_t ids[] = {1, 14, 1, 2};
  for (int i = 0; i < 4; ++i) w.U32(at + 8 + 4 * i, ids[i]);
  // Both arrays, nine and seven elements of four bytes, keep zero contents but must be present
  // with their headers to match what the writer produces.
  const size_t matrix = w.Alloc(8 + 36);
  w.ArrayHeader(matrix, 8 + 36, 9);
  w.Pointer(at + 24, matrix);
  const size_t params = w.Alloc(8 + 28);
  w.ArrayHeader(params, 8 + 28, 7);
  w.Pointer(at + 32, params);
  return at;
}

// Each test overrides just the fields it is about. The defaults match MakeResource(): bits 0, 2
// and 4 are the read lock fence, overlay candidate and promotion hint flags, and bits 1 and 3
// belong to the software and surface texture flags.
struct ResourceBytes {
  uint32_t id = 42;
  uint32_t format = 2;
  int32_t width = 64;
  Token token;
  uint8_t bits = 0b10101;
};

WireWriter TransferableResourceBytes(const ResourceBytes& r) {
  WireWriter w;
  const size_t at = w.Alloc(72);
  w.StructHeader(at, 72);
  // Each nested struct is appended while its parent's pointer is being set, so these statements
  // have to stay in field order for the bytes to match.
  w.Pointer(at + 8, PutStruct16(w, r.id, 0));
  w.U32(at + 16, r.format);
  w.U32(at + 20, 0x2600);
  // The cast keeps the bit pattern, so a width of -1 is stored as 0xFFFFFFFF and reaches the
  // reader as a negative size.
  w.Pointer(at + 24, PutStruct16(w, static_cast<uint32_t>(r.width), 32));
  w.Pointer(at + 32, PutMailboxHolder(w, r.token));
  w.U8(at + 40, r.bits);
  // Nothing is written from offset 56 on: the HDR metadata and YCbCr info are optional and stay
  // null.
  w.Pointer(at + 48, PutColorSpace(w));
  return w;
}

TransferableResource MakeResource() {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(42);
  resource.format = BGRA_8888;
  resource.filter = 0x2600;
  resource.size = gfx::Size(64, 32);
  gpu::Mailbox::Name name;
  for (int i = 0; i < 16; ++i) name[i] = static_cast<int8_t>(i + 1);
  gpu::SyncToken token(gpu::CommandBufferNamespace::kInProcess,
                       gpu::CommandBufferId::FromUnsafeValue(11), 12);
  // Matches the verified byte of 1 in the default Token; without it the written bytes would
  // differ.
  token.SetVerifyFlush();
  resource.mailbox_holder = gpu::MailboxHolder(gpu::Mailbox::FromName(name), token, 0x0DE1);
  resource.read_lock_fences_enabled = true;
  resource.is_overlay_candidate = true;
  resource.wants_promotion_hint = true;
  resource.color_space = gfx::ColorSpace::CreateSRGB();
  return resource;
}

TEST(ResourceTraitsTest, TransferableResourceLayoutBothWays) {
  const WireWriter w = TransferableResourceBytes({});
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::TransferableResourceDataView>(MakeResource())),
            w.payload());
  weft::Message message = w.ToMessage(1, 0);
  TransferableResource read;
  ASSERT_TRUE(ValidateAndRead<wire::TransferableResourceDataView>(message, &read));
  EXPECT_EQ(read, MakeResource());
}

TEST(ResourceTraitsTest, TransferableResourceRules) {
  // Validation and reading have separate expectations, which shows the layer that refuses. Only
  // the unknown format is stopped by validation; the reserved ids, the unverified token and the
  // negative width are well formed and are refused by the readers.
  struct Case {
    const char* what;
    ResourceBytes bytes;
    ValidationError validation;
    bool read;
  } cases[] = {
      {"last client id", {.id = 0xFFFFF446}, ValidationError::kNone, true},
      {"first reserved id", {.id = 0xFFFFF447}, ValidationError::kNone, false},
      {"last reserved id", {.id = 0xFFFFFFFF}, ValidationError::kNone, false},
      {"format P010", {.format = 20}, ValidationError::kNone, true},
      {"format 21", {.format = 21}, ValidationError::kUnknownEnumValue, false},
      {"unverified token", {.token = {2, false}}, ValidationError::kNone, false},
      {"unverified empty token", {.token = {-1, false}}, ValidationError::kNone, true},
      {"negative width", {.width = -1}, ValidationError::kNone, false},
  };
  for (const Case& c : cases) {
    weft::Message message = TransferableResourceBytes(c.bytes).ToMessage(1, 0);
    EXPECT_EQ(ValidateStruct<wire::TransferableResourceDataView>(message), c.validation) << c.what;
    TransferableResource read;
    EXPECT_EQ(ValidateAndRead<wire::TransferableResourceDataView>(message, &read), c.read)
        << c.what;
  }
}

TEST(ResourceTraitsTest, TransferableResourceReadDetails) {
  weft::Message surface_texture =
      TransferableResourceBytes({.bits = 0b11111}).ToMessage(1, 0);
  TransferableResource read;
  ASSERT_TRUE(ValidateAndRead<wire::TransferableResourceDataView>(surface_texture, &read));
  EXPECT_FALSE(read.is_backed_by_surface_texture);
  EXPECT_TRUE(read.is_software);

  // A token without data needs no verification, so it is accepted here, whereas the same
  // unverified flag on namespace 2 is refused.
  weft::Message empty_token =
      TransferableResourceBytes({.token = {-1, false}}).ToMessage(1, 0);
  ASSERT_TRUE(ValidateAndRead<wire::TransferableResourceDataView>(empty_token, &read));
  EXPECT_FALSE(read.mailbox_holder.sync_token.HasData());
  EXPECT_FALSE(read.mailbox_holder.sync_token.verified_flush());

  TransferableResource unknown_format = MakeResource();
  unknown_format.format = static_cast<ResourceFormat>(40);
  // Byte 16 is the low byte of the format field, so 0 means that 40 was replaced by RGBA_8888.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::TransferableResourceDataView>(unknown_format))[16], 0);
  unknown_format.is_backed_by_surface_texture = true;
  // Byte 40 holds the flags. It keeps its default value although the surface texture flag is now
  // set, because the accessor answers false regardless.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::TransferableResourceDataView>(unknown_format))[40],
            0b10101);
}

TEST(ResourceTraitsTest, ReturnedResourceLayoutBothWays) {
  WireWriter w;
  // The first allocation starts at offset 0, so the field offsets below are absolute.
  w.Alloc(40);
  w.StructHeader(0, 40);
  w.Pointer(8, PutStruct16(w, 42, 0));
  w.Pointer(16, PutSyncToken(w, {}));
  // A count of -3 is stored as 0xFFFFFFFD. The fence pointer at 24, just before it, is left null
  // for the null fence.
  w.U32(32, static_cast<uint32_t>(-3));
  w.U8(36, 1);
  gpu::SyncToken token(gpu::CommandBufferNamespace::kInProcess,
                       gpu::CommandBufferId::FromUnsafeValue(11), 12);
  token.SetVerifyFlush();
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::ReturnedResourceDataView>(
                ReturnedResource(ResourceId::FromUnsafeValue(42), token, -3, true))),
            w.payload());

  weft::Message message = w.ToMessage(1, 0);
  ReturnedResource read;
  ASSERT_TRUE(ValidateAndRead<wire::ReturnedResourceDataView>(message, &read));
  EXPECT_EQ(read.id, ResourceId::FromUnsafeValue(42));
  EXPECT_EQ(read.sync_token, token);
  EXPECT_TRUE(read.release_fence.is_null());
  EXPECT_EQ(read.count, -3);
  EXPECT_TRUE(read.lost);
}

TEST(ResourceTraitsTest, ReturnedResourceFenceTravelsAsAHandle) {
  ReturnedResource resource(ResourceId::FromUnsafeValue(1), gpu::SyncToken(), 1, false);
  // An eventfd supplies a real descriptor without any GPU; the handle owns it and closes it.
  resource.release_fence = gfx::GpuFenceHandle(base::ScopedFD(eventfd(0, EFD_CLOEXEC)));
  ASSERT_FALSE(resource.release_fence.is_null());
  // The resource is moved because writing takes its fence. The descriptor then travels in the
  // message's handle list and not in the payload bytes.
  weft::Message message = WriteStruct<wire::ReturnedResourceDataView>(std::move(resource));
  ASSERT_EQ(message.handles().size(), 1u);
  ReturnedResource read;
  ASSERT_TRUE(ValidateAndRead<wire::ReturnedResourceDataView>(message, &read));
  EXPECT_FALSE(read.release_fence.is_null());
}

}  // namespace
}  // namespace loom
