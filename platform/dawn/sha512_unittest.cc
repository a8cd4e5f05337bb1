#include "platform/dawn/sha512.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dawn {
namespace {

// The published examples, the second two blocks long, each given whole and a byte at a time
// (pieces that never fill a block at once).
TEST(Sha512Test, DigestsThePublishedExamples) {
  struct Case {
    std::string message;
    const char* digest;
  } const kCases[] = {
      {"",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
       "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.message.data());
    Sha512 whole;
    whole.Update(bytes, c.message.size());
    EXPECT_EQ(whole.FinishHex(), c.digest);
    Sha512 pieces;
    for (size_t i = 0; i < c.message.size(); ++i) pieces.Update(bytes + i, 1);
    EXPECT_EQ(pieces.FinishHex(), c.digest);
  }
}

}  // namespace
}  // namespace dawn
