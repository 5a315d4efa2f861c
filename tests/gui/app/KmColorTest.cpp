/*
 * Checks that a default colour is opaque black, and that packing into 32-bit ARGB and unpacking
 * again keeps every channel in its own byte.
 */
#include "gui/app/KmColor.h"

#include <gtest/gtest.h>

TEST(KmColorTest, DefaultIsOpaqueBlack)
{
    const KmColor color;
    EXPECT_EQ(color.red(), 0);
    EXPECT_EQ(color.green(), 0);
    EXPECT_EQ(color.blue(), 0);
    EXPECT_EQ(color.alpha(), 255);
}

TEST(KmColorTest, ArgbPutsAlphaHighAndBlueLow)
{
    EXPECT_EQ(KmColor(0x12, 0x34, 0x56, 0x78).argb(), 0x78123456u);
    EXPECT_EQ(KmColor(255, 0, 0).argb(), 0xffff0000u);
    const KmColor back = KmColor::fromArgb(0x80a0b0c0u);
    EXPECT_EQ(back, KmColor(0xa0, 0xb0, 0xc0, 0x80));
}
