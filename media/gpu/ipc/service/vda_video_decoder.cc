/*
 * Presents a hardware video decode accelerator as a VideoDecoder that works across two threads.
 * Client calls arrive on the parent thread and are posted to the GPU thread, where the accelerator
 * is created and driven; Decode may go to it directly if it agreed to that. Its notifications are
 * brought back to the parent thread, which holds the pending callbacks and turns pictures into
 * frames through the picture buffer manager. One weak pointer per thread drops tasks that outlive
 * the decoder. The first error is final: has_error_ stays set and the pending callbacks are failed
 * from a later task.
 */
#include "media/gpu/ipc/service/vda_video_decoder.h"

#include <string>
#include <utility>

#include "media/gpu/ipc/service/decoder_ids.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/ipc/service/command_buffer_stub.h"
#include "platform/media/base/video_frame.h"
#include "platform/media/gpu/gpu_video_accelerator_util.h"
#include "platform/media/gpu/gpu_video_decode_accelerator_factory.h"
#include "platform/media/gpu/gpu_video_decode_gl_client.h"

namespace media {
namespace {

// Bounds the timestamps remembered by bitstream id. Entries are not removed when a picture comes
// out, and a picture whose entry was pushed out gets a zero timestamp, so the bound has to exceed
// the distance by which output can lag behind input.
constexpr size_t kTimestampCacheSize = 128;
// Only reported to the caller through MaxDecodeRequests; Decode does not count its pending
// requests.
constexpr int kMaxDecodeRequests = 4;
constexpr int kDecoderTypeId = 14;

// What the library hands out: deleting it ends the decoder asynchronously.
class DeferredDestroyDecoder : public VideoDecoder {
 public:
  explicit DeferredDestroyDecoder(std::unique_ptr<VdaVideoDecoder> decoder)
      : decoder_(std::move(decoder)) {}
  // Passing the pointer on keeps unique_ptr from deleting the decoder on the current thread.
  ~DeferredDestroyDecoder() override { VdaVideoDecoder::DestroyAsync(std::move(decoder_)); }

  bool IsPlatformDecoder() const override { return decoder_->IsPlatformDecoder(); }
  void Initialize(const VideoDecoderConfig& config, bool low_delay, CdmContext* cdm_context,
                  InitCB init_cb, const OutputCB& output_cb, const WaitingCB& waiting_cb) override {
    decoder_->Initialize(config, low_delay, cdm_context, std::move(init_cb), output_cb,
                         waiting_cb);
  }
  void Decode(base::scoped_refptr<DecoderBuffer> buffer, DecodeCB decode_cb) override {
    decoder_->Decode(std::move(buffer), std::move(decode_cb));
  }
  void Reset(base::OnceClosure reset_cb) override { decoder_->Reset(std::move(reset_cb)); }
  bool NeedsStreamConversion() const override { return decoder_->NeedsStreamConversion(); }
  bool CanReadWithoutWaiting() const override { return decoder_->CanReadWithoutWaiting(); }
  int MaxDecodeRequests() const override { return decoder_->MaxDecodeRequests(); }
  int DecoderTypeId() const override { return decoder_->DecoderTypeId(); }

 private:
  std::unique_ptr<VdaVideoDecoder> decoder_;
};

// Sizes are compared as rects at the origin, so width and height must each fit. With a minimum of
// 16x16 and a maximum of 1920x1088, 1280x720 passes, but 1088x1920 fails because its height
// exceeds 1088: the limits are not turned for portrait video. Entries for encrypted streams only
// are passed over, as Initialize accepts clear streams alone.
bool IsProfileSupported(const VideoDecodeAccelerator::Capabilities& capabilities,
                        const VideoDecoderConfig& config) {
  for (const VideoDecodeAccelerator::SupportedProfile& supported :
       capabilities.supported_profiles) {
    if (supported.profile == config.profile() && !supported.encrypted_only &&
        gfx::Rect(supported.max_resolution).Contains(gfx::Rect(config.coded_size())) &&
        gfx::Rect(config.coded_size()).Contains(gfx::Rect(supported.min_resolution))) {
      return true;
    }
  }
  return false;
}

}  // namespace

// static
std::unique_ptr<VideoDecoder> VdaVideoDecoder::Create(
    base::scoped_refptr<base::SequencedTaskRunner> parent_task_runner,
    base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner,
    std::unique_ptr<MediaLog> media_log, const gfx::ColorSpace& target_color_space,
    const gpu::GpuPreferences& gpu_preferences,
    const gpu::GpuDriverBugWorkarounds& gpu_workarounds, GetStubCB get_stub_cb) {
  // Queried once and stored in the decoder, so Initialize can check a config on the parent thread
  // without a trip to the GPU thread.
  const VideoDecodeAccelerator::Capabilities capabilities =
      GpuVideoAcceleratorUtil::ConvertGpuToMediaDecodeCapabilities(
          GpuVideoDecodeAcceleratorFactory::GetDecoderCapabilities(gpu_preferences,
                                                                   gpu_workarounds));
  // The manager and the helper are made once per decoder, hence BindOnce. The accelerator's
  // callback is repeating, because a reinitialization runs it again.
  auto decoder = std::unique_ptr<VdaVideoDecoder>(new VdaVideoDecoder(
      std::move(parent_task_runner), std::move(gpu_task_runner), std::move(media_log),
      target_color_space, base::BindOnce(&PictureBufferManager::Create),
      base::BindOnce(&VdaVideoDecoder::CreateCommandBufferHelper, std::move(get_stub_cb)),
      base::BindRepeating(&VdaVideoDecoder::CreateAndInitializeVda, gpu_preferences,
                          gpu_workarounds),
      capabilities));
  return std::make_unique<DeferredDestroyDecoder>(std::move(decoder));
}

VdaVideoDecoder::VdaVideoDecoder(
    base::scoped_refptr<base::SequencedTaskRunner> parent_task_runner,
    base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner,
    std::unique_ptr<MediaLog> media_log, const gfx::ColorSpace& target_color_space,
    CreatePictureBufferManagerCB create_picture_buffer_manager_cb,
    CreateCommandBufferHelperCB create_command_buffer_helper_cb,
    CreateAndInitializeVdaCB create_and_initialize_vda_cb,
    const VideoDecodeAccelerator::Capabilities& vda_capabilities)
    : parent_task_runner_(std::move(parent_task_runner)),
      gpu_task_runner_(std::move(gpu_task_runner)),
      media_log_(std::move(media_log)),
      target_color_space_(target_color_space),
      create_command_buffer_helper_cb_(std::move(create_command_buffer_helper_cb)),
      create_and_initialize_vda_cb_(std::move(create_and_initialize_vda_cb)),
      vda_capabilities_(vda_capabilities),
      timestamps_(kTimestampCacheSize) {
  // Both weak pointers are taken up front so that either thread can bind tasks for the other by
  // copying a member, without calling into the factories.
  gpu_weak_this_ = gpu_weak_this_factory_.GetWeakPtr();
  parent_weak_this_ = parent_weak_this_factory_.GetWeakPtr();
  // Live frames keep the manager alive, so it can outlast the decoder. Binding the reuse callback
  // to the weak pointer drops calls that come after the decoder is gone.
  picture_buffer_manager_ = std::move(create_picture_buffer_manager_cb)
                                .Run(base::BindRepeating(
                                    &VdaVideoDecoder::ReusePictureBufferOnGpuThread,
                                    gpu_weak_this_));
}

VdaVideoDecoder::~VdaVideoDecoder() = default;

// static
void VdaVideoDecoder::DestroyAsync(std::unique_ptr<VdaVideoDecoder> decoder) {
  // Has to happen on the parent thread, before ownership leaves it: parent-thread tasks still in
  // the queue are dropped, and no client callback runs after this point, even with decodes
  // pending.
  decoder->parent_weak_this_factory_.InvalidateWeakPtrs();
  // Copied before release(), as `decoder` can no longer be dereferenced afterwards.
  base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner = decoder->gpu_task_runner_;
  VdaVideoDecoder* raw = decoder.release();
  // The decoder is deleted on the GPU thread, where its accelerator lives.
  gpu_task_runner->PostTask(FROM_HERE,
                            base::BindOnce(&VdaVideoDecoder::CleanupOnGpuThread,
                                           base::Unretained(raw)));
}

// The order matters. The weak factory goes first, so a call caused by the accelerator's own
// destruction finds no accelerator. The accelerator goes before media_log_, of which it was given
// a raw pointer. Dismissals it sends from here are dropped with the parent weak pointer, so the
// remaining buffers are dismissed together; those in live frames last until their release.
void VdaVideoDecoder::CleanupOnGpuThread() {
  vda_weak_this_factory_ = nullptr;
  vda_ = nullptr;
  media_log_ = nullptr;
  picture_buffer_manager_->DismissAllPictureBuffers();
  delete this;
}

void VdaVideoDecoder::Initialize(const VideoDecoderConfig& config, bool /*low_delay*/,
                                 CdmContext* /*cdm_context*/, InitCB init_cb,
                                 const OutputCB& output_cb, const WaitingCB& /*waiting_cb*/) {
  // Posted, as is every result of this method, so that init_cb does not run inside the caller's
  // own call.
  if (has_error_) {
    parent_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(std::move(init_cb), DecoderStatus(DecoderStatus::Codes::kFailed)));
    return;
  }
  // config_ is stored only after a config has passed all checks, so a valid one means that an
  // earlier call got that far.
  const bool reinitializing = config_.IsValidConfig();
  // Stored ahead of the checks because EnterErrorState reports a rejected config through init_cb_.
  init_cb_ = std::move(init_cb);
  output_cb_ = output_cb;

  if (reinitializing && config.codec() != config_.codec()) {
    media_log_->AddMessage(MediaLogMessageLevel::kERROR, "Codec cannot be changed");
    EnterErrorState();
    return;
  }
  if (!IsProfileSupported(vda_capabilities_, config)) {
    media_log_->AddMessage(MediaLogMessageLevel::kINFO, "Unsupported profile");
    EnterErrorState();
    return;
  }
  if (config.alpha_mode() != VideoDecoderConfig::AlphaMode::kIsOpaque) {
    media_log_->AddMessage(MediaLogMessageLevel::kINFO, "Alpha formats are not supported");
    EnterErrorState();
    return;
  }
  if (config.is_encrypted()) {
    media_log_->AddMessage(MediaLogMessageLevel::kINFO, "Encrypted streams are not supported");
    EnterErrorState();
    return;
  }

  // Has to be compared before config_ is overwritten. Only a stream that was VP9 profile 2 until
  // now gets a new accelerator, and only for new colour information; another accepted change, such
  // as a new size, keeps the running one.
  const bool profile_colour_change = config_.profile() == VP9PROFILE_PROFILE2 &&
                                     config_.color_space_info() != config.color_space_info();
  config_ = config;

  if (!reinitializing) {
    gpu_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&VdaVideoDecoder::InitializeOnGpuThread, gpu_weak_this_));
  } else if (profile_colour_change) {
    media_log_->AddMessage(MediaLogMessageLevel::kINFO,
                           std::string("Reinitializing video decode accelerator ") +
                               "for profile change");
    gpu_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&VdaVideoDecoder::ReinitializeOnGpuThread, gpu_weak_this_));
  } else {
    parent_task_runner_->PostTask(
        FROM_HERE,
        base::BindOnce(&VdaVideoDecoder::InitializeDone, parent_weak_this_, DecoderStatus()));
  }
}

// static
base::scoped_refptr<CommandBufferHelper> VdaVideoDecoder::CreateCommandBufferHelper(
    GetStubCB get_stub_cb) {
  // Runs on the GPU thread as part of InitializeOnGpuThread, where a null result ends
  // initialization with kFailed.
  gpu::CommandBufferStub* stub = get_stub_cb.Run();
  if (!stub) return nullptr;
  return CommandBufferHelper::Create(stub);
}

// static
std::unique_ptr<VideoDecodeAccelerator> VdaVideoDecoder::CreateAndInitializeVda(
    const gpu::GpuPreferences& gpu_preferences, const gpu::GpuDriverBugWorkarounds& workarounds,
    base::scoped_refptr<CommandBufferHelper> command_buffer_helper,
    VideoDecodeAccelerator::Client* client, MediaLog* media_log,
    const VideoDecodeAccelerator::Config& config) {
  // The closures given to the factory each hold a reference to the helper, so it lives as long as
  // they do. The caller turns a null result, from the factory or from CreateVDA, into
  // kFailedToCreateDecoder.
  GpuVideoDecodeGLClient gl_client;
  gl_client.get_context =
      base::BindRepeating(&CommandBufferHelper::GetGLContext, command_buffer_helper);
  gl_client.make_context_current =
      base::BindRepeating(&CommandBufferHelper::MakeContextCurrent, command_buffer_helper);
  gl_client.bind_image = base::BindRepeating(
      [](base::scoped_refptr<CommandBufferHelper> helper, uint32_t client_texture_id,
         uint32_t /*texture_target*/, gl::GLImage* image, bool can_bind_to_sampler) {
        return helper->BindImage(client_texture_id, image, can_bind_to_sampler);
      },
      command_buffer_helper);
  gl_client.is_passthrough = command_buffer_helper->IsPassthrough();
  gl_client.supports_arb_texture_rectangle = command_buffer_helper->SupportsTextureRectangle();

  std::unique_ptr<GpuVideoDecodeAcceleratorFactory> factory =
      GpuVideoDecodeAcceleratorFactory::Create(gl_client);
  if (!factory) return nullptr;
  return factory->CreateVDA(client, config, workarounds, gpu_preferences, media_log);
}

void VdaVideoDecoder::InitializeOnGpuThread() {
  // The helper callback can run only once, and the manager already has its helper, so a
  // reinitialization skips this block and keeps both.
  if (!reinitializing_) {
    command_buffer_helper_ = std::move(create_command_buffer_helper_cb_).Run();
    if (!command_buffer_helper_) {
      parent_task_runner_->PostTask(
          FROM_HERE, base::BindOnce(&VdaVideoDecoder::InitializeDone, parent_weak_this_,
                                    DecoderStatus(DecoderStatus::Codes::kFailed)));
      return;
    }
    picture_buffer_manager_->Initialize(gpu_task_runner_, command_buffer_helper_);
  }

  VideoDecodeAccelerator::Config vda_config;
  vda_config.profile = config_.profile();
  vda_config.encryption_scheme = config_.encryption_scheme();
  // With deferral refused, creating the accelerator settles the outcome. InitializeDone is
  // therefore posted from this method, and NotifyInitializationDone has nothing to do.
  vda_config.is_deferred_initialization_allowed = false;
  vda_config.initial_expected_coded_size = config_.coded_size();
  vda_config.container_color_space = config_.color_space_info();
  vda_config.target_color_space = target_color_space_;
  vda_config.hdr_metadata = config_.hdr_metadata();

  vda_ = create_and_initialize_vda_cb_.Run(command_buffer_helper_, this, media_log_.get(),
                                           vda_config);
  if (!vda_) {
    parent_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&VdaVideoDecoder::InitializeDone, parent_weak_this_,
                                  DecoderStatus(DecoderStatus::Codes::kFailedToCreateDecoder)));
    return;
  }
  // Held apart from the accelerator, so that its weak pointers can be cut after an error without
  // destroying it in the middle of its own call.
  vda_weak_this_factory_ = std::make_unique<base::WeakPtrFactory<VideoDecodeAccelerator>>(vda_.get());
  vda_weak_this_ = vda_weak_this_factory_->GetWeakPtr();
  vda_initialized_ = true;
  // When this returns true, Decode calls the accelerator straight from the parent thread. The flag
  // is written before InitializeDone is posted, so it is settled by the time the client's init
  // callback runs.
  decode_on_parent_thread_ = vda_->TryToSetupDecodeOnSeparateSequence(
      base::WeakPtr<VideoDecodeAccelerator::Client>(parent_weak_this_), parent_task_runner_);
  parent_task_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(&VdaVideoDecoder::InitializeDone, parent_weak_this_, DecoderStatus()));
}

void VdaVideoDecoder::ReinitializeOnGpuThread() {
  // Set before InitializeOnGpuThread, which reads it to keep the existing helper; InitializeDone
  // clears it on success. The old accelerator is destroyed before the new one is made, with its
  // weak pointers cut first.
  reinitializing_ = true;
  vda_weak_this_factory_ = nullptr;
  vda_ = nullptr;
  vda_initialized_ = false;
  InitializeOnGpuThread();
}

void VdaVideoDecoder::InitializeDone(DecoderStatus status) {
  if (has_error_) return;
  if (!status.is_ok()) {
    // The status itself is not passed on: DestroyCallbacks runs init_cb_ with kFailed, also for
    // kFailedToCreateDecoder.
    EnterErrorState();
    return;
  }
  reinitializing_ = false;
  if (init_cb_) std::move(init_cb_).Run(DecoderStatus());
}

void VdaVideoDecoder::Decode(base::scoped_refptr<DecoderBuffer> buffer, DecodeCB decode_cb) {
  if (has_error_) {
    parent_task_runner_->PostTask(
        FROM_HERE,
        base::BindOnce(std::move(decode_cb), DecoderStatus(DecoderStatus::Codes::kFailed)));
    return;
  }
  // An end-of-stream buffer carries no data and gets no bitstream id. Its callback waits in
  // flush_cb_ for NotifyFlushDone. The flush goes through the GPU thread even when decoding
  // happens on the parent thread.
  if (buffer->end_of_stream()) {
    flush_cb_ = std::move(decode_cb);
    gpu_task_runner_->PostTask(FROM_HERE,
                               base::BindOnce(&VdaVideoDecoder::FlushOnGpuThread, gpu_weak_this_));
    return;
  }
  const int32_t bitstream_buffer_id = next_bitstream_buffer_id_;
  next_bitstream_buffer_id_ = NextDecoderId(next_bitstream_buffer_id_);
  // Both entries must exist before the accelerator sees the buffer: when it decodes on the parent
  // thread, it can report the end of the buffer from inside its Decode call. The client's callback
  // may then run and destroy this decoder, so nothing may follow that call but the return.
  timestamps_.Put(bitstream_buffer_id, buffer->timestamp());
  decode_cbs_[bitstream_buffer_id] = std::move(decode_cb);
  if (decode_on_parent_thread_) {
    vda_->Decode(std::move(buffer), bitstream_buffer_id);
    return;
  }
  gpu_task_runner_->PostTask(FROM_HERE,
                             base::BindOnce(&VdaVideoDecoder::DecodeOnGpuThread, gpu_weak_this_,
                                            std::move(buffer), bitstream_buffer_id));
}

void VdaVideoDecoder::DecodeOnGpuThread(base::scoped_refptr<DecoderBuffer> buffer,
                                        int32_t bitstream_id) {
  // A buffer that arrives after an error is dropped here; its callback stays in decode_cbs_ for
  // DestroyCallbacks to fail.
  if (VideoDecodeAccelerator* vda = LiveAccelerator()) vda->Decode(std::move(buffer), bitstream_id);
}

void VdaVideoDecoder::FlushOnGpuThread() {
  if (VideoDecodeAccelerator* vda = LiveAccelerator()) vda->Flush();
}

void VdaVideoDecoder::Reset(base::OnceClosure reset_cb) {
  if (has_error_) {
    parent_task_runner_->PostTask(FROM_HERE, std::move(reset_cb));
    return;
  }
  // Kept until the accelerator confirms the reset, because the aborted decodes and the flush have
  // to be answered first.
  reset_cb_ = std::move(reset_cb);
  gpu_task_runner_->PostTask(FROM_HERE,
                             base::BindOnce(&VdaVideoDecoder::ResetOnGpuThread, gpu_weak_this_));
}

void VdaVideoDecoder::ResetOnGpuThread() {
  if (VideoDecodeAccelerator* vda = LiveAccelerator()) vda->Reset();
}

// H.264 and HEVC units may be stored with length prefixes or with start codes, so the caller is
// asked to convert these two. The codec comes from config_, so the answer counts only once
// Initialize has accepted a config.
bool VdaVideoDecoder::NeedsStreamConversion() const {
  return config_.codec() == VideoCodec::kH264 || config_.codec() == VideoCodec::kHEVC;
}

bool VdaVideoDecoder::CanReadWithoutWaiting() const {
  return picture_buffer_manager_->CanReadWithoutWaiting();
}

int VdaVideoDecoder::MaxDecodeRequests() const { return kMaxDecodeRequests; }

int VdaVideoDecoder::DecoderTypeId() const { return kDecoderTypeId; }

void VdaVideoDecoder::NotifyInitializationDone(DecoderStatus /*status*/) {}

void VdaVideoDecoder::ProvidePictureBuffers(uint32_t requested_num_of_buffers,
                                            VideoPixelFormat format, uint32_t textures_per_buffer,
                                            const gfx::Size& dimensions, uint32_t texture_target) {
  // Posted so that the accelerator's call returns before its buffers are assigned.
  gpu_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&VdaVideoDecoder::ProvidePictureBuffersAsync, gpu_weak_this_,
                                requested_num_of_buffers, format, textures_per_buffer,
                                dimensions, texture_target));
}

void VdaVideoDecoder::ProvidePictureBuffersAsync(uint32_t count, VideoPixelFormat pixel_format,
                                                 uint32_t planes, gfx::Size texture_size,
                                                 uint32_t texture_target) {
  // Looked up again because this is a task of its own: the accelerator may have failed since it
  // asked for the buffers.
  VideoDecodeAccelerator* vda = LiveAccelerator();
  if (!vda) return;
  // A frame cannot be wrapped with an unknown format, so an accelerator that names none gets XRGB.
  if (pixel_format == PIXEL_FORMAT_UNKNOWN) pixel_format = PIXEL_FORMAT_XRGB;
  std::vector<PictureBuffer> picture_buffers = picture_buffer_manager_->CreatePictureBuffers(
      count, pixel_format, planes, texture_size, texture_target,
      static_cast<uint32_t>(vda->GetSharedImageTextureAllocationMode()));
  // Empty when the context could not be made current, and also when zero buffers were requested.
  // Either way the accelerator is assigned nothing and the decoder fails.
  if (picture_buffers.empty()) {
    parent_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&VdaVideoDecoder::EnterErrorState, parent_weak_this_));
    return;
  }
  vda->AssignPictureBuffers(picture_buffers);
}

// Called by the manager once a frame's sync token has passed. After an error the buffer is simply
// not returned.
void VdaVideoDecoder::ReusePictureBufferOnGpuThread(int32_t picture_buffer_id) {
  if (VideoDecodeAccelerator* vda = LiveAccelerator()) vda->ReusePictureBuffer(picture_buffer_id);
}

// Gives null after an error or while there is no accelerator. The flag covers the time between an
// error reported on the parent thread and the posted drop of the factory. Call it on the GPU
// thread, where the weak pointer belongs, and look the accelerator up again in each task instead
// of keeping the result.
VideoDecodeAccelerator* VdaVideoDecoder::LiveAccelerator() {
  if (vda_error_.load(std::memory_order_acquire)) return nullptr;
  return vda_weak_this_.get();
}

void VdaVideoDecoder::DropAcceleratorWeakFactory() { vda_weak_this_factory_ = nullptr; }

void VdaVideoDecoder::DismissPictureBuffer(int32_t picture_buffer_id) {
  // Handled at once on the parent thread and posted from elsewhere. The weak pointer is tested
  // second because it may be checked only on its own thread; when it is already invalid, the call
  // falls through to a post that is dropped. PictureReady and NotifyEndOfBitstreamBuffer follow
  // the same rule, which keeps the three in the order in which one thread sends them.
  if (parent_task_runner_->RunsTasksInCurrentSequence() && parent_weak_this_) {
    DismissPictureBufferOnParentThread(picture_buffer_id);
    return;
  }
  parent_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&VdaVideoDecoder::DismissPictureBufferOnParentThread,
                                parent_weak_this_, picture_buffer_id));
}

void VdaVideoDecoder::DismissPictureBufferOnParentThread(int32_t picture_buffer_id) {
  // False means that the accelerator named an unknown buffer or dismissed one twice, which ends
  // decoding.
  if (!picture_buffer_manager_->DismissPictureBuffer(picture_buffer_id)) EnterErrorState();
}

void VdaVideoDecoder::PictureReady(const Picture& picture) {
  if (parent_task_runner_->RunsTasksInCurrentSequence() && parent_weak_this_) {
    PictureReadyOnParentThread(picture);
    return;
  }
  parent_task_runner_->PostTask(FROM_HERE,
                                base::BindOnce(&VdaVideoDecoder::PictureReadyOnParentThread,
                                               parent_weak_this_, picture));
}

void VdaVideoDecoder::PictureReadyOnParentThread(Picture picture) {
  if (has_error_) return;
  gfx::Rect visible_rect = picture.visible_rect();
  // An empty rect means the accelerator gave none, so the config's is used. The natural size below
  // follows whichever rect was chosen.
  if (visible_rect.IsEmpty()) visible_rect = config_.visible_rect();
  base::TimeDelta timestamp;
  // The entry is left in place, so a second picture from the same bitstream buffer finds its
  // timestamp too.
  if (auto it = timestamps_.Peek(picture.bitstream_buffer_id()); it != timestamps_.end())
    timestamp = it->second;
  const gfx::Size natural_size = config_.aspect_ratio().GetNaturalSize(visible_rect);
  base::scoped_refptr<VideoFrame> frame = picture_buffer_manager_->CreateVideoFrame(
      picture, timestamp, visible_rect, natural_size);
  if (!frame) {
    EnterErrorState();
    return;
  }
  frame->set_hdr_metadata(config_.hdr_metadata());
  // Last on purpose: the client may destroy the decoder from inside this callback.
  output_cb_.Run(std::move(frame));
}

void VdaVideoDecoder::NotifyEndOfBitstreamBuffer(int32_t bitstream_buffer_id) {
  if (parent_task_runner_->RunsTasksInCurrentSequence() && parent_weak_this_) {
    NotifyEndOfBitstreamBufferOnParentThread(bitstream_buffer_id);
    return;
  }
  parent_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&VdaVideoDecoder::NotifyEndOfBitstreamBufferOnParentThread,
                                parent_weak_this_, bitstream_buffer_id));
}

void VdaVideoDecoder::NotifyEndOfBitstreamBufferOnParentThread(int32_t bitstream_buffer_id) {
  if (has_error_) return;
  auto it = decode_cbs_.find(bitstream_buffer_id);
  // An id without a callback was never issued, was already ended, or was aborted by a reset. The
  // accelerator therefore has to report its buffers before it reports the reset as done.
  if (it == decode_cbs_.end()) {
    EnterErrorState();
    return;
  }
  // Taken out of the map before it runs, since the callback may call Decode and change the map, or
  // destroy the decoder.
  DecodeCB decode_cb = std::move(it->second);
  decode_cbs_.erase(it);
  std::move(decode_cb).Run(DecoderStatus());
}

void VdaVideoDecoder::NotifyFlushDone() {
  parent_task_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(&VdaVideoDecoder::NotifyFlushDoneOnParentThread, parent_weak_this_));
}

void VdaVideoDecoder::NotifyFlushDoneOnParentThread() {
  // The callback can be gone already, as a finished reset aborts a pending flush; a late
  // notification is then ignored.
  if (has_error_ || !flush_cb_) return;
  std::move(flush_cb_).Run(DecoderStatus());
}

void VdaVideoDecoder::NotifyResetDone() {
  parent_task_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(&VdaVideoDecoder::NotifyResetDoneOnParentThread, parent_weak_this_));
}

void VdaVideoDecoder::NotifyResetDoneOnParentThread() {
  if (has_error_) return;
  // A callback may destroy the decoder; after that only the local weak pointer may be touched.
  base::WeakPtr<VdaVideoDecoder> weak_this = parent_weak_this_;
  // Moved to a local map so that a callback that calls Decode adds to a fresh decode_cbs_ and does
  // not disturb the loop.
  std::map<int32_t, DecodeCB> decode_cbs = std::move(decode_cbs_);
  decode_cbs_.clear();
  // Callbacks run in ascending id order, then the flush, then the reset. With decodes 5 and 6
  // pending, the client hears that 5, 6 and the flush were aborted before it hears that the reset
  // is done.
  for (auto& [id, decode_cb] : decode_cbs) {
    std::move(decode_cb).Run(DecoderStatus(DecoderStatus::Codes::kAborted));
    if (!weak_this) return;
  }
  if (flush_cb_) {
    std::move(flush_cb_).Run(DecoderStatus(DecoderStatus::Codes::kAborted));
    if (!weak_this) return;
  }
  if (reset_cb_) std::move(reset_cb_).Run();
}

void VdaVideoDecoder::NotifyError(VideoDecodeAccelerator::Error error) {
  // The accelerator may report from the parent thread while the GPU thread uses the factory:
  // the flag stops accelerator work at once, the factory goes on its own thread.
  vda_error_.store(true, std::memory_order_release);
  if (gpu_task_runner_->RunsTasksInCurrentSequence()) {
    DropAcceleratorWeakFactory();
  } else {
    gpu_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&VdaVideoDecoder::DropAcceleratorWeakFactory, gpu_weak_this_));
  }
  // Posted even from the parent thread, so the client's callbacks never run inside the
  // accelerator's own call.
  parent_task_runner_->PostTask(FROM_HERE,
                                base::BindOnce(&VdaVideoDecoder::NotifyErrorOnParentThread,
                                               parent_weak_this_, error));
}

void VdaVideoDecoder::NotifyErrorOnParentThread(VideoDecodeAccelerator::Error error) {
  media_log_->AddMessage(MediaLogMessageLevel::kERROR,
                         "VDA Error " + std::to_string(static_cast<int>(error)));
  EnterErrorState();
}

gpu::SharedImageStub* VdaVideoDecoder::GetSharedImageStub() const {
  // Null until InitializeOnGpuThread has obtained a helper.
  return command_buffer_helper_ ? command_buffer_helper_->GetSharedImageStub() : nullptr;
}

CommandBufferHelper* VdaVideoDecoder::GetCommandBufferHelper() const {
  return command_buffer_helper_.get();
}

// The flag turns away new work and most notifications at once, while the callbacks are failed in a
// later task, after the caller has returned. Further errors stop at the first check, so
// DestroyCallbacks is posted only once.
void VdaVideoDecoder::EnterErrorState() {
  if (has_error_) return;
  has_error_ = true;
  parent_task_runner_->PostTask(
      FROM_HERE, base::BindOnce(&VdaVideoDecoder::DestroyCallbacks, parent_weak_this_));
}

void VdaVideoDecoder::DestroyCallbacks() {
  // As in a finished reset, each callback may destroy the decoder, so this local copy is tested
  // before another member is touched.
  base::WeakPtr<VdaVideoDecoder> weak_this = parent_weak_this_;
  std::map<int32_t, DecodeCB> decode_cbs = std::move(decode_cbs_);
  decode_cbs_.clear();
  for (auto& [id, decode_cb] : decode_cbs) {
    std::move(decode_cb).Run(DecoderStatus(DecoderStatus::Codes::kFailed));
    if (!weak_this) return;
  }
  if (flush_cb_) {
    std::move(flush_cb_).Run(DecoderStatus(DecoderStatus::Codes::kFailed));
    if (!weak_this) return;
  }
  // A reset carries no status, so its callback runs plainly, after the failed decodes and flush.
  if (reset_cb_) {
    std::move(reset_cb_).Run();
    if (!weak_this) return;
  }
  // Reports a rejected config or a failed start; it is empty if initialization had already
  // succeeded.
  if (init_cb_) std::move(init_cb_).Run(DecoderStatus(DecoderStatus::Codes::kFailed));
}

}  // namespace media
