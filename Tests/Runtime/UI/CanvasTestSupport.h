#pragma once

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

// What the canvas suites share: the engine's classes started as the player starts them (so the
// canvas manager exists), an 800 x 600 screen, a recording device, and small UI hierarchies that
// the fixture destroys after each test.
class CanvasTest : public testing::Test
{
protected:
    void TearDown() override;

    // A game object with a rect transform and a canvas of the render mode and sorting order,
    // under the parent when one is given.
    UI::Canvas& MakeCanvas(const char* name, int32_t renderMode, GameObject* parent = nullptr,
                           int32_t sortingOrder = 0);
    // A game object with a rect transform and a canvas renderer under the parent.
    UI::CanvasRenderer& MakeElement(const char* name, GameObject& parent);
    // A game object with a rect transform only.
    GameObject& MakeNode(const char* name, GameObject& parent);
    // A quad of the size at the origin (z = 0) with the given number of sub-meshes, each the
    // same two triangles.
    Mesh& MakeQuadMesh(float width, float height, uint32_t subMeshCount = 1);
    Mirel::Material& MakeMaterial();
    // The manager's update, then every canvas's jobs waited for.
    void Update();
    RecordingGfxDevice& Device();

    std::vector<Object*> m_Objects;
};

GameObject& GameObjectOf(Component& component);
