/*
 * Checks how cached text meshes are matched to requests, dropped by age or flush, and asked for
 * caret positions. Each test makes a font through the shared fixture, wraps it in a request and
 * passes that to Get with a frame number. Entries belong to the cache, so a pointer from Get is
 * good only until its entry is dropped.
 */
#include "Runtime/Text/TextGeneratorCache.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

using namespace texttest;
using namespace TextRenderingPrivate;

namespace
{
class TextGeneratorCacheTest : public TextFixture
{
protected:
    void TearDown() override
    {
        // The flush runs first, while the device is still set: the base class then destroys the
        // fonts and takes the device away.
        m_Cache.Flush();
        TextFixture::TearDown();
    }
    TextMeshRequest Request(Font& font, const char16_t* text)
    {
        TextMeshRequest request;
        request.text = text;
        request.font = &font;
        return request;
    }
    TextGeneratorCache m_Cache;
};

TEST_F(TextGeneratorCacheTest, EntriesAreSharedAndAgedAfterFiveUnusedFrames)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    TextMeshRequest request = Request(font, u"AB");
    CachedTextMesh* entry = m_Cache.Get(request, 10);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->mesh, nullptr);
    EXPECT_EQ(entry->mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(entry->carets.size(), 3u);
    EXPECT_EQ(m_Cache.Get(request, 10), entry);

    // One colour byte differs: a new entry.
    TextMeshRequest red = request;
    red.color.g = 0;
    EXPECT_NE(m_Cache.Get(red, 10), entry);
    // Anchor 9 finds an entry of any anchor.
    TextMeshRequest anyAnchor = request;
    anyAnchor.anchor = kAnyAnchor;
    anyAnchor.alignment = 2;
    // Two entries exist by now. The changed alignment does not prevent the match, but colour still
    // counts: the first entry comes back, not the one with g at 0.
    EXPECT_EQ(m_Cache.Get(anyAnchor, 10), entry);
    EXPECT_EQ(m_Cache.GetEntryCount(), 2u);

    // Both entries were last asked for at frame 10. At 15 they are 5 frames old and stay; at 16
    // they are 6 and go.
    for (int32_t frame = 11; frame <= 15; ++frame)
    {
        m_Cache.Age(frame);
        EXPECT_EQ(m_Cache.GetEntryCount(), 2u) << frame;
    }
    m_Cache.Age(16);
    EXPECT_EQ(m_Cache.GetEntryCount(), 0u);
}

// The player's clean-up destroys every object, the cache's meshes among them, before the text
// classes' clean-up flushes the cache: the flush leaves a mesh that is gone alone.
TEST_F(TextGeneratorCacheTest, AFlushAfterTheMeshWasDestroyedLeavesItAlone)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    CachedTextMesh* entry = m_Cache.Get(Request(font, u"AB"), 1);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->mesh, nullptr);
    CachedTextMesh* kept = m_Cache.Get(Request(font, u"CD"), 1);
    ASSERT_NE(kept, nullptr);
    const InstanceID keptMesh = kept->mesh->GetInstanceID();
    DestroySingleObject(entry->mesh);
    m_Cache.Flush();
    EXPECT_EQ(m_Cache.GetEntryCount(), 0u);
    // The mesh still alive went with its entry.
    EXPECT_EQ(FindObjectInInstanceIDMap(keptMesh), nullptr);
}

TEST_F(TextGeneratorCacheTest, StaticFontDrawsAtItsOwnSizeAndHitsAgain)
{
    CharacterInfo a;
    a.index = 'A';
    a.uv = Rectf(0.0f, 0.0f, 0.25f, 0.25f);
    a.vert = Rectf(0.0f, 8.0f, 8.0f, -8.0f);
    a.advance = 9.0f;
    Font& font = MakeStaticFont({a}, 12);
    TextMeshRequest request = Request(font, u"A");
    request.fontSize = 20;
    LogCapture log;
    CachedTextMesh* entry = m_Cache.Get(request, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fontSize, 0);
    EXPECT_EQ(CountOf(log.Text(), "Font size and style overrides are only supported for dynamic fonts."), 1u);
    // The request still says 20 while the entry holds 0, so the lookup has to ignore the size as
    // well, or a second entry would appear.
    EXPECT_EQ(m_Cache.Get(request, 1), entry);
    EXPECT_EQ(m_Cache.GetEntryCount(), 1u);
}

TEST_F(TextGeneratorCacheTest, CaretQueries)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    CachedTextMesh* entry = m_Cache.Get(Request(font, u"AB\nAB"), 1);
    ASSERT_NE(entry, nullptr);
    const Rectf rect(100.0f, 50.0f, 200.0f, 100.0f);
    // Upper left: the block starts at the rectangle's corner.
    EXPECT_EQ(TextGeneratorCache::GetCaretPosition(*entry, rect, 1), Vector2f(110.0f, 50.0f));
    // Indices outside the text are clamped: -3 gives caret 0, and 99 gives caret 5, two advances
    // of 10 into the second line.
    EXPECT_EQ(TextGeneratorCache::GetCaretPosition(*entry, rect, -3), Vector2f(100.0f, 50.0f));
    EXPECT_EQ(TextGeneratorCache::GetCaretPosition(*entry, rect, 99).x, 120.0f);
    struct Case
    {
        Vector2f point;
        int32_t index;
    };
    // Carets 0 to 2 lie on the first line and 3 to 5 on the second. x 112 is 12 into the block,
    // nearest to caret 1 at 10. Points beyond either side take the end caret of their own line,
    // chosen by y.
    const Case cases[] = {
        {{50.0f, 55.0f}, 0}, {{112.0f, 55.0f}, 1}, {{500.0f, 55.0f}, 2}, {{50.0f, 75.0f}, 3}, {{500.0f, 75.0f}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextGeneratorCache::GetCaretIndex(*entry, rect, c.point), c.index) << c.point.x << " " << c.point.y;
}
} // namespace
