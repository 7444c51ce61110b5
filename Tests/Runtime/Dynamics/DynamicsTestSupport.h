#pragma once

// The engine started as the player starts it (classes, messages, class callbacks, so the physics
// kit runs), a physics manager installed in its slot, and a test body over a game object that the
// manager writes back and interpolates.
#include "Platform/PhysicsKit/Physics.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/PhysicsBody.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace dynamicstest
{

// A rigid body as the manager sees it: a kit actor in the scene on a game object's transform.
class SimBody final : public IPhysicsBody
{
public:
    SimBody(GameObject& gameObject, PhysicsKit::RigidDynamic& actor) : m_GameObject(&gameObject), m_Actor(&actor)
    {
        node.body = this;
        record.body = this;
    }
    PhysicsKit::RigidDynamic* GetActor() const override { return m_Actor; }
    Transform* GetBodyTransform() const override
    {
        written.push_back(m_GameObject);
        return &m_GameObject->GetTransform();
    }
    GameObject* GetBodyGameObject() const override { return m_GameObject; }
    RigidbodyInterpolation GetInterpolation() const override { return interpolation; }
    uint32_t GetConstraints() const override { return 0; }
    void EnforceConstraints() override {}
    bool IsPoseDrivenByKinematicTarget() const override { return false; }

    PhysicsBodyNode node;
    InterpolationRecord record;
    RigidbodyInterpolation interpolation = kInterpolateNone;
    // Every game object whose transform the manager asked for, in order, across all bodies.
    static inline std::vector<GameObject*> written;

private:
    GameObject* m_GameObject;
    PhysicsKit::RigidDynamic* m_Actor;
};

// Little-endian stored bytes, field by field.
class StoredBytes
{
public:
    StoredBytes& Float(float v) { return Raw(&v, 4); }
    StoredBytes& Int(int32_t v) { return Raw(&v, 4); }
    StoredBytes& Long(int64_t v) { return Raw(&v, 8); }
    StoredBytes& Byte(uint8_t v) { return Raw(&v, 1); }
    StoredBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    StoredBytes& Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    dynamic_array<uint8_t> Array() const
    {
        dynamic_array<uint8_t> out;
        out.assign(bytes.data(), bytes.data() + bytes.size());
        return out;
    }
    std::vector<uint8_t> bytes;
};

// The stored physics settings in order, with the given values; the matrix holds `rows` rows. Without
// a file-key remapper a reference's file id is read as the instance id.
inline StoredBytes ManagerBytes(float contactOffset, int32_t iterations, uint32_t rows, InstanceID defaultMaterial = 0,
                                float bounce = 2.0f)
{
    StoredBytes b;
    b.Float(0.0f).Float(-9.81f).Float(0.0f).Int(defaultMaterial).Long(0).Float(bounce).Float(0.005f);
    b.Float(contactOffset).Int(iterations).Byte(1).Byte(0).Align().Int(int32_t(rows));
    for (uint32_t i = 0; i < rows; ++i)
        b.Int(int32_t(0xfffffffe - i));
    return b;
}

template <class T>
bool ReadBinary(T& object, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    static_cast<Object&>(object).TransferRead(read);
    return !read.IsCorrupted();
}

// A manager in slot 9 for the test's life, set up as after loading; the kit scene emptied after.
class PhysicsManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPhysics(), nullptr);
        manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        SetGlobalManager(kManagerPhysicsManager, manager);
        manager->InitializeAfterLoad(0);
        SimBody::written.clear();
    }
    void TearDown() override
    {
        for (SimBody* body : bodies)
        {
            manager->RemoveRigidbody(body->node);
            manager->RemoveInterpolation(body->record);
            body->GetActor()->release();
            delete body;
        }
        bodies.clear();
        for (PhysicsKit::RigidActor* actor : statics)
            actor->release();
        statics.clear();
        DestroySingleObject(manager);
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        gameObjects.clear();
    }

    GameObject& NewGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            gameObject.GetTransform().SetParent(&parent->GetTransform(), kWorldPositionStays);
        if (parent == nullptr)
            gameObjects.push_back(&gameObject);
        return gameObject;
    }

    // A 1 m box body on the game object, at its transform's pose, in the scene and its depth list.
    SimBody& AddBody(GameObject& gameObject, const PhysicsKit::Vec3& position)
    {
        PhysicsKit::RigidDynamic* actor = GetPhysics()->createRigidDynamic({{}, position});
        actor->createShape(PhysicsKit::Geometry::Box({0.5f, 0.5f, 0.5f}), nullptr);
        GetDynamicsScene()->addActor(*actor);
        SimBody* body = new SimBody(gameObject, *actor);
        gameObject.GetTransform().SetPosition({position.x, position.y, position.z});
        manager->SetRigidbodyDepth(body->node, gameObject.GetTransform().GetDepth());
        bodies.push_back(body);
        return *body;
    }

    PhysicsKit::RigidStatic& AddGround(float y)
    {
        PhysicsKit::RigidStatic* ground = GetPhysics()->createRigidStatic({{}, {0.0f, y, 0.0f}});
        ground->createShape(PhysicsKit::Geometry::Box({50.0f, 0.5f, 50.0f}), nullptr);
        GetDynamicsScene()->addActor(*ground);
        statics.push_back(ground);
        return *ground;
    }

    PhysicsManager* manager = nullptr;
    std::vector<SimBody*> bodies;
    std::vector<PhysicsKit::RigidActor*> statics;
    std::vector<GameObject*> gameObjects;
};

} // namespace dynamicstest
