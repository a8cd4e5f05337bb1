/*
 * Compares the context's state with the snapshot taken when it was made, once at each end of a
 * test. The constructor blames an earlier user, so it only prints to stderr; the destructor blames
 * the running test and fails it. Both make the context current first and put the state back if it
 * differs. A null snapshot turns the whole check off.
 */
#include "testing/gl/shared_gl_state_check.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gl/gl_bindings.h"
#include "testing/gl/shared_gl_context.h"

namespace gl {
namespace {

// Each glGetError() call returns one recorded error and clears it, so the loop goes on until
// GL_NO_ERROR or until eight are kept.
std::vector<GLenum> UnreadErrors() {
  std::vector<GLenum> errors;
  // Bounded: a lost context reports its loss on every call.
  for (GLenum error = glGetError(); error != GL_NO_ERROR && errors.size() < 8;
       error = glGetError()) {
    errors.push_back(error);
  }
  return errors;
}

// Each entry starts with its own line break, so the text can follow a colon directly, and an empty
// list adds nothing.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

}  // namespace

SharedGLStateCheck::SharedGLStateCheck()
    : SharedGLStateCheck([] { return SharedGLContext::Get()->MakeCurrent(); },
                         SharedGLContext::Get() ? &SharedGLContext::Get()->made_state() : nullptr) {
}

SharedGLStateCheck::SharedGLStateCheck(std::function<bool()> make_current,
                                       const GLStateSnapshot* made_state)
    : make_current_(std::move(make_current)), made_state_(made_state) {
  if (!MakeCurrent()) return;
  // Read before Capture(), so that the errors counted are those raised before this check began its
  // own queries.
  const std::vector<GLenum> errors = UnreadErrors();
  const std::vector<std::string> left = GLStateSnapshot::Capture().ChangesSince(*made_state_);
  if (errors.empty() && left.empty()) return;
  std::cerr << "A user of the shared GL context without this check left " << errors.size()
            << " GL errors unread and " << left.size()
            << " pieces of state changed, put back now:" << Lines(left) << "\n";
  made_state_->Restore();
}

SharedGLStateCheck::~SharedGLStateCheck() {
  if (!MakeCurrent()) return;
  for (GLenum error : UnreadErrors()) {
    // Printed in hex to match the GL headers: GL_INVALID_ENUM, 1280, reads 0x500.
    ADD_FAILURE() << "the test left GL error 0x" << std::hex << error << " unread";
  }
  const std::vector<std::string> left = GLStateSnapshot::Capture().ChangesSince(*made_state_);
  if (left.empty()) return;
  ADD_FAILURE() << "the test left the shared GL context changed:" << Lines(left);
  made_state_->Restore();
}

void SharedGLStateCheck::RestoreState() {
  if (MakeCurrent()) made_state_->Restore();
}

void SharedGLStateCheck::RestoreTargetState() {
  if (MakeCurrent()) made_state_->RestoreTargetState();
}

bool SharedGLStateCheck::MakeCurrent() {
  // Must come before the call below: without a shared context the default constructor's
  // make_current_ would dereference a null Get().
  if (!made_state_) return false;
  if (make_current_()) return true;
  ADD_FAILURE() << "the shared GL context could not be made current on this thread: a test "
                   "left it current on another";
  return false;
}

}  // namespace gl
