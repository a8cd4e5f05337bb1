/*
 * Decodes by pairing two queues under one lock: inputs waiting to be decoded and the ids of free
 * picture buffers. Decode, AssignPictureBuffers, ReusePictureBuffer and Flush change this state
 * and then call DecodePendingLocked, which goes on while both queues have an entry. Apart from the
 * error in AssignPictureBuffers, the client hears of results through posted tasks and not from
 * inside the call that caused them. Initialize has to come first, since it sets the client, the
 * task runner and the weak pointer those tasks use.
 */
#include "testing/media/fake_video_decode_accelerator.h"

#include <cstring>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace media {

FakeVideoDecodeAccelerator::FakeVideoDecodeAccelerator(const Options& options)
    : options_(options) {}

FakeVideoDecodeAccelerator::~FakeVideoDecodeAccelerator() = default;

bool FakeVideoDecodeAccelerator::Initialize(const Config& config, Client* client) {
  // Refused before anything is stored, so a failed call leaves the decoder as it was.
  if (config.output_mode != Config::OutputMode::kAllocate) return false;
  config_ = config;
  client_ = client;
  main_task_runner_ = base::SequencedTaskRunnerHandle::Get();
  // Made here, on the main sequence: tasks posted from the decode sequence copy it.
  weak_this_ = weak_factory_.GetWeakPtr();
  return true;
}

void FakeVideoDecodeAccelerator::Decode(BitstreamBuffer bitstream_buffer) {
  const base::WritableSharedMemoryMapping mapping =
      bitstream_buffer.region().MapAt(bitstream_buffer.offset(), bitstream_buffer.size());
  const auto* data = static_cast<const uint8_t*>(mapping.memory());
  // A failed mapping is passed on as size 0, which Enqueue reports as unreadable input without
  // touching the data pointer.
  Enqueue(bitstream_buffer.id(), data, mapping.IsValid() ? bitstream_buffer.size() : 0);
}

void FakeVideoDecodeAccelerator::Decode(base::scoped_refptr<DecoderBuffer> buffer,
                                        int32_t bitstream_id) {
  Enqueue(bitstream_id, buffer->data(), buffer->data_size());
}

void FakeVideoDecodeAccelerator::Enqueue(int32_t bitstream_id, const uint8_t* data, size_t size) {
  if (size < 4) {
    PostToClient(&FakeVideoDecodeAccelerator::ReportUnreadableInput);
    return;
  }
  uint32_t color = 0;
  // Goes from the fourth byte down so that the first ends up lowest: the bytes 10 20 30 FF give
  // 0xFF302010.
  for (int i = 3; i >= 0; --i) color = color << 8 | data[i];
  base::AutoLock hold(lock_);
  pending_.push_back({bitstream_id, color});
  // Tested and set under the lock, so decodes on two sequences cannot both ask. Reset leaves the
  // flag set, and the picture buffers handed over earlier stay in use.
  if (!picture_buffers_requested_) {
    picture_buffers_requested_ = true;
    PostToClient(&FakeVideoDecodeAccelerator::RequestPictureBuffers);
  }
  DecodePendingLocked();
}

void FakeVideoDecodeAccelerator::AssignPictureBuffers(const std::vector<PictureBuffer>& buffers) {
  // With the default of 3, a list of two is an error and none of its buffers is kept; a longer
  // list is accepted whole. The client is called directly here, before the lock is taken.
  if (buffers.size() < options_.picture_buffer_count) {
    client_->NotifyError(INVALID_ARGUMENT);
    return;
  }
  base::AutoLock hold(lock_);
  for (const PictureBuffer& buffer : buffers) free_picture_buffers_.push_back(buffer.id());
  DecodePendingLocked();
}

void FakeVideoDecodeAccelerator::ReusePictureBuffer(int32_t picture_buffer_id) {
  base::AutoLock hold(lock_);
  free_picture_buffers_.push_back(picture_buffer_id);
  DecodePendingLocked();
}

void FakeVideoDecodeAccelerator::Flush() {
  base::AutoLock hold(lock_);
  flush_pending_ = true;
  DecodePendingLocked();
}

// Waiting inputs are dropped without a picture or an end-of-bitstream report, and a pending flush
// ends without its own report. Reports already posted to the main sequence still arrive, ahead of
// the reset one.
void FakeVideoDecodeAccelerator::Reset() {
  base::AutoLock hold(lock_);
  pending_.clear();
  flush_pending_ = false;
  PostToClient(&FakeVideoDecodeAccelerator::ReportResetDone);
}

void FakeVideoDecodeAccelerator::SetOverlayInfo(const OverlayInfo& overlay_info) {
  base::AutoLock hold(lock_);
  overlay_info_ = overlay_info;
}

bool FakeVideoDecodeAccelerator::TryToSetupDecodeOnSeparateSequence(
    const base::WeakPtr<Client>& decode_client,
    const base::scoped_refptr<base::SequencedTaskRunner>& decode_task_runner) {
  if (!options_.accept_decode_on_other_sequence) return false;
  // Written without the lock, so this call has to come before the first decode on the other
  // sequence.
  decode_client_ = decode_client;
  decode_task_runner_ = decode_task_runner;
  return true;
}

std::vector<uint32_t> FakeVideoDecodeAccelerator::PicturePixels(int32_t picture_buffer_id) const {
  base::AutoLock hold(lock_);
  auto found = pixels_.find(picture_buffer_id);
  return found == pixels_.end() ? std::vector<uint32_t>() : found->second;
}

OverlayInfo FakeVideoDecodeAccelerator::overlay_info() const {
  base::AutoLock hold(lock_);
  return overlay_info_;
}

void FakeVideoDecodeAccelerator::DecodePendingLocked() {
  while (!pending_.empty() && !free_picture_buffers_.empty()) {
    const PendingDecode decode = pending_.front();
    pending_.pop_front();
    const int32_t picture_buffer_id = free_picture_buffers_.front();
    free_picture_buffers_.pop_front();
    // One word per pixel, so 128 for the default 16 by 8 picture. The pixels are in place before
    // the picture is reported, and replace those of an earlier decode into the same buffer.
    pixels_[picture_buffer_id].assign(static_cast<size_t>(options_.picture_size.GetArea()),
                                      decode.color);
    ReportPicture(picture_buffer_id, decode.bitstream_id);
  }
  // A flush waits here while inputs lack a picture buffer; the ReusePictureBuffer call that lets
  // the last one through also completes it.
  if (flush_pending_ && pending_.empty()) {
    flush_pending_ = false;
    PostToClient(&FakeVideoDecodeAccelerator::ReportFlushDone);
  }
}

void FakeVideoDecodeAccelerator::ReportPicture(int32_t picture_buffer_id, int32_t bitstream_id) {
  Picture picture(picture_buffer_id, bitstream_id,
                  options_.empty_visible_rect ? gfx::Rect() : gfx::Rect(options_.picture_size),
                  gfx::ColorSpace::CreateSRGB(), false);
  // What counts is the sequence running now, not the one the input came from: an input that had to
  // wait until a picture buffer was returned on the main sequence is reported there.
  if (decode_task_runner_ && decode_task_runner_->RunsTasksInCurrentSequence()) {
    decode_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&Client::PictureReady, decode_client_, std::move(picture)));
    decode_task_runner_->PostTask(FROM_HERE, base::BindOnce(&Client::NotifyEndOfBitstreamBuffer,
                                                            decode_client_, bitstream_id));
    return;
  }
  main_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&FakeVideoDecodeAccelerator::ReportPictureOnMain, weak_this_,
                                std::move(picture)));
  main_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&FakeVideoDecodeAccelerator::ReportEndOfBitstreamOnMain, weak_this_,
                                bitstream_id));
}

// Posting keeps client code out of the caller's locked section: a client that returned a picture
// buffer from within its callback would otherwise wait for a lock its own thread holds. The weak
// pointer drops the task if the decoder is gone by then.
void FakeVideoDecodeAccelerator::PostToClient(void (FakeVideoDecodeAccelerator::*step)()) {
  main_task_runner_->PostTask(FROM_HERE, base::BindOnce(step, weak_this_));
}

void FakeVideoDecodeAccelerator::RequestPictureBuffers() {
  client_->ProvidePictureBuffers(options_.picture_buffer_count, options_.pixel_format, 1,
                                 options_.picture_size, options_.texture_target);
}

void FakeVideoDecodeAccelerator::ReportFlushDone() { client_->NotifyFlushDone(); }

void FakeVideoDecodeAccelerator::ReportResetDone() { client_->NotifyResetDone(); }

void FakeVideoDecodeAccelerator::ReportUnreadableInput() { client_->NotifyError(UNREADABLE_INPUT); }

void FakeVideoDecodeAccelerator::ReportPictureOnMain(Picture picture) {
  client_->PictureReady(picture);
}

void FakeVideoDecodeAccelerator::ReportEndOfBitstreamOnMain(int32_t bitstream_id) {
  client_->NotifyEndOfBitstreamBuffer(bitstream_id);
}

}  // namespace media
