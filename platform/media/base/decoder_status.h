#ifndef PLATFORM_MEDIA_BASE_DECODER_STATUS_H_
#define PLATFORM_MEDIA_BASE_DECODER_STATUS_H_

#include <cstdint>
#include <string>
#include <utility>

namespace media {

// The outcome of a decoder operation: a code of the group "DecoderStatus" and a message.
class DecoderStatus {
 public:
  enum class Codes : uint16_t {
    kOk = 0,
    kFailed = 1,
    // A reset dropped the request.
    kAborted = 2,
    kFailedToCreateDecoder = 205,
  };
  static constexpr char kGroup[] = "DecoderStatus";

  DecoderStatus(Codes code = Codes::kOk, std::string message = std::string())
      : code_(code), message_(std::move(message)) {}

  bool is_ok() const { return code_ == Codes::kOk; }
  Codes code() const { return code_; }
  const std::string& message() const { return message_; }
  static const char* group() { return kGroup; }

  friend bool operator==(const DecoderStatus&, const DecoderStatus&) = default;

 private:
  Codes code_;
  std::string message_;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_DECODER_STATUS_H_
