// Extensible enums as the generator builds them: any value validates, unknown ones read as the
// enum's default, while plain enums beside them still refuse unknown values.

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/wire_writer.h"
#include "platform/weft/validation_errors.h"

namespace weft {
namespace {

using toy::wire::Color;
using toy::wire::Mood;
using toy::wire::Weather;
using toy::wire::WeatherDataView;

// Weather (24 bytes: mood at 8, sky at 12, forecast pointer at 16) with a forecast array.
Message WeatherMessage(int32_t mood, const std::vector<int32_t>& forecast, int32_t sky) {
  test::WireWriter w;
  w.Alloc(24);
  w.StructHeader(0, 24);
  // The cast keeps the bits, so -1 goes out as 0xFFFFFFFF.
  w.U32(8, static_cast<uint32_t>(mood));
  w.U32(12, static_cast<uint32_t>(sky));
  // The array is an 8-byte header and 4 bytes per element: {1, 2} takes 16 bytes, and an empty
  // forecast is still a present array of 8 bytes, not a null pointer.
  const size_t array = w.Alloc(8 + 4 * forecast.size());
  w.ArrayHeader(array, static_cast<uint32_t>(8 + 4 * forecast.size()),
                static_cast<uint32_t>(forecast.size()));
  for (size_t i = 0; i < forecast.size(); ++i)
    w.U32(array + 8 + 4 * i, static_cast<uint32_t>(forecast[i]));
  w.Pointer(16, array);
  return w.ToMessage(1, 0);
}

TEST(ExtensibleEnumTest, UnknownValuesValidateAndReadAsTheDefault) {
  struct Case {
    int32_t mood;
    std::vector<int32_t> forecast;
    Mood read_mood;
    std::vector<Mood> read_forecast;
  };
  // On the wire 0, 1 and 2 are known moods, 2 being kUnknown itself, so {1, 2} reads without any
  // replacement. 3, 7, -1 and -5 have no name and turn into kUnknown, in the field and in array
  // elements alike.
  for (const Case& c : {
           Case{0, {1, 2}, Mood::kCalm, {Mood::kCheerful, Mood::kUnknown}},
           Case{1, {}, Mood::kCheerful, {}},
           Case{3, {7, 0}, Mood::kUnknown, {Mood::kUnknown, Mood::kCalm}},
           Case{-1, {-5}, Mood::kUnknown, {Mood::kUnknown}},
       }) {
    SCOPED_TRACE(c.mood);
    Message message = WeatherMessage(c.mood, c.forecast, 2);
    Weather weather;
    ASSERT_TRUE(test::ValidateAndRead<WeatherDataView>(message, &weather));
    EXPECT_EQ(weather.mood, c.read_mood);
    EXPECT_EQ(weather.forecast, c.read_forecast);
    EXPECT_EQ(weather.sky, Color::kBlue);
  }
}

TEST(ExtensibleEnumTest, PlainEnumBesideItStillRefusesUnknownValues) {
  // Mood and forecast get 9, which the extensible enum accepts, so the error can only come from
  // the 3 in sky.
  Message message = WeatherMessage(9, {9}, 3);
  EXPECT_EQ(test::ValidateStruct<WeatherDataView>(message),
            internal::ValidationError::kUnknownEnumValue);
}

TEST(ExtensibleEnumTest, KnownValuesAreWrittenAsThemselves) {
  Message message =
      test::WriteStruct<WeatherDataView>(Weather(Mood::kUnknown, {Mood::kCheerful}, Color::kRed));
  Weather weather;
  ASSERT_TRUE(test::ValidateAndRead<WeatherDataView>(message, &weather));
  EXPECT_EQ(weather, Weather(Mood::kUnknown, {Mood::kCheerful}, Color::kRed));
  // Reading back alone would not catch a wrong number, since an unnamed mood also reads as
  // kUnknown; the raw byte at mood's offset 8 shows that 2 was written.
  EXPECT_EQ(test::PayloadBytes(message)[8], 2);
}

}  // namespace
}  // namespace weft
