/*
 * Runs a GpuServiceImpl on the test's main thread against a fake browser host and checks what the
 * host hears. The fixture starts an IO thread for the service and a browser thread for the host's
 * receiver. Calls on the service cross the pipe to RecordingGpuHost, which keeps them as strings
 * under a mutex until the test waits for a number of them and compares. A test calls MakeService,
 * then InitializeWithHost, then the calls under test. The log handler, the log buffer and the
 * recorded heap settings belong to the whole process, so they are cleared between uses.
 */
#include "loom/service/gl/gpu_service_impl.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/gl/gpu_log_message_buffer.h"
#include "loom/service/gl/gpu_process_heap.h"
#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/gl/direct_composition_support.h"
#include "platform/gl/direct_composition_surface_win.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/media/fake_gpu_video_decode_accelerator_factory.h"

namespace {

// Guards heap_settings, since mallopt may be called on a thread other than the test's.
std::mutex heap_settings_mutex;
// What the process asked of the C library's heap, as (parameter, value), oldest first.
std::vector<std::pair<int, int>> heap_settings;

// The heap settings asked for since the last call.
std::vector<std::pair<int, int>> TakeHeapSettings() {
  std::lock_guard<std::mutex> hold(heap_settings_mutex);
  // Taking the list and leaving an empty one happen under the same lock, so a setting recorded by
  // another thread lands either in this result or in the next, never in neither.
  return std::exchange(heap_settings, {});
}

}  // namespace

// Linked before the C library, so that the tests see what the process asks of its heap; the
// request is passed on.
extern "C" int mallopt(int param, int value) noexcept {
  {
    // The lock covers only the recording and is released before the request is passed on, so the C
    // library never runs under it.
    std::lock_guard<std::mutex> hold(heap_settings_mutex);
    heap_settings.emplace_back(param, value);
  }
  // RTLD_NEXT finds the definition that follows this one in the search order; a plain lookup could
  // find this function again and recurse. The static does the lookup once. Without a next
  // definition the result is 0, which is how mallopt reports failure.
  static const auto next = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "mallopt"));
  return next ? next(param, value) : 0;
}

namespace loom {
namespace {

using ::testing::ElementsAre;

// Bounds the timed waits below, so that a message or signal that never comes fails the test
// instead of hanging it.
constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

// The browser's GPU host: records each message as "Name(arguments)", on its own thread.
class RecordingGpuHost : public wire::GpuHost {
 public:
  // Waits until `count` messages other than log lines arrived; false after the timeout. The
  // log lines sent before them have arrived then too.
  bool WaitForMessages(size_t count) {
    // The predicate is checked under the mutex before the first sleep and after each wake, so
    // messages that came before this call count too. On a timeout the result is the predicate's
    // last value.
    std::unique_lock<std::mutex> hold(mutex_);
    return arrived_.wait_for(hold, std::chrono::microseconds(kTimeout.InMicroseconds()), [&] {
      // Log lines are left out of the count because other code in the process may log too. With an
      // initialisation, a log line and a context message recorded, WaitForMessages(2) is true and
      // WaitForMessages(3) keeps waiting.
      return std::count_if(messages_.begin(), messages_.end(), [](const std::string& m) {
               return !m.starts_with("RecordLogMessage");
             }) >= static_cast<std::ptrdiff_t>(count);
    });
  }
  // Hands out a copy, so a test can search and erase in it while the browser thread goes on
  // recording.
  std::vector<std::string> messages() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return messages_;
  }
  // The log lines that came, without their headers.
  std::vector<std::string> log_messages() const {
    // The mutex is not taken here: messages() takes it, and a std::mutex must not be locked twice
    // by the same thread.
    std::vector<std::string> result;
    for (const std::string& message : messages()) {
      if (message.starts_with("RecordLogMessage(")) result.push_back(message);
    }
    return result;
  }

  // Keeps just the vendor id, in decimal, and whether hardware info came along: vendor 0x10de
  // without hardware info becomes "DidCompleteInitialization(4318,0)".
  void DidCompleteInitialization(gpu::GPUInfo gpu_info, gpu::GpuFeatureInfo,
                                 std::optional<gpu::GPUInfo> hardware_gpu_info,
                                 std::optional<gpu::GpuFeatureInfo>, gfx::GpuExtraInfo) override {
    Record("DidCompleteInitialization(" + std::to_string(gpu_info.gpu.vendor_id) + "," +
           std::to_string(hardware_gpu_info.has_value()) + ")");
  }
  void DidFailInitialization() override { Record("DidFailInitialization"); }
  void DidCreateContextSuccessfully() override { Record("DidCreateContextSuccessfully"); }
  void DidCreateOffscreenContext(GURL url) override {
    Record("DidCreateOffscreenContext(" + url.text() + ")");
  }
  void DidDestroyOffscreenContext(GURL url) override {
    Record("DidDestroyOffscreenContext(" + url.text() + ")");
  }
  void DidDestroyChannel(int32_t client_id) override {
    Record("DidDestroyChannel(" + std::to_string(client_id) + ")");
  }
  void DidDestroyAllChannels() override { Record("DidDestroyAllChannels"); }
  // The flag and the reason are both written as numbers, so an onscreen loss with kGuilty reads
  // "DidLoseContext(0,0,<url>)".
  void DidLoseContext(bool offscreen, gpu::error::ContextLostReason reason, GURL url) override {
    Record("DidLoseContext(" + std::to_string(offscreen) + "," + std::to_string(reason) + "," +
           url.text() + ")");
  }
  void DidChangeGPUInfo(gpu::GPUInfo) override { Record("DidChangeGPUInfo"); }
  void DidUpdateOverlayInfo(gpu::OverlayInfo info) override {
    Record("DidUpdateOverlayInfo(" + std::to_string(info.supports_overlays) + ")");
  }
  void DidUpdateHDRStatus(bool enabled) override {
    Record("DidUpdateHDRStatus(" + std::to_string(enabled) + ")");
  }
  void DisableGpuCompositing() override { Record("DisableGpuCompositing"); }
  void SendCreatedChildWindow(gpu::SurfaceHandle parent, gpu::SurfaceHandle child) override {
    Record("SendCreatedChildWindow(" + std::to_string(parent) + "," + std::to_string(child) + ")");
  }
  void StoreShaderToDisk(int32_t client_id, std::string key, wire::ByteString shader) override {
    Record("StoreShaderToDisk(" + std::to_string(client_id) + "," + key + "," +
           std::string(shader.data.begin(), shader.data.end()) + ")");
  }
  // Drops the header and the trailing newlines that LOG appends, so that the expected strings
  // depend on neither. The severity stays as a number: 1 for a warning, 2 for an error.
  void RecordLogMessage(int32_t severity, std::string header, std::string message) override {
    while (!message.empty() && message.back() == '\n') message.pop_back();
    Record("RecordLogMessage(" + std::to_string(severity) + "," + message + ")");
  }

 private:
  // The single way into messages_. The waiter is notified after the lock is released, so it does
  // not wake up only to block on the mutex.
  void Record(std::string message) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      messages_.push_back(std::move(message));
    }
    arrived_.notify_all();
  }

  // Mutable because the const readers lock it as well.
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> messages_;
};

// A display's context that counts how often it was lost; may unregister itself when told.
class CountingDisplayContext : public gpu::DisplayContext {
 public:
  // Counts before it unregisters, so the loss that makes the context leave is included.
  // Unregistering here calls back into the service from within LoseAllContexts, which therefore
  // has to cope with its set of contexts changing during the walk.
  void MarkContextLost() override {
    lost_.fetch_add(1);
    if (unregister_from_) unregister_from_->UnregisterDisplayContext(this);
  }
  // Keeps a plain pointer, so the service must still exist whenever this context is told of a
  // loss.
  void UnregisterWhenLost(GpuServiceImpl* service) { unregister_from_ = service; }
  int lost() const { return lost_.load(); }

 private:
  // Atomic because a context may be created and dropped on one thread while another thread loses
  // it.
  std::atomic<int> lost_{0};
  GpuServiceImpl* unregister_from_ = nullptr;
};

// Owns the service, its host and the threads between them. Tests set the service up in two steps,
// so that they can act on it before a host is attached.
class GpuServiceImplTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(io_thread_.Start());
    ASSERT_TRUE(browser_thread_.Start());
  }

  // The service goes first, while both threads still run and the host can still receive. The
  // receiver was bound on the browser thread and is destroyed there as well.
  void TearDown() override {
    service_ = nullptr;
    RunOnBrowserThread(base::BindRepeating(
        [](GpuServiceImplTest* test) { test->receiver_ = nullptr; }, base::Unretained(this)));
    // The handler and the buffer outlive the service. Resetting the handler and the callback and
    // emptying the buffer keeps one test's lines from turning up in the next.
    logging::SetLogMessageHandler(nullptr);
    GpuLogMessageBuffer::Get().ResetCallback();
    GpuLogMessageBuffer::Get().TakeMessages();
  }

  // BindHost passes this the address of a local, so the task has to be finished by the time this
  // returns. A failed assertion leaves only this helper, not the calling test.
  void RunOnBrowserThread(base::RepeatingClosure task) {
    ASSERT_TRUE(base::test::RunOn(browser_thread_.task_runner().get(), task));
  }

  // The host's end bound on the browser thread; the service's end returned.
  weft::PendingRemote<wire::GpuHost> BindHost() {
    weft::PendingRemote<wire::GpuHost> remote;
    auto pending_receiver = remote.InitWithNewPipeAndPassReceiver();
    // A repeating callback cannot give away an argument bound to it, so the task gets a pointer
    // and moves the receiver out itself. It must run only once for that reason.
    auto* pending = &pending_receiver;
    RunOnBrowserThread(base::BindRepeating(
        [](GpuServiceImplTest* test, weft::PendingReceiver<wire::GpuHost>* pending) {
          test->receiver_ =
              std::make_unique<weft::Receiver<wire::GpuHost>>(&test->host_, std::move(*pending));
        },
        base::Unretained(this), base::Unretained(pending)));
    return remote;
  }

  // Builds the service without a host; nothing can be reported until InitializeWithHost supplies
  // the remote. Only the GPU info, the exit callback and the presence of a watchdog thread differ
  // between tests.
  void MakeService(gpu::GPUInfo gpu_info, GpuServiceImpl::ExitCallback exit_callback,
                   bool watchdog = false) {
    service_ = std::make_unique<GpuServiceImpl>(
        gpu_info, watchdog ? gpu::GpuWatchdogThread::Create(false, "GpuWatchdog") : nullptr,
        io_thread_.task_runner(), gpu::GpuFeatureInfo(), gpu::GpuPreferences(), std::nullopt,
        std::nullopt, gfx::GpuExtraInfo(), std::move(exit_callback));
  }

  // A null manager or event tells the service to make its own. Objects that are passed in must
  // outlive the service, so a test that passes locals has to reset service_ before it returns.
  void InitializeWithHost(gpu::SyncPointManager* sync_point_manager = nullptr,
                          gpu::SharedImageManager* shared_image_manager = nullptr,
                          base::WaitableEvent* shutdown_event = nullptr) {
    service_->InitializeWithHost(BindHost(), gpu::GpuProcessActivityFlags(), nullptr,
                                 sync_point_manager, shared_image_manager, shutdown_event);
  }

  // Declared first and so destroyed last: the main thread's task environment exists before the
  // other members and outlasts them.
  base::test::TaskEnvironment task_environment_;
  base::Thread io_thread_{"IO"};
  base::Thread browser_thread_{"Browser"};
  // Stands before receiver_, which holds a plain pointer to it.
  RecordingGpuHost host_;
  std::unique_ptr<weft::Receiver<wire::GpuHost>> receiver_;
  std::unique_ptr<GpuServiceImpl> service_;
};

TEST_F(GpuServiceImplTest, TheHostHearsTheInitialisationThenTheKeptLogLinesThenTheRest) {
  // Has to come before the first LOG, or the two early lines would not be kept for the host.
  GpuServiceImpl::InstallPreInitializeLogHandler();
  LOG(WARNING) << "kept one";
  LOG(ERROR) << "kept two";
  gpu::GPUInfo gpu_info;
  gpu_info.gpu.vendor_id = 0x10de;
  MakeService(gpu_info, GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  // Logged once the host is attached, so it has to arrive behind the two kept lines.
  LOG(WARNING) << "after";
  service_->DidCreateContextSuccessfully();
  service_->DidCreateOffscreenContext(GURL("lumiva://gpu/a"));
  service_->DidDestroyOffscreenContext(GURL("lumiva://gpu/a"));
  service_->DidLoseContext(false, gpu::error::kGuilty, GURL("lumiva://gpu/SkiaRenderer"));
  service_->DidDestroyChannel(4);
  service_->DidDestroyAllChannels();
  service_->StoreShaderToDisk(4, "key", "shader");
  service_->DidUpdateHDRStatus(true);
  service_->SendCreatedChildWindow(1, 2);
  service_->DisableGpuCompositing();
  // Eleven is the initialisation message plus the ten calls above; log lines do not count.
  ASSERT_TRUE(host_.WaitForMessages(11));

  std::vector<std::string> messages = host_.messages();
  // Checked before the log lines are erased, because the initialisation has to precede the kept
  // log lines too.
  EXPECT_EQ(messages.front(), "DidCompleteInitialization(4318,0)");
  std::vector<std::string> logs;
  for (const std::string& message : host_.log_messages()) {
    // Other code may log during the test, so only this test's own three lines are compared.
    if (message.find("kept") != std::string::npos || message.find("after") != std::string::npos)
      logs.push_back(message);
  }
  EXPECT_THAT(logs, ElementsAre("RecordLogMessage(1,kept one)", "RecordLogMessage(2,kept two)",
                                "RecordLogMessage(1,after)"));
  std::erase_if(messages, [](const std::string& m) { return m.starts_with("RecordLogMessage"); });
  EXPECT_THAT(messages,
              ElementsAre("DidCompleteInitialization(4318,0)", "DidCreateContextSuccessfully",
                          "DidCreateOffscreenContext(lumiva://gpu/a)",
                          "DidDestroyOffscreenContext(lumiva://gpu/a)",
                          "DidLoseContext(0,0,lumiva://gpu/SkiaRenderer)", "DidDestroyChannel(4)",
                          "DidDestroyAllChannels", "StoreShaderToDisk(4,key,shader)",
                          "DidUpdateHDRStatus(1)", "SendCreatedChildWindow(1,2)",
                          "DisableGpuCompositing"));
}

// The heap thresholds hold for the whole process: the service leaves them to its embedder, whose
// GPU process sets both with one call.
TEST_F(GpuServiceImplTest, TheHeapThresholdsAreTheEmbeddersToSet) {
  using ::testing::_;
  using ::testing::Pair;
  // Discards whatever was recorded earlier in the process, so the next call shows only what the
  // service asked for.
  TakeHeapSettings();
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  EXPECT_THAT(TakeHeapSettings(), ::testing::IsEmpty());
  service_ = nullptr;
  SetGpuProcessHeapThresholds();
  // The order is checked, the mmap threshold before the trim threshold, while the values are left
  // open.
  EXPECT_THAT(TakeHeapSettings(),
              ElementsAre(Pair(M_MMAP_THRESHOLD, _), Pair(M_TRIM_THRESHOLD, _)));
}

TEST_F(GpuServiceImplTest, WhatTheEmbedderDoesNotGiveTheServiceOwns) {
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  EXPECT_NE(service_->sync_point_manager(), nullptr);
  EXPECT_NE(service_->shared_image_manager(), nullptr);
  // An assertion rather than an expectation, as the next line dereferences the event.
  ASSERT_NE(service_->shutdown_event(), nullptr);
  EXPECT_FALSE(service_->shutdown_event()->IsSignaled());
  EXPECT_NE(service_->GetGpuScheduler(), nullptr);
  EXPECT_NE(service_->gpu_channel_manager(), nullptr);
  EXPECT_NE(service_->media_gpu_channel_manager(), nullptr);
  EXPECT_EQ(service_->compositor_gpu_thread(), nullptr) << "the feature is off";
  EXPECT_NE(service_->gpu_image_factory(), nullptr);
}

TEST_F(GpuServiceImplTest, WhatTheEmbedderGivesStaysItsOwn) {
  gpu::SyncPointManager sync_point_manager;
  gpu::SharedImageManager shared_image_manager;
  base::WaitableEvent shutdown_event;
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost(&sync_point_manager, &shared_image_manager, &shutdown_event);
  EXPECT_EQ(service_->sync_point_manager(), &sync_point_manager);
  EXPECT_EQ(service_->shared_image_manager(), &shared_image_manager);
  EXPECT_EQ(service_->shutdown_event(), &shutdown_event);
  // The managers and the event are locals, while TearDown runs only after the test body has
  // returned. The service must therefore go here, and in going it must not signal an event that
  // belongs to the embedder.
  service_ = nullptr;
  EXPECT_FALSE(shutdown_event.IsSignaled());
}

// A bind made on the main thread goes to the IO thread; made just before the service goes, it
// must neither reach a destroyed service nor leave the browser's remote waiting: it ends closed.
TEST_F(GpuServiceImplTest, ABindOnItsWayWhenTheServiceGoesEndsClosed) {
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  weft::Remote<wire::GpuService> remote;
  service_->Bind(remote.BindNewPipeAndPassReceiver());
  // Follows Bind without running any tasks in between, so the bind may still be on its way to the
  // IO thread.
  service_ = nullptr;
  // Runs what is waiting on the main thread, where the remote lives, before its state is read.
  base::RunLoop().RunUntilIdle();
  EXPECT_FALSE(remote.is_connected());
}

TEST_F(GpuServiceImplTest, AnEstablishedChannelIsInTheMediaRegistryUntilItIsDestroyed) {
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  const base::UnguessableToken token = base::UnguessableToken::Create();
  gpu::GpuChannel* channel =
      service_->gpu_channel_manager()->EstablishChannel(token, 6, 0, false, false);
  ASSERT_NE(channel, nullptr);
  // The media registry finds the channel by token, having been given client id 6, the same id the
  // channel was established with.
  service_->media_gpu_channel_manager()->AddChannel(6, token);
  EXPECT_EQ(service_->media_gpu_channel_manager()->LookupChannel(token), channel);
  service_->gpu_channel_manager()->RemoveChannel(6);
  // RemoveChannel is called on the channel manager alone, yet the media registry must forget the
  // token as well; otherwise it would still return a pointer to a channel that is gone.
  EXPECT_EQ(service_->media_gpu_channel_manager()->LookupChannel(token), nullptr);
  ASSERT_TRUE(host_.WaitForMessages(2));
  EXPECT_EQ(host_.messages().back(), "DidDestroyChannel(6)");
}

TEST_F(GpuServiceImplTest, AContextLossEndsTheProcessOnceWithItsExitCode) {
  // A list rather than a flag, so that a second run of the callback would show up as a second
  // entry.
  std::vector<ExitCode> exits;
  MakeService(gpu::GPUInfo(), base::BindOnce([](std::vector<ExitCode>* exits,
                                                ExitCode code) { exits->push_back(code); },
                                             base::Unretained(&exits)));
  InitializeWithHost();
  CountingDisplayContext display_context;
  service_->RegisterDisplayContext(&display_context);
  // Installed after the initialisation, so that it captures only what is logged from here on.
  base::test::ScopedLogCapture logs;
  service_->MaybeExitOnContextLost();
  // The second call finds the service already exiting: the callback must not run again, nor the
  // line be logged again.
  service_->MaybeExitOnContextLost();
  EXPECT_THAT(exits, ElementsAre(ExitCode::kGpuProcessExitedForContextLoss));
  const std::vector<std::string> logged = logs.messages();
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& m) {
                            return m.find("Exiting GPU process because some drivers can't "
                                          "recover from errors. GPU process will restart "
                                          "shortly.") != std::string::npos;
                          }),
            1);
  EXPECT_TRUE(service_->IsExiting());
  service_->LoseAllContexts();
  EXPECT_EQ(display_context.lost(), 0) << "nothing is lost while exiting";
  // The context is a local and the service lives until TearDown, so it has to be taken out before
  // the test returns.
  service_->UnregisterDisplayContext(&display_context);
}

TEST_F(GpuServiceImplTest, InTheBrowserProcessALossNeverEndsTheProcessNorAreLogsForwarded) {
  GpuServiceImpl::InstallPreInitializeLogHandler();
  LOG(WARNING) << "kept";
  gpu::GPUInfo gpu_info;
  gpu_info.in_process_gpu = true;
  bool exited = false;
  MakeService(gpu_info, base::BindOnce([](bool* exited, ExitCode) { *exited = true; },
                                       base::Unretained(&exited)));
  InitializeWithHost();
  base::test::ScopedLogCapture logs;
  service_->MaybeExitOnContextLost();
  EXPECT_FALSE(exited);
  EXPECT_FALSE(service_->IsExiting());
  EXPECT_TRUE(logs.messages().empty());
  // Serves as an end marker. Messages arrive in order, so once this one is in, a log line
  // forwarded earlier would be in as well, and an empty log list proves that none was sent.
  service_->DidCreateContextSuccessfully();
  ASSERT_TRUE(host_.WaitForMessages(2));
  EXPECT_TRUE(host_.log_messages().empty());
  EXPECT_FALSE(GpuLogMessageBuffer::Get().TakeMessages().empty()) << "the lines stay kept";
}

TEST_F(GpuServiceImplTest, EveryDisplayContextIsLostOnceAndOneThatLeavesIsSkipped) {
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  CountingDisplayContext first, leaving, gone;
  leaving.UnregisterWhenLost(service_.get());
  service_->RegisterDisplayContext(&first);
  // Registered a second time on purpose: one round of losses must still reach it just once.
  service_->RegisterDisplayContext(&first);
  service_->RegisterDisplayContext(&leaving);
  service_->RegisterDisplayContext(&gone);
  service_->UnregisterDisplayContext(&gone);
  service_->LoseAllContexts();
  EXPECT_EQ(first.lost(), 1);
  EXPECT_EQ(leaving.lost(), 1);
  EXPECT_EQ(gone.lost(), 0);
  // In the second round `first` rises from 1 to 2, while `leaving` stays at 1 because it
  // unregistered during the first.
  service_->LoseAllContexts();
  EXPECT_EQ(first.lost(), 2);
  EXPECT_EQ(leaving.lost(), 1) << "it left when first told";
  service_->UnregisterDisplayContext(&first);
}

// The display's GPU thread registers and drops its contexts while the main thread loses them
// all; no context is told after it went.
TEST_F(GpuServiceImplTest, DisplayContextsComeAndGoWhileAllAreLost) {
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  base::Thread display_thread("CompositorGpuThread");
  ASSERT_TRUE(display_thread.Start());
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  base::WaitableEvent finished;
  ASSERT_TRUE(display_thread.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](GpuServiceImpl* service, std::atomic<bool>* stop,
                        std::atomic<int>* rounds, base::WaitableEvent* finished) {
                       while (!stop->load()) {
                         // The context is freed at the end of each round, right after it is
                         // unregistered. A service that told it of a loss after that would touch
                         // freed memory.
                         auto context = std::make_unique<CountingDisplayContext>();
                         service->RegisterDisplayContext(context.get());
                         service->UnregisterDisplayContext(context.get());
                         rounds->fetch_add(1);
                       }
                       finished->Signal();
                     },
                     service_.get(), &stop, &rounds, &finished)));
  // Goes on until both conditions are met: at least 2000 losses here and 100 rounds on the other
  // thread. If that thread starts late, say with 40 rounds done at i = 2000, the loop continues,
  // so the two are sure to overlap.
  for (int i = 0; i < 2000 || rounds.load() < 100; ++i) service_->LoseAllContexts();
  stop = true;
  // The task uses the service and this function's locals, so it must have left its loop before
  // they go away.
  ASSERT_TRUE(finished.TimedWait(kTimeout));
  display_thread.Stop();
}

// A thread logs without pause while the service goes; its lines reach the service only while
// the service is whole.
TEST_F(GpuServiceImplTest, LinesLoggedWhileTheServiceGoesAreSafe) {
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  base::Thread logging_thread("Logging");
  ASSERT_TRUE(logging_thread.Start());
  std::atomic<bool> stop{false};
  std::atomic<int> lines{0};
  base::WaitableEvent finished;
  ASSERT_TRUE(logging_thread.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](std::atomic<bool>* stop, std::atomic<int>* lines,
                        base::WaitableEvent* finished) {
                       // The header up to and including the space after the bracket is 21
                       // characters long, which is the message offset given to the handler below;
                       // the message proper is "line" and its newline.
                       const std::string line = "[WARNING:file.cc(1)] line\n";
                       while (!stop->load()) {
                         // As the logging library does: the handler is read, then run.
                         if (auto handler = logging::GetLogMessageHandler())
                           handler(logging::LOGGING_WARNING, "file.cc", 1, 21, line);
                         // Counted after the handler has returned, and also when there is no
                         // handler, so the count keeps rising once the service is gone.
                         lines->fetch_add(1);
                       }
                       finished->Signal();
                     },
                     &stop, &lines, &finished)));
  while (lines.load() < 100) std::this_thread::yield();
  service_ = nullptr;
  // At most one line can be under way when the service goes. Waiting for a hundred more shows that
  // it has finished and that the thread kept logging afterwards.
  const int after = lines.load();
  while (lines.load() < after + 100) std::this_thread::yield();
  stop = true;
  ASSERT_TRUE(finished.TimedWait(kTimeout));
  logging_thread.Stop();
}

TEST_F(GpuServiceImplTest, OnlyChangedOverlayAndHDRSupportIsReported) {
  MakeService(gpu::GPUInfo(), GpuServiceImpl::ExitCallback());
  InitializeWithHost();
  // Runs the main thread's pending tasks after every change, so that each one is handled before
  // the next switch is flipped and the expected messages keep their order.
  auto display_change = [&] {
    gl::DirectCompositionSurfaceWin::OnDisplayConfigurationChanged();
    base::RunLoop().RunUntilIdle();
  };
  // Nothing has changed since the initialisation, so this call must add no message.
  display_change();
  gl::DirectCompositionSurfaceWin::SetHDRSupportedForTesting(true);
  display_change();
  gl::SetOverlaysSupportedForTesting(true);
  display_change();
  gl::SetOverlaysSupportedForTesting(false);
  // Both switches are off before a single display change; the overlay message is expected ahead of
  // the HDR one.
  gl::DirectCompositionSurfaceWin::SetHDRSupportedForTesting(false);
  display_change();
  service_->DidCreateContextSuccessfully();
  // Six is the initialisation, the four changes and the closing context message.
  ASSERT_TRUE(host_.WaitForMessages(6));
  std::vector<std::string> messages = host_.messages();
  std::erase_if(messages, [](const std::string& m) { return m.starts_with("RecordLogMessage"); });
  EXPECT_THAT(messages,
              ElementsAre("DidCompleteInitialization(0,0)", "DidUpdateHDRStatus(1)",
                          "DidUpdateOverlayInfo(1)", "DidUpdateOverlayInfo(0)",
                          "DidUpdateHDRStatus(0)", "DidCreateContextSuccessfully"));

  // A display change after the service is gone must not reach it. No message is checked here; the
  // test only has to get through the call.
  service_ = nullptr;
  display_change();
}

TEST_F(GpuServiceImplTest, TheGpuInfoIsRefreshedAndTheGLPartSent) {
  gpu::VideoDecodeAcceleratorCapabilities capabilities;
  capabilities.supported_profiles.push_back({1, gfx::Size(1920, 1080), gfx::Size(16, 16), false});
  // No later line names the fake, but it lives to the end of the test, and the refreshed info is
  // expected to carry its capabilities.
  media::FakeGpuVideoDecodeAcceleratorFactory decoders(capabilities, {});
  gpu::GPUInfo gpu_info;
  // Set to true beforehand so that the refresh can be seen to turn it off.
  gpu_info.jpeg_decode_accelerator_supported = true;
  MakeService(gpu_info, GpuServiceImpl::ExitCallback());
  const base::Time before = base::Time::Now();
  service_->UpdateGPUInfo();
  EXPECT_EQ(service_->gpu_info().video_decode_accelerator_capabilities, capabilities);
  EXPECT_TRUE(service_->gpu_info().video_encode_accelerator_supported_profiles.empty());
  EXPECT_FALSE(service_->gpu_info().jpeg_decode_accelerator_supported);
  // No start time has been set yet, so the duration counts from the zero of base::Time and is at
  // least as long as the one up to `before`.
  EXPECT_GE(service_->gpu_info().initialization_time, before - base::Time());

  service_->set_start_time(base::Time::Now() - base::Seconds(3));
  service_->UpdateGPUInfo();
  EXPECT_GE(service_->gpu_info().initialization_time, base::Seconds(3));
  // The upper bound tells the two cases apart: counted from the start time the value is a little
  // over 3 seconds, counted from the zero of base::Time it would be far above 60.
  EXPECT_LT(service_->gpu_info().initialization_time, base::Seconds(60));

  InitializeWithHost();
  // Runs with the host attached and still must send nothing; the single DidChangeGPUInfo comes
  // from the GL refresh after it.
  service_->UpdateGPUInfo();
  service_->UpdateGPUInfoGL();
  service_->DidCreateContextSuccessfully();
  ASSERT_TRUE(host_.WaitForMessages(3));
  std::vector<std::string> messages = host_.messages();
  std::erase_if(messages, [](const std::string& m) { return m.starts_with("RecordLogMessage"); });
  EXPECT_THAT(messages, ElementsAre("DidCompleteInitialization(0,0)", "DidChangeGPUInfo",
                                    "DidCreateContextSuccessfully"))
      << "only the GL refresh is sent";
  // The renderer's name can be filled in only where a GL context could be made, so machines
  // without one skip this check.
  if (gl::SharedGLContext::Get()) {
    EXPECT_FALSE(service_->gpu_info().gl_renderer.empty());
  }
}

using GpuServiceImplDeathTest = GpuServiceImplTest;

TEST_F(GpuServiceImplDeathTest, TheEmbedderEndsTheProcessWithTheExitCode) {
  // SetUp has already started threads, and a plain fork carries over only the calling one. The
  // threadsafe style starts the test binary anew and runs this test in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        MakeService(gpu::GPUInfo(), base::BindOnce([](ExitCode code) {
                      // Ends the child at once with the given code, running no destructors or exit
                      // handlers while the other threads are still active.
                      std::_Exit(static_cast<int>(code));
                    }));
        InitializeWithHost();
        service_->MaybeExitOnContextLost();
      },
      testing::ExitedWithCode(34), "Exiting GPU process because some drivers can't recover");
}

}  // namespace
}  // namespace loom
