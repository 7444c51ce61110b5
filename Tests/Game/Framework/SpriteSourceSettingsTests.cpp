/*
 * Tests the settings asset that turns a list of source items into the list that takes effect:
 * dropped items are left out and separately added assets come at the end. The fixture makes native
 * textures and sprites, hands out their script objects and remembers each one so that it can
 * destroy them after the test. The tests edit the asset and compare object identities, which makes
 * order and duplicates visible.
 */
#include "Game/Framework/Components/Sprites/SettingsAsset.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Sprites/Sprite.h"
#include "ScriptAPI/Graphics/Material.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::SettingsAsset;
using Tarnwell::SourceItem;

class SpriteSourceSettingsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Asset = ME::ScriptableObject::CreateInstance<SettingsAsset>();
        Keep(Ref<ME::Object>(m_Asset.Get()));
    }
    void TearDown() override
    {
        // The settings asset was kept first, so it goes first, then what the test made. The base
        // class takes its environment down after that.
        for (Ref<ME::Object>& made : m_Made)
            ME::Object::DestroyImmediate(made, true);
        FrameworkTest::TearDown();
    }
    Ref<ME::Object> Keep(Ref<ME::Object> object)
    {
        m_Made.push_back(object);
        return object;
    }
    Ref<ME::Object> Texture(const char* name)
    {
        // The leading :: picks the native class, and ObjectToScriptingObject below gives the
        // script object that stands for it. The width of 16 is what the pixel size check reads
        // back.
        auto* texture = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(texture->Resize(16, 8, kTexFormatRGBA32, 0, 1, -1, nullptr));
        texture->SetName(name);
        return Keep(Ref<ME::Object>::FromObject(ObjectToScriptingObject(texture)));
    }
    Ref<ME::Object> Sprite(const char* name)
    {
        auto* sprite = static_cast<::Sprite*>(ProduceObject(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->SetRect(Rectf(0, 0, 5, 7));
        sprite->SetName(name);
        return Keep(Ref<ME::Object>::FromObject(ObjectToScriptingObject(sprite)));
    }
    static Ref<SourceItem> Item(const Ref<ME::Object>& source) { return SR::New<SourceItem>(source); }
    // Returns bare pointers in list order, so that a test can compare whole lists by identity.
    // They stay valid because m_Made still refers to the objects.
    std::vector<ME::Object*> Effective()
    {
        std::vector<ME::Object*> sources;
        Ref<SettingsAsset::ItemList> items = m_Asset->GetEffectiveSources();
        for (int32_t i = 0; i < items->Count(); ++i)
            sources.push_back((*items)[i]->source.Get());
        return sources;
    }

    Ref<SettingsAsset> m_Asset;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Object>> m_Made;
};

TEST_F(SpriteSourceSettingsTest, DefaultsAndTheItemsNameAndSize)
{
    EXPECT_EQ(m_Asset->intSettingA, 1);
    EXPECT_EQ(m_Asset->intSettingB, 4096);
    EXPECT_EQ(m_Asset->vectorSetting.x, 0.5f);
    EXPECT_EQ(m_Asset->get_Sources()->Count(), 0);
    Ref<SourceItem> texture = Item(Texture("Tiles"));
    EXPECT_EQ(texture->get_Name()->ToUTF8(), "Tiles");
    EXPECT_EQ(texture->get_PixelSize().x, 16.0f);
    EXPECT_EQ(Item(Sprite("Icon"))->get_PixelSize().y, 7.0f);
}

TEST_F(SpriteSourceSettingsTest, EffectiveSourcesDropTheFirstOccurrenceAndAppendAddedAssets)
{
    Ref<SourceItem> a = Item(Texture("A"));
    Ref<SourceItem> b = Item(Sprite("B"));
    m_Asset->AddSource(a);
    m_Asset->AddSource(b);
    // The same item a second time: the list becomes a, b, a, and the null that follows is ignored.
    m_Asset->AddSource(a);
    m_Asset->AddSource(nullptr);
    Ref<ME::Object> added = Sprite("Added");
    m_Asset->AddAssetEntry(added);
    m_Asset->AddDropEntry(a);
    m_Asset->AddDropEntry(a);
    EXPECT_EQ(m_Asset->GetDropEntries()->Count(), 1);
    // The one drop entry takes the first a out of a, b, a. That leaves b, a, and the added sprite
    // goes last.
    EXPECT_EQ(Effective(), (std::vector<ME::Object*>{b->source.Get(), a->source.Get(), added.Get()}));
    // The listed sources stay as they were.
    EXPECT_EQ(m_Asset->CopySources()->Count(), 3);

    // With the sources cleared the drop entry stays, but drops nothing.
    m_Asset->ClearSources();
    EXPECT_EQ(m_Asset->GetDropEntries()->Count(), 1);
    EXPECT_EQ(Effective(), (std::vector<ME::Object*>{added.Get()}));
    m_Asset->RemoveEntry((*m_Asset->GetAssetEntries())[0]);
    EXPECT_TRUE(Effective().empty());
}

TEST_F(SpriteSourceSettingsTest, OnlyTexturesAndSpritesEnterAndEachOnce)
{
    Ref<ME::Object> material = Keep(Ref<ME::Object>(SR::New<ME::Material>(Ref<ME::Shader>())));
    Ref<ME::Object> sprite = Sprite("S");
    Ref<ME::Object> texture = Texture("T");
    using Objects = SR::ManagedArray<Ref<ME::Object>>;
    Ref<Objects> assets(Objects::New(5));
    (*assets)[0] = material;
    (*assets)[1] = sprite;
    (*assets)[2] = sprite;
    (*assets)[3] = nullptr;
    (*assets)[4] = texture;
    // Of the five slots the material, the repeated sprite and the null are passed over, which
    // leaves the sprite and the texture in their given order.
    m_Asset->AddAssetEntries(assets);
    Ref<SettingsAsset::EntryList> entries = m_Asset->GetAssetEntries();
    ASSERT_EQ(entries->Count(), 2);
    EXPECT_EQ((*entries)[0]->asset.Get(), sprite.Get());
    EXPECT_EQ((*entries)[1]->asset.Get(), texture.Get());
    // A drop entry needs a listed item.
    m_Asset->AddDropEntry(Item(texture));
    // A new item around the texture is not in the source list, so no entry is made, even though
    // the texture itself is an added asset.
    EXPECT_EQ(m_Asset->GetDropEntries()->Count(), 0);

    Ref<SourceItem> item = Item(texture);
    // A source of the wrong type leaves the item as it was, whereas null is accepted and clears
    // it.
    SettingsAsset::AssignSource(item, material);
    EXPECT_EQ(item->source.Get(), texture.Get());
    SettingsAsset::AssignSource(item, sprite);
    EXPECT_EQ(item->source.Get(), sprite.Get());
    SettingsAsset::AssignSource(item, nullptr);
    EXPECT_TRUE(item->source.IsNull());
}

} // namespace
