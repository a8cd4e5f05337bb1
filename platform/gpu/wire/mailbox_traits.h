/*
 * Carries mailboxes, sync tokens, the holder that joins the two, and the Vulkan YCbCr numbers over
 * the wire. The getters expose the members for writing, and Read rebuilds them. A holder is read
 * by way of the mailbox and token traits, so the rule on verified tokens also decides whether a
 * holder is accepted.
 */
#ifndef PLATFORM_GPU_WIRE_MAILBOX_TRAITS_H_
#define PLATFORM_GPU_WIRE_MAILBOX_TRAITS_H_

#include <cstdint>

#include "platform/gpu/mailbox.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/gpu/sync_token.h"
#include "platform/gpu/vulkan_ycbcr_info.h"
#include "platform/gpu/wire/mailbox.weft-shared.h"
#include "platform/weft/fixed_array_serialization.h"

namespace weft {

template <>
struct StructTraits<gpu::wire::MailboxDataView, gpu::Mailbox> {
  static const gpu::Mailbox::Name& name(const gpu::Mailbox& m) { return m.name; }
  static bool Read(gpu::wire::MailboxDataView data, gpu::Mailbox* output) {
    return data.ReadName(&output->name);
  }
};

// A token with data (any namespace but the invalid one) must have been verified as flushed by
// its sender: an unverified one is refused. A token without data reads as the empty token.
template <>
struct StructTraits<gpu::wire::SyncTokenDataView, gpu::SyncToken> {
  // Sent as the token states it: a token with data that is not verified can be written, but the
  // reading side refuses it.
  static bool verified_flush(const gpu::SyncToken& t) { return t.verified_flush(); }
  static int32_t namespace_id(const gpu::SyncToken& t) {
    return static_cast<int32_t>(t.namespace_id());
  }
  // The id is a typed wrapper; its raw number is sent, and Read wraps it again with
  // FromUnsafeValue.
  static uint64_t command_buffer_id(const gpu::SyncToken& t) {
    return t.command_buffer_id().GetUnsafeValue();
  }
  static uint64_t release_count(const gpu::SyncToken& t) { return t.release_count(); }
  static bool Read(gpu::wire::SyncTokenDataView data, gpu::SyncToken* output) {
    // Built before the check, since HasData() is asked of the token itself. The constructor is
    // given no verified flag, which is why SetVerifyFlush() follows.
    gpu::SyncToken token(
        static_cast<gpu::CommandBufferNamespace>(static_cast<int8_t>(data.namespace_id())),
        gpu::CommandBufferId::FromUnsafeValue(data.command_buffer_id()), data.release_count());
    if (token.HasData()) {
      // The output has not been touched yet, so a refusal leaves the previous token in place.
      if (!data.verified_flush()) return false;
      token.SetVerifyFlush();
    }
    *output = token;
    return true;
  }
};

template <>
struct StructTraits<gpu::wire::MailboxHolderDataView, gpu::MailboxHolder> {
  static const gpu::Mailbox& mailbox(const gpu::MailboxHolder& h) { return h.mailbox; }
  static const gpu::SyncToken& sync_token(const gpu::MailboxHolder& h) { return h.sync_token; }
  static uint32_t texture_target(const gpu::MailboxHolder& h) { return h.texture_target; }
  static bool Read(gpu::wire::MailboxHolderDataView data, gpu::MailboxHolder* output) {
    // The mailbox may already be replaced when the token is refused, so the output is meaningful
    // only after true.
    if (!data.ReadMailbox(&output->mailbox) || !data.ReadSyncToken(&output->sync_token))
      return false;
    output->texture_target = data.texture_target();
    return true;
  }
};

// Carried member for member.
template <>
struct StructTraits<gpu::wire::VulkanYCbCrInfoDataView, gpu::VulkanYCbCrInfo> {
  using Info = gpu::VulkanYCbCrInfo;
  static uint32_t image_format(const Info& i) { return i.image_format; }
  static uint32_t format_features(const Info& i) { return i.format_features; }
  // The one 64-bit member; the others are 32-bit, so narrowing it to match them would cut off its
  // upper half.
  static uint64_t external_format(const Info& i) { return i.external_format; }
  static uint32_t suggested_ycbcr_model(const Info& i) { return i.suggested_ycbcr_model; }
  static uint32_t suggested_ycbcr_range(const Info& i) { return i.suggested_ycbcr_range; }
  static uint32_t suggested_xchroma_offset(const Info& i) { return i.suggested_xchroma_offset; }
  static uint32_t suggested_ychroma_offset(const Info& i) { return i.suggested_ychroma_offset; }
  // No value is checked: the format, model, range and offset numbers arrive as sent, and
  // interpreting them is left to the code that uses them.
  static bool Read(gpu::wire::VulkanYCbCrInfoDataView data, Info* output) {
    output->image_format = data.image_format();
    output->format_features = data.format_features();
    output->external_format = data.external_format();
    output->suggested_ycbcr_model = data.suggested_ycbcr_model();
    output->suggested_ycbcr_range = data.suggested_ycbcr_range();
    output->suggested_xchroma_offset = data.suggested_xchroma_offset();
    output->suggested_ychroma_offset = data.suggested_ychroma_offset();
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GPU_WIRE_MAILBOX_TRAITS_H_
