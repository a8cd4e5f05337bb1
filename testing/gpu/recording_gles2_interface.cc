/*
 * Keeps the list of recorded calls and the table of scripted answers behind the generated GLES2
 * entry points. Each of those passes its name and scalar arguments to Record(), then, if it
 * returns a non-pointer value, takes it from Answer().
 */
#include "testing/gpu/recording_gles2_interface.h"

#include <utility>

namespace loom {

RecordingGLES2Interface::RecordingGLES2Interface() = default;
RecordingGLES2Interface::~RecordingGLES2Interface() = default;

std::vector<std::string> RecordingGLES2Interface::CallNames() const {
  std::vector<std::string> names;
  for (const Call& call : calls_) names.push_back(call.name);
  return names;
}

std::vector<RecordingGLES2Interface::Call> RecordingGLES2Interface::CallsNamed(
    std::string_view name) const {
  std::vector<Call> named;
  for (const Call& call : calls_) {
    if (call.name == name) named.push_back(call);
  }
  return named;
}

void RecordingGLES2Interface::Record(const char* name, std::vector<double> args) {
  // Skips only the record; the entry point still goes on to its answer.
  if (!recording_) return;
  calls_.push_back(Call{name, std::move(args)});
}

// Null means nothing was scripted, which lets a caller tell that from a scripted 0; Answer() turns
// both into 0.
const int64_t* RecordingGLES2Interface::FindAnswer(std::string_view name) const {
  auto it = answers_.find(name);
  return it == answers_.end() ? nullptr : &it->second;
}

int64_t RecordingGLES2Interface::Answer(std::string_view name) const {
  const int64_t* answer = FindAnswer(name);
  return answer ? *answer : 0;
}

}  // namespace loom
