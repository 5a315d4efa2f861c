#include "gui/app/KmImage.h"

#include "tests/support/PaintTestSupport.h"
#include "gui/app/KmImageCache.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmResourceLib.h"
#include "gui/app/KmResourceMapping.h"
#include "gui/app/KmUrl.h"

#include <gtest/gtest.h>

namespace {

// Three 4 x 4 frames, red, green and blue, shown for 0.1 s, 0.2 s and 0.3 s.
const unsigned char kThreeFrameGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45,
    0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x21,
    0xf9, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00,
    0x80, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x21, 0xf9,
    0x04, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x80,
    0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x04, 0x84, 0x8f, 0x09, 0x05, 0x00, 0x3b};

KmByteArray threeFrameGif()
{
    // The length is passed explicitly because the data contains zero bytes, at which a C string
    // would end.
    return KmByteArray(reinterpret_cast<const char *>(kThreeFrameGif), int(sizeof(kThreeFrameGif)));
}

KmByteArray greenPng(int width, int height)
{
    return makePng(width, height, [](int, int) { return KmColor(0, 200, 0, 255); });
}

// Images come from the "dll" mapping the embedded tables fill; tests store their own entries
// there under keys no table uses.
void storeResource(const char *url, const KmByteArray &bytes)
{
    KmResourceMapping *dll = KmResourceLib::instance()->mapping(KmString("dll"));
    ASSERT_NE(dll, nullptr);
    // Writing again under the same URL replaces the stored bytes, which the test of changed bytes
    // relies on.
    dll->write(KmUrl(url), bytes);
}

class KmImageTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGdiplusForTests(); }
};

} // namespace

TEST_F(KmImageTest, DecodesPngWithItsSize)
{
    const KmImage image = KmImage::fromData(greenPng(7, 5));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size().width(), 7);
    EXPECT_EQ(image.size().height(), 5);
    EXPECT_EQ(image.frameCount(), 1);
    EXPECT_EQ(image.frameDelay(), 0);
    EXPECT_EQ(pixelAt(image.bitmap(), 3, 2), KmColor(0, 200, 0, 255));
}

struct BadBytes {
    const char *name;
    // A function rather than ready bytes, so that the data is made in the test body, after the
    // fixture's SetUp has run.
    KmByteArray (*make)();
};

void PrintTo(const BadBytes& c, std::ostream* os)
{
    *os << c.name;
}

class KmImageBadBytesTest : public KmImageTest, public ::testing::WithParamInterface<BadBytes>
{
};

TEST_P(KmImageBadBytesTest, GiveNullImageThatDrawsNothing)
{
    const KmImage image = KmImage::fromData(GetParam().make());
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(image.size().width(), 0);
    EXPECT_EQ(image.size().height(), 0);
    EXPECT_EQ(image.frameCount(), 0);
    KmImage copy = image;
    // Frame indexes wrap around the frame count, which is 0 here; a plain modulo would divide by
    // zero.
    copy.setActiveFrame(1);

    KmImageSurface surface(10, 10);
    KmPainter painter(&surface);
    painter.drawImage(0, 0, 10, 10, image);
    painter.drawBorderImage(KmRect::fromEdges(0, 0, 9, 9), image, 2, 2, 2, 2);
    EXPECT_EQ(pixelAt(surface, 5, 5), KmColor(0, 0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, KmImageBadBytesTest,
    ::testing::Values(
        BadBytes{"null", [] { return KmByteArray(); }},
        BadBytes{"garbage", [] { return KmByteArray("this is not a picture at all", 28); }},
        BadBytes{"corruptHeader",
            [] {
                // A PNG begins with 8 signature bytes, then a 4-byte length and a 4-byte type for
                // its first chunk, hence the range 8 to 15 below.
                KmByteArray bytes = greenPng(8, 8);
                // Keep the signature, break the header chunk's type and length.
                for (int i = 8; i < 16 && i < bytes.size(); ++i)
                    bytes.data()[i] = char(0x5a);
                return bytes;
            }},
        BadBytes{"signatureOnly", [] { return KmByteArray("\x89PNG\r\n\x1a\n", 8); }}),
    [](const ::testing::TestParamInfo<BadBytes> &info) { return std::string(info.param.name); });

TEST_F(KmImageTest, AnimatedGifHasFramesAndDelays)
{
    KmImage image = KmImage::fromData(threeFrameGif());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.frameCount(), 3);
    EXPECT_EQ(image.activeFrame(), 0);
    // Delays are reported in milliseconds and belong to the active frame, so the value changes
    // with each selection.
    EXPECT_EQ(image.frameDelay(), 100);
    EXPECT_EQ(pixelAt(image.bitmap(), 1, 1), KmColor(255, 0, 0, 255));

    image.setActiveFrame(1);
    EXPECT_EQ(image.activeFrame(), 1);
    EXPECT_EQ(image.frameDelay(), 200);
    EXPECT_EQ(pixelAt(image.bitmap(), 1, 1), KmColor(0, 255, 0, 255));

    // Indexes wrap around the frame count: 5 selects the third frame.
    image.setActiveFrame(5);
    // 5 % 3 = 2.
    EXPECT_EQ(image.activeFrame(), 2);
    EXPECT_EQ(image.frameDelay(), 300);
    EXPECT_EQ(pixelAt(image.bitmap(), 1, 1), KmColor(0, 0, 255, 255));

    image.setActiveFrame(-1);
    // Negative indexes wrap too. In C++ -1 % 3 is -1, so the remainder has to be brought back into
    // range to give 2.
    EXPECT_EQ(image.activeFrame(), 2);
}

TEST_F(KmImageTest, SetActiveFrameOnStillImageDoesNothing)
{
    KmImage image = KmImage::fromData(greenPng(3, 3));
    image.setActiveFrame(5);
    EXPECT_EQ(image.activeFrame(), 0);
    EXPECT_EQ(image.frameCount(), 1);
    EXPECT_EQ(image.frameDelay(), 0);
}

TEST_F(KmImageTest, CopiesShareDataAndTheActiveFrame)
{
    KmImage image = KmImage::fromData(threeFrameGif());
    const KmImage copy = image;
    EXPECT_EQ(copy.data(), image.data());
    // One reference each for the image and its copy; the cache holds none, as data decoded from
    // raw bytes has no key.
    EXPECT_EQ(image.data()->refCount(), 2);
    image.setActiveFrame(1);
    // The active frame lives in the shared data, so selecting a frame through one image changes it
    // for every copy. There is no copy on write.
    EXPECT_EQ(copy.activeFrame(), 1);

    KmImage assigned;
    assigned = copy;
    EXPECT_EQ(image.data()->refCount(), 3);
    // Assigning over an image releases its old reference, which takes the count from 3 back to 2.
    assigned = KmImage();
    EXPECT_EQ(image.data()->refCount(), 2);
}

TEST_F(KmImageTest, RepeatedKeySharesOneDecodedData)
{
    storeResource("dll:///qxtest/shared.png", greenPng(6, 4));
    const KmImage first("dll:///qxtest/shared.png");
    // A string and a KmUrl with the same address must lead to the same cache entry.
    const KmImage second(KmUrl("dll:///qxtest/shared.png"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.id(), second.id());
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.key(), KmString("dll:///qxtest/shared.png"));
    EXPECT_EQ(first.width(), 6);
    // Two images and the cache.
    EXPECT_EQ(first.data()->refCount(), 3);
    EXPECT_EQ(KmImageCache::instance()->find(first.key()), first.data());
    EXPECT_EQ(KmImageCache::instance()->findById(first.id()), first.data());
}

TEST_F(KmImageTest, DecodedOnceEvenWhenTheBytesChangeLater)
{
    storeResource("dll:///qxtest/once.png", greenPng(2, 2));
    const KmImage first("dll:///qxtest/once.png");
    storeResource("dll:///qxtest/once.png", greenPng(9, 9));
    const KmImage second("dll:///qxtest/once.png");
    // The width is still that of the first 2 x 2 picture, because the lookup finds the cached data
    // and never reaches the 9 x 9 bytes.
    EXPECT_EQ(second.width(), 2);
    EXPECT_EQ(first.id(), second.id());
}

TEST_F(KmImageTest, MissingKeyIsNullAndNotCached)
{
    KmImageCache *cache = KmImageCache::instance();
    // The key must be unknown to both mapping and cache at this point, so no other test may store
    // it.
    const KmImage missing("dll:///qxtest/later.png");
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.id(), 0);
    // A failed lookup leaves no entry behind; otherwise the request after the resource is stored
    // would still get the null result.
    EXPECT_EQ(cache->find(KmString("dll:///qxtest/later.png")), nullptr);

    // Once the resource exists, a new request finds it.
    storeResource("dll:///qxtest/later.png", greenPng(3, 3));
    const KmImage found("dll:///qxtest/later.png");
    EXPECT_FALSE(found.isNull());
    EXPECT_NE(cache->find(KmString("dll:///qxtest/later.png")), nullptr);
}

TEST_F(KmImageTest, CorruptResourceIsCachedAsNull)
{
    storeResource("dll:///qxtest/corrupt.png", KmByteArray("\x89PNG but broken", 15));
    const KmImage first("dll:///qxtest/corrupt.png");
    const KmImage second("dll:///qxtest/corrupt.png");
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    // Decoding failed once; the result is shared rather than retried for every request.
    EXPECT_EQ(first.id(), second.id());
    // An id other than 0 tells data that failed to decode from a missing resource, whose id is 0.
    EXPECT_NE(first.id(), 0);
}

TEST_F(KmImageTest, FlushReleasesCacheButKeepsLiveImages)
{
    storeResource("dll:///qxtest/flush.png", greenPng(5, 5));
    KmImageCache *cache = KmImageCache::instance();
    const KmImage held("dll:///qxtest/flush.png");
    const int firstId = held.id();
    // One reference is held by the image and one by the cache.
    ASSERT_EQ(held.data()->refCount(), 2);

    cache->flush();
    // The flush empties the whole cache, including entries left by earlier tests.
    EXPECT_EQ(cache->count(), 0);
    EXPECT_EQ(cache->find(KmString("dll:///qxtest/flush.png")), nullptr);
    // The image still owns its data and can be drawn.
    EXPECT_EQ(held.data()->refCount(), 1);
    EXPECT_FALSE(held.isNull());
    EXPECT_EQ(pixelAt(held.bitmap(), 2, 2), KmColor(0, 200, 0, 255));

    // After a flush the key is decoded again, into new data.
    const KmImage again("dll:///qxtest/flush.png");
    EXPECT_NE(again.id(), firstId);
    // Ids grow and are not reused, so an id from before the flush cannot come to mean the newly
    // decoded data.
    EXPECT_GT(again.id(), firstId);
}

TEST_F(KmImageTest, ThemeImagesResolveThroughTheirAlias)
{
    // The loader registers the library's theme table itself before its first lookup.
    const KmImage shadow("kmgui:shadow.png");
    ASSERT_FALSE(shadow.isNull());
    EXPECT_EQ(shadow.width(), 66);
    EXPECT_EQ(shadow.height(), 66);
    // The key is the address the alias resolves to, not the alias that was asked for.
    EXPECT_EQ(shadow.key(), KmString("dll:///theme/gui/shadow.png"));
}

// A PNG from a key is decoded only when it is first drawn: before that its size, frames and
// nullness come from its header, and nothing is decoded for an image that is never drawn.
TEST_F(KmImageTest, PngFromAKeyIsDecodedWhenFirstDrawn)
{
    storeResource("dll:///qxtest/lazy.png", greenPng(7, 5));
    const KmImage image("dll:///qxtest/lazy.png");
    ASSERT_NE(image.data(), nullptr);
    EXPECT_FALSE(image.data()->isDecoded());
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 7);
    EXPECT_EQ(image.height(), 5);
    EXPECT_EQ(image.frameCount(), 1);
    EXPECT_EQ(image.frameDelay(), 0);
    KmImage copy = image;
    copy.setActiveFrame(3);
    EXPECT_FALSE(image.data()->isDecoded()) << "a still image has no frame to select";

    KmImageSurface surface(10, 10);
    {
        KmPainter painter(&surface);
        painter.drawImage(1, 1, 7, 5, image);
    }
    EXPECT_TRUE(image.data()->isDecoded());
    EXPECT_EQ(pixelAt(surface, 4, 3), KmColor(0, 200, 0, 255));
    EXPECT_EQ(pixelAt(surface, 8, 3), KmColor(0, 0, 0, 0));
    EXPECT_EQ(image.width(), 7);
    EXPECT_EQ(image.frameCount(), 1);
    // Another image of the key shares the decoded data.
    EXPECT_TRUE(KmImage("dll:///qxtest/lazy.png").data()->isDecoded());
}

// A PNG whose header is sound but whose picture is not counts as an image until a draw tries
// it; from then on it is null, draws nothing and has no size, as if decoded at once.
TEST_F(KmImageTest, PngThatTurnsOutUndecodableIsNullOnceDrawn)
{
    KmByteArray broken = greenPng(6, 6);
    // The header stays; the image data after it is overwritten.
    for (int i = 33; i < broken.size(); ++i)
        broken.data()[i] = char(0x5a);
    storeResource("dll:///qxtest/brokenbody.png", broken);
    const KmImage image("dll:///qxtest/brokenbody.png");
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 6);

    KmImageSurface surface(10, 10);
    {
        KmPainter painter(&surface);
        painter.drawImage(0, 0, 10, 10, image);
        painter.drawBorderImage(KmRect::fromEdges(0, 0, 9, 9), image, 2, 2, 2, 2);
    }
    EXPECT_TRUE(image.data()->isDecoded());
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.frameCount(), 0);
    EXPECT_EQ(pixelAt(surface, 5, 5), KmColor(0, 0, 0, 0));
}

// Only a PNG is put off: an animated GIF from a key is decoded at once, with its frames.
TEST_F(KmImageTest, GifFromAKeyIsDecodedAtOnce)
{
    storeResource("dll:///qxtest/frames.gif", threeFrameGif());
    const KmImage image("dll:///qxtest/frames.gif");
    ASSERT_NE(image.data(), nullptr);
    EXPECT_TRUE(image.data()->isDecoded());
    EXPECT_EQ(image.frameCount(), 3);
}
