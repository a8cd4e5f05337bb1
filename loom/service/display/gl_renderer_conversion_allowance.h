#ifndef LOOM_SERVICE_DISPLAY_GL_RENDERER_CONVERSION_ALLOWANCE_H_
#define LOOM_SERVICE_DISPLAY_GL_RENDERER_CONVERSION_ALLOWANCE_H_

#include <cstdint>
#include <vector>

namespace loom {

// How many new colour conversions, each a transform and a program compiled for it, the GL
// renderer makes for one client: a few at once, so that a page keeps the colours of its first
// frame, then one every few display frames, so that a client that sends a new colour space with
// every texture costs the display a compile only now and then. Clients are told apart by the
// client id of their frame sinks.
class ConversionAllowance {
 public:
  static constexpr int64_t kMostAtOnce = 4;
  static constexpr int64_t kFramesPerConversion = 16;

  ConversionAllowance();
  ConversionAllowance(const ConversionAllowance&) = delete;
  ConversionAllowance& operator=(const ConversionAllowance&) = delete;
  ~ConversionAllowance();

  // A display frame begins.
  void NextFrame() { ++frame_; }
  // Takes one conversion from `client`'s allowance; false, taking nothing, when none is left.
  [[nodiscard]] bool Spend(uint32_t client);

 private:
  struct Account {
    uint32_t client = 0;
    // The frame from which the client has its whole allowance again.
    int64_t whole_at = 0;
  };

  int64_t frame_ = 0;
  // Only the clients whose allowance is not whole: those that made conversions lately.
  std::vector<Account> accounts_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_RENDERER_CONVERSION_ALLOWANCE_H_
