/*
 * Offers no performance hints: whatever threads are named, callers get null.
 */
#include "loom/service/display/scheduling/hint_session.h"

namespace loom {

// static
std::unique_ptr<HintSessionFactory> HintSessionFactory::Create(base::flat_set<int32_t> thread_ids) {
  return nullptr;
}

}  // namespace loom
