#pragma once

// The fixture of the 2D physics suites: the engine started with the test colliders, a settings
// object in its slot, a manager in the module slot, and game objects with rigid bodies and
// colliders that are destroyed after each test.
#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Physics2D/TestColliders2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace physics2dtest
{

class Physics2DFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPhysics2DWorld(), nullptr);
        settings = static_cast<Physics2DSettings*>(
            ProduceObject(Physics2DSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
        settings->ResetToDefaults();
        SetGlobalManager(kManagerPhysics2DSettings, settings);
        settings->InitializeAfterLoad(0);
        // A manager of the test's own in the slot; the engine's goes back afterwards.
        installed = GetPhysics2DModule();
        manager = new Physics2DManager;
        SetPhysics2DModule(manager);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        gameObjects.clear();
        SetPhysics2DModule(installed);
        delete manager;
        SetGlobalManager(kManagerPhysics2DSettings, nullptr);
        DestroySingleObject(settings);
        // Defaults again for the next test.
        PhysicsKit2D::SetTuning(PhysicsKit2D::Tuning{});
    }

    GameObject& NewGameObject(const char* name, GameObject* parent = nullptr, Vector3f position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            gameObject.GetTransform().SetParent(&parent->GetTransform(), kWorldPositionStays);
        else
            gameObjects.push_back(&gameObject);
        gameObject.GetTransform().SetPosition(position);
        return gameObject;
    }
    Rigidbody2D& AddBody(GameObject& gameObject)
    {
        return *static_cast<Rigidbody2D*>(AddComponent(gameObject, Rigidbody2D::kClassID));
    }
    TestBoxCollider2D& AddBox(GameObject& gameObject)
    {
        return *static_cast<TestBoxCollider2D*>(AddComponent(gameObject, TestBoxCollider2D::kClassID));
    }
    TestCircleCollider2D& AddCircle(GameObject& gameObject)
    {
        return *static_cast<TestCircleCollider2D*>(AddComponent(gameObject, TestCircleCollider2D::kClassID));
    }

    Physics2DSettings* settings = nullptr;
    Physics2DManager* manager = nullptr;
    IPhysics2D* installed = nullptr;
    std::vector<GameObject*> gameObjects;
};

} // namespace physics2dtest
