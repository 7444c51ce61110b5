/*
 * Drives the input helpers with scripted touches, keys and frames, and checks what they report
 * about pointer use, touch source, interface hits and state records. Much of what is tested lives
 * in static fields of InputModeHelper, TouchInputBridge and EventSystem, which outlive a test, so
 * each value set there has to be put back. Key releases are seen per frame, so the order of
 * SetKeyState and EndFrame calls decides the outcome.
 */
#include "Game/UI/Input/DpiInputHelper.h"
#include "Game/UI/Input/InputModeHelper.h"
#include "Game/UI/Input/InputState.h"
#include "Game/UI/Input/PointerOverUiCheck.h"
#include "Kits/Gestures/Classic/Input/ExternalPointerGestures.h"
#include "Kits/Gestures/Classic/Input/TouchInputBridge.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include <gtest/gtest.h>

namespace classic_gesture_test
{
namespace
{
namespace ME = MirelEngine;
using Game::InputModeHelper;
using ME::TouchPhase;

// Clears the static InputModeHelper state on both sides of a test, so neither a remembered pointer
// nor a stored source answer leaks in or out. The base fixture is set up first and torn down last.
class InputLayerTest : public ClassicGestureTest
{
protected:
    void SetUp() override
    {
        ClassicGestureTest::SetUp();
        InputModeHelper::lastPointerPosition = ME::Vector3{0.0f, 0.0f, 0.0f};
        // 0 stands for "not asked yet"; the next query works the answer out and stores it.
        InputModeHelper::externalSourceState = 0;
    }
    void TearDown() override
    {
        InputModeHelper::lastPointerPosition = ME::Vector3{0.0f, 0.0f, 0.0f};
        InputModeHelper::externalSourceState = 0;
        ClassicGestureTest::TearDown();
    }
};

TEST_F(InputLayerTest, PointerActivityIsSignedAndTouchesSilenceIt)
{
    // The pointer source answers (-1, -1): only a remembered point more than 0.9 left of or below it
    // makes a move.
    struct Case
    {
        ME::Vector3 remembered;
        bool moved;
    };
    // The difference is signed, pointer minus remembered: -1 - (-1.95) = 0.95 passes 0.9, -1 -
    // (-1.85) = 0.85 does not, and -1 - 100 = -101 is far away yet no move.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, false},     {{-1.95f, 0.0f, 0.0f}, true},    {{0.0f, -2.0f, 0.0f}, true},
        {{-1.85f, -1.85f, 0.0f}, false}, {{100.0f, 100.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        InputModeHelper::lastPointerPosition = c.remembered;
        EXPECT_EQ(InputModeHelper::PointerMoved(), c.moved) << c.remembered.x << "," << c.remembered.y;
        // Still true right after PointerMoved(), so that call must not overwrite the remembered
        // point.
        EXPECT_EQ(InputModeHelper::HasPointerActivity(), c.moved);
    }

    // A finger on the screen: no activity, and the remembered pointer becomes (-1, -1, 0).
    InputModeHelper::lastPointerPosition = ME::Vector3{-5.0f, -5.0f, 0.0f};
    // From (-5, -5) the pointer would count as moved, since 4 exceeds 0.9, so the false below can
    // only come from the touch.
    SetTouches({{0, TouchPhase::Stationary, 1.0f, 1.0f}});
    EXPECT_FALSE(InputModeHelper::HasPointerActivity());
    EXPECT_FLOAT_EQ(InputModeHelper::lastPointerPosition.x, -1.0f);
    EXPECT_FLOAT_EQ(InputModeHelper::lastPointerPosition.y, -1.0f);
    // "delete" held: in use whatever the touches.
    m_Input->SetKeyState(InputModeHelper::kPointerInUseKey, true);
    EXPECT_TRUE(InputModeHelper::IsPointerInUse());
    EXPECT_TRUE(Game::DpiInputHelper::HasNonTouchActivity());
    m_Input->SetKeyState(InputModeHelper::kPointerInUseKey, false);
    m_Input->EndFrame();
    EXPECT_FALSE(InputModeHelper::IsPointerInUse());

    // No touch, no pointer move: only a release of button 0 or 1 this frame counts.
    SetTouches({});
    EXPECT_FALSE(InputModeHelper::HasPointerActivity());
    // 323 is the key code of button 0, so 323 + 1 is button 1.
    m_Input->SetKeyState(323 + 1, true);
    // The press needs a frame of its own; the release then falls in the next frame and counts
    // until that one ends.
    m_Input->EndFrame();
    m_Input->SetKeyState(323 + 1, false);
    EXPECT_TRUE(InputModeHelper::HasPointerActivity());
    m_Input->EndFrame();
    EXPECT_FALSE(InputModeHelper::HasPointerActivity());
}

TEST_F(InputLayerTest, TheExternalSourceAnswerIsTheFirstOne)
{
    // Asked before any gesture kit runs: no, and it stays no.
    EXPECT_FALSE(InputModeHelper::UsesExternalTouchSource());
    ClassicGestures::TouchInputBridge::EnsureInitialised();
    ClassicGestures::TouchInputBridge::mode = 1;
    AddScript<ClassicGestures::ExternalPointerGestures>(MakeGameObject("Input"));
    Step();
    // The external source is running by now, but the stored "no" still wins. DpiInputHelper gives
    // the same stored answer as InputModeHelper.
    EXPECT_FALSE(Game::DpiInputHelper::IsGestureKitInputMode());
    // Asked anew (a new run): the external source in use answers yes.
    InputModeHelper::externalSourceState = 0;
    EXPECT_TRUE(Game::DpiInputHelper::IsGestureKitInputMode());
    // These bridge fields are static and the fixture's own code does not reset them. Handlers left
    // in the events could be called by a later test after their objects are gone.
    ClassicGestures::TouchInputBridge::mode = -1;
    ClassicGestures::TouchInputBridge::sourceEnabled = nullptr;
    ClassicGestures::TouchInputBridge::logTranslation = false;
    ClassicGestures::TouchInputBridge::FingerEvent.m_Handlers = nullptr;
    ClassicGestures::TouchInputBridge::PointerEvent.m_Handlers = nullptr;
}

TEST_F(InputLayerTest, NoEventSystemMeansNoInterfaceUnderThePoint)
{
    Ref<Game::PointerOverUiCheck> check = AddScript<Game::PointerOverUiCheck>(MakeGameObject("Check"));
    // With no current event system the check returns early enough that no pointer record is
    // created.
    EXPECT_FALSE(check->IsPointerOverUi(ME::Vector2{10.0f, 10.0f}));
    EXPECT_TRUE(check->pointerData.IsNull());

    // A current system without raycasters: no hit, so not over the interface; the record is made
    // once and reused.
    Ref<ME::EventSystems::EventSystem> system = AddScript<ME::EventSystems::EventSystem>(MakeGameObject("Events"));
    ME::EventSystems::EventSystem::m_Current = system;
    EXPECT_FALSE(check->IsPointerOverUi(ME::Vector2{10.0f, 10.0f}));
    Ref<ME::EventSystems::PointerEventData> made = check->pointerData;
    ASSERT_FALSE(made.IsNull());
    EXPECT_FLOAT_EQ(made->get_position().x, 10.0f);
    EXPECT_FALSE(check->IsPointerOverUi(ME::Vector2{20.0f, 10.0f}));
    // Same object, new position: the reference taken earlier reads 20 too, so a caller must not
    // keep the record as a snapshot.
    EXPECT_EQ(check->pointerData.Get(), made.Get());
    EXPECT_FLOAT_EQ(made->get_position().x, 20.0f);
    // Static as well; a later test that expects no event system would otherwise find this one.
    ME::EventSystems::EventSystem::m_Current = nullptr;
}

TEST_F(InputLayerTest, StateRecordsSlotsAndTheHolder)
{
    Ref<Game::KeyboardAndMouseStateHolder> holder =
        AddScript<Game::KeyboardAndMouseStateHolder>(MakeGameObject("State"));
    holder->Reset();
    ASSERT_FALSE(holder->GetCurrent().IsNull());
    // Current and previous must be separate objects after a reset, or a change between them could
    // not be seen.
    EXPECT_NE(holder->GetCurrent().Get(), holder->GetPrevious().Get());
    Ref<System::Object> next = holder->GetPrevious();
    holder->SetCurrent(next, true);
    holder->Reset();
    Ref<System::Object> kept = holder->GetPrevious();
    // While frozen, Advance() leaves the previous record alone; once unfrozen, it makes the
    // previous record the very object that is current.
    holder->frozen = true;
    holder->Advance();
    EXPECT_EQ(holder->GetPrevious().Get(), kept.Get());
    holder->frozen = false;
    holder->Advance();
    EXPECT_EQ(holder->GetPrevious().Get(), holder->GetCurrent().Get());

    // Players 1 to 4 keep their number and all others fall to 0: 3 gives 3, while -1, 5 and 99
    // give 0.
    for (int32_t player : {-1, 0, 1, 2, 3, 4, 5, 99})
        EXPECT_EQ(Game::PlayerSlotMap::SlotOf(player), player >= 1 && player <= 4 ? player : 0) << player;
    EXPECT_TRUE(InputModeHelper::IsTouchPlatform());
    EXPECT_FALSE(InputModeHelper::IsDesktopPlatform());
}

} // namespace
} // namespace classic_gesture_test
