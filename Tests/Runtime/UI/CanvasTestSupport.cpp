/*
 * Supplies the engine setup and object factories that the canvas tests share. A global test
 * environment installs a recording graphics device, registers the classes and fixes the screen
 * size before the first test, then undoes this after the last. The Make functions record what they
 * create in m_Objects, and TearDown destroys it after each test. Update() runs the canvas update
 * and waits for its batch jobs, so tests can read the results straight away.
 */
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <algorithm>

namespace
{
// Set only between the environment's SetUp and TearDown, so Device() must not be called outside a
// running test.
RecordingGfxDevice* s_Device = nullptr;

class CanvasEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        s_Device = new RecordingGfxDevice();
        SetGfxDevice(s_Device);
        RegisterAllClasses();
        InitializeClassRegistry();
        // Reuses a message handler that already exists and creates one only if there is none.
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        CreateScreenManager();
        // The cast is unchecked and relies on CreateScreenManager making the Linux manager. The
        // fixed 800x600 gives tests the same screen size on every run.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
        // Detached before the delete, so the engine's device pointer never refers to a freed
        // object.
        SetGfxDevice(nullptr);
        delete s_Device;
        s_Device = nullptr;
    }
};
// Registered during static initialisation, before the test run starts. GoogleTest takes ownership
// of the environment and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CanvasEnvironment);
} // namespace

GameObject& GameObjectOf(Component& component)
{
    return component.GetGameObject();
}

void CanvasTest::TearDown()
{
    // Children go with their roots; destroy the roots last made first.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        Object* object = *it;
        if (object == nullptr || FindObjectInInstanceIDMap(object->GetInstanceID()) != object)
            continue;
        if (object->GetClassID() == GameObject::kClassID)
        {
            auto* gameObject = static_cast<GameObject*>(object);
            // A parented object is left to its root. With a canvas holding a mask and its child,
            // both elements are skipped and destroying the canvas removes all three.
            if (gameObject->GetTransformPtr() != nullptr && gameObject->GetTransform().GetParent() != nullptr)
                continue;
            DestroyObjectHighLevel(object);
        }
        else
        {
            // Meshes and materials have no hierarchy, so each is destroyed by itself.
            DestroySingleObject(object);
        }
    }
    m_Objects.clear();
    // One device serves the whole run, so its recorded calls must not carry over into the next
    // test.
    Device().ClearCalls();
}

UI::Canvas& CanvasTest::MakeCanvas(const char* name, int32_t renderMode, GameObject* parent, int32_t sortingOrder)
{
    // Set up before it becomes active, so that it joins the manager's list in its place.
    GameObject& gameObject = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", "Canvas", nullptr);
    m_Objects.push_back(&gameObject);
    auto* canvas = gameObject.QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(renderMode);
    canvas->SetSortingOrder(sortingOrder);
    if (parent != nullptr)
        gameObject.GetTransform().SetParent(parent->GetTransformPtr(), kLocalPositionStays);
    // Must stay last, after the render mode, sorting order and parent are in place. With a null
    // parent the canvas stays a root.
    gameObject.SetActive(true);
    return *canvas;
}

UI::CanvasRenderer& CanvasTest::MakeElement(const char* name, GameObject& parent)
{
    GameObject& gameObject = CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr);
    m_Objects.push_back(&gameObject);
    gameObject.GetTransform().SetParent(parent.GetTransformPtr(), kLocalPositionStays);
    return *gameObject.QueryComponent<UI::CanvasRenderer>();
}

GameObject& CanvasTest::MakeNode(const char* name, GameObject& parent)
{
    GameObject& gameObject = CreateGameObject(name, "RectTransform", nullptr);
    m_Objects.push_back(&gameObject);
    gameObject.GetTransform().SetParent(parent.GetTransformPtr(), kLocalPositionStays);
    return gameObject;
}

// Builds a rectangle with one corner at the origin, from two triangles that share the diagonal
// between vertices 0 and 2. Each sub-mesh gets the same six indices over the same four vertices,
// so a higher subMeshCount adds indices but no vertices.
Mesh& CanvasTest::MakeQuadMesh(float width, float height, uint32_t subMeshCount)
{
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh);
    const Vector3f positions[4] = {{0, 0, 0}, {width, 0, 0}, {width, height, 0}, {0, height, 0}};
    mesh->SetVertices(positions, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    // The sub-meshes have to exist before the loop fills them by index.
    mesh->SetSubMeshCount(subMeshCount);
    for (uint32_t i = 0; i < subMeshCount; ++i)
        EXPECT_TRUE(mesh->SetTrianglesFromScript(triangles, 6, i));
    return *mesh;
}

Mirel::Material& CanvasTest::MakeMaterial()
{
    Mirel::Material* material = Mirel::Material::Create();
    m_Objects.push_back(material);
    return *material;
}

// Batch jobs can still be running when UpdateCanvases returns, so this waits on each root canvas's
// batch data before a test reads it. With no canvas manager there is nothing to wait for.
void CanvasTest::Update()
{
    UI::UpdateCanvases();
    if (UI::CanvasManager* manager = UI::GetCanvasManagerPtr())
    {
        for (UI::Canvas* canvas : manager->GetRootCanvases())
            WaitCanvasBatchJobs(canvas->GetBatchData());
    }
}

RecordingGfxDevice& CanvasTest::Device()
{
    return *s_Device;
}
