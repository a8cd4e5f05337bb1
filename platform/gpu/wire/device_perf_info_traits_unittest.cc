#include "platform/gpu/wire/device_perf_info_traits.h"

#include <cstdint>

#include "gtest/gtest.h"
#include "platform/gpu/wire/device_perf_info.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace gpu {
namespace {

// DevicePerfInfo (32 bytes): physical memory, disk space, hardware concurrency and commit limit
// as uint32 at 8, 12, 16 and 20, the Direct3D 11 feature level at 24, the discrete-GPU bit 0 of
// 28.
TEST(DevicePerfInfoTraitsTest, BytesBothWays) {
  weft::test::WireWriter w;
  w.Alloc(32);
  w.StructHeader(0, 32);
  w.U32(8, 16384);
  w.U32(12, 512000);
  w.U32(16, 8);
  w.U32(20, 32768);
  w.U32(24, 0xb100);
  w.U8(28, 1);
  DevicePerfInfo info;
  info.total_physical_memory_mb = 16384;
  info.total_disk_space_mb = 512000;
  info.hardware_concurrency = 8;
  info.system_commit_limit_mb = 32768;
  info.d3d11_feature_level = 0xb100;
  info.has_discrete_gpu = true;

  weft::Message written = weft::test::WriteStruct<wire::DevicePerfInfoDataView>(info);
  EXPECT_EQ(weft::test::PayloadBytes(written), w.payload());
  weft::Message message = w.ToMessage(1, 0);
  DevicePerfInfo read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::DevicePerfInfoDataView>(message, &read));
  EXPECT_EQ(read, info);
}

}  // namespace
}  // namespace gpu
