#ifndef PLATFORM_GPU_DX_DIAG_NODE_H_
#define PLATFORM_GPU_DX_DIAG_NODE_H_

#include <map>
#include <string>

namespace gpu {

// One container of the DirectX diagnostics tree: its named values and its named children.
struct DxDiagNode {
  std::map<std::string, std::string> values;
  std::map<std::string, DxDiagNode> children;

  bool IsEmpty() const { return values.empty() && children.empty(); }

  friend bool operator==(const DxDiagNode&, const DxDiagNode&) = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_DX_DIAG_NODE_H_
