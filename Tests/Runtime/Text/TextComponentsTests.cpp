#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The legacy screen text element and 3D text over a static font whose glyphs are boxes of known
// size: their stored forms, the screen rectangle and the text mesh's placement, rebuilds and
// renderer wiring. No built-in resources: the default-font fallback has nothing to find.
using namespace texttest;
using TextRenderingPrivate::CharacterInfo;

namespace
{
// 'A' and 'B': 8 wide, 10 high, advancing 9.
std::vector<CharacterInfo> BoxGlyphs()
{
    std::vector<CharacterInfo> glyphs;
    for (uint32_t c : {uint32_t('A'), uint32_t('B')})
    {
        CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.0f, 0.0f, 0.25f, 0.25f);
        info.vert = Rectf(0.0f, 0.0f, 8.0f, -10.0f);
        info.advance = 9.0f;
        glyphs.push_back(info);
    }
    return glyphs;
}

class TextComponentsTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        m_OwnModule = GetTextRenderingModule() == nullptr;
        if (m_OwnModule)
            TextRenderingPrivate::CreateTextRenderingModule();
        if (GetScreenManager() == nullptr)
            CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(640, 480);
        m_Font = &MakeStaticFont(BoxGlyphs(), 10);
        m_Font->SetLineSpacing(12.0f);
    }
    void TearDown() override
    {
        for (GameObject* object : m_GameObjects)
            DestroyObjectHighLevel(object);
        m_GameObjects.clear();
        if (m_OwnModule)
            TextRenderingPrivate::DestroyTextRenderingModule();
        ReleaseScreenManager();
        TextFixture::TearDown();
    }

    GameObject& MakeObject(const char* first, const char* second = nullptr)
    {
        GameObject& object = CreateGameObject("Text", "Transform", first, second, nullptr);
        m_GameObjects.push_back(&object);
        return object;
    }
    TextMesh& MakeTextMesh(bool withRenderer)
    {
        GameObject& object = withRenderer ? MakeObject("MeshRenderer", "TextMesh") : MakeObject("TextMesh");
        auto& mesh = *object.QueryComponent<TextMesh>();
        mesh.SetFont(m_Font->GetInstanceID());
        return mesh;
    }
    GUIText& MakeGUIText(const char* text, int32_t anchor)
    {
        auto& element = *MakeObject("GUIText").QueryComponent<GUIText>();
        element.SetFontInstanceID(m_Font->GetInstanceID());
        element.SetText(text);
        element.SetAnchor(anchor);
        return element;
    }
    Mirel::Material& NewMaterial()
    {
        auto* material = static_cast<Mirel::Material*>(
            ProduceObject(Mirel::Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(material);
        return *material;
    }

    Font* m_Font = nullptr;
    std::vector<GameObject*> m_GameObjects;
    bool m_OwnModule = false;
};

std::string FieldsOf(Object& object, size_t size)
{
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &object, size);
    object.TransferGenerateTypeTree(build);
    // The class's own fields, one level deep, after the base's.
    std::string fields;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        if (it.GetNode().m_Depth == 1)
            fields += std::string(it.GetType()) + " " + it.GetName() + "\n";
    }
    return fields;
}

TEST_F(TextComponentsTest, StoredFormsListTheFieldsInOrderAtVersionThree)
{
    GUIText& element = MakeGUIText("", 0);
    TextMesh& mesh = MakeTextMesh(false);
    const std::string guiText = FieldsOf(element, sizeof(GUIText));
    EXPECT_NE(guiText.find("string m_Text\nSInt16 m_Anchor\nSInt16 m_Alignment\nVector2f m_PixelOffset\n"
                           "float m_LineSpacing\nfloat m_TabSize\nPPtr<Font> m_Font\nPPtr<Material> m_Material\n"
                           "int m_FontSize\nint m_FontStyle\nColorRGBA m_Color\nbool m_PixelCorrect\nbool m_RichText\n"),
              std::string::npos)
        << guiText;
    const std::string textMesh = FieldsOf(mesh, sizeof(TextMesh));
    EXPECT_NE(textMesh.find("string m_Text\nfloat m_OffsetZ\nfloat m_CharacterSize\nfloat m_LineSpacing\n"
                            "SInt16 m_Anchor\nSInt16 m_Alignment\nfloat m_TabSize\nint m_FontSize\nint m_FontStyle\n"
                            "bool m_RichText\nPPtr<Font> m_Font\nColorRGBA m_Color\n"),
              std::string::npos)
        << textMesh;

    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &element, sizeof(GUIText));
    element.TransferGenerateTypeTree(build);
    EXPECT_EQ(TypeTreeIterator(&tree, 0).GetNode().m_Version, 3);
}

TEST_F(TextComponentsTest, DefaultsOfANewElementAndTextMesh)
{
    GUIText& element = MakeGUIText("", 0);
    element.ResetToDefaults();
    EXPECT_TRUE(element.GetPixelCorrect());
    EXPECT_TRUE(element.GetRichText());
    EXPECT_EQ(element.GetLineSpacing(), 1.0f);
    EXPECT_EQ(element.GetTabSize(), 4.0f);
    EXPECT_EQ(element.GetColor(), ColorRGBA32(255, 255, 255, 255));
    TextMesh& mesh = *MakeObject("TextMesh").QueryComponent<TextMesh>();
    EXPECT_EQ(mesh.GetCharacterSize(), 1.0f);
    EXPECT_EQ(mesh.GetFontInstanceID(), 0);
    EXPECT_EQ(mesh.GetAnchor(), 0);
    EXPECT_TRUE(mesh.GetRichText());
}

// Pixel-correct on a 640 x 480 screen: the block sits around the anchor point as the anchor says,
// the pixel offset moves it (y up: -5 is down), and a position between pixels rounds.
TEST_F(TextComponentsTest, PixelCorrectScreenRectFollowsAnchorAndOffset)
{
    struct Case
    {
        int32_t anchor;
        Vector2f position;
        Vector2f offset;
        // The anchor point and where it lies on the block (0, 0.5, 1 of width from the left, of
        // height from the bottom).
        Vector2f point;
        Vector2f onBlock;
    };
    const Case cases[] = {
        {4, {0.5f, 0.5f}, {0, 0}, {320, 240}, {0.5f, 0.5f}},
        {4, {0.5f, 0.5f}, {10, -5}, {330, 235}, {0.5f, 0.5f}},
        {0, {0.25f, 0.5f}, {0, 0}, {160, 240}, {0.0f, 1.0f}},
        {8, {0.5f, 0.25f}, {0, 0}, {320, 120}, {1.0f, 0.0f}},
        {6, {0.5f, 0.5f}, {0.4f, 0.6f}, {320, 241}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " offset " << c.offset.x << "," << c.offset.y);
        GUIText& element = MakeGUIText("AB", c.anchor);
        element.GetGameObject().GetTransform().SetPosition(Vector3f(c.position.x, c.position.y, 0.0f));
        element.SetPixelOffset(c.offset);
        const Rectf rect = element.GetScreenRect(Rectf(0, 0, 640, 480));
        ASSERT_GT(rect.width, 10.0f);
        ASSERT_GT(rect.height, 5.0f);
        EXPECT_NEAR(rect.x + rect.width * c.onBlock.x, c.point.x, 0.5f);
        EXPECT_NEAR(rect.y + rect.height * c.onBlock.y, c.point.y, 0.5f);
        // Whole pixels.
        EXPECT_EQ(rect.x, std::floor(rect.x));
        EXPECT_EQ(rect.y, std::floor(rect.y));
    }
}

// Without pixel correction the font's pixel scale and the transform's scale size the block in
// viewport units times the screen: k = 0.1 x 0.05.
TEST_F(TextComponentsTest, ScaledScreenRectUsesPixelScaleAndWorldScale)
{
    GUIText& element = MakeGUIText("AB", 0);
    element.SetPixelCorrect(false);
    element.GetGameObject().GetTransform().SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    element.GetGameObject().GetTransform().SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    const Rectf pixel = [&] {
        GUIText& reference = MakeGUIText("AB", 0);
        return reference.GetScreenRect(Rectf(0, 0, 640, 480));
    }();
    const Rectf rect = element.GetScreenRect(Rectf(0, 0, 640, 480));
    const float k = 0.1f * 0.05f;
    EXPECT_NEAR(rect.width, 640.0f * pixel.width * 2.0f * k, 1e-3f);
    EXPECT_NEAR(rect.height, 480.0f * pixel.height * 3.0f * k, 1e-3f);
    EXPECT_NEAR(rect.x, 320.0f, 1e-3f);
    // Upper left: the block hangs below the anchor point.
    EXPECT_NEAR(rect.y + rect.height, 240.0f, 1e-3f);
}

TEST_F(TextComponentsTest, EmptyTextOrNoFontGivesAnEmptyRectAndTheDefaultFontIsMissed)
{
    GUIText& empty = MakeGUIText("", 4);
    EXPECT_EQ(empty.GetScreenRect(Rectf(0, 0, 640, 480)).width, 0.0f);
    // No font of its own and no built-in resources.
    GUIText& fontless = MakeGUIText("AB", 4);
    fontless.SetFontInstanceID(0);
    const Rectf none = fontless.GetScreenRect(Rectf(0, 0, 640, 480));
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.height, 0.0f);
    LogCapture log;
    fontless.RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_EQ(CountOf(log.Text(), "Couldn't load default font!"), 1u) << log.Text();
    // A font of its own without a material needs the built-in font's material: also missed.
    log.Clear();
    GUIText& materialless = MakeGUIText("AB", 4);
    materialless.RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_EQ(CountOf(log.Text(), "Couldn't load default font!"), 1u) << log.Text();
}

// Character size 1 and pixel scale 0.1: the 10-unit glyph is 1 unit high, y up; lower right puts
// the block's lower-right corner on the origin and the offset moves the plane along z.
TEST_F(TextComponentsTest, TextMeshScalesFlipsAndAnchorsTheBlock)
{
    TextMesh& text = MakeTextMesh(false);
    text.SetText("A");
    const Mesh* mesh = text.GetMeshIfMade();
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(mesh->GetVertexCount(), 4u);
    std::vector<Vector3f> positions(mesh->GetVertexCount());
    mesh->GetVertices(positions.data());
    float low = 1e9f, high = -1e9f;
    for (size_t v = 0; v < 4; ++v)
    {
        low = std::min(low, positions[v].y);
        high = std::max(high, positions[v].y);
    }
    EXPECT_NEAR(high - low, 1.0f, 1e-5f);

    struct Case
    {
        int32_t anchor;
        float characterSize;
        float offsetZ;
        // Which corner of the bounds lies on the origin: 0 min, 1 max, 0.5 centre, per axis.
        Vector2f corner;
    };
    const Case cases[] = {
        {8, 1.0f, 0.0f, {1.0f, 0.0f}},
        {0, 1.0f, 0.0f, {0.0f, 1.0f}},
        {4, 2.0f, 0.0f, {0.5f, 0.5f}},
        {6, 1.0f, 3.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor);
        TextMesh& anchored = MakeTextMesh(false);
        anchored.SetAnchor(c.anchor);
        anchored.SetCharacterSize(c.characterSize);
        anchored.SetOffsetZ(c.offsetZ);
        anchored.SetText("AB");
        const AABB& bounds = anchored.GetMeshIfMade()->GetBounds();
        const Vector3f min = bounds.GetMin();
        const Vector3f max = bounds.GetMax();
        EXPECT_NEAR(min.x + (max.x - min.x) * c.corner.x, 0.0f, 1e-4f);
        EXPECT_NEAR(min.y + (max.y - min.y) * c.corner.y, 0.0f, 1e-4f);
        EXPECT_NEAR(bounds.m_Center.z, c.offsetZ, 1e-5f);
        // Two advances of 9, times the size and the pixel scale.
        EXPECT_NEAR(max.x - min.x, 1.8f * c.characterSize, 1e-4f);
        std::vector<Vector3f> points(anchored.GetMeshIfMade()->GetVertexCount());
        anchored.GetMeshIfMade()->GetVertices(points.data());
        for (size_t v = 0; v < 8 && v < points.size(); ++v)
            EXPECT_NEAR(points[v].z, c.offsetZ, 1e-5f) << v;
    }
}

TEST_F(TextComponentsTest, OnlyAChangedTextOrFontRebuilds)
{
    TextMesh& text = MakeTextMesh(false);
    const int32_t afterFont = text.GetRebuildCount();
    text.SetText("AB");
    EXPECT_EQ(text.GetRebuildCount(), afterFont + 1);
    text.SetText("AB");
    text.SetFont(m_Font->GetInstanceID());
    EXPECT_EQ(text.GetRebuildCount(), afterFont + 1);
    text.SetText("A");
    EXPECT_EQ(text.GetRebuildCount(), afterFont + 2);
    // A rebuild of the font textures rebuilds every text mesh, and the copy outlives the cache.
    TextMesh::RebuildAll();
    EXPECT_EQ(text.GetRebuildCount(), afterFont + 3);
    GetTextRenderingModule()->FlushTextMeshGenerators();
    EXPECT_GE(text.GetMeshIfMade()->GetVertexCount(), 4u);
}

// The renderer gets the own mesh; an empty first slot gets the font's material, a valid one stays.
TEST_F(TextComponentsTest, RendererGetsTheMeshAndAnEmptyFirstSlotTheFontsMaterial)
{
    Mirel::Material& fontMaterial = NewMaterial();
    Mirel::Material& own = NewMaterial();
    m_Font->SetDefaultMaterial(PPtr<Mirel::Material>(fontMaterial.GetInstanceID()));
    for (const bool keepsOwn : {false, true})
    {
        SCOPED_TRACE(keepsOwn ? "own material" : "empty slot");
        TextMesh& text = MakeTextMesh(true);
        auto& renderer = *text.GetGameObject().QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(PPtr<Mirel::Material>(keepsOwn ? own.GetInstanceID() : 0), 0);
        text.SetupRenderer();
        text.SetText("AB");
        EXPECT_EQ(renderer.GetSharedMeshID(), text.GetMeshIfMade()->GetInstanceID());
        EXPECT_EQ(renderer.GetMaterial(0).GetInstanceID(),
                  keepsOwn ? own.GetInstanceID() : fontMaterial.GetInstanceID());
    }
    // Destroying the component takes its hidden mesh with it.
    TextMesh& text = MakeTextMesh(true);
    text.SetText("A");
    const InstanceID meshID = text.GetMeshIfMade()->GetInstanceID();
    EXPECT_EQ(text.GetMeshIfMade()->GetHideFlags(), 61u);
    DestroyObjectHighLevel(&text);
    EXPECT_EQ(DereferenceInstanceID(meshID), nullptr);
}

// Stored text comes from scene files: markup naming a ninth material is warned of and drawn with
// the first, and a text past the layout's limit is cut, never laid out past the vertex array.
TEST_F(TextComponentsTest, StoredTextPastTheLimitsIsWarnedOfAndCut)
{
    TextMesh& text = MakeTextMesh(true);
    text.SetRichText(true);
    LogCapture log;
    text.SetText("A<material=9>B</material>");
    EXPECT_EQ(CountOf(log.Text(), "Only 8 materials are allowed per TextMesh."), 1u) << log.Text();
    const Mesh& mesh = *text.GetMeshIfMade();
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);

    log.Clear();
    text.SetText(std::string(20000, 'A'));
    EXPECT_EQ(CountOf(log.Text(), "String too long for TextMeshGenerator. Cutting off characters."), 1u) << log.Text();
    EXPECT_LE(text.GetMeshIfMade()->GetVertexCount(), 65536u);
    EXPECT_GT(text.GetMeshIfMade()->GetVertexCount(), 4u);

    // Tab sizes no whole number holds lay out as tabs of a bounded width.
    for (const float tab : {std::nanf(""), 1e30f, -1e30f, 65536.0f})
    {
        SCOPED_TRACE(tab);
        GUIText& tabbed = MakeGUIText("A\tB", 0);
        tabbed.SetTabSize(tab);
        const Rectf tabbedRect = tabbed.GetScreenRect(Rectf(0, 0, 640, 480));
        EXPECT_TRUE(std::isfinite(tabbedRect.width) && std::isfinite(tabbedRect.x));
    }

    GUIText& element = MakeGUIText("", 0);
    element.SetText(std::string(20000, 'B'));
    log.Clear();
    const Rectf rect = element.GetScreenRect(Rectf(0, 0, 640, 480));
    EXPECT_GT(rect.width, 0.0f);
}
} // namespace

namespace
{
dynamic_array<uint8_t> WriteStored(Object& object)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions);
    transfer.Begin(sink);
    object.TransferWrite(transfer);
    EXPECT_TRUE(transfer.Finish());
    return data;
}

bool ReadStored(Object& object, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader source(data);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, data.size());
    object.TransferRead(read);
    return !read.IsCorrupted();
}

// Every field survives a write and a read into a fresh object; a cut copy reads as corrupt.
TEST_F(TextComponentsTest, StoredFieldsReadBackAndCutBytesAreRefused)
{
    GUIText& element = MakeGUIText("H\xc3\xa9llo", 7);
    element.SetAlignment(2);
    element.SetPixelOffset(Vector2f(10.0f, -5.0f));
    element.SetLineSpacing(1.5f);
    element.SetTabSize(8.0f);
    element.SetMaterialInstanceID(77);
    element.SetFontSize(22);
    element.SetFontStyle(3);
    element.SetColor(ColorRGBA32(1, 2, 3, 4));
    element.SetPixelCorrect(false);
    element.SetRichText(false);
    const dynamic_array<uint8_t> bytes = WriteStored(element);
    GUIText& again = MakeGUIText("", 0);
    ASSERT_TRUE(ReadStored(again, bytes));
    EXPECT_EQ(again.GetText(), "H\xc3\xa9llo");
    EXPECT_EQ(again.GetAnchor(), 7);
    EXPECT_EQ(again.GetAlignment(), 2);
    EXPECT_EQ(again.GetPixelOffset().y, -5.0f);
    EXPECT_EQ(again.GetLineSpacing(), 1.5f);
    EXPECT_EQ(again.GetTabSize(), 8.0f);
    EXPECT_EQ(again.GetFontInstanceID(), m_Font->GetInstanceID());
    EXPECT_EQ(again.GetMaterialInstanceID(), 77);
    EXPECT_EQ(again.GetFontSize(), 22);
    EXPECT_EQ(again.GetFontStyle(), 3);
    EXPECT_EQ(again.GetColor(), ColorRGBA32(1, 2, 3, 4));
    EXPECT_FALSE(again.GetPixelCorrect());
    EXPECT_FALSE(again.GetRichText());

    TextMesh& text = MakeTextMesh(false);
    text.SetOffsetZ(2.0f);
    text.SetCharacterSize(0.5f);
    text.SetAnchor(5);
    text.SetColor(ColorRGBA32(9, 8, 7, 6));
    text.SetText("AB");
    const dynamic_array<uint8_t> meshBytes = WriteStored(text);
    TextMesh& meshAgain = *MakeObject("TextMesh").QueryComponent<TextMesh>();
    ASSERT_TRUE(ReadStored(meshAgain, meshBytes));
    EXPECT_EQ(meshAgain.GetText(), "AB");
    EXPECT_EQ(meshAgain.GetOffsetZ(), 2.0f);
    EXPECT_EQ(meshAgain.GetCharacterSize(), 0.5f);
    EXPECT_EQ(meshAgain.GetAnchor(), 5);
    EXPECT_EQ(meshAgain.GetFontInstanceID(), m_Font->GetInstanceID());
    EXPECT_EQ(meshAgain.GetColor(), ColorRGBA32(9, 8, 7, 6));

    // A text length past the bytes that remain.
    dynamic_array<uint8_t> cut;
    cut.assign(bytes.begin(), bytes.begin() + 20);
    GUIText& refused = MakeGUIText("", 0);
    LogCapture log;
    EXPECT_FALSE(ReadStored(refused, cut));
}
} // namespace
