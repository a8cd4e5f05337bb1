/*
 * Drives one hardware decoder for a client: requests enter through main-thread steps, or through a
 * decode on the IO thread, and the decoder's callbacks leave through a shared client remote. The
 * decoder first asks for picture buffers; the client's textures are checked against that request,
 * passed on, and tracked as uncleared until a picture lands in them. Flush and reset replies wait
 * in queues and are matched to the decoder's notifications by order alone. Teardown stops the IO
 * side before it destroys the decoder, and main-thread steps still queued then find a null decoder
 * and do nothing.
 */
#include "media/gpu/ipc/service/gpu_video_decode_accelerator.h"

#include <string>
#include <utility>

#include "media/gpu/ipc/service/accelerator_receiver.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/gpu/command_buffer/service/context_group.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"
#include "platform/media/base/video_codecs.h"
#include "platform/media/gpu/gpu_video_decode_accelerator_factory.h"

namespace media {
namespace {

constexpr uint32_t kGlTextureExternalOes = 0x8D65;
// For this target and the external one, level 0 of a client texture is declared by the
// accelerator; for other targets the client must have defined it already.
constexpr uint32_t kGlTextureRectangleArb = 0x84F5;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr int kMaxPictureDimension = 32767;
// 2^28 pixels, a square of 16384 by 16384. The side limit alone would let through 32767 by 32767,
// about four times as many.
constexpr int64_t kMaxPictureArea = int64_t{1} << 28;

// Null both when the stub is gone and when it has no decoder context, so the callbacks below need
// only one check.
gpu::DecoderContext* DecoderContextOf(const base::WeakPtr<gpu::CommandBufferStub>& stub) {
  return stub ? stub->decoder_context() : nullptr;
}

// Builds the callbacks through which a decoder reaches the command buffer's GL context. They hold
// the stub weakly, so one that runs after the stub has gone yields null or false instead of
// touching it.
GpuVideoDecodeGLClient MakeGLClient(gpu::CommandBufferStub* stub) {
  const base::WeakPtr<gpu::CommandBufferStub> weak_stub = stub->AsWeakPtr();
  GpuVideoDecodeGLClient gl_client;
  gl_client.get_context = base::BindRepeating(
      [](const base::WeakPtr<gpu::CommandBufferStub>& stub) -> gl::GLContext* {
        gpu::DecoderContext* context = DecoderContextOf(stub);
        return context ? context->GetGLContext() : nullptr;
      },
      weak_stub);
  gl_client.make_context_current = base::BindRepeating(
      [](const base::WeakPtr<gpu::CommandBufferStub>& stub) {
        gpu::DecoderContext* context = DecoderContextOf(stub);
        return context && context->MakeCurrent();
      },
      weak_stub);
  gl_client.bind_image = base::BindRepeating(
      [](const base::WeakPtr<gpu::CommandBufferStub>& stub, uint32_t client_texture_id,
         uint32_t texture_target, gl::GLImage* image, bool can_bind_to_sampler) {
        gpu::DecoderContext* context = DecoderContextOf(stub);
        return context &&
               context->BindImage(client_texture_id, texture_target, image, can_bind_to_sampler);
      },
      weak_stub);
  gl_client.get_context_group = base::BindRepeating(
      [](const base::WeakPtr<gpu::CommandBufferStub>& stub) -> gpu::gles2::ContextGroup* {
        gpu::DecoderContext* context = DecoderContextOf(stub);
        return context ? context->GetContextGroup() : nullptr;
      },
      weak_stub);
  gl_client.create_abstract_texture = base::BindRepeating(
      [](const base::WeakPtr<gpu::CommandBufferStub>& stub, uint32_t target,
         uint32_t internal_format, int width, int height, int depth, int border, uint32_t format,
         uint32_t type) -> std::unique_ptr<gpu::gles2::AbstractTexture> {
        gpu::DecoderContext* context = DecoderContextOf(stub);
        if (!context) return nullptr;
        return context->CreateAbstractTexture(target, internal_format, width, height, depth,
                                              border, format, type);
      },
      weak_stub);
  // These two are plain values read once here, not callbacks. Without a decoder context they keep
  // the struct's defaults.
  if (gpu::DecoderContext* context = stub->decoder_context()) {
    gl_client.is_passthrough = context->is_passthrough();
    gl_client.supports_arb_texture_rectangle = context->supports_texture_rectangle();
  }
  return gl_client;
}

}  // namespace

// The client remote, shared by the threads that report to the client.
class GpuVideoDecodeAccelerator::SharedClient
    : public base::RefCountedThreadSafe<GpuVideoDecodeAccelerator::SharedClient> {
 public:
  explicit SharedClient(wire::PendingRemote<wire::GpuAcceleratedVideoDecoderClient> pending)
      : remote_(std::move(pending.pipe)) {}

  // The call is handed over whole, and the remote supplies the client pointer as its last
  // argument; that is why the lambdas passed to SendToClient end with a client parameter.
  void Send(wire::InProcessPipe<wire::GpuAcceleratedVideoDecoderClient>::Call call) {
    remote_.Send(std::move(call));
  }

 private:
  friend class base::RefCountedThreadSafe<SharedClient>;
  // Private, so that only the reference count can delete the object: another thread may still hold
  // a reference when the accelerator drops its own.
  ~SharedClient() = default;

  const wire::Remote<wire::GpuAcceleratedVideoDecoderClient> remote_;
};

// static
gpu::VideoDecodeAcceleratorCapabilities GpuVideoDecodeAccelerator::GetCapabilities(
    const gpu::GpuPreferences& gpu_preferences, const gpu::GpuDriverBugWorkarounds& workarounds) {
  return GpuVideoDecodeAcceleratorFactory::GetDecoderCapabilities(gpu_preferences, workarounds);
}

// Must run on the GPU main thread, because the current thread's task runner is kept as the main
// one and PictureReady later compares against it.
GpuVideoDecodeAccelerator::GpuVideoDecodeAccelerator(
    gpu::CommandBufferStub* stub, base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner,
    const OverlayFactoryCB& overlay_factory_cb)
    : stub_(stub),
      main_task_runner_(base::ThreadTaskRunnerHandle::Get()),
      io_task_runner_(std::move(io_task_runner)),
      overlay_factory_cb_(overlay_factory_cb) {
  // Registered before anything can fail, so an accelerator whose Initialize returns false still
  // hears of the stub's end and can delete itself.
  stub_->AddDestructionObserver(this);
  gl_client_ = MakeGLClient(stub_);
}

// Releases the members in a chosen order instead of the reverse of their declaration. Replies
// still queued are dropped without being run, and the GL callbacks go last, after any decoder that
// might use them.
GpuVideoDecodeAccelerator::~GpuVideoDecodeAccelerator() {
  uncleared_textures_.clear();
  io_weak_factory_.InvalidateWeakPtrs();
  overlay_factory_cb_ = {};
  io_task_runner_ = nullptr;
  main_task_runner_ = nullptr;
  receiver_ = nullptr;
  pending_resets_.clear();
  pending_flushes_.clear();
  client_ = nullptr;
  video_decode_accelerator_ = nullptr;
  gl_client_ = GpuVideoDecodeGLClient();
}

// Creates the decoder, then the client remote, then the receiver, and binds the receiver on the IO
// thread. A failure before the decoder exists leaves receiver_ null, which OnWillDestroyStub takes
// to mean that the IO thread holds nothing of this object.
bool GpuVideoDecodeAccelerator::Initialize(
    const VideoDecodeAccelerator::Config& config,
    wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> receiver,
    wire::PendingRemote<wire::GpuAcceleratedVideoDecoderClient> client) {
  std::unique_ptr<VideoDecodeAccelerator> decoder;
  {
    // The factory is needed only to make the decoder and is destroyed at the end of this block.
    std::unique_ptr<GpuVideoDecodeAcceleratorFactory> factory =
        GpuVideoDecodeAcceleratorFactory::Create(gl_client_);
    if (!factory) {
      LOG(ERROR) << "Failed creating the VDA factory";
      return false;
    }
    // Pictures go into textures the client assigns on request, and kAllocate is the one output
    // mode accepted for that.
    if (config.output_mode != VideoDecodeAccelerator::Config::OutputMode::kAllocate)
      return false;
    const gpu::GpuChannelManager* manager = stub_->channel()->gpu_channel_manager();
    decoder = factory->CreateVDA(this, config, manager->gpu_driver_bug_workarounds(),
                                 manager->gpu_preferences(), /*media_log=*/nullptr);
    if (!decoder) {
      LOG(ERROR) << "HW video decode not available for profile " << GetProfileName(config.profile)
                 << (config.encryption_scheme != EncryptionScheme::kUnencrypted
                         ? " with encryption"
                         : "");
      return false;
    }
  }
  video_decode_accelerator_ = std::move(decoder);
  client_ = base::MakeRefCounted<SharedClient>(std::move(client));
  // Asked before the receiver is built, since the receiver keeps the answer as a constant. The
  // decoder gets a weak pointer for its callbacks on the IO thread, so they can be cut off while
  // this object still exists.
  const bool decode_on_io = video_decode_accelerator_->TryToSetupDecodeOnSeparateSequence(
      base::WeakPtr<VideoDecodeAccelerator::Client>(io_weak_factory_.GetWeakPtr()),
      io_task_runner_);
  receiver_ = std::make_unique<AcceleratorReceiver>(this, stub_->task_runner(), decode_on_io);

  // Lives on this stack and is passed unretained, so the function must not return before the IO
  // thread has signalled it. The wait also means that a true result implies a bound receiver.
  base::WaitableEvent bound(base::WaitableEvent::ResetPolicy::kManual);
  const bool posted = io_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(
                     [](AcceleratorReceiver* receiver,
                        wire::PendingReceiver<wire::GpuAcceleratedVideoDecoder> pending,
                        base::scoped_refptr<base::SingleThreadTaskRunner> io_task_runner,
                        base::WaitableEvent* bound) {
                       receiver->Bind(std::move(pending), std::move(io_task_runner));
                       bound->Signal();
                     },
                     base::Unretained(receiver_.get()), std::move(receiver), io_task_runner_,
                     base::Unretained(&bound)));
  // Waits only if the task was accepted, as nothing else would signal the event. The IO thread
  // must be a different thread from this one, or the wait would never end.
  if (posted) bound.Wait();
  return posted;
}

// Tears down at most once; teardown_started_ turns a second call into a no-op. The main thread
// blocks here until the IO side acknowledges that it has stopped.
void GpuVideoDecodeAccelerator::OnWillDestroyStub(bool /*have_context*/) {
  if (teardown_started_) return;
  teardown_started_ = true;
  stub_->RemoveDestructionObserver(this);
  // No receiver was made, so no IO task refers to this object and it can be deleted at once.
  // Nothing may touch a member after that.
  if (!receiver_) {
    delete this;
    return;
  }
  // The IO thread may be inside the decoder: the decoder goes only once the IO side has
  // stopped, which it acknowledges.
  base::WaitableEvent io_stopped(base::WaitableEvent::ResetPolicy::kManual);
  // The unretained receiver stays valid through the wait because receiver_ is released only in the
  // destructor.
  if (io_task_runner_->PostTask(FROM_HERE,
                                base::BindOnce(&AcceleratorReceiver::RequestShutdown,
                                               base::Unretained(receiver_.get()),
                                               base::Unretained(&io_stopped)))) {
    io_stopped.Wait();
  }
  // Destroyed here and not left to the destructor, while the stub still exists for the GL
  // callbacks. Steps already queued on the main thread see the null pointer and drop their
  // request.
  video_decode_accelerator_ = nullptr;
}

void GpuVideoDecodeAccelerator::OnDecode(BitstreamBuffer buffer) {
  if (video_decode_accelerator_) video_decode_accelerator_->Decode(std::move(buffer));
}

// Needs no null check: teardown clears the decoder only after the IO thread has stopped decoding,
// so the pointer cannot change under this call.
void GpuVideoDecodeAccelerator::DecodeOnIOThread(BitstreamBuffer buffer) {
  video_decode_accelerator_->Decode(std::move(buffer));
}

// Turns the client's texture ids into picture buffers for the decoder. The first bad entry sends
// one INVALID_ARGUMENT and ends the call, so the decoder sees either the whole list or none of it.
void GpuVideoDecodeAccelerator::OnAssignPictureBuffers(
    std::vector<wire::PictureBufferAssignment> assignments) {
  if (!video_decode_accelerator_) return;
  gpu::DecoderContext* context = stub_->decoder_context();
  gpu::gles2::TextureManager* texture_manager =
      context && context->GetContextGroup() ? context->GetContextGroup()->texture_manager()
                                            : nullptr;
  // Filled in step, one element per assignment, so index i means the same buffer in `assignments`,
  // `buffers` and `textures`.
  std::vector<PictureBuffer> buffers;
  std::vector<std::vector<base::scoped_refptr<gpu::gles2::TextureRef>>> textures;
  for (const wire::PictureBufferAssignment& assignment : assignments) {
    // The count must equal what the decoder last asked for: with one texture per buffer, {0,
    // {101}} passes and {0, {101, 102}} is refused.
    if (assignment.buffer_id < 0 || assignment.texture_ids.size() != textures_per_buffer_) {
      NotifyError(VideoDecodeAccelerator::INVALID_ARGUMENT);
      return;
    }
    PictureBuffer::TextureIds service_ids;
    std::vector<base::scoped_refptr<gpu::gles2::TextureRef>> buffer_textures;
    for (uint32_t client_id : assignment.texture_ids) {
      gpu::TextureBase* texture = context ? context->GetTextureBase(client_id) : nullptr;
      if (!texture || texture->target() != texture_target_) {
        NotifyError(VideoDecodeAccelerator::INVALID_ARGUMENT);
        return;
      }
      gpu::gles2::TextureRef* ref =
          texture_manager ? texture_manager->GetTexture(client_id) : nullptr;
      // Level info and cleared state exist only for textures the texture manager knows. Any other
      // texture contributes just its service id.
      if (ref) {
        if (texture_target_ == kGlTextureExternalOes || texture_target_ == kGlTextureRectangleArb) {
          // The level is declared at the size the decoder asked for. The empty rectangle marks it
          // as uncleared.
          texture_manager->SetLevelInfo(ref, texture_target_, 0, kGlRgba,
                                        texture_dimensions_.width(), texture_dimensions_.height(),
                                        1, 0, kGlRgba, kGlUnsignedByte, gfx::Rect());
        } else {
          const gfx::Size size = ref->texture()->GetLevelSize();
          // The size must match exactly: if the decoder asked for 16x8, a texture defined at 8x8
          // is refused.
          if (size != texture_dimensions_) {
            NotifyError(VideoDecodeAccelerator::INVALID_ARGUMENT);
            return;
          }
          // The client's level is declared again only if the decoder writes a format other than
          // RGBA.
          const uint32_t format = video_decode_accelerator_->GetSurfaceInternalFormat();
          if (format != kGlRgba) {
            texture_manager->SetLevelInfo(ref, texture_target_, 0, format, size.width(),
                                          size.height(), 1, 0, format, kGlUnsignedByte,
                                          gfx::Rect());
          }
        }
        // The reference keeps the texture alive until its first picture arrives or the buffer is
        // dismissed.
        buffer_textures.emplace_back(ref);
      }
      service_ids.push_back(texture->service_id());
    }
    buffers.emplace_back(assignment.buffer_id, texture_dimensions_, assignment.texture_ids,
                         service_ids, texture_target_, pixel_format_);
    textures.push_back(std::move(buffer_textures));
  }
  // Stored only once every assignment has passed, and before the decoder is told, because a
  // decoder that delivers a picture from inside AssignPictureBuffers needs the entry in
  // SetTextureCleared.
  for (size_t i = 0; i < assignments.size(); ++i)
    uncleared_textures_[assignments[i].buffer_id] = std::move(textures[i]);
  video_decode_accelerator_->AssignPictureBuffers(buffers);
}

void GpuVideoDecodeAccelerator::OnReusePictureBuffer(int32_t picture_buffer_id) {
  if (video_decode_accelerator_) video_decode_accelerator_->ReusePictureBuffer(picture_buffer_id);
}

void GpuVideoDecodeAccelerator::OnFlush(base::OnceClosure reply) {
  if (!video_decode_accelerator_) return;
  // Queued before Flush, since a decoder may finish inside that call and NotifyFlushDone would
  // then find no reply to run. The wrapper sends the reply back to the IO thread.
  pending_flushes_.push_back(base::BindPostTask(io_task_runner_, std::move(reply)));
  video_decode_accelerator_->Flush();
}

void GpuVideoDecodeAccelerator::OnReset(base::OnceClosure reply) {
  if (!video_decode_accelerator_) return;
  // Queued before Reset for the same reason as in OnFlush.
  pending_resets_.push_back(base::BindPostTask(io_task_runner_, std::move(reply)));
  video_decode_accelerator_->Reset();
}

void GpuVideoDecodeAccelerator::OnSetOverlayInfo(const OverlayInfo& overlay_info) {
  if (video_decode_accelerator_) video_decode_accelerator_->SetOverlayInfo(overlay_info);
}

void GpuVideoDecodeAccelerator::NotifyInitializationDone(DecoderStatus status) {
  SendToClient(base::BindOnce(
      [](bool success, wire::GpuAcceleratedVideoDecoderClient* client) {
        client->OnInitializationComplete(success);
      },
      status.is_ok()));
}

// Checks the size, remembers the request for OnAssignPictureBuffers and passes it to the client. A
// refused size leaves the earlier request in force and is reported as a platform failure.
void GpuVideoDecodeAccelerator::ProvidePictureBuffers(uint32_t requested_num_of_buffers,
                                                      VideoPixelFormat format,
                                                      uint32_t textures_per_buffer,
                                                      const gfx::Size& dimensions,
                                                      uint32_t texture_target) {
  // The area is computed only when both sides are within their limit. For example, 16385 by 16384
  // passes the side test but exceeds 2^28 by 16384 pixels.
  if (dimensions.width() > kMaxPictureDimension || dimensions.height() > kMaxPictureDimension ||
      int64_t{dimensions.width()} * dimensions.height() > kMaxPictureArea) {
    NotifyError(VideoDecodeAccelerator::PLATFORM_FAILURE);
    return;
  }
  texture_dimensions_ = dimensions;
  textures_per_buffer_ = textures_per_buffer;
  texture_target_ = texture_target;
  pixel_format_ = format;
  SendToClient(base::BindOnce(
      [](uint32_t count, VideoPixelFormat format, uint32_t textures, gfx::Size dimensions,
         uint32_t target, wire::GpuAcceleratedVideoDecoderClient* client) {
        client->OnProvidePictureBuffers(count, format, textures, dimensions, target);
      },
      requested_num_of_buffers, format, textures_per_buffer, dimensions, texture_target));
}

void GpuVideoDecodeAccelerator::DismissPictureBuffer(int32_t picture_buffer_id) {
  SendToClient(base::BindOnce(
      [](int32_t id, wire::GpuAcceleratedVideoDecoderClient* client) {
        client->OnDismissPictureBuffer(id);
      },
      picture_buffer_id));
  // Does nothing if the buffer has already shown a picture, as SetTextureCleared removed its entry
  // then.
  uncleared_textures_.erase(picture_buffer_id);
}

void GpuVideoDecodeAccelerator::PictureReady(const Picture& picture) {
  // A decoder may report from the IO thread too, but the uncleared textures and the texture
  // manager are used only on the main thread.
  if (main_task_runner_->RunsTasksInCurrentSequence()) SetTextureCleared(picture);
  wire::PictureReadyParams params;
  params.picture_buffer_id = picture.picture_buffer_id();
  params.bitstream_buffer_id = picture.bitstream_buffer_id();
  params.visible_rect = picture.visible_rect();
  params.color_space = picture.color_space();
  params.allow_overlay = picture.allow_overlay();
  params.read_lock_fences_enabled = picture.read_lock_fences_enabled();
  params.size_changed = picture.size_changed();
  params.surface_texture = picture.texture_owner();
  params.wants_promotion_hint = picture.wants_promotion_hint();
  // The parameters are bound by value, so the call does not depend on `picture` outliving this
  // function.
  SendToClient(base::BindOnce(
      [](wire::PictureReadyParams params, wire::GpuAcceleratedVideoDecoderClient* client) {
        client->OnPictureReady(params);
      },
      params));
}

void GpuVideoDecodeAccelerator::NotifyEndOfBitstreamBuffer(int32_t bitstream_buffer_id) {
  SendToClient(base::BindOnce(
      [](int32_t id, wire::GpuAcceleratedVideoDecoderClient* client) {
        client->OnBitstreamBufferProcessed(id);
      },
      bitstream_buffer_id));
}

// Answers the oldest flush, as the notification carries no id. One that arrives with no flush
// pending is ignored.
void GpuVideoDecodeAccelerator::NotifyFlushDone() {
  if (pending_flushes_.empty()) return;
  base::OnceClosure reply = std::move(pending_flushes_.front());
  pending_flushes_.pop_front();
  std::move(reply).Run();
}

void GpuVideoDecodeAccelerator::NotifyResetDone() {
  if (pending_resets_.empty()) return;
  base::OnceClosure reply = std::move(pending_resets_.front());
  pending_resets_.pop_front();
  std::move(reply).Run();
}

void GpuVideoDecodeAccelerator::NotifyError(VideoDecodeAccelerator::Error error) {
  SendToClient(base::BindOnce(
      [](uint32_t error, wire::GpuAcceleratedVideoDecoderClient* client) {
        client->OnError(error);
      },
      static_cast<uint32_t>(error)));
}

// Marks a buffer's textures as cleared when its first picture arrives. The entry is then erased,
// so later pictures in the same buffer return early.
void GpuVideoDecodeAccelerator::SetTextureCleared(const Picture& picture) {
  auto it = uncleared_textures_.find(picture.picture_buffer_id());
  if (it == uncleared_textures_.end()) return;
  gpu::DecoderContext* context = stub_->decoder_context();
  if (context && context->GetContextGroup()) {
    gpu::gles2::TextureManager* texture_manager = context->GetContextGroup()->texture_manager();
    for (const base::scoped_refptr<gpu::gles2::TextureRef>& ref : it->second)
      texture_manager->SetLevelCleared(ref.get(), ref->texture()->target(), 0, true);
  }
  uncleared_textures_.erase(it);
}

void GpuVideoDecodeAccelerator::SendToClient(
    wire::InProcessPipe<wire::GpuAcceleratedVideoDecoderClient>::Call call) {
  // Null until Initialize has a decoder and again during destruction; calls made then are dropped.
  if (client_) client_->Send(std::move(call));
}

}  // namespace media
