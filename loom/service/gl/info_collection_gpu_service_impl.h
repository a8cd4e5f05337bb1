#ifndef LOOM_SERVICE_GL_INFO_COLLECTION_GPU_SERVICE_IMPL_H_
#define LOOM_SERVICE_GL_INFO_COLLECTION_GPU_SERVICE_IMPL_H_

#include "loom/privileged/wire/info_collection_gpu_service.weft.h"
#include "loom/service/service_export.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gpu/device_perf_info.h"
#include "platform/gpu/gpu_info.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"

namespace loom {

// Answers the browser's questions about the GPU in a GPU process started only for them. Each
// request arrives on the IO thread, is computed on the GPU main thread (the DirectX diagnostics
// on an apartment-threaded runner of the thread pool) and is answered on the IO thread.
//
// Destroyed on the GPU main thread while the IO thread still runs: the receiver is closed there
// first, and requests still queued for the main thread are dropped, their replies destroyed on
// the IO thread unsent.
class LOOM_SERVICE_EXPORT InfoCollectionGpuServiceImpl : public wire::InfoCollectionGpuService {
 public:
  // On the GPU main thread; the receiver is bound on the IO thread.
  InfoCollectionGpuServiceImpl(
      base::scoped_refptr<base::SingleThreadTaskRunner> main_runner,
      base::scoped_refptr<base::SingleThreadTaskRunner> io_runner,
      const gpu::DevicePerfInfo& device_perf_info, const gpu::GPUInfo::GPUDevice& gpu_device,
      weft::PendingReceiver<wire::InfoCollectionGpuService> pending_receiver);
  InfoCollectionGpuServiceImpl(const InfoCollectionGpuServiceImpl&) = delete;
  InfoCollectionGpuServiceImpl& operator=(const InfoCollectionGpuServiceImpl&) = delete;
  ~InfoCollectionGpuServiceImpl() override;

  // wire::InfoCollectionGpuService, on the IO thread.
  void RequestDxDiagNodeInfo(RequestDxDiagNodeInfoCallback callback) override;
  void GetGpuSupportedDx12VersionAndDevicePerfInfo(
      GetGpuSupportedDx12VersionAndDevicePerfInfoCallback callback) override;
  void GetGpuSupportedVulkanVersionInfo(GetGpuSupportedVulkanVersionInfoCallback callback) override;

 private:
  void BindOnIO(weft::PendingReceiver<wire::InfoCollectionGpuService> pending_receiver);
  void CloseReceiverOnIO();

  // The main thread's halves; each callback posts its reply to the IO thread.
  void RequestDxDiagNodeInfoOnMain(RequestDxDiagNodeInfoCallback callback);
  void GetGpuSupportedDx12VersionAndDevicePerfInfoOnMain(
      GetGpuSupportedDx12VersionAndDevicePerfInfoCallback callback);
  void GetGpuSupportedVulkanVersionInfoOnMain(GetGpuSupportedVulkanVersionInfoCallback callback);

  const base::scoped_refptr<base::SingleThreadTaskRunner> main_runner_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> io_runner_;
  const gpu::DevicePerfInfo device_perf_info_;
  const gpu::GPUInfo::GPUDevice gpu_device_;
  weft::Receiver<wire::InfoCollectionGpuService> receiver_{this};

  SEQUENCE_CHECKER(main_sequence_checker_);
  SEQUENCE_CHECKER(io_sequence_checker_);

  // Made on the main thread and only followed there; the IO thread posts with copies.
  base::WeakPtr<InfoCollectionGpuServiceImpl> weak_self_;
  base::WeakPtrFactory<InfoCollectionGpuServiceImpl> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_GL_INFO_COLLECTION_GPU_SERVICE_IMPL_H_
