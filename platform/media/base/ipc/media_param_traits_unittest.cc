/*
 * Checks that a pixel format survives a round trip through raw payload bytes, and that bad or
 * missing values are refused.
 */
#include "platform/media/base/ipc/media_param_traits.h"

#include <gtest/gtest.h>

#include <cstring>

namespace media {
namespace {

TEST(MediaParamTraitsTest, PixelFormatFitsFourBytesAndRefusesUnknownValues) {
  base::Pickle pickle;
  IPC::ParamTraits<VideoPixelFormat>::Write(&pickle, PIXEL_FORMAT_NV12);
  // ParamTraits writes one int and nothing else, so the payload must not outgrow four bytes.
  ASSERT_LE(pickle.payload_size(), sizeof(int32_t));
  const base::Pickle received =
      base::Pickle::WithPayload({pickle.payload(), pickle.payload_size()});
  base::PickleIterator iterator(received);
  VideoPixelFormat format = PIXEL_FORMAT_UNKNOWN;
  ASSERT_TRUE(IPC::ParamTraits<VideoPixelFormat>::Read(&iterator, &format));
  EXPECT_EQ(format, PIXEL_FORMAT_NV12);

  // Each value is a complete int, so ReadInt has its four bytes and the refusal comes from the
  // format check.
  for (int32_t bad : {8, 9, 12, -1, 1 << 30}) {
    uint8_t bytes[4];
    std::memcpy(bytes, &bad, 4);
    const base::Pickle other = base::Pickle::WithPayload(bytes);
    base::PickleIterator other_iterator(other);
    EXPECT_FALSE(IPC::ParamTraits<VideoPixelFormat>::Read(&other_iterator, &format)) << bad;
  }
  const base::Pickle short_pickle = base::Pickle::WithPayload({});
  base::PickleIterator short_iterator(short_pickle);
  EXPECT_FALSE(IPC::ParamTraits<VideoPixelFormat>::Read(&short_iterator, &format));
}

}  // namespace
}  // namespace media
