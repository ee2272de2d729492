// The built stub, which caskerel puts in front of every package, carries its own size as
// PACKAGE_OFFSET, so a package appended with plain concatenation is found.
#include <gtest/gtest.h>

#include "install/installer_state.h"
#include "package/stub_image.h"
#include "tests/support/installer_file.h"
#include "tests/support/stub_state.h"
#include "tests/support/test_package.h"
#include "tests/unit/cli_support.h"
#include "tests/unit/test_support.h"

namespace {

class BuiltStubTest : public testing::Test {
protected:
    void SetUp() override { stub = read_file(stub_path()); }
    void TearDown() override { reset_installer(); }

    std::string stub;
    TempDir dir;
};

TEST_F(BuiltStubTest, PackageOffsetIsTheFileSize) {
    FILE* file = fopen(stub_path().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::optional<StubImage> image = read_stub_image(file);
    fclose(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->package_offset, stub.size());
}

TEST_F(BuiltStubTest, ConcatenatedPackageIsFound) {
    write_installer(dir / "package", {}, package(orbit_header()));
    write_file(dir / "setup.exe", stub + read_file(dir / "package"));

    FILE* file = fopen((dir / "setup.exe").c_str(), "rb");
    std::optional<StubImage> image = read_stub_image(file);
    fclose(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(open_installer((dir / "setup.exe").c_str(), image->package_offset), PACKAGE_OPENED);
    EXPECT_STREQ(installer.head.header.product_name, "Orbit");
}

}  // namespace
