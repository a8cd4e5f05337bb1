/*
 * Runs a layered window's software output device against a recording browser over real pipes. The
 * fixture makes the device, lets its request for an updater reach the display client, and binds
 * the recorded receiving end to the browser. Each test then resizes, paints and swaps, runs the
 * pending tasks so that messages cross, and counts how often the swap callback has run after the
 * held draw is answered or dropped.
 */
#include "loom/service/display_embedder/layered_window_updater_remote.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/layered_window_updater.weft.h"
#include "loom/service/display_embedder/display_client_layered_windows.h"
#include "loom/service/display_embedder/output_device_backing.h"
#include "loom/service/display_embedder/software_output_device_win.h"
#include "platform/base/bind.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/test/task_environment.h"
#include "platform/skia/sk_canvas.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/win/fake_window.h"
#include "testing/privileged/recording_browser_interfaces.h"

namespace loom {
namespace {

// The browser's end of the pipe: keeps what it is sent and holds each draw until told.
class RecordingBrowser : public wire::LayeredWindowUpdater {
 public:
  void OnAllocatedSharedMemory(gfx::Size pixel_size,
                               base::UnsafeSharedMemoryRegion region) override {
    allocations.push_back(pixel_size);
    // The mapping stays usable after `region` is gone, so a test can read the pixels later.
    pixels = region.Map();
  }
  void Draw(DrawCallback callback) override { held_draws.push_back(std::move(callback)); }

  std::vector<gfx::Size> allocations;
  base::WritableSharedMemoryMapping pixels;
  std::vector<DrawCallback> held_draws;
};

// A layered window's software output device made as the display makes it: its updater comes
// from the browser's display client over the wire, and the browser binds the receiving end.
class LayeredWindowUpdaterRemoteTest : public testing::Test {
 protected:
  LayeredWindowUpdaterRemoteTest() {
    device_ = CreateSoftwareOutputDeviceWin(window_.hwnd(), &backing_, &layered_windows_);
    // The request for an updater crosses a pipe, so the display client has it only after the tasks
    // run.
    task_environment_.RunUntilIdle();
    EXPECT_EQ(display_client_.receivers().size(), 1u);
    // A failed EXPECT_EQ carries on, so the index needs its own guard.
    if (!display_client_.receivers().empty())
      receiver_->Bind(std::move(display_client_.receivers()[0]));
  }

  void PaintRed() {
    SkCanvas* canvas = device_->BeginPaint(gfx::Rect(8, 8));
    ASSERT_NE(canvas, nullptr);
    canvas->clear(SK_ColorRED);
    device_->EndPaint();
  }
  void Swap(int* acks) {
    device_->OnSwapBuffers(base::BindOnce([](int* acks, const gfx::Size&) { ++*acks; }, acks));
  }

  // Declared first so that it outlives the pipes and the device below.
  base::test::TaskEnvironment task_environment_;
  FakeWindow window_{8, 8, /*layered=*/true};
  OutputDeviceBacking backing_;
  RecordingDisplayClient display_client_;
  weft::Receiver<wire::DisplayClient> display_client_receiver_{&display_client_};
  weft::Remote<wire::DisplayClient> display_client_remote_{
      display_client_receiver_.BindNewPipeAndPassRemote()};
  DisplayClientLayeredWindows layered_windows_{display_client_remote_.get()};
  RecordingBrowser browser_;
  // Held by pointer so that a test can close the browser's end by resetting it.
  std::unique_ptr<weft::Receiver<wire::LayeredWindowUpdater>> receiver_ =
      std::make_unique<weft::Receiver<wire::LayeredWindowUpdater>>(&browser_);
  // Declared last, so it is destroyed first, while the backing and the layered windows it was
  // given pointers to still exist.
  std::unique_ptr<SoftwareOutputDevice> device_;
};

TEST_F(LayeredWindowUpdaterRemoteTest, TheBrowsersDrawReplyReleasesTheHeldSwap) {
  device_->Resize(gfx::Size(8, 8), 1.0f);
  PaintRed();
  int acks = 0;
  Swap(&acks);
  task_environment_.RunUntilIdle();
  ASSERT_EQ(browser_.allocations, std::vector<gfx::Size>{gfx::Size(8, 8)});
  // Reads the first pixel only, in the premultiplied form the bitmap stores.
  EXPECT_EQ(*static_cast<const uint32_t*>(browser_.pixels.memory()),
            SkPreMultiplyColor(SK_ColorRED));
  ASSERT_EQ(browser_.held_draws.size(), 1u);
  // The browser has the draw but has not answered it, so the swap is still held.
  EXPECT_EQ(acks, 0);

  // The reply is itself a message, so the count changes only once the tasks run again.
  std::move(browser_.held_draws[0]).Run();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(acks, 1);

  // The next frame waits for its own reply.
  PaintRed();
  Swap(&acks);
  task_environment_.RunUntilIdle();
  ASSERT_EQ(browser_.held_draws.size(), 2u);
  EXPECT_EQ(acks, 1);
  std::move(browser_.held_draws[1]).Run();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(acks, 2);
}

TEST_F(LayeredWindowUpdaterRemoteTest, ABrowserHangingUpMidDrawReleasesTheSwap) {
  device_->Resize(gfx::Size(8, 8), 1.0f);
  PaintRed();
  int acks = 0;
  Swap(&acks);
  task_environment_.RunUntilIdle();
  ASSERT_EQ(browser_.held_draws.size(), 1u);
  // With the reply dropped unrun, only the closing pipe is left to release the swap.
  browser_.held_draws.clear();
  receiver_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(acks, 1);
}

}  // namespace
}  // namespace loom
