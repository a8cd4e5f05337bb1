// Handle fields check the entry of the handle list they name, through the generated code of a
// receiver. Courier's Deliver and Forward take the same params, required in Deliver and optional
// in Forward: {32, 0}, file (platform handle) index at 8, channel (pipe) index at 12, client
// (pending remote) index at 16 and version at 20, toy (pending receiver) index at 24.

#include <fcntl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/receiver.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"
#include "platform/weft/validation_context.h"

namespace weft {
namespace {

using internal::ValidationError;
using toy::wire::Courier;

constexpr uint32_t kDeliver = 0x7C000001;
constexpr uint32_t kForward = 0x7C000002;
constexpr uint32_t kUtilExpectsReplyFlag = 1;
constexpr uint32_t kInvalidIndex = 0xFFFFFFFF;
constexpr size_t kFieldOffsets[] = {8, 12, 16, 24};

// What a field's handle-list entry holds; kNoIndex writes the invalid index into the field.
enum class Entry { kPipe, kPlatformHandle, kEmpty, kNoIndex };
// The entry each field declares: file, channel, client, toy.
constexpr Entry kDeclared[] = {Entry::kPlatformHandle, Entry::kPipe, Entry::kPipe, Entry::kPipe};

ScopedHandle MakeEntry(Entry entry) {
  switch (entry) {
    case Entry::kPipe:
      return ScopedHandle(WeftCreateMessagePipe().handle0);
    case Entry::kPlatformHandle:
      return ScopedHandle(PlatformHandle(open("/dev/null", O_RDONLY | O_CLOEXEC)));
    case Entry::kEmpty:
    case Entry::kNoIndex:
      return ScopedHandle();
  }
  return ScopedHandle();
}

// Every field names its own entry (field i, entry i) of the declared kind, except `field`,
// whose entry is `entry`.
Message Request(uint32_t name, size_t field, Entry entry) {
  test::WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  std::vector<ScopedHandle> handles;
  for (size_t i = 0; i < 4; ++i) {
    const Entry held = i == field ? entry : kDeclared[i];
    w.U32(kFieldOffsets[i], held == Entry::kNoIndex ? kInvalidIndex : static_cast<uint32_t>(i));
    handles.push_back(MakeEntry(held));
  }
  return w.ToMessage(name, kUtilExpectsReplyFlag, std::move(handles), 1);
}

// Keeps which of its four handles each call brought.
class RecordingCourier : public Courier {
 public:
  void Deliver(PlatformHandle file, ScopedMessagePipeHandle channel,
               PendingRemote<toy::wire::ToyClient> client, PendingReceiver<toy::wire::Toy> toy,
               DeliverCallback callback) override {
    received = {file.is_valid(), channel.is_valid(), client.is_valid(), toy.is_valid()};
    std::move(callback).Run(0);
  }
  void Forward(PlatformHandle file, ScopedMessagePipeHandle channel,
               PendingRemote<toy::wire::ToyClient> client, PendingReceiver<toy::wire::Toy> toy,
               ForwardCallback callback) override {
    received = {file.is_valid(), channel.is_valid(), client.is_valid(), toy.is_valid()};
    std::move(callback).Run("");
  }

  std::optional<std::array<bool, 4>> received;
};

TEST(HandleEntryTest, RequiredFieldsNeedAnEntryOfTheirKindOptionalOnesRefuseTheOtherKind) {
  base::test::TaskEnvironment task_environment;
  test::ValidationErrorRecorder recorder;
  for (const uint32_t name : {kDeliver, kForward}) {
    const bool required = name == kDeliver;
    for (size_t field = 0; field < 4; ++field) {
      for (const Entry entry :
           {Entry::kPipe, Entry::kPlatformHandle, Entry::kEmpty, Entry::kNoIndex}) {
        SCOPED_TRACE(testing::Message() << (required ? "required" : "optional") << " field "
                                        << field + 1 << " entry " << static_cast<int>(entry));
        MessagePipe pipe = WeftCreateMessagePipe();
        RecordingCourier impl;
        Receiver<Courier> receiver(&impl, PendingReceiver<Courier>(std::move(pipe.handle0)));
        bool disconnected = false;
        receiver.set_disconnect_handler(base::BindOnce([](bool* d) { *d = true; }, &disconnected));
        recorder.Clear();
        ASSERT_TRUE(pipe.handle1.get()->Write(Request(name, field, entry)));
        task_environment.RunUntilIdle();

        const bool holds_kind = entry == kDeclared[field];
        if (required && !holds_kind) {
          EXPECT_FALSE(impl.received);
          EXPECT_TRUE(disconnected);
          ASSERT_EQ(recorder.reports().size(), 1u);
          EXPECT_EQ(recorder.first_error(), ValidationError::kMissingValue);
          EXPECT_EQ(recorder.reports()[0].field_position, static_cast<int>(field) + 1);
          EXPECT_EQ(recorder.reports()[0].method_index, 0);
          continue;
        }
        // Read as absent, a handle of the other kind would be dropped unnoticed.
        const bool other_kind = entry == Entry::kPipe || entry == Entry::kPlatformHandle;
        if (!required && other_kind && !holds_kind) {
          EXPECT_FALSE(impl.received);
          EXPECT_TRUE(disconnected);
          ASSERT_EQ(recorder.reports().size(), 1u);
          EXPECT_EQ(recorder.first_error(), ValidationError::kIllegalHandle);
          EXPECT_EQ(recorder.reports()[0].method_index, 1);
          continue;
        }
        std::array<bool, 4> expected = {true, true, true, true};
        expected[field] = holds_kind;
        EXPECT_EQ(impl.received, expected);
        EXPECT_FALSE(disconnected);
        EXPECT_TRUE(recorder.reports().empty());
      }
    }
  }
}

// Files {24, 0}: `files` (array<handle>) pointer at 8, `maybe_files` (array<handle?>) at 16, each
// to a one-element array {12, 1} of handle indexes: files names entry 0, maybe_files entry 1. An
// empty entry is an absent optional element; one of the other kind is refused either way.
TEST(HandleEntryTest, ArrayElementsNeedAnEntryOfTheirKind) {
  struct Case {
    Entry file;
    Entry maybe_file;
    ValidationError expected;
  };
  const Case cases[] = {
      {Entry::kPlatformHandle, Entry::kPlatformHandle, ValidationError::kNone},
      {Entry::kPlatformHandle, Entry::kPipe, ValidationError::kIllegalHandle},
      {Entry::kPlatformHandle, Entry::kEmpty, ValidationError::kNone},
      {Entry::kPipe, Entry::kPlatformHandle, ValidationError::kMissingValue},
      {Entry::kEmpty, Entry::kPlatformHandle, ValidationError::kMissingValue},
  };
  test::ValidationErrorRecorder recorder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.file) << " " << static_cast<int>(c.maybe_file));
    test::WireWriter w;
    w.StructHeader(w.Alloc(24), 24);
    for (size_t field : {8, 16}) {
      const size_t array = w.Alloc(12);
      w.ArrayHeader(array, 12, 1);
      w.U32(array + 8, field == 8 ? 0 : 1);
      w.Pointer(field, array);
    }
    std::vector<ScopedHandle> handles;
    handles.push_back(MakeEntry(c.file));
    handles.push_back(MakeEntry(c.maybe_file));
    Message message = w.ToMessage(0, 0, std::move(handles));
    recorder.Clear();
    internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                        message.handles().size(), &message);
    EXPECT_EQ(toy::wire::internal::Files_Data::Validate(message.payload(), &context),
              c.expected == ValidationError::kNone);
    EXPECT_EQ(recorder.first_error(), c.expected);
  }
}

}  // namespace
}  // namespace weft
