/*
 * Checks that a constructor taking a pass key is open to the key's owner, even through
 * std::make_unique.
 */
#include "platform/base/types/pass_key.h"

#include <memory>
#include <type_traits>

#include "gtest/gtest.h"

namespace base {
namespace {

class Made {
 public:
  explicit Made(PassKey<class Maker>) {}
};

class Maker {
 public:
  static std::unique_ptr<Made> Create() { return std::make_unique<Made>(PassKey<Maker>()); }
};

static_assert(!std::is_default_constructible_v<PassKey<Maker>>);
// A key for another class is a different type.
static_assert(!std::is_constructible_v<Made, PassKey<Made>>);

TEST(PassKeyTest, OnlyTheKeyHolderConstructs) { EXPECT_NE(Maker::Create(), nullptr); }

}  // namespace
}  // namespace base
