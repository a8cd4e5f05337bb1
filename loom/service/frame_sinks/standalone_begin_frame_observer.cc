/*
 * Passes each begin frame of a source on to a remote observer. Observing starts in the constructor
 * and ends once, at the disconnect or in the destructor, whichever comes first; a null source_
 * marks that the disconnect has already ended it.
 */
#include "loom/service/frame_sinks/standalone_begin_frame_observer.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/frame/begin_frame/begin_frame_source.h"

namespace loom {

StandaloneBeginFrameObserver::StandaloneBeginFrameObserver(
    weft::PendingRemote<wire::BeginFrameObserver> observer, BeginFrameSource* source)
    : remote_observer_(std::move(observer)), source_(source) {
  if (remote_observer_) {
    remote_observer_.set_disconnect_handler(
        base::BindOnce(&StandaloneBeginFrameObserver::OnDisconnect, base::Unretained(this)));
  }
  // Done even when no remote is bound; frames then arrive and are dropped.
  source_->AddObserver(this);
}

StandaloneBeginFrameObserver::~StandaloneBeginFrameObserver() {
  if (source_) source_->RemoveObserver(this);
}

bool StandaloneBeginFrameObserver::OnBeginFrameDerivedImpl(const BeginFrameArgs& args) {
  if (remote_observer_) remote_observer_->OnStandaloneBeginFrame(args);
  return true;
}

void StandaloneBeginFrameObserver::OnDisconnect() {
  source_->RemoveObserver(this);
  // Keeps the destructor from removing this observer again, through a source that may be gone by
  // then.
  source_ = nullptr;
}

}  // namespace loom
