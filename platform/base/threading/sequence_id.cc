/*
 * Gives each sequence a nonzero id: a thread gets its own on first use, and a scope can put
 * another in its place while a task runs.
 */
#include "platform/base/threading/sequence_id.h"

#include <atomic>

namespace base::internal {
namespace {

thread_local SequenceId tls_set_sequence = 0;
thread_local SequenceId tls_thread_sequence = 0;

}  // namespace

SequenceId NewSequenceId() {
  static std::atomic<SequenceId> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

SequenceId CurrentSequenceId() {
  if (tls_set_sequence) return tls_set_sequence;
  if (!tls_thread_sequence) tls_thread_sequence = NewSequenceId();
  return tls_thread_sequence;
}

// Saving the previous id lets scopes nest, as when a task itself drives the runner.
ScopedSetSequence::ScopedSetSequence(SequenceId id) : previous_(tls_set_sequence) {
  tls_set_sequence = id;
}

ScopedSetSequence::~ScopedSetSequence() { tls_set_sequence = previous_; }

}  // namespace base::internal
