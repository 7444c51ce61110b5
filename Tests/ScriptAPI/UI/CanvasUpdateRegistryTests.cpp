#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/Masks/RectClipperRegistry.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace UI = MirelEngine::UI;
using SR::Ref;
using Strings = std::vector<std::string>;
using UI::CanvasUpdate;
using UI::CanvasUpdateRegistry;
using ui_test::StageAction;
using ui_test::TestElement;

Ref<UI::ICanvasElement> AsElement(const Ref<TestElement>& element)
{
    return Ref<UI::ICanvasElement>(element);
}

class CanvasUpdateRegistryTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Whatever an earlier test left queued goes now.
        RunPass();
        ui_test::TakeCalls();
    }
    // The canvases' will-render notice, as the canvas manager sends it.
    static Strings RunPass()
    {
        MirelEngine::Canvas::SendWillRenderCanvases();
        return ui_test::TakeCalls();
    }
    // A chain of objects, each under the one before; the transform at each depth.
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> Chain(int depth)
    {
        Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> chain;
        Ref<MirelEngine::GameObject> object = MakeObject("depth0");
        chain.push_back(object->get_transform());
        for (int i = 1; i <= depth; ++i)
        {
            object = MakeObject(("depth" + std::to_string(i)).c_str(), object);
            chain.push_back(object->get_transform());
        }
        return chain;
    }
};

// Shallowest first in every layout stage, every element through a stage before any enters the
// next; then the layout notices; the queue is empty afterwards.
TEST_F(CanvasUpdateRegistryTest, LayoutStagesRunShallowestFirstStageByStage)
{
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> chain = Chain(3);
    Ref<TestElement> three = TestElement::Make("3", chain[3]);
    Ref<TestElement> one = TestElement::Make("1", chain[1]);
    Ref<TestElement> two = TestElement::Make("2", chain[2]);
    for (const Ref<TestElement>& element : {three, one, two})
        EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(AsElement(element)));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(AsElement(one)));

    const Strings calls = RunPass();
    ASSERT_EQ(calls.size(), 12u);
    const char* stages[] = {"Prelayout", "Layout", "PostLayout"};
    for (int stage = 0; stage < 3; ++stage)
        for (int depth = 1; depth <= 3; ++depth)
            EXPECT_EQ(calls[stage * 3 + depth - 1], std::to_string(depth) + ":" + stages[stage]);
    for (size_t i = 9; i < calls.size(); ++i)
        EXPECT_NE(calls[i].find(":LayoutComplete"), std::string::npos) << calls[i];
    EXPECT_EQ(RunPass(), Strings{});
}

// Registrations made from inside a rebuild: a layout registration joins the running stage and
// the later ones; a graphic registration during the layout stages is rebuilt in the same pass;
// one during the render stages is refused with one error and changes nothing.
TEST_F(CanvasUpdateRegistryTest, RegistrationsDuringThePass)
{
    Ref<TestElement> late = TestElement::Make("late");
    Ref<TestElement> host = TestElement::Make("host");
    host->actionStage = int32_t(CanvasUpdate::PostLayout);
    host->action = int32_t(StageAction::RegisterOtherForLayout);
    host->other = late;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(host));
    EXPECT_EQ(RunPass(), (Strings{"host:Prelayout", "host:Layout", "host:PostLayout", "host:layout+true",
                                  "late:PostLayout", "host:LayoutComplete", "late:LayoutComplete"}));

    Ref<TestElement> graphic = TestElement::Make("graphic");
    host->actionStage = int32_t(CanvasUpdate::Layout);
    host->action = int32_t(StageAction::RegisterOtherForGraphic);
    host->other = graphic;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(host));
    EXPECT_EQ(RunPass(),
              (Strings{"host:Prelayout", "host:Layout", "host:graphic+true", "host:PostLayout", "host:LayoutComplete",
                       "graphic:PreRender", "graphic:LatePreRender", "graphic:GraphicUpdateComplete"}));

    host->actionStage = int32_t(CanvasUpdate::PreRender);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(AsElement(host));
    EXPECT_EQ(RunPass(),
              (Strings{"host:PreRender", "host:graphic+false", "host:LatePreRender", "host:GraphicUpdateComplete"}));
    EXPECT_EQ(LogCount("asked for a graphic rebuild while the render stages run"), 1);
    EXPECT_NE(LogText().find("graphic asked for a graphic rebuild"), std::string::npos);
    EXPECT_EQ(RunPass(), Strings{});
}

// A completion notice that raises ends the pass with the exception, but leaves neither stage flag
// set; the queue it broke off is rebuilt on the next pass.
TEST_F(CanvasUpdateRegistryTest, RaisingCompletionNoticeLeavesNoStageRunning)
{
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> chain = Chain(1);
    Ref<TestElement> element = TestElement::Make("element", chain[1]);
    for (bool layout : {true, false})
    {
        element->throwOnComplete = true;
        if (layout)
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(element));
        else
            CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(AsElement(element));
        EXPECT_THROW(RunPass(), SR::ManagedException);
        ui_test::TakeCalls();
        EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
        EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingGraphics());

        element->throwOnComplete = false;
        const Strings expected =
            layout ? Strings{"element:Prelayout", "element:Layout", "element:PostLayout", "element:LayoutComplete"}
                   : Strings{"element:PreRender", "element:LatePreRender", "element:GraphicUpdateComplete"};
        EXPECT_EQ(RunPass(), expected);
    }
}

// A throwing rebuild is logged once for each stage it throws in; the elements after it are still
// rebuilt, and it is still notified and cleared.
TEST_F(CanvasUpdateRegistryTest, ThrowingRebuildIsLoggedPerStageAndThePassGoesOn)
{
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> chain = Chain(2);
    Ref<TestElement> thrower = TestElement::Make("thrower", chain[1]);
    Ref<TestElement> after = TestElement::Make("after", chain[2]);
    thrower->action = int32_t(StageAction::Throw);
    for (int32_t stage : {int32_t(CanvasUpdate::Layout), int32_t(CanvasUpdate::PostLayout)})
    {
        thrower->actionStage = stage;
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(after));
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(thrower));
        const Strings calls = RunPass();
        EXPECT_EQ(calls, (Strings{"thrower:Prelayout", "after:Prelayout", "thrower:Layout", "after:Layout",
                                  "thrower:PostLayout", "after:PostLayout", "thrower:LayoutComplete",
                                  "after:LayoutComplete"}));
    }
    EXPECT_EQ(LogCount("thrower failed"), 2);

    // Throwing in every stage: one log line per stage, layout and render alike.
    Ref<TestElement> every = TestElement::Make("every", chain[0]);
    every->action = int32_t(StageAction::Throw);
    every->actionStage = TestElement::kEveryStage;
    thrower->actionStage = -1;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(after));
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(every));
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(AsElement(every));
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(AsElement(after));
    EXPECT_EQ(RunPass(),
              (Strings{"every:Prelayout", "after:Prelayout", "every:Layout", "after:Layout", "every:PostLayout",
                       "after:PostLayout", "every:LayoutComplete", "after:LayoutComplete", "every:PreRender",
                       "after:PreRender", "every:LatePreRender", "after:LatePreRender", "every:GraphicUpdateComplete",
                       "after:GraphicUpdateComplete"}));
    EXPECT_EQ(LogCount("every failed"), 5);
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingGraphics());
}

// A component destroyed after it registered is dropped at the start of the pass with its
// notices, and never rebuilt.
TEST_F(CanvasUpdateRegistryTest, DestroyedElementIsNotifiedAndNeverRebuilt)
{
    Ref<MirelEngine::GameObject> object = MakeObject("Element");
    Ref<ui_test::ComponentElement> element = AddScript<ui_test::ComponentElement>(object);
    ASSERT_FALSE(element.IsNull());
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Ref<UI::ICanvasElement>(element));
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Ref<UI::ICanvasElement>(element));
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(element.Get()), false);
    EXPECT_EQ(RunPass(), (Strings{"component:LayoutComplete", "component:GraphicUpdateComplete"}));
}

// Outside a pass, leaving the queues notifies both, queued or not; during a stage the removal from
// that stage's queue is refused with an error and the element is completed by the pass.
TEST_F(CanvasUpdateRegistryTest, UnregisterNotifiesBothQueues)
{
    Ref<TestElement> element = TestElement::Make("e");
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(AsElement(element));
    EXPECT_EQ(ui_test::TakeCalls(), (Strings{"e:LayoutComplete", "e:GraphicUpdateComplete"}));

    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(element));
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(AsElement(element));
    ui_test::TakeCalls();
    EXPECT_EQ(RunPass(), Strings{});

    // The host is the shallower, so it runs first in each stage.
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> chain = Chain(1);
    Ref<TestElement> host = TestElement::Make("host", chain[0]);
    element->target = chain[1];
    host->actionStage = int32_t(CanvasUpdate::Layout);
    host->action = int32_t(StageAction::UnregisterOther);
    host->other = element;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(host));
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(element));
    // The graphic queue is not running, so the element's graphic notice comes at once.
    EXPECT_EQ(RunPass(), (Strings{"host:Prelayout", "e:Prelayout", "host:Layout", "e:GraphicUpdateComplete", "e:Layout",
                                  "host:PostLayout", "e:PostLayout", "host:LayoutComplete", "e:LayoutComplete"}));
    EXPECT_EQ(LogCount("e asked to leave a rebuild queue"), 1);
}

TEST_F(CanvasUpdateRegistryTest, ClippersClipOnceEachBetweenTheStages)
{
    Ref<ui_test::CountingClipper> clipper = SR::New<ui_test::CountingClipper>();
    UI::RectClipperRegistry::Register(Ref<UI::IRectClipper>(clipper));
    UI::RectClipperRegistry::Register(Ref<UI::IRectClipper>(clipper));
    UI::RectClipperRegistry::Register(nullptr);
    Ref<TestElement> element = TestElement::Make("e");
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsElement(element));
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(AsElement(element));
    EXPECT_EQ(RunPass(), (Strings{"e:Prelayout", "e:Layout", "e:PostLayout", "e:LayoutComplete", "clip", "e:PreRender",
                                  "e:LatePreRender", "e:GraphicUpdateComplete"}));
    UI::RectClipperRegistry::Unregister(Ref<UI::IRectClipper>(clipper));
    EXPECT_EQ(RunPass(), Strings{});
}

} // namespace
