/*
 * Runs the devices made by CreateSoftwareOutputDeviceWin against a fake window and a fake browser.
 * For an ordinary window the tests look at the blits that reached it; for a layered one they look
 * at the shared pixels, the queued draws and the moment a swap is acknowledged. The fake browser
 * answers a draw only when a test says so, which lets a test stop between a draw and its reply.
 * Each test declares the window before the device, so the window outlives it.
 */
#include "loom/service/display_embedder/software_output_device_win.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display_embedder/layered_window_updater.h"
#include "loom/service/display_embedder/output_device_backing.h"
#include "platform/base/bind.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/test/task_environment.h"
#include "platform/skia/sk_canvas.h"
#include "platform/win/fake_window.h"

namespace loom {
namespace {

// The browser's end: keeps what it is sent, answers draws when told, and can hang up.
struct FakeBrowser {
  std::vector<gfx::Size> allocations;
  // The browser's own mapping of the memory the device paints into; it stays usable after the
  // region it came from is gone.
  base::WritableSharedMemoryMapping pixels;
  std::vector<base::OnceClosure> pending_draws;
  base::OnceClosure disconnect_handler;
  bool connected = true;

  // Needs at least one pending draw. The callback leaves the queue before it runs, so a draw
  // requested from inside it could be queued without disturbing this one.
  void AnswerDraw() {
    base::OnceClosure draw = std::move(pending_draws.front());
    pending_draws.erase(pending_draws.begin());
    std::move(draw).Run();
  }
  // Pending replies are dropped unrun, so the handler is the one way left for the device to learn
  // that no answer will come. It is consumed by the call, so a browser can hang up once per
  // handler.
  void Disconnect() {
    connected = false;
    pending_draws.clear();
    std::move(disconnect_handler).Run();
  }
};

class FakeLayeredWindowUpdater : public LayeredWindowUpdater {
 public:
  explicit FakeLayeredWindowUpdater(FakeBrowser* browser) : browser_(browser) {}

  void OnAllocatedSharedMemory(const gfx::Size& pixel_size,
                               base::UnsafeSharedMemoryRegion region) override {
    browser_->allocations.push_back(pixel_size);
    browser_->pixels = region.Map();
  }
  void Draw(base::OnceClosure draw_callback) override {
    // After a hang-up the reply is destroyed without being run.
    if (browser_->connected) browser_->pending_draws.push_back(std::move(draw_callback));
  }
  void set_disconnect_handler(base::OnceClosure handler) override {
    browser_->disconnect_handler = std::move(handler);
  }

 private:
  FakeBrowser* const browser_;
};

class FakeDisplayClient : public LayeredWindowDisplayClient {
 public:
  std::unique_ptr<LayeredWindowUpdater> CreateLayeredWindowUpdater() override {
    ++updaters_created;
    return std::make_unique<FakeLayeredWindowUpdater>(&browser);
  }

  FakeBrowser browser;
  // Tells which kind of device the factory chose: a direct device asks for no updater.
  int updaters_created = 0;
};

class SoftwareOutputDeviceWinTest : public testing::Test {
 protected:
  // Paints `damage` red and ends the paint.
  void PaintRed(SoftwareOutputDevice* device, const gfx::Rect& damage) {
    // Without a canvas there is nothing to paint, but the paint still ends, so begin and end stay
    // paired.
    SkCanvas* canvas = device->BeginPaint(damage);
    if (canvas) canvas->clear(SK_ColorRED);
    device->EndPaint();
  }

  // Requests a swap acknowledgement; the flag turns true when it arrives.
  void Swap(SoftwareOutputDevice* device, bool* acked) {
    device->OnSwapBuffers(base::BindOnce([](bool* out, const gfx::Size&) { *out = true; }, acked));
  }

  // Declared first, so it is set up before the other members and torn down after them.
  base::test::TaskEnvironment task_environment_;
  OutputDeviceBacking backing_;
  FakeDisplayClient display_client_;
};

TEST_F(SoftwareOutputDeviceWinTest, DirectDeviceBlitsOnlyTheDamageIntoTheWindow) {
  FakeWindow window(20, 10);
  std::unique_ptr<SoftwareOutputDevice> device =
      CreateSoftwareOutputDeviceWin(window.hwnd(), &backing_, &display_client_);
  EXPECT_EQ(display_client_.updaters_created, 0);
  ASSERT_TRUE(device->GetVSyncProvider());
  device->Resize(gfx::Size(20, 10), 1.0f);

  // Damage reaches to (25, 15) and is cut to the 20 x 10 viewport, which leaves a blit from (15,
  // 5) to (20, 10).
  PaintRed(device.get(), gfx::Rect(15, 5, 10, 10));
  ASSERT_EQ(window.blits().size(), 1u);
  EXPECT_EQ(window.blits()[0].dest.left, 15);
  EXPECT_EQ(window.blits()[0].dest.top, 5);
  EXPECT_EQ(window.blits()[0].dest.right, 20);
  EXPECT_EQ(window.blits()[0].dest.bottom, 10);
  EXPECT_EQ(window.pixel(17, 7), SkPreMultiplyColor(SK_ColorRED));
  // One column left of the damage, so still untouched.
  EXPECT_EQ(window.pixel(14, 7), 0u);
  EXPECT_EQ(window.outstanding_dcs(), 0);

  // Neither paint adds a blit: the first has no damage inside the viewport, and the second gets no
  // device context to copy into.
  PaintRed(device.get(), gfx::Rect(30, 30, 5, 5));
  window.set_refuses_dc(true);
  PaintRed(device.get(), gfx::Rect(0, 0, 5, 5));
  EXPECT_EQ(window.blits().size(), 1u);
}

TEST_F(SoftwareOutputDeviceWinTest, ProxyDeviceHandsItsPixelsToTheBrowserAndWaitsForDraws) {
  FakeWindow window(8, 8, /*layered=*/true);
  std::unique_ptr<SoftwareOutputDevice> device =
      CreateSoftwareOutputDeviceWin(window.hwnd(), &backing_, &display_client_);
  FakeBrowser& browser = display_client_.browser;
  EXPECT_EQ(display_client_.updaters_created, 1);
  // Before the first Resize there is no canvas, and ending the paint must not ask for a draw.
  EXPECT_EQ(device->BeginPaint(gfx::Rect(8, 8)), nullptr);
  device->EndPaint();
  EXPECT_TRUE(browser.pending_draws.empty());

  device->Resize(gfx::Size(8, 8), 1.0f);
  ASSERT_EQ(browser.allocations, std::vector<gfx::Size>{gfx::Size(8, 8)});
  PaintRed(device.get(), gfx::Rect(8, 8));
  ASSERT_EQ(browser.pending_draws.size(), 1u);
  // Reading red through the browser's mapping shows that both ends share the same memory.
  EXPECT_EQ(*static_cast<const uint32_t*>(browser.pixels.memory()),
            SkPreMultiplyColor(SK_ColorRED));

  bool acked = false;
  Swap(device.get(), &acked);
  task_environment_.RunUntilIdle();
  // Idle tasks have run, so the acknowledgement is held by the unanswered draw and not merely
  // queued.
  EXPECT_FALSE(acked);
  browser.AnswerDraw();
  EXPECT_TRUE(acked);

  // Damage outside the viewport sends no draw, so the swap is acknowledged by a posted task.
  PaintRed(device.get(), gfx::Rect(10, 10, 4, 4));
  EXPECT_TRUE(browser.pending_draws.empty());
  acked = false;
  Swap(device.get(), &acked);
  EXPECT_FALSE(acked);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(acked);
}

TEST_F(SoftwareOutputDeviceWinTest, BrowserHangingUpMidDrawReleasesTheSwapAndLaterOnes) {
  FakeWindow window(8, 8, /*layered=*/true);
  std::unique_ptr<SoftwareOutputDevice> device =
      CreateSoftwareOutputDeviceWin(window.hwnd(), &backing_, &display_client_);
  device->Resize(gfx::Size(8, 8), 1.0f);
  PaintRed(device.get(), gfx::Rect(8, 8));
  bool acked = false;
  Swap(device.get(), &acked);
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(acked);

  // The held acknowledgement goes out inside this call, through the disconnect handler.
  display_client_.browser.Disconnect();
  EXPECT_TRUE(acked);

  // This paint requests no draw, so the next swap is acknowledged by a posted task.
  PaintRed(device.get(), gfx::Rect(8, 8));
  acked = false;
  Swap(device.get(), &acked);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(acked);
}

TEST_F(SoftwareOutputDeviceWinTest, DestroyedProxyIgnoresALateDrawReply) {
  FakeWindow window(8, 8, /*layered=*/true);
  std::unique_ptr<SoftwareOutputDevice> device =
      CreateSoftwareOutputDeviceWin(window.hwnd(), &backing_, &display_client_);
  device->Resize(gfx::Size(8, 8), 1.0f);
  PaintRed(device.get(), gfx::Rect(8, 8));
  // The reply is still queued in the browser but bound to a weak pointer, so running it now does
  // nothing.
  device.reset();
  display_client_.browser.AnswerDraw();
}

}  // namespace
}  // namespace loom
