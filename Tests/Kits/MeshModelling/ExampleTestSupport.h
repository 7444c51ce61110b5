/*
 * Builds and tears down the environment the example tests run in, on top of MeshKitTest. SetUp
 * starts the script manager before it installs the physics world and registers a new InputManager
 * as the global one; TearDown undoes these steps in reverse once the kept objects are gone.
 * Between them a test drives input through small helpers that close the last input frame, set the
 * new state and update, so a script's Update called next reads that frame.
 */
#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <vector>

// The examples' suites: the kit's headless engine with physics, a 1024 x 768 screen and an input
// manager the test sets by hand (pointer position, buttons, scroll), frame by frame; the objects a
// test keeps go at its end.
namespace mesh_test
{
class ExampleTest : public MeshKitTest
{
protected:
    static constexpr float kScreenWidth = 1024.0f;
    static constexpr float kScreenHeight = 768.0f;

    void SetUp() override
    {
        MeshKitTest::SetUp();
        m_Scripts = framework_test::StartScriptManagerFor({Kits::MeshModelling::EditableMesh::StaticClass(),
                                                           Kits::MeshModelling::MeshEntity::StaticClass()});
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(int(kScreenWidth), int(kScreenHeight));
        m_World.Install(8, "Shapes");
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);
    }
    void TearDown() override
    {
        // A test may have destroyed a kept object itself, so each one is checked for life first.
        // This runs while the physics world and the script manager still stand, since the objects
        // can carry bodies and scripts.
        for (const Ref<MirelEngine::GameObject>& object : m_Objects)
            if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(object)))
                MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(object), false);
        m_Objects.clear();
        // The global slot is cleared before the manager is destroyed, so it does not point at a
        // dead object.
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
        m_World.Uninstall();
        framework_test::StopScriptManager(m_Scripts);
        MeshKitTest::TearDown();
    }
    // Hands its argument back, so a creation call can be wrapped in place.
    Ref<MirelEngine::GameObject> Keep(Ref<MirelEngine::GameObject> object)
    {
        m_Objects.push_back(object);
        return object;
    }
    Ref<MirelEngine::Camera> MakeMainCamera(MirelEngine::Vector3 position)
    {
        Ref<MirelEngine::GameObject> object = Keep(MakeGameObject("Main Camera"));
        object->set_tag(Ref<System::String>(System::String::New("MainCamera")));
        object->get_transform()->set_position(position);
        return object->AddComponent<MirelEngine::Camera>();
    }
    // A new input frame: the pointer at (x, y) from the bottom left; button 0 released in it when
    // asked (held in the frame before).
    void Pointer(float x, float y, bool release)
    {
        // Button runs a whole frame with the button down, and the frame below sets it up again,
        // which makes the release. With release false the button is still set up, so a hold begun
        // by an earlier Button call ends here too.
        if (release)
            Button(0, true);
        m_Input->EndFrame();
        m_Input->SetMousePosition(InputVector2{x, y});
        m_Input->SetKeyState(kMouse0 + 0, false);
        m_Input->Update();
    }
    void Button(int button, bool down)
    {
        m_Input->EndFrame();
        m_Input->SetKeyState(kMouse0 + button, down);
        m_Input->Update();
    }
    void Key(int key, bool down)
    {
        m_Input->EndFrame();
        m_Input->SetKeyState(key, down);
        m_Input->Update();
    }
    void Scroll(float amount)
    {
        m_Input->EndFrame();
        m_Input->SetMouseScrollDelta(InputVector2{0.0f, amount});
        m_Input->Update();
    }

    // Button n is key 323 + n, so button 1 is 324.
    static constexpr int kMouse0 = 323;
    ::Object* m_Scripts = nullptr;
    framework_test::PhysicsWorld m_World;
    InputManager* m_Input = nullptr;
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::GameObject>> m_Objects;
};
} // namespace mesh_test
