/*
 * Passes the debug stream's documents into the tool's pipe without copying them, and takes the
 * answer on connection from the pipe itself.
 */
#include "loom/service/debugger/loom_debug_output_remote.h"

#include <utility>

namespace loom {

LoomDebugOutputRemote::LoomDebugOutputRemote(weft::PendingRemote<wire::LoomDebugOutput> tool)
    : tool_(std::move(tool)) {}

LoomDebugOutputRemote::~LoomDebugOutputRemote() = default;

void LoomDebugOutputRemote::LogFrame(base::Value frame_data) {
  tool_->LogFrame(std::move(frame_data));
}

bool LoomDebugOutputRemote::is_connected() const { return tool_.is_connected(); }

}  // namespace loom
