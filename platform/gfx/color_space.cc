/*
 * Makes custom colour spaces, classifies spaces for drawing, derives changed copies of them, and
 * prints, compares and orders them. Classification goes by the transfer function first and by the
 * primaries after it. Equality and ordering both look at the float parameters as bits, so that
 * they agree with each other when a space is part of a map key. The derived spaces are copies, and
 * the space they are asked of stays as it was.
 */
#include "platform/gfx/color_space.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <sstream>
#include <tuple>

namespace gfx {

namespace {

using PrimaryID = ColorSpace::PrimaryID;
using TransferID = ColorSpace::TransferID;
using MatrixID = ColorSpace::MatrixID;
using RangeID = ColorSpace::RangeID;

// Indexed by the id's value, so the names must stand in the enum's order. The assertion after the
// table catches a missing or extra name but not two that are swapped. The tables below follow the
// same rule.
constexpr const char* kPrimaryNames[] = {
    "INVALID",      "BT709",   "BT470M",    "BT470BG",           "SMPTE170M",
    "SMPTE240M",    "FILM",    "BT2020",    "SMPTEST428_1",      "SMPTEST431_2",
    "SMPTEST432_1", "XYZ_D50", "ADOBE_RGB", "APPLE_GENERIC_RGB", "WIDE_GAMUT_COLOR_SPIN",
    "CUSTOM"};
static_assert(std::size(kPrimaryNames) == static_cast<size_t>(PrimaryID::kMaxValue) + 1);

constexpr const char* kTransferNames[] = {
    "INVALID",   "BT709",      "BT709_APPLE",  "GAMMA18",      "GAMMA22",
    "GAMMA24",   "GAMMA28",    "SMPTE170M",    "SMPTE240M",    "LINEAR",
    "LOG",       "LOG_SQRT",   "IEC61966_2_4", "BT1361_ECG",   "SRGB",
    "BT2020_10", "BT2020_12",  "PQ",           "SMPTEST428_1", "HLG",
    "SRGB_HDR",  "LINEAR_HDR", "CUSTOM",       "CUSTOM_HDR",   "PIECEWISE_HDR"};
static_assert(std::size(kTransferNames) == static_cast<size_t>(TransferID::kMaxValue) + 1);

constexpr const char* kMatrixNames[] = {"INVALID",    "RGB",       "BT709",     "FCC",
                                        "BT470BG",    "SMPTE170M", "SMPTE240M", "YCOCG",
                                        "BT2020_NCL", "BT2020_CL", "YDZDX",     "GBR"};
static_assert(std::size(kMatrixNames) == static_cast<size_t>(MatrixID::kMaxValue) + 1);

constexpr const char* kRangeNames[] = {"INVALID", "LIMITED", "FULL", "DERIVED"};
static_assert(std::size(kRangeNames) == static_cast<size_t>(RangeID::kMaxValue) + 1);

// Out-of-range ids can only come from a bad cast; they print as their number.
template <typename Id, size_t N>
void PrintId(std::ostream& out, Id id, const char* const (&names)[N]) {
  // A size_t prints as digits whatever type the enum rests on.
  size_t index = static_cast<size_t>(id);
  if (index < N)
    out << names[index];
  else
    out << index;
}

// Streams print six significant digits by default, so two spaces that differ in their last bits
// can print alike; the text is no substitute for operator==.
template <size_t N>
void PrintValues(std::ostream& out, const std::array<float, N>& values) {
  out << "[";
  for (size_t i = 0; i < N; ++i) out << (i ? ", " : "") << values[i];
  out << "]";
}

// As integers even NaNs have a place in the order, which floats would not give. The order is not
// numeric: the sign bit is the highest, so -1 sorts after 1, and 0 and -0 are different.
template <size_t N>
std::array<uint32_t, N> Bits(const std::array<float, N>& values) {
  std::array<uint32_t, N> bits;
  for (size_t i = 0; i < N; ++i) bits[i] = std::bit_cast<uint32_t>(values[i]);
  return bits;
}

// Has to cover the same fields as operator==, or two spaces could be unequal with neither less
// than the other, and a map would take them for one key. The parameters count even when the ids
// are not custom.
auto Key(const ColorSpace& c) {
  return std::make_tuple(c.primaries(), c.transfer(), c.matrix(), c.range(),
                         Bits(c.custom_primary_matrix()), Bits(c.transfer_params()));
}

bool HasCustomTransfer(TransferID transfer) {
  return transfer == TransferID::kCustom || transfer == TransferID::kCustomHDR ||
         transfer == TransferID::kPiecewiseHDR;
}

}  // namespace

ColorSpace ColorSpace::CreateCustom(const PrimaryMatrix& to_xyz_d50,
                                    const TransferParams& transfer) {
  return ColorSpace(PrimaryID::kCustom, TransferID::kCustom, MatrixID::kRGB, RangeID::kFull,
                    to_xyz_d50, transfer);
}

ColorSpace ColorSpace::CreateCustom(const PrimaryMatrix& to_xyz_d50, TransferID transfer) {
  // The parameters go in as zeros, so two spaces made from the same matrix and id compare equal.
  return ColorSpace(PrimaryID::kCustom, transfer, MatrixID::kRGB, RangeID::kFull, to_xyz_d50, {});
}

bool ColorSpace::IsValid() const {
  return primaries_ != PrimaryID::kInvalid && transfer_ != TransferID::kInvalid &&
         matrix_ != MatrixID::kInvalid && range_ != RangeID::kInvalid;
}

bool ColorSpace::IsHDR() const {
  // The primaries play no part: BT.2020 with the BT.709 curve is not HDR.
  switch (transfer_) {
    case TransferID::kPQ:
    case TransferID::kHLG:
    case TransferID::kSRGBHDR:
    case TransferID::kLinearHDR:
    case TransferID::kCustomHDR:
    case TransferID::kPiecewiseHDR:
      return true;
    default:
      return false;
  }
}

bool ColorSpace::IsSuitableForBlending() const {
  // Refuses just these two curves; the other HDR transfers pass, and so does an invalid one.
  return transfer_ != TransferID::kPQ && transfer_ != TransferID::kHLG;
}

ContentColorUsage ColorSpace::GetContentColorUsage() const {
  // Comes before the primaries, so PQ content with BT.709 primaries is still kHDR.
  if (IsHDR()) return ContentColorUsage::kHDR;
  switch (primaries_) {
    case PrimaryID::kInvalid:
    case PrimaryID::kBT709:
    case PrimaryID::kBT470M:
    case PrimaryID::kBT470BG:
    case PrimaryID::kSMPTE170M:
    case PrimaryID::kSMPTE240M:
    case PrimaryID::kAppleGenericRGB:
      return ContentColorUsage::kSRGB;
    // Custom primaries land here whatever their matrix holds, even one equal to that of sRGB.
    default:
      return ContentColorUsage::kWideColorGamut;
  }
}

ColorSpace ColorSpace::GetAsFullRangeRGB() const {
  // Without this, a space that is invalid only in its matrix or range would come out valid, since
  // both are overwritten below.
  if (!IsValid()) return *this;
  ColorSpace result = *this;
  result.matrix_ = MatrixID::kRGB;
  result.range_ = RangeID::kFull;
  return result;
}

ColorSpace ColorSpace::GetWithSDRWhiteLevel(float sdr_white_level) const {
  // Only a linear HDR space is rescaled. The other tests keep NaN, infinity, zero and negative
  // levels out of the division below.
  if (transfer_ != TransferID::kLinearHDR || !std::isfinite(sdr_white_level) ||
      sdr_white_level <= 0.f) {
    return *this;
  }
  // A level equal to kSCRGBWhiteLevel gives 1, and one twice as high gives 0.5.
  const float scale = kSCRGBWhiteLevel / sdr_white_level;
  ColorSpace result = *this;
  // The space stays HDR but is no longer kLinearHDR, so a second call returns it unchanged; to
  // apply another level, start again from the linear space.
  result.transfer_ = TransferID::kCustomHDR;
  result.transfer_params_ = {1.f, scale, 0.f, scale, 0.f, 0.f, 0.f};
  return result;
}

std::string ColorSpace::ToString() const {
  std::ostringstream out;
  out << "{primaries:";
  PrintId(out, primaries_, kPrimaryNames);
  if (primaries_ == PrimaryID::kCustom) {
    out << " ";
    PrintValues(out, custom_primary_matrix_);
  }
  out << ", transfer:";
  PrintId(out, transfer_, kTransferNames);
  // Parameters are printed only for ids that use them, though operator== compares them for any id.
  if (HasCustomTransfer(transfer_)) {
    out << " ";
    PrintValues(out, transfer_params_);
  }
  out << ", matrix:";
  PrintId(out, matrix_, kMatrixNames);
  out << ", range:";
  PrintId(out, range_, kRangeNames);
  out << "}";
  return out.str();
}

// Compared for every draw: the enums first, then the parameters bit for bit, without copies.
bool operator==(const ColorSpace& a, const ColorSpace& b) {
  // memcmp keeps a space with a NaN parameter equal to itself, which comparing floats would not.
  return a.primaries() == b.primaries() && a.transfer() == b.transfer() &&
         a.matrix() == b.matrix() && a.range() == b.range() &&
         std::memcmp(a.custom_primary_matrix().data(), b.custom_primary_matrix().data(),
                     sizeof(ColorSpace::PrimaryMatrix)) == 0 &&
         std::memcmp(a.transfer_params().data(), b.transfer_params().data(),
                     sizeof(ColorSpace::TransferParams)) == 0;
}

bool operator<(const ColorSpace& a, const ColorSpace& b) { return Key(a) < Key(b); }

}  // namespace gfx
