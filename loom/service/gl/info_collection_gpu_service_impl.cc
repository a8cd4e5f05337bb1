/*
 * Serves GPU information requests by passing each one from the IO thread to the main thread and
 * the reply back again. The public methods run on the IO thread and do no collecting: they wrap
 * the callback so that it posts to the IO thread, then post the matching OnMain method through a
 * weak pointer. Diagnostics take one more hop, to a COM thread. The destructor relies on this
 * split: it cuts off the main thread's tasks through the weak pointers and waits for the IO thread
 * to close the receiver.
 */
#include "loom/service/gl/info_collection_gpu_service_impl.h"

#include <cstdint>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/task/task_runner_util.h"
#include "platform/base/task/thread_pool.h"
#include "platform/gpu/config/gpu_support_collector.h"
#include "platform/gpu/dx_diag_node.h"

namespace loom {

InfoCollectionGpuServiceImpl::InfoCollectionGpuServiceImpl(
    base::scoped_refptr<base::SingleThreadTaskRunner> main_runner,
    base::scoped_refptr<base::SingleThreadTaskRunner> io_runner,
    const gpu::DevicePerfInfo& device_perf_info, const gpu::GPUInfo::GPUDevice& gpu_device,
    weft::PendingReceiver<wire::InfoCollectionGpuService> pending_receiver)
    : main_runner_(std::move(main_runner)),
      io_runner_(std::move(io_runner)),
      device_perf_info_(device_perf_info),
      gpu_device_(gpu_device) {
  // The constructor runs on the main thread; detaching lets the checker bind to the IO thread at
  // its first check there.
  DETACH_FROM_SEQUENCE(io_sequence_checker_);
  // Set before BindOnIO is posted, because a request may copy it on the IO thread as soon as the
  // receiver is bound.
  weak_self_ = weak_factory_.GetWeakPtr();
  // The destructor waits for the IO thread to close the receiver, which it does after this.
  io_runner_->PostTask(FROM_HERE, base::BindOnce(&InfoCollectionGpuServiceImpl::BindOnIO,
                                                 base::Unretained(this),
                                                 std::move(pending_receiver)));
}

InfoCollectionGpuServiceImpl::~InfoCollectionGpuServiceImpl() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // Comes before the receiver is closed: a request that still arrives meanwhile copies a pointer
  // that is already dead, so its main thread task is dropped like those already queued.
  weak_factory_.InvalidateWeakPtrs();
  base::WaitableEvent closed;
  const bool posted = io_runner_->PostTask(
      FROM_HERE, base::BindOnce(
                     [](InfoCollectionGpuServiceImpl* service, base::WaitableEvent* closed) {
                       service->CloseReceiverOnIO();
                       closed->Signal();
                     },
                     base::Unretained(this), base::Unretained(&closed)));
  // A stopped IO thread took the receiver's endpoint down with it.
  if (posted) closed.Wait();
}

void InfoCollectionGpuServiceImpl::BindOnIO(
    weft::PendingReceiver<wire::InfoCollectionGpuService> pending_receiver) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(io_sequence_checker_);
  if (!pending_receiver.is_valid()) {
    receiver_.reset();
    return;
  }
  receiver_.Bind(std::move(pending_receiver));
}

void InfoCollectionGpuServiceImpl::CloseReceiverOnIO() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(io_sequence_checker_);
  receiver_.reset();
}

void InfoCollectionGpuServiceImpl::RequestDxDiagNodeInfo(RequestDxDiagNodeInfoCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(io_sequence_checker_);
  // The reply is wrapped before the hop, so the main thread's half can simply run it, and a
  // dropped task still sends the callback to the IO thread to be destroyed.
  main_runner_->PostTask(FROM_HERE,
                         base::BindOnce(&InfoCollectionGpuServiceImpl::RequestDxDiagNodeInfoOnMain,
                                        weak_self_, base::BindPostTask(io_runner_,
                                                                       std::move(callback))));
}

void InfoCollectionGpuServiceImpl::GetGpuSupportedDx12VersionAndDevicePerfInfo(
    GetGpuSupportedDx12VersionAndDevicePerfInfoCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(io_sequence_checker_);
  main_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(
          &InfoCollectionGpuServiceImpl::GetGpuSupportedDx12VersionAndDevicePerfInfoOnMain,
          weak_self_, base::BindPostTask(io_runner_, std::move(callback))));
}

void InfoCollectionGpuServiceImpl::GetGpuSupportedVulkanVersionInfo(
    GetGpuSupportedVulkanVersionInfoCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(io_sequence_checker_);
  main_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(&InfoCollectionGpuServiceImpl::GetGpuSupportedVulkanVersionInfoOnMain,
                     weak_self_, base::BindPostTask(io_runner_, std::move(callback))));
}

void InfoCollectionGpuServiceImpl::RequestDxDiagNodeInfoOnMain(
    RequestDxDiagNodeInfoCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // The diagnostics need a COM apartment of their own and may take long: the main thread stays
  // free for the other requests meanwhile.
  base::scoped_refptr<base::SingleThreadTaskRunner> com_runner =
      base::ThreadPool::CreateCOMSTATaskRunner({});
  // Neither the task nor the reply refers to the service, so a collection under way may outlast
  // it. The result returns to the main thread first, where the wrapped callback posts it on to the
  // IO thread.
  base::PostTaskAndReplyWithResult(com_runner.get(), FROM_HERE,
                                   base::BindOnce([] {
                                     gpu::DxDiagNode node;
                                     // A failed collection still answers, with what it found.
                                     (void)gpu::GetDxDiagnostics(&node);
                                     return node;
                                   }),
                                   std::move(callback));
}

void InfoCollectionGpuServiceImpl::GetGpuSupportedDx12VersionAndDevicePerfInfoOnMain(
    GetGpuSupportedDx12VersionAndDevicePerfInfoCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // Start at zero, so a value the collector leaves unset is reported as 0.
  uint32_t d3d12_feature_level = 0;
  uint32_t highest_shader_model_version = 0;
  gpu::GetGpuSupportedD3D12Version(&d3d12_feature_level, &highest_shader_model_version);
  std::move(callback).Run(d3d12_feature_level, highest_shader_model_version, device_perf_info_);
}

void InfoCollectionGpuServiceImpl::GetGpuSupportedVulkanVersionInfoOnMain(
    GetGpuSupportedVulkanVersionInfoCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(main_sequence_checker_);
  // Asks about the device given at construction, which is a copy and does not change afterwards.
  std::move(callback).Run(gpu::GetGpuSupportedVulkanVersion(gpu_device_));
}

}  // namespace loom
