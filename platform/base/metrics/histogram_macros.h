/*
 * Records samples through a function-local static pointer, one for each place a macro is expanded.
 * The first execution runs the factory call, under the language's thread-safe static
 * initialization; later ones skip it and go straight to the add call. Name, bounds and bucket
 * count are thus evaluated on the first pass only, while the sample is evaluated on each pass. The
 * other recording macros all expand to INTERNAL_HISTOGRAM_ADD, whose do-while wrapper makes a use
 * behave as a single statement.
 */
#ifndef PLATFORM_BASE_METRICS_HISTOGRAM_MACROS_H_
#define PLATFORM_BASE_METRICS_HISTOGRAM_MACROS_H_

#include <type_traits>

#include "platform/base/metrics/histogram.h"
#include "platform/base/metrics/histogram_base.h"
#include "platform/base/time/time.h"

// Histograms with fixed names: each call site gets its histogram once and keeps it, so a name
// must not change between calls from one site (use histogram_functions.h for run-time names).
// All are flagged for upload. Bounds and bucket counts follow histogram_functions.h.

#define INTERNAL_HISTOGRAM_ADD(factory_call, add_call)                       \
  do {                                                                       \
    static ::base::HistogramBase* const internal_histogram = (factory_call); \
    internal_histogram->add_call;                                            \
  } while (false)

// Names are qualified from the global namespace because the macros expand in the caller's scope,
// which may be outside base.
#define INTERNAL_UMA_FLAG ::base::HistogramBase::kUmaTargetedHistogramFlag

#define UMA_HISTOGRAM_BOOLEAN(name, sample)                                             \
  INTERNAL_HISTOGRAM_ADD(::base::BooleanHistogram::FactoryGet(name, INTERNAL_UMA_FLAG), \
                         AddBoolean(sample))

// The first pass evaluates exclusive_max twice, so it should have no side effects. The casts let
// enumerators, scoped ones included, serve as sample and limit.
#define UMA_HISTOGRAM_EXACT_LINEAR(name, sample, exclusive_max)                          \
  INTERNAL_HISTOGRAM_ADD(::base::LinearHistogram::FactoryGet(                            \
                             name, 1, static_cast<int>(exclusive_max),                   \
                             static_cast<size_t>(exclusive_max) + 1, INTERNAL_UMA_FLAG), \
                         Add(static_cast<int>(sample)))

// 101 gives 100 a bucket of its own and sends larger values to the overflow.
#define UMA_HISTOGRAM_PERCENTAGE(name, percent) UMA_HISTOGRAM_EXACT_LINEAR(name, percent, 101)

// UMA_HISTOGRAM_ENUMERATION(name, sample, exclusive_max), or (name, sample) for an enum type
// with a kMaxValue.
#define INTERNAL_UMA_ENUMERATION_2(name, sample) \
  UMA_HISTOGRAM_EXACT_LINEAR(                    \
      name, sample, static_cast<int>(std::remove_cvref_t<decltype(sample)>::kMaxValue) + 1)
#define INTERNAL_UMA_ENUMERATION_3(name, sample, exclusive_max) \
  UMA_HISTOGRAM_EXACT_LINEAR(name, sample, exclusive_max)
// Expands to its fourth argument, which lets the number of arguments in front decide which macro
// name is picked.
#define INTERNAL_UMA_ENUMERATION_PICK(_1, _2, _3, macro, ...) macro
// With (name, sample) the fourth argument is INTERNAL_UMA_ENUMERATION_2; a third argument pushes
// the list along by one, so INTERNAL_UMA_ENUMERATION_3 comes fourth. The trailing word keeps the
// variadic part from being empty in the two-argument case. The chosen macro is then applied to the
// original arguments.
#define UMA_HISTOGRAM_ENUMERATION(...)                                   \
  INTERNAL_UMA_ENUMERATION_PICK(__VA_ARGS__, INTERNAL_UMA_ENUMERATION_3, \
                                INTERNAL_UMA_ENUMERATION_2, unused)      \
  (__VA_ARGS__)

// The sample is converted to int before AddCount clamps it, so it has to fit an int.
#define UMA_HISTOGRAM_CUSTOM_COUNTS(name, sample, min, max, bucket_count)             \
  INTERNAL_HISTOGRAM_ADD(                                                             \
      ::base::Histogram::FactoryGet(name, min, max, bucket_count, INTERNAL_UMA_FLAG), \
      Add(static_cast<int>(sample)))
#define UMA_HISTOGRAM_COUNTS_100(name, sample) UMA_HISTOGRAM_CUSTOM_COUNTS(name, sample, 1, 100, 50)
#define UMA_HISTOGRAM_COUNTS_1000(name, sample) \
  UMA_HISTOGRAM_CUSTOM_COUNTS(name, sample, 1, 1000, 50)
#define UMA_HISTOGRAM_COUNTS_10000(name, sample) \
  UMA_HISTOGRAM_CUSTOM_COUNTS(name, sample, 1, 10000, 50)
#define UMA_HISTOGRAM_COUNTS_100000(name, sample) \
  UMA_HISTOGRAM_CUSTOM_COUNTS(name, sample, 1, 100000, 50)
// The bucket count stays at 50 as the range grows, so wider presets have coarser buckets.
#define UMA_HISTOGRAM_COUNTS_1M(name, sample) \
  UMA_HISTOGRAM_CUSTOM_COUNTS(name, sample, 1, 1000000, 50)
#define UMA_HISTOGRAM_COUNTS_10M(name, sample) \
  UMA_HISTOGRAM_CUSTOM_COUNTS(name, sample, 1, 10000000, 50)

// The bounds are TimeDelta values, converted to milliseconds by the factory; the add call converts
// the sample to the same unit.
#define UMA_HISTOGRAM_CUSTOM_TIMES(name, sample, min, max, bucket_count)                  \
  INTERNAL_HISTOGRAM_ADD(                                                                 \
      ::base::Histogram::FactoryTimeGet(name, min, max, bucket_count, INTERNAL_UMA_FLAG), \
      AddTimeMillisecondsGranularity(sample))
#define UMA_HISTOGRAM_TIMES(name, sample) \
  UMA_HISTOGRAM_CUSTOM_TIMES(name, sample, ::base::Milliseconds(1), ::base::Seconds(10), 50)
// The bounds become 10 and 180,000 ms.
#define UMA_HISTOGRAM_MEDIUM_TIMES(name, sample) \
  UMA_HISTOGRAM_CUSTOM_TIMES(name, sample, ::base::Milliseconds(10), ::base::Seconds(180), 50)
#define UMA_HISTOGRAM_LONG_TIMES(name, sample) \
  UMA_HISTOGRAM_CUSTOM_TIMES(name, sample, ::base::Milliseconds(1), ::base::Seconds(3600), 50)

// Pairs the microsecond factory with the microsecond add call; mixing it with the millisecond one
// would put samples off by a factor of 1000.
#define UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES(name, sample, min, max, bucket_count) \
  INTERNAL_HISTOGRAM_ADD(::base::Histogram::FactoryMicrosecondsTimeGet(               \
                             name, min, max, bucket_count, INTERNAL_UMA_FLAG),        \
                         AddTimeMicrosecondsGranularity(sample))

#endif  // PLATFORM_BASE_METRICS_HISTOGRAM_MACROS_H_
