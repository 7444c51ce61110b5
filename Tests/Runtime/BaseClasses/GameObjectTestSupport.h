#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Registered component classes without a C++ type of their own, which the recording component
// below stands in for.
constexpr ClassID kMeshFilterId = 33;
constexpr ClassID kRigidbodyId = 54;
constexpr ClassID kTextMeshId = 102;
constexpr ClassID kScriptId = 114;
constexpr ClassID kRectTransformId = 224;

// What the recording components were told, in order.
struct ComponentCall
{
    InstanceID component;
    std::string what;
    int64_t value;

    friend bool operator==(const ComponentCall&, const ComponentCall&) = default;
    friend void PrintTo(const ComponentCall& call, std::ostream* out)
    {
        *out << "{" << call.component << ", " << call.what << ", " << call.value << "}";
    }
};
std::vector<ComponentCall>& ComponentCalls();

// A component that answers as an instance of any component class and records what its game
// object tells it.
class RecordingComponent : public Component
{
public:
    RecordingComponent(MemoryLabel label, ClassID classID) : Component(label), m_ClassID(classID) {}
    ClassID GetDynamicClassID() const override { return m_ClassID; }

    void InitializeAfterLoad(int awakeMode) override { Record("Awake", awakeMode); }
    void DeactivateComponent(uint32_t mode) override { Record("Deactivate", mode); }
    void WillDestroyComponent() override { Record("WillDestroy", 0); }
    uint32_t GetMessageInterestBits() const override { return m_InterestBits; }
    void OnGameObjectChanged(uint32_t bits) override { Record("Changed", bits); }

    void Record(const char* what, int64_t value) { ComponentCalls().push_back({GetInstanceID(), what, value}); }

    uint32_t m_InterestBits = 0;

private:
    ClassID m_ClassID;
};

// A transform that answers as a RectTransform.
class TestRectTransform : public Transform
{
public:
    explicit TestRectTransform(MemoryLabel label) : Transform(label) {}
    ClassID GetDynamicClassID() const override { return kRectTransformId; }
};

// Game objects and components of one test, each with a run-time id. Every test gets a process
// message handler of its own (handlers registered by RegisterHandlers) and the active lists; what
// the test left alive is destroyed afterwards through the high-level destroy.
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Called between the handler's creation and BuildTables.
    virtual void RegisterHandlers() {}

    GameObject& MakeGameObject(const char* name);
    RecordingComponent& MakeComponent(ClassID classID);
    RecordingComponent& AddRecording(GameObject& gameObject, ClassID classID);
    Transform& MakeTransform();
    TestRectTransform& MakeRectTransform();
    Transform& AddTransform(GameObject& gameObject);
    // A game object with a transform under the parent's transform (none: a root).
    GameObject& MakeNode(const char* name, GameObject* parent);
    static void Link(Transform& child, Transform& parent);

    std::vector<InstanceID> m_Objects;
};
