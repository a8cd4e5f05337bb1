#ifndef LOOM_SERVICE_DISPLAY_CONVERSION_ALLOWANCE_H_
#define LOOM_SERVICE_DISPLAY_CONVERSION_ALLOWANCE_H_

#include <cstdint>
#include <vector>

namespace loom {

// How many new colour conversions (a transform with its GL program, or a Skia colour filter) a
// renderer makes for its clients. Each client has its own: a few at once, so that a page keeps
// the colours of its first frame, then one every few display frames, so that a client that
// sends a new colour space with every texture costs the display a new conversion only now and
// then. All clients together make at most kMostPerFrame in one display frame, so that many of
// them cannot stall a frame between them; the clients refused for that go first in the frames
// after, in turn, so that none is left out for long. Clients are told apart by the client id of
// their frame sinks.
class ConversionAllowance {
 public:
  static constexpr int64_t kMostAtOnce = 4;
  static constexpr int64_t kFramesPerConversion = 16;
  static constexpr int64_t kMostPerFrame = 8;

  ConversionAllowance();
  ConversionAllowance(const ConversionAllowance&) = delete;
  ConversionAllowance& operator=(const ConversionAllowance&) = delete;
  ~ConversionAllowance();

  // A display frame begins.
  void NextFrame();
  // Takes one conversion from `client`'s allowance and the frame's; false, taking nothing, when
  // either has none left.
  [[nodiscard]] bool Spend(uint32_t client);

 private:
  struct Account {
    uint32_t client = 0;
    // The frame from which the client has its whole allowance again.
    int64_t whole_at = 0;
  };
  // A client refused for the frame's bound, until it is served or stops asking.
  struct Waiting {
    uint32_t client = 0;
    int64_t last_refused = 0;
  };

  [[nodiscard]] bool SpendFromFrame(uint32_t client);

  int64_t frame_ = 0;
  int64_t spent_this_frame_ = 0;
  // Only the clients whose allowance is not whole: those that made conversions lately.
  std::vector<Account> accounts_;
  std::vector<Waiting> waiting_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_CONVERSION_ALLOWANCE_H_
