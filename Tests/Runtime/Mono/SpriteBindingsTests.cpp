/*
 * Calls the sprite getters that scripts use, found by their registered signatures, on a native
 * sprite whose rectangle, border, scale and render data hold known numbers. The calls go through
 * the sprite's managed twin and give their result back either directly or through an out pointer.
 * The steps depend on their order: the render data is edited in place between calls, and the
 * sprite is destroyed last to see what its twin does afterwards.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Sprites/Sprite.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;
using Mirel::ScriptRuntime::BindingVector4;

using SpriteBindings = ScriptComponentTest;
} // namespace

TEST_F(SpriteBindings, ReadTheSpritesValuesAndRefuseTheRectOfATightlyPackedOne)
{
    auto* getRect =
        Call<void(ManagedObject*, ScriptingRect*)>("MirelEngine.Sprite::INTERNAL_get_rect(MirelEngine.Rect&)");
    auto* getPixelsPerUnit = Call<float(ManagedObject*)>("MirelEngine.Sprite::get_pixelsPerUnit()");
    auto* getTexture = Call<ManagedObject*(ManagedObject*)>("MirelEngine.Sprite::get_texture()");
    auto* getTextureRect =
        Call<void(ManagedObject*, ScriptingRect*)>("MirelEngine.Sprite::INTERNAL_get_textureRect(MirelEngine.Rect&)");
    auto* getBorder =
        Call<void(ManagedObject*, BindingVector4*)>("MirelEngine.Sprite::INTERNAL_get_border(MirelEngine.Vector4&)");
    auto* getOuterUV = Call<void(ManagedObject*, BindingVector4*)>(
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(MirelEngine.Sprite,MirelEngine.Vector4&)");
    auto* getInnerUV = Call<void(ManagedObject*, BindingVector4*)>(
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(MirelEngine.Sprite,MirelEngine.Vector4&)");
    auto* getPadding = Call<void(ManagedObject*, BindingVector4*)>(
        "MirelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(MirelEngine.Sprite,MirelEngine.Vector4&)");
    auto* getMinSize = Call<void(ManagedObject*, ScriptingVector2*)>(
        "MirelEngine.Sprites.DataUtility::Internal_GetMinSize(MirelEngine.Sprite,MirelEngine.Vector2&)");

    auto* sprite = static_cast<Sprite*>(ProduceObject(Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    sprite->SetRect(Rectf(1, 2, 30, 40));
    sprite->SetPixelsToUnits(16);
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    // A reference into the sprite itself, so the settingsRaw written through it further down is
    // what the next getter call sees.
    SpriteRenderData& rd = sprite->GetRenderDataForEditing();
    rd.textureRect = Rectf(5, 6, 20, 30);
    rd.textureRectOffset = Vector2f(2, 1);
    ManagedObject* twin = ObjectToScriptingObject(sprite);
    ASSERT_NE(twin, nullptr);

    ScriptingRect rect{};
    getRect(twin, &rect);
    EXPECT_EQ(rect.width, 30.0f);
    EXPECT_EQ(rect.y, 2.0f);
    EXPECT_EQ(getPixelsPerUnit(twin), 16.0f);
    EXPECT_EQ(getTexture(twin), nullptr);
    BindingVector4 v{};
    getBorder(twin, &v);
    EXPECT_EQ(v.w, 4.0f);
    // Without a texture both UV rectangles are the whole texture.
    for (auto* uv : {getOuterUV, getInnerUV})
    {
        // Nines differ from both expected values, so a getter that left a component unwritten
        // would fail here.
        v = BindingVector4{9, 9, 9, 9};
        uv(twin, &v);
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{0, 0, 1, 1}));
    }
    getPadding(twin, &v);
    // Left and bottom are the offset, 2 and 1. Right is 30 - 2 - 20 = 8 and top is 40 - 1 - 30 =
    // 9: what the texture rectangle leaves over of the sprite's rectangle.
    EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), (std::vector<float>{2, 1, 8, 9}));
    ScriptingVector2 minSize{};
    getMinSize(twin, &minSize);
    // Opposite borders add up: 1 + 3 across, 2 + 4 in height.
    EXPECT_EQ(minSize.x, 4.0f);
    EXPECT_EQ(minSize.y, 6.0f);

    // Only "packed, not as a rectangle" has no texture rectangle.
    for (uint32_t settings : {0u, 2u, 3u, 0x41u | 2u})
    {
        rd.settingsRaw = settings;
        // Cleared in each round, so that the 5 of the round before cannot satisfy the check.
        rect = ScriptingRect{};
        EXPECT_EQ(Raised([&] { getTextureRect(twin, &rect); }), Exception("<nothing raised>", "")) << settings;
        EXPECT_EQ(rect.x, 5.0f);
    }
    // Both values have bit 0 set and bit 1 clear. The accepted ones above lack bit 0 (0 and 2) or
    // have both bits (3 and 0x43); the higher bits make no difference.
    for (uint32_t settings : {1u, 0x3Du})
    {
        rd.settingsRaw = settings;
        EXPECT_EQ(Raised([&] { getTextureRect(twin, &rect); }),
                  Exception("MirelException", "Sprite is not rectangle-packed. TextureRect is invalid."))
            << settings;
    }

    DestroyObjectHighLevel(sprite);
    // The managed twin is still there after its native sprite is gone, and a call on it raises
    // instead of reading freed memory.
    EXPECT_EQ(Raised([&] { getPixelsPerUnit(twin); }), Exception("NullReferenceException", ""));
}
