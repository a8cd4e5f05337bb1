#ifndef TESTING_GPU_RECORDING_GLES2_INTERFACE_H_
#define TESTING_GPU_RECORDING_GLES2_INTERFACE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/gpu/command_buffer/client/gles2_entry_points.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/recorded_gl_call.h"

namespace loom {

// A GLES2 interface that records its calls instead of drawing, for call-sequence tests. Every
// call keeps its scalar arguments in order (pointers and references are left out); a call that
// returns a value gives the answer a test scripted for it, else 0 (null for a pointer). Fakes
// that answer more derive from it.
class RecordingGLES2Interface : public gpu::gles2::GLES2Interface {
 public:
  using Call = gpu::gles2::RecordedGLCall;

  RecordingGLES2Interface();
  ~RecordingGLES2Interface() override;

  const std::vector<Call>& calls() const { return calls_; }
  // The names of the calls made, in order.
  std::vector<std::string> CallNames() const;
  // The calls named `name`, in order.
  std::vector<Call> CallsNamed(std::string_view name) const;
  void ClearCalls() { calls_.clear(); }
  // Off, calls are still answered but no longer kept: for measuring what calls them.
  void set_recording(bool recording) { recording_ = recording; }

  // Scripts the value that calls named `name` return from now on.
  void SetAnswer(std::string_view name, int64_t value) { answers_[std::string(name)] = value; }

#define LOOM_GLES2_RECORDED(R, name, params, args, egl, state) \
  R name params override { return Recorded<R>(#name LOOM_GLES2_RECORDED_ARGUMENTS args); }
#define LOOM_GLES2_RECORDED_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
  LOOM_GLES2_ENTRY_POINTS(LOOM_GLES2_RECORDED)
#undef LOOM_GLES2_RECORDED_ARGUMENTS
#undef LOOM_GLES2_RECORDED

 protected:
  void Record(const char* name, std::vector<double> args);
  // The scripted answer for `name`, if any.
  const int64_t* FindAnswer(std::string_view name) const;
  int64_t Answer(std::string_view name) const;

 private:
  template <typename R, typename... Args>
  R Recorded(const char* name, const Args&... args) {
    std::vector<double> scalars;
    (
        [&] {
          if constexpr (std::is_arithmetic_v<Args> || std::is_enum_v<Args>)
            scalars.push_back(static_cast<double>(args));
        }(),
        ...);
    Record(name, std::move(scalars));
    if constexpr (std::is_pointer_v<R>) {
      return nullptr;
    } else if constexpr (!std::is_void_v<R>) {
      return static_cast<R>(Answer(name));
    }
  }

  std::vector<Call> calls_;
  bool recording_ = true;
  std::map<std::string, int64_t, std::less<>> answers_;
};

}  // namespace loom

#endif  // TESTING_GPU_RECORDING_GLES2_INTERFACE_H_
