#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A component that records the transform messages its game object receives. Registered by the
// tests' global environment at an id the engine leaves free, with handlers for
// "OnTransformChanged", "OnTransformParentChanged", "OnBeforeTransformParentChanged",
// "OnTransformChildrenChanged", "OnRectTransformDimensionsChange" and "OnRectTransformRemoved" in
// the process's message handler.
class TransformListener : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(TransformListener, Component, 326)

public:
    explicit TransformListener(MemoryLabel label) : Component(label) {}

    // Runs the installed action, if any, when the game object deactivates the listener.
    void DeactivateComponent(uint32_t) override
    {
        if (OnDeactivate())
            OnDeactivate()(*this);
    }
    static std::function<void(TransformListener&)>& OnDeactivate();
    // Runs the installed action, if any, when the listener is set up (an activation pass sets it
    // up with awake mode 8).
    void InitializeAfterLoad(int awakeMode) override
    {
        Super::InitializeAfterLoad(awakeMode);
        if (OnSetUp())
            OnSetUp()(*this, awakeMode);
    }
    static std::function<void(TransformListener&, int)>& OnSetUp();
};

struct TransformDelivery
{
    const GameObject* gameObject;
    std::string message;
    // The int parameter of "OnTransformChanged"; -1 for a message without one.
    int32_t mask;

    bool operator==(const TransformDelivery& other) const
    {
        return gameObject == other.gameObject && message == other.message && mask == other.mask;
    }
};

inline void PrintTo(const TransformDelivery& d, std::ostream* os)
{
    *os << "{" << d.gameObject << " " << d.message << " 0x" << std::hex << d.mask << std::dec << "}";
}

std::vector<TransformDelivery>& TransformDeliveries();
// Runs, when installed, after every delivery is recorded.
std::function<void(const TransformDelivery&)>& OnTransformDelivery();

// Records the message and instance id of every log entry while it lives, and keeps them off
// standard output.
class LoggedEntries
{
public:
    struct Entry
    {
        std::string message;
        int32_t instanceID;
        bool operator==(const Entry& other) const = default;
    };

    LoggedEntries();
    ~LoggedEntries();
    LoggedEntries(const LoggedEntries&) = delete;
    LoggedEntries& operator=(const LoggedEntries&) = delete;

    // The entries since the last call.
    std::vector<Entry> Take();
};

inline void PrintTo(const LoggedEntries::Entry& e, std::ostream* os)
{
    *os << "{\"" << e.message << "\" " << e.instanceID << "}";
}

// The child list as it stands.
inline std::vector<Transform*> Children(const Transform& t)
{
    return std::vector<Transform*>(t.GetChildrenInternal().begin(), t.GetChildrenInternal().end());
}

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds small scenes of game objects with transforms and destroys them with the fixture.
class TransformTest : public testing::Test
{
protected:
    ~TransformTest() override;

    // A new game object with a transform (and a listener when asked), linked under the parent
    // when one is given.
    Transform& Make(Transform* parent = nullptr, bool listen = true);
    // The same with a rect transform, set up as adding the component sets it up.
    UI::RectTransform& MakeRect(Transform* parent = nullptr, bool listen = true);
    // A chain of the given length under nothing, each link with the same local values.
    std::vector<Transform*> MakeChain(int length, const Vector3f& position, const Quaternionf& rotation,
                                      const Vector3f& scale, bool listen = false);
    static void Link(Transform& child, Transform& parent);
    static void Unlink(Transform& child);
    // The deliveries since the last call.
    static std::vector<TransformDelivery> TakeDeliveries();

    static TransformDelivery Changed(const Transform& t, int32_t mask)
    {
        return {t.GetGameObjectPtr(), "OnTransformChanged", mask};
    }
    static TransformDelivery ParentChanged(const Transform& t)
    {
        return {t.GetGameObjectPtr(), "OnTransformParentChanged", -1};
    }
    static TransformDelivery BeforeParentChanged(const Transform& t)
    {
        return {t.GetGameObjectPtr(), "OnBeforeTransformParentChanged", -1};
    }
    static TransformDelivery ChildrenChanged(const Transform& t)
    {
        return {t.GetGameObjectPtr(), "OnTransformChildrenChanged", -1};
    }
    static TransformDelivery DimensionsChanged(const Transform& t)
    {
        return {t.GetGameObjectPtr(), "OnRectTransformDimensionsChange", -1};
    }
    // A transform made by Make, with its game object named.
    Transform& MakeNamed(const char* name, Transform* parent = nullptr, bool listen = true);

private:
    Transform& MakeOfClass(ClassID classID, Transform* parent, bool listen);

    std::vector<Object*> m_Objects;
};
