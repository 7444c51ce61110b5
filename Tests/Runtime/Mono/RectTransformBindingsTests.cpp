#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;

using Getter = void(ManagedObject*, Vector2f*);
using Setter = void(ManagedObject*, const Vector2f*);

struct VectorProperty
{
    const char* name;
    Vector2f (*stored)(const UI::RectTransform&);
    // Whether a change changes the rectangle, which is relative to the pivot: moving the anchored
    // position only moves the transform.
    bool resizes;
};

// The five two-float properties, each by its script-side name and the engine's stored value.
const VectorProperty kProperties[] = {
    {"anchorMin", [](const UI::RectTransform& r) { return r.GetAnchorMin(); }, true},
    {"anchorMax", [](const UI::RectTransform& r) { return r.GetAnchorMax(); }, true},
    {"anchoredPosition", [](const UI::RectTransform& r) { return r.GetAnchoredPosition(); }, false},
    {"sizeDelta", [](const UI::RectTransform& r) { return r.GetSizeDelta(); }, true},
    {"pivot", [](const UI::RectTransform& r) { return r.GetPivot(); }, true},
};

std::string CallName(const char* form, const char* property)
{
    return std::string("MirelEngine.RectTransform::") + form + property;
}

std::vector<float> Floats(const Rectf& r)
{
    return {r.x, r.y, r.width, r.height};
}

class RectTransformBindings : public ScriptComponentTest
{
protected:
    // A canvas-sized rect transform with a child rect transform whose game object has a script
    // that records every changed rectangle.
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Parent = MakeRect("Canvas");
        m_Parent->SetSizeDelta(Vector2f(200.0f, 100.0f));
        m_Child = MakeRect("Panel");
        m_Child->SetParent(m_Parent);
        AddScript<ScriptComponentTests::Resized>(m_Child->GetGameObject());
        m_Twin = static_cast<ManagedObject*>(ObjectToScriptingObject(m_Child));
        ASSERT_NE(m_Twin, nullptr);
        TakeCalls();
    }

    UI::RectTransform* MakeRect(const char* name)
    {
        GameObject& gameObject = CreateGameObject(name, "RectTransform", nullptr);
        m_GameObjects.push_back(gameObject.GetInstanceID());
        auto* rect = static_cast<UI::RectTransform*>(gameObject.QueryComponentByClassId(UI::RectTransform::kClassID));
        EXPECT_NE(rect, nullptr);
        return rect;
    }

    static int Notifications()
    {
        int count = 0;
        for (const std::string& call : TakeCalls())
            count += call == "OnRectTransformDimensionsChange" ? 1 : 0;
        return count;
    }

    UI::RectTransform* m_Parent = nullptr;
    UI::RectTransform* m_Child = nullptr;
    ManagedObject* m_Twin = nullptr;
};
} // namespace

// Each setter keeps its value while the new one is within max(0.000001 x magnitude, 0.00008) of
// it; past that it stores and recomputes, and a changed rectangle is told to the game object's
// scripts. The getter reads back what is stored.
TEST_F(RectTransformBindings, SettersIgnoreChangesWithinTheToleranceAndNotifyOtherwise)
{
    auto getRect = Call<void(ManagedObject*, Rectf*)>("MirelEngine.RectTransform::INTERNAL_get_rect");
    for (const VectorProperty& property : kProperties)
    {
        SCOPED_TRACE(property.name);
        auto get = Call<Getter>(CallName("INTERNAL_get_", property.name).c_str());
        auto set = Call<Setter>(CallName("INTERNAL_set_", property.name).c_str());

        const Vector2f stored = property.stored(*m_Child);
        Vector2f read;
        get(m_Twin, &read);
        EXPECT_EQ(read, stored);
        Rectf before;
        getRect(m_Twin, &before);
        const Vector3f position = m_Child->GetLocalPosition();

        const Vector2f nearby(stored.x + 0.00007f, stored.y - 0.00007f);
        set(m_Twin, &nearby);
        EXPECT_EQ(property.stored(*m_Child), stored);
        EXPECT_EQ(m_Child->GetLocalPosition(), position);
        EXPECT_EQ(Notifications(), 0);

        // One component past the tolerance is enough.
        const Vector2f moved(stored.x + 0.25f, stored.y);
        set(m_Twin, &moved);
        get(m_Twin, &read);
        EXPECT_EQ(read, moved);
        Rectf after;
        getRect(m_Twin, &after);
        if (property.resizes)
        {
            EXPECT_NE(Floats(after), Floats(before));
            EXPECT_EQ(Notifications(), 1);
        }
        else
        {
            EXPECT_EQ(Floats(after), Floats(before));
            EXPECT_EQ(m_Child->GetLocalPosition().x, position.x + 0.25f);
            EXPECT_EQ(Notifications(), 0);
        }

        set(m_Twin, &stored);
        TakeCalls();
    }
}

// The anchors of a child span a share of its parent's rectangle: the rectangle follows them.
TEST_F(RectTransformBindings, AnchorsPlaceTheRectangleInTheParent)
{
    auto setMin = Call<Setter>("MirelEngine.RectTransform::INTERNAL_set_anchorMin");
    auto setMax = Call<Setter>("MirelEngine.RectTransform::INTERNAL_set_anchorMax");
    auto setSize = Call<Setter>("MirelEngine.RectTransform::INTERNAL_set_sizeDelta");
    auto getRect = Call<void(ManagedObject*, Rectf*)>("MirelEngine.RectTransform::INTERNAL_get_rect");

    const Vector2f zero(0.0f, 0.0f);
    const Vector2f min(0.0f, 0.0f);
    const Vector2f max(0.5f, 1.0f);
    setSize(m_Twin, &zero);
    setMin(m_Twin, &min);
    setMax(m_Twin, &max);
    Rectf rect;
    getRect(m_Twin, &rect);
    EXPECT_EQ(Floats(rect), (std::vector<float>{-50.0f, -50.0f, 100.0f, 100.0f}));
}

// A rectangle stored as zeros was never computed (a rect transform just made, not yet set up):
// reading it computes it first, from the default size delta (100, 100) and pivot (0.5, 0.5).
TEST_F(RectTransformBindings, ZeroRectangleIsComputedWhenRead)
{
    auto getRect = Call<void(ManagedObject*, Rectf*)>("MirelEngine.RectTransform::INTERNAL_get_rect");
    auto* fresh = static_cast<UI::RectTransform*>(
        ProduceObject(UI::RectTransform::kClassID, 0, kMemTransform, kCreateObjectDefault));
    ASSERT_NE(fresh, nullptr);
    ManagedObject* twin = static_cast<ManagedObject*>(ObjectToScriptingObject(fresh));
    ASSERT_NE(twin, nullptr);
    Rectf rect{};
    getRect(twin, &rect);
    EXPECT_EQ(Floats(rect), (std::vector<float>{-50.0f, -50.0f, 100.0f, 100.0f}));
    DestroySingleObject(fresh);
}

// A null receiver and a twin whose rect transform was destroyed raise before anything happens.
TEST_F(RectTransformBindings, MissingReceiverRaisesWithoutMessage)
{
    auto getRect = Call<void(ManagedObject*, Rectf*)>("MirelEngine.RectTransform::INTERNAL_get_rect");
    const auto nullReference = Exception("NullReferenceException", "");
    Rectf rect;
    EXPECT_EQ(Raised([&] { getRect(nullptr, &rect); }), nullReference);
    for (const VectorProperty& property : kProperties)
    {
        auto get = Call<Getter>(CallName("INTERNAL_get_", property.name).c_str());
        auto set = Call<Setter>(CallName("INTERNAL_set_", property.name).c_str());
        Vector2f value(1.0f, 1.0f);
        EXPECT_EQ(Raised([&] { get(nullptr, &value); }), nullReference) << property.name;
        EXPECT_EQ(Raised([&] { set(nullptr, &value); }), nullReference) << property.name;
    }

    DestroyObjectHighLevel(&m_Child->GetGameObject());
    m_Child = nullptr;
    EXPECT_EQ(Raised([&] { getRect(m_Twin, &rect); }), nullReference);
}
