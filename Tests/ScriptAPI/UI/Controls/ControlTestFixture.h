#pragma once

#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/UI/Graphic.h"
#include "Tests/ScriptAPI/UI/EventSystem/EventTestFixture.h"

#include <string>

// The control suites' scene: the event suites' event system, mouse and hit boxes, and controls
// made on rect objects with a canvas renderer and a plain graphic as their target, so that a
// control's tint reads back from the renderer's colour.
namespace ui_control_test
{
using Mirel::ScriptRuntime::Ref;
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;

class ControlTest : public ui_event_test::UIEventTest
{
protected:
    void SetUp() override
    {
        UIEventTest::SetUp();
        m_System = MakeEventSystem();
        Step(); // the standalone module becomes current
    }
    void TearDown() override
    {
        UIEventTest::TearDown();
        ui_test::ReleaseSharedWorkMesh();
    }

    // A w x h rect at (x, y) (its centre, in world units) with a renderer, a graphic and T.
    template <class T>
    Ref<T> MakeControl(const char* name, float x = 0.0f, float y = 0.0f, float w = 100.0f, float h = 100.0f,
                       const Ref<ME::Transform>& parent = nullptr)
    {
        Ref<ME::RectTransform> rect = MakeRect(name, parent);
        rect->set_sizeDelta(ME::Vector2{w, h});
        rect->set_localPosition(ME::Vector3{x, y, 0.0f});
        rect->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::CanvasRenderer>());
        AddScript<ME::UI::Graphic>(rect->get_gameObject());
        return AddScript<T>(rect->get_gameObject());
    }
    static ME::Color Tint(const Ref<ME::UI::Graphic>& graphic) { return graphic->get_canvasRenderer()->GetColor(); }

    // One frame with finger 0 in that phase at (x, y).
    void Finger(ME::TouchPhase phase, float x, float y)
    {
        SetTouches({{0, phase, x, y}});
        Step();
        SetTouches({});
    }

    Ref<ES::EventSystem> m_System;
};

} // namespace ui_control_test
