/*
 * Creates image contexts and takes them back without any GPU work, keeping a record of both for
 * tests to read. A creation notes the mailbox and the two flags it was given. A release that has
 * contexts notes how many there were and returns a fresh token, which stays readable as the last
 * one, so a test can check that the token reached whoever should wait on it.
 */
#ifndef TESTING_DISPLAY_FAKE_EXTERNAL_USE_CLIENT_H_
#define TESTING_DISPLAY_FAKE_EXTERNAL_USE_CLIENT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "loom/service/display/resources/external_use_client.h"

namespace loom {

// An output surface stand-in: makes plain image contexts, records what it was asked and
// answers every release with a new token.
class FakeExternalUseClient : public ExternalUseClient {
 public:
  // The two flags are not passed on to the ImageContext, so this record is where a test can see
  // them.
  struct CreateCall {
    gpu::Mailbox mailbox;
    bool maybe_concurrent_reads;
    bool raw_draw_if_possible;
  };

  FakeExternalUseClient() = default;
  FakeExternalUseClient(const FakeExternalUseClient&) = delete;
  FakeExternalUseClient& operator=(const FakeExternalUseClient&) = delete;
  ~FakeExternalUseClient() = default;

  const std::vector<CreateCall>& create_calls() const { return create_calls_; }
  // The number of contexts of each release, in call order.
  const std::vector<size_t>& release_calls() const { return release_calls_; }
  // A default token until the first release that has contexts.
  const gpu::SyncToken& last_release_token() const { return last_release_token_; }

  // ExternalUseClient:
  std::unique_ptr<ImageContext> CreateImageContext(
      const gpu::MailboxHolder& holder, const gfx::Size& size, ResourceFormat format,
      bool maybe_concurrent_reads, const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
      sk_sp<SkColorSpace> color_space, bool raw_draw_if_possible) override {
    create_calls_.push_back({holder.mailbox, maybe_concurrent_reads, raw_draw_if_possible});
    return std::make_unique<ImageContext>(holder, size, format, ycbcr_info,
                                          std::move(color_space));
  }
  // Takes ownership: the contexts are destroyed along with the parameter once the call is over.
  gpu::SyncToken ReleaseImageContexts(
      std::vector<std::unique_ptr<ImageContext>> image_contexts) override {
    // An empty release leaves no trace: no entry, no new count, and the last token stays as it
    // was.
    if (image_contexts.empty()) return gpu::SyncToken();
    release_calls_.push_back(image_contexts.size());
    // The count is raised before use, so tokens start at 1. Releasing 2 contexts and then 3
    // records {2, 3} and returns tokens with counts 1 and 2.
    last_release_token_ =
        gpu::SyncToken(gpu::CommandBufferNamespace::kInProcess,
                       gpu::CommandBufferId::FromUnsafeValue(1), ++release_count_);
    return last_release_token_;
  }

 private:
  std::vector<CreateCall> create_calls_;
  std::vector<size_t> release_calls_;
  gpu::SyncToken last_release_token_;
  uint64_t release_count_ = 0;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_EXTERNAL_USE_CLIENT_H_
