/*
 * Tracks when the GPU has finished a frame by recycling GL queries. StartNewFrame moves finished
 * queries from the pending to the available queue, picks or creates one and returns a fence tied
 * to it; setting that fence begins the query, and EndCurrentFrame ends it and queues it. Fences
 * hold weak pointers, so reusing or deleting a query makes its old fences pass. The GL interface
 * must outlive the collection, because destroying a query calls into it.
 */
#include "loom/service/display/gl/gl_renderer_sync_query_collection.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

namespace {

constexpr size_t kMaxPendingSyncQueries = 16;
constexpr GLenum kQueryResult = 0x8866;
constexpr GLenum kQueryResultAvailable = 0x8867;

}  // namespace

class SyncQuery {
 public:
  explicit SyncQuery(gpu::gles2::GLES2Interface* gl) : gl_(gl) {
    gl_->GenQueriesEXT(1, &query_id_);
  }
  SyncQuery(const SyncQuery&) = delete;
  SyncQuery& operator=(const SyncQuery&) = delete;
  virtual ~SyncQuery() { gl_->DeleteQueriesEXT(1, &query_id_); }

  // Hands out the fence of a new frame; fences of earlier frames lose this query.
  base::scoped_refptr<ReadLockFence> Begin();

  // Resources of one frame share the fence, so repeated calls must not begin the query again.
  void Set() {
    if (is_pending_) return;
    gl_->BeginQueryEXT(GL_COMMANDS_COMPLETED_TALVENOR, query_id_);
    is_pending_ = true;
  }

  void End() {
    // A frame whose fence was never set has begun no query, and ending one then would be a GL
    // error.
    if (is_pending_) gl_->EndQueryEXT(GL_COMMANDS_COMPLETED_TALVENOR);
  }

  bool IsPending() {
    if (!is_pending_) return false;
    // Starting at 1 means that a call which writes nothing counts as complete instead of leaving
    // the query pending forever.
    GLuint available = 1;
    gl_->GetQueryObjectuivEXT(query_id_, kQueryResultAvailable, &available);
    is_pending_ = available == 0;
    return is_pending_;
  }

  void Wait() {
    if (!is_pending_) return;
    GLuint result = 0;
    // Unlike asking for availability, reading the result blocks until the GPU has got there.
    gl_->GetQueryObjectuivEXT(query_id_, kQueryResult, &result);
    is_pending_ = false;
  }

 private:
  gpu::gles2::GLES2Interface* gl_;
  GLuint query_id_ = 0;
  bool is_pending_ = false;
  // Declared last so that it is destroyed first, before the other members.
  base::WeakPtrFactory<SyncQuery> weak_ptr_factory_{this};
};

namespace {

class SyncQueryFence : public ReadLockFence {
 public:
  explicit SyncQueryFence(base::WeakPtr<SyncQuery> query) : query_(std::move(query)) {}

  void Set() override {
    DCHECK(query_);
    if (query_) query_->Set();
  }

  // A fence whose query was reused or destroyed belongs to a frame known to be complete.
  bool HasPassed() override { return !query_ || !query_->IsPending(); }

 private:
  ~SyncQueryFence() override = default;

  base::WeakPtr<SyncQuery> query_;
};

}  // namespace

base::scoped_refptr<ReadLockFence> SyncQuery::Begin() {
  // Must come before GetWeakPtr, or the new fence would lose its query too.
  weak_ptr_factory_.InvalidateWeakPtrs();
  return base::MakeRefCounted<SyncQueryFence>(weak_ptr_factory_.GetWeakPtr());
}

SyncQueryCollection::SyncQueryCollection(gpu::gles2::GLES2Interface* gl) : gl_(gl) {}
SyncQueryCollection::SyncQueryCollection(SyncQueryCollection&&) = default;
SyncQueryCollection& SyncQueryCollection::operator=(SyncQueryCollection&&) = default;

SyncQueryCollection::~SyncQueryCollection() {
  current_sync_query_.reset();
  available_queries_.clear();
  pending_queries_.clear();
}

base::scoped_refptr<ReadLockFence> SyncQueryCollection::StartNewFrame() {
  if (pending_queries_.size() >= kMaxPendingSyncQueries) {
    LOG(ERROR) << "Reached limit of pending sync queries.";
    // Wait clears the pending state, so the loop below recycles at least this query.
    pending_queries_.front()->Wait();
  }
  while (!pending_queries_.empty()) {
    // Queries are queued in frame order, so those behind a pending one need no look.
    if (pending_queries_.front()->IsPending()) break;
    available_queries_.push_back(std::move(pending_queries_.front()));
    pending_queries_.pop_front();
  }
  if (available_queries_.empty()) {
    current_sync_query_ = std::make_unique<SyncQuery>(gl_);
  } else {
    current_sync_query_ = std::move(available_queries_.front());
    available_queries_.pop_front();
  }
  return current_sync_query_->Begin();
}

void SyncQueryCollection::EndCurrentFrame() {
  DCHECK(current_sync_query_);
  current_sync_query_->End();
  // The move leaves no current query; StartNewFrame must run before the next call.
  pending_queries_.push_back(std::move(current_sync_query_));
}

}  // namespace loom
