#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/Effects/Outline.h"
#include "ScriptAPI/UI/Effects/PositionAsUV1.h"
#include "ScriptAPI/UI/Effects/Shadow.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui_graphic_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::Outline;
using ME::UI::PositionAsUV1;
using ME::UI::Shadow;
using ME::UI::VertexHelper;
using VertexList = System::Collections::Generic::List<ME::UIVertex>;

bool Queued(const Ref<ME::UI::Graphic>& graphic)
{
    return ME::UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Contains(
        Ref<ME::UI::ICanvasElement>(graphic));
}

class MeshEffectTest : public UIGraphicTest
{
protected:
    void TearDown() override
    {
        if (s_Builders != nullptr)
        {
            for (int32_t i = 0; i < s_Builders->get_Count(); ++i)
                s_Builders->get_Item(i)->Dispose();
            s_Builders = nullptr;
        }
        UIGraphicTest::TearDown();
    }

    // A 10 x 20 quad at (5, 7) in two triangles, each corner with its own alpha.
    Ref<VertexHelper> Quad()
    {
        Ref<VertexHelper> vh = SR::New<VertexHelper>();
        const float corners[4][2] = {{5, 7}, {5, 27}, {15, 27}, {15, 7}};
        const uint8_t alphas[4] = {255, 200, 100, 0};
        for (int i = 0; i < 4; ++i)
            vh->AddVert(ME::Vector3{corners[i][0], corners[i][1], 0}, ME::Color32{10, 20, 30, alphas[i]},
                        ME::Vector2{0, 0});
        vh->AddTriangle(0, 1, 2);
        vh->AddTriangle(2, 3, 0);
        if (s_Builders == nullptr)
            s_Builders = BuilderList::New();
        s_Builders->Add(vh);
        return vh;
    }

    static std::vector<ME::UIVertex> Stream(const Ref<VertexHelper>& vh)
    {
        Ref<VertexList> list = VertexList::New();
        vh->GetUIVertexStream(list);
        return std::vector<ME::UIVertex>(list->begin(), list->end());
    }

    template <class Effect>
    Ref<Effect> MakeEffect(bool enabled = true)
    {
        Ref<ME::GameObject> holder = MakeRect("Effect")->get_gameObject();
        Ref<Effect> effect = AddScript<Effect>(holder);
        effect->set_enabled(enabled);
        return effect;
    }

    // The builders the test made, disposed at its end: in a managed list under a static reference,
    // which the collector sees (the fixture itself lives on the C++ heap, which it does not scan).
    using BuilderList = System::Collections::Generic::List<Ref<VertexHelper>>;
    static inline Ref<BuilderList> s_Builders;
};

// Each copy of the six-vertex stream is the source offset by its diagonal in the shadow colour,
// whose alpha is 127 (half of 255, truncated) scaled by the source alpha; the source follows last.
TEST_F(MeshEffectTest, ShadowAndOutlineDrawOffsetCopiesUnderTheSourceStream)
{
    struct Case
    {
        const char* name;
        bool outline;
        std::vector<ME::Vector2> offsets;
    };
    const Case cases[] = {
        {"shadow", false, {{1, -1}}},
        {"outline", true, {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<VertexHelper> vh = Quad();
        const std::vector<ME::UIVertex> source = Stream(vh);
        ASSERT_EQ(source.size(), 6u);
        if (c.outline)
            MakeEffect<Outline>()->ModifyMesh(vh);
        else
            MakeEffect<Shadow>()->ModifyMesh(vh);

        const std::vector<ME::UIVertex> out = Stream(vh);
        ASSERT_EQ(out.size(), 6 * (c.offsets.size() + 1));
        for (size_t copy = 0; copy < c.offsets.size(); ++copy)
        {
            for (size_t i = 0; i < 6; ++i)
            {
                const ME::UIVertex& v = out[copy * 6 + i];
                EXPECT_FLOAT_EQ(v.position.x, source[i].position.x + c.offsets[copy].x) << copy << ":" << i;
                EXPECT_FLOAT_EQ(v.position.y, source[i].position.y + c.offsets[copy].y) << copy << ":" << i;
                EXPECT_EQ(int(v.color.r) + int(v.color.g) + int(v.color.b), 0);
                EXPECT_EQ(int(v.color.a), 127 * int(source[i].color.a) / 255) << copy << ":" << i;
            }
        }
        for (size_t i = 0; i < 6; ++i)
        {
            const ME::UIVertex& v = out[c.offsets.size() * 6 + i];
            EXPECT_EQ(v.position.x, source[i].position.x);
            EXPECT_EQ(v.position.y, source[i].position.y);
            EXPECT_EQ(int(v.color.a), int(source[i].color.a));
        }
    }
}

// Without the graphic's alpha every copy takes the colour's own alpha.
TEST_F(MeshEffectTest, AShadowThatIgnoresTheGraphicAlphaKeepsItsColour)
{
    Ref<Shadow> shadow = MakeEffect<Shadow>();
    shadow->set_useGraphicAlpha(false);
    shadow->set_effectColor(ME::Color{1, 0, 0, 0.2f});
    Ref<VertexHelper> vh = Quad();
    shadow->ModifyMesh(vh);
    const std::vector<ME::UIVertex> out = Stream(vh);
    ASSERT_EQ(out.size(), 12u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(int(out[i].color.r), 255);
        EXPECT_EQ(int(out[i].color.a), 51);
    }
}

// Disabled shadows and outlines leave the mesh as populated; the position effect applies anyway,
// writing x and y into the second texture coordinate.
TEST_F(MeshEffectTest, DisabledEffectsLeaveTheMeshButThePositionEffectStillApplies)
{
    const std::vector<ME::UIVertex> source = Stream(Quad());
    {
        Ref<VertexHelper> vh = Quad();
        MakeEffect<Shadow>(false)->ModifyMesh(vh);
        MakeEffect<Outline>(false)->ModifyMesh(vh);
        EXPECT_EQ(Stream(vh).size(), source.size());
        EXPECT_EQ(vh->get_currentVertCount(), 4);
    }
    Ref<VertexHelper> vh = Quad();
    MakeEffect<PositionAsUV1>(false)->ModifyMesh(vh);
    ASSERT_EQ(vh->get_currentVertCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        ME::UIVertex v{};
        vh->PopulateUIVertex(v, i);
        EXPECT_EQ(v.uv1.x, v.position.x);
        EXPECT_EQ(v.uv1.y, v.position.y);
    }
}

// The distance is clamped per axis; only a different distance redraws, the colour and the alpha
// flag redraw on every write.
TEST_F(MeshEffectTest, TheDistanceIsClampedAndOnlyAChangeRedraws)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, 100, 50);
    Ref<Shadow> shadow = AddScript<Shadow>(graphic->get_gameObject());
    Pass();
    ASSERT_FALSE(Queued(graphic));

    shadow->set_effectDistance(ME::Vector2{1000, -1000});
    EXPECT_EQ(shadow->get_effectDistance().x, 600.0f);
    EXPECT_EQ(shadow->get_effectDistance().y, -600.0f);
    EXPECT_TRUE(Queued(graphic));
    Pass();
    shadow->set_effectDistance(ME::Vector2{700, -601});
    EXPECT_FALSE(Queued(graphic)) << "the clamped value equals the stored one";
    shadow->set_effectColor(shadow->get_effectColor());
    EXPECT_TRUE(Queued(graphic));
    Pass();
    shadow->set_useGraphicAlpha(true);
    EXPECT_TRUE(Queued(graphic));
}

// The graphic's rebuild runs the effect: enabling and disabling it redraw the graphic, and the
// uploaded mesh has the copies only while it is enabled.
TEST_F(MeshEffectTest, TheGraphicsRebuildDrawsTheEffectWhileItIsEnabled)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, 100, 50);
    Pass();
    Ref<Outline> outline = AddScript<Outline>(graphic->get_gameObject());
    EXPECT_TRUE(Queued(graphic));
    Pass();
    EXPECT_EQ(ME::UI::Graphic::get_workerMesh()->get_vertexCount(), 30);
    outline->set_enabled(false);
    EXPECT_TRUE(Queued(graphic));
    Pass();
    EXPECT_EQ(ME::UI::Graphic::get_workerMesh()->get_vertexCount(), 4);
    EXPECT_EQ(m_Log.Text(), "");
}

// The mesh form goes through a builder and writes the result back into the mesh.
TEST_F(MeshEffectTest, TheMeshFormWritesTheCopiesBackIntoTheMesh)
{
    Ref<ME::Mesh> mesh = ME::UI::Graphic::get_workerMesh();
    Quad()->FillMesh(mesh);
    ASSERT_EQ(mesh->get_vertexCount(), 4);
    MakeEffect<Shadow>()->ModifyMesh(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 12);
}

// An effect on an object without a graphic has nothing to redraw.
TEST_F(MeshEffectTest, AnEffectWithoutAGraphicEnablesAndDisablesQuietly)
{
    Ref<Shadow> shadow = MakeEffect<Shadow>();
    shadow->set_enabled(false);
    shadow->set_enabled(true);
    shadow->set_effectDistance(ME::Vector2{3, 3});
    EXPECT_TRUE(shadow->get_graphic() == nullptr);
    EXPECT_EQ(m_Log.Text(), "");
}

} // namespace
} // namespace ui_graphic_test
