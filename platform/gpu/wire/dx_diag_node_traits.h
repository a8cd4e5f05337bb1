/*
 * Carries a tree of gpu::DxDiagNode over the wire, node by node: the getters lend out a node's two
 * maps by reference, and Read fills them again.
 */
#ifndef PLATFORM_GPU_WIRE_DX_DIAG_NODE_TRAITS_H_
#define PLATFORM_GPU_WIRE_DX_DIAG_NODE_TRAITS_H_

#include <map>
#include <string>

#include "platform/gpu/dx_diag_node.h"
#include "platform/gpu/wire/dx_diag_node.weft-shared.h"

namespace weft {

// Of a repeated name the first value or child is kept.
template <>
struct StructTraits<gpu::wire::DxDiagNodeDataView, gpu::DxDiagNode> {
  static const std::map<std::string, std::string>& values(const gpu::DxDiagNode& input) {
    return input.values;
  }
  static const std::map<std::string, gpu::DxDiagNode>& children(const gpu::DxDiagNode& input) {
    return input.children;
  }
  // A child is itself a gpu::DxDiagNode, so ReadChildren comes back here for the next level down.
  // If the values fail, the children are not read.
  static bool Read(gpu::wire::DxDiagNodeDataView data, gpu::DxDiagNode* output) {
    return data.ReadValues(&output->values) && data.ReadChildren(&output->children);
  }
};

}  // namespace weft

#endif  // PLATFORM_GPU_WIRE_DX_DIAG_NODE_TRAITS_H_
