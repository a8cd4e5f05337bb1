/*
 * Checks that a resource is found by name and type, that its bytes reach a file in bounded chunks,
 * and that a failure while loading, creating, writing or closing is answered with false. The tests
 * register resources on a FakePlatform, build a short-lived ResourceBlob over it and then look at
 * the fake's files, its recorded write sizes and its count of open file handles.
 */
#include "installer/resource_blob.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "installer/testing/fake_platform.h"

namespace tarnbrook {
namespace {

constexpr ModuleHandle kBlobModule = nullptr;

TEST(ResourceBlobTest, LocatesByNameAndType) {
  FakePlatform platform;
  platform.AddResource(u"B7", u"LUMIVA.PACKED.7Z", "archive");
  platform.AddResource(u"B7", uint16_t{7}, "numbered");
  EXPECT_TRUE(ResourceBlob(platform, kBlobModule, u"lumiva.packed.7z", u"B7").valid());
  EXPECT_EQ(7u, ResourceBlob(platform, kBlobModule, u"LUMIVA.PACKED.7Z", u"B7").size());
  EXPECT_FALSE(ResourceBlob(platform, kBlobModule, u"LUMIVA.PACKED.7Z", u"BL").valid());
  EXPECT_EQ(0u, ResourceBlob(platform, kBlobModule, u"missing", u"B7").size());
  // A small integer cast to a pointer stands for a numeric resource name, as in the Windows
  // resource functions, so it must not be read as a string.
  const auto* id7 = reinterpret_cast<const char16_t*>(uintptr_t{7});
  EXPECT_EQ(8u, ResourceBlob(platform, kBlobModule, id7, u"B7").size());
}

TEST(ResourceBlobTest, WritesInChunksOfEightMebibytes) {
  FakePlatform platform;
  // Two full chunks and 5 bytes more, so the last write has to be shorter than the others.
  const std::string data(0x800000 * 2 + 5, 'x');
  platform.AddResource(u"BN", u"big.dll", data);
  EXPECT_TRUE(
      ResourceBlob(platform, kBlobModule, u"big.dll", u"BN").WriteToFile(u"C:\\Temp\\big.dll"));
  EXPECT_THAT(platform.write_chunks(), testing::ElementsAre(0x800000u, 0x800000u, 5u));
  EXPECT_EQ(data, platform.Find(u"C:\\Temp\\big.dll")->contents);
  EXPECT_EQ(0, platform.open_files());
}

TEST(ResourceBlobTest, EmptyResourceGivesEmptyFile) {
  FakePlatform platform;
  platform.AddResource(u"BN", u"empty.dll", "");
  EXPECT_TRUE(ResourceBlob(platform, kBlobModule, u"empty.dll", u"BN").WriteToFile(u"C:\\Temp\\e"));
  ASSERT_TRUE(platform.Exists(u"C:\\Temp\\e"));
  // With zero bytes the file is created but no write call is made.
  EXPECT_TRUE(platform.write_chunks().empty());
}

TEST(ResourceBlobTest, FailuresAnswerFalse) {
  // The write case allows 2 bytes for the 3 of "abc"; the fake refuses such a write whole, so an
  // empty file stays behind.
  struct Case {
    const char* name;
    void (*setup)(FakePlatform&);
    bool file_left;
  } const kCases[] = {
      {"load", [](FakePlatform& p) { p.resource_load_fails = true; }, false},
      {"create", [](FakePlatform& p) { p.file_create_fails = true; }, false},
      {"write", [](FakePlatform& p) { p.write_budget = 2; }, true},
      {"close", [](FakePlatform& p) { p.close_fails = true; }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.AddResource(u"B7", u"a", "abc");
    c.setup(platform);
    EXPECT_FALSE(ResourceBlob(platform, kBlobModule, u"a", u"B7").WriteToFile(u"C:\\Temp\\a"));
    EXPECT_EQ(c.file_left, platform.Exists(u"C:\\Temp\\a"));
    EXPECT_EQ(0, platform.open_files());
  }
  // With no resource registered, the failure must come before a file is created.
  FakePlatform platform;
  EXPECT_FALSE(ResourceBlob(platform, kBlobModule, u"a", u"B7").WriteToFile(u"C:\\Temp\\a"));
  EXPECT_FALSE(platform.Exists(u"C:\\Temp\\a"));
}

}  // namespace
}  // namespace tarnbrook
