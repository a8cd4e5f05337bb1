#ifndef LOOM_SERVICE_DISPLAY_COLOR_CONVERSION_ALLOWANCE_H_
#define LOOM_SERVICE_DISPLAY_COLOR_CONVERSION_ALLOWANCE_H_

#include <cstdint>
#include <vector>

namespace gfx {
class ColorSpace;
}

namespace loom {

// How many new colour conversions (a colour transform, or a Skia colour filter) a renderer makes
// for its clients. Conversions from a named colour space are few and shared by every page, so a
// client has as many of them as it asks for. Spaces a client invents are rationed per client: a
// few at once, so that a page keeps the colours of its first frame, then one every few display
// frames, so that a client that sends a new colour space with every texture costs the display a
// new conversion only now and then. All clients together make at most kMostPerFrame in one
// display frame, so that many of them cannot stall a frame between them; what is left of a
// frame's bound goes to the least served of the clients waiting for it, those that invented least
// lately, so that one client's honest conversion waits a frame or so whatever others ask.
// Clients are told apart by the client id of their frame sinks.
class ConversionAllowance {
 public:
  static constexpr int64_t kMostAtOnce = 4;
  static constexpr int64_t kFramesPerConversion = 16;
  static constexpr int64_t kMostPerFrame = 8;

  // Where the source colour space of a conversion comes from.
  enum class Source { kNamed, kInvented };
  // Judged on the space as the client sent it: once the display's white level is applied,
  // scRGB has a custom curve.
  static Source SourceOf(const gfx::ColorSpace& space);

  ConversionAllowance();
  ConversionAllowance(const ConversionAllowance&) = delete;
  ConversionAllowance& operator=(const ConversionAllowance&) = delete;
  ~ConversionAllowance();

  // A display frame begins.
  void NextFrame();
  // Takes one conversion from the frame's bound and, for an invented source, from `client`'s
  // allowance; false, taking nothing, when either has none left.
  [[nodiscard]] bool Spend(uint32_t client, Source source);

 private:
  struct Account {
    uint32_t client = 0;
    // The frame from which the client has its whole allowance again.
    int64_t whole_at = 0;
  };
  // A client refused for the frame's bound, until it is served or stops asking.
  struct Waiting {
    uint32_t client = 0;
    // Its account's when it was last refused.
    int64_t whole_at = 0;
    // Whether all it was refused lately is invented.
    bool invented = false;
    int64_t last_refused = 0;
  };

  // How much a client was served lately, counting each space it invented lately and the one it
  // asks for if invented: the least served go first.
  [[nodiscard]] int64_t Standing(int64_t whole_at, bool invented) const;
  [[nodiscard]] bool SpendFromFrame(uint32_t client, int64_t whole_at, bool invented);

  int64_t frame_ = 0;
  int64_t spent_this_frame_ = 0;
  // Only the clients whose allowance is not whole: those that invented spaces lately.
  std::vector<Account> accounts_;
  // In the order the clients were first refused.
  std::vector<Waiting> waiting_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_COLOR_CONVERSION_ALLOWANCE_H_
