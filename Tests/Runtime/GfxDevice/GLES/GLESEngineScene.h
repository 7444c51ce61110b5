#pragma once

// What the read-back suites that draw the engine's components through its cameras share, over the
// GLES scene support: the suite's engine (the engine classes, the screen, the camera manager and
// the culling workers), a camera object drawing into the test's surfaces, test shaders built from
// their text and program records, mesh objects, the scene's render settings, and the engine's
// built-in shaders listed by name.
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <cstdint>
#include <string>
#include <vector>

class Camera;
class GameObject;
class Mesh;
class QualitySettings;
struct QualitySetting;
class RenderSettings;
class ScriptMapper;
namespace Mirel
{
class Material;
}

class HeadlessGLESEngineScene : public HeadlessGLESScene
{
protected:
    // Once per suite: `StartSceneSuite`, every engine class started (unless the program registers
    // its classes itself: `engineClasses` false), the screen manager at the size, the camera
    // manager, and two culling workers unless a job system runs already. Undone by
    // `StopEngineSuite`.
    static void StartEngineSuite(int32_t width, int32_t height, bool engineClasses = true);
    static void StopEngineSuite();

    // Per test, once the device is made: a camera object, drawing into the test's surfaces where
    // the test has them.
    void StartCamera();
    // When the device was made: the scene's render settings unset and its quality settings put
    // back, the test's game objects (the last first) and the camera destroyed, then the test's
    // objects, the default material and the pooled temporaries; the back buffer active again.
    void StopCamera();
    void TearDown() override
    {
        StopCamera();
        HeadlessGLESScene::TearDown();
    }

    // A shader of the text whose programs are the records, parsed and built for this device; kept
    // in `m_Made`. Null, and a failure of the test, when the text does not build.
    Shader* MakeShader(const std::string& text, const std::vector<std::vector<uint8_t>>& records);
    // A game object drawing the mesh with the material through a mesh renderer; the caller
    // destroys it, or lists it in `m_Objects`.
    static GameObject& MakeMeshObject(const char* name, Mesh& mesh, Mirel::Material& material);
    // Render settings of the test's own, installed as the scene's; kept in `m_Made`.
    RenderSettings& InstallRenderSettings();
    // Quality settings of the test's own whose level casts hard shadows of one cascade, by split
    // spheres, out to the distance; installed until `StopCamera` puts back those before. Kept in
    // `m_Made`.
    QualitySetting& InstallShadowQuality(float shadowDistance);

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    // The test's game objects, destroyed by `StopCamera`.
    std::vector<GameObject*> m_Objects;

private:
    bool m_QualityInstalled = false;
    QualitySettings* m_SavedQuality = nullptr;
    static inline bool s_EngineClasses = false;
    static inline bool s_OwnJobs = false;
};

// The engine's shaders loaded from the built data by their path ids, with the built-in resources,
// and listed under their names in a name map of the scope's own, for as long as the scope lives.
// On its end the blit and shadow-collection materials made from them go too.
class BuiltinShaderScope
{
public:
    BuiltinShaderScope();
    ~BuiltinShaderScope();
    BuiltinShaderScope(const BuiltinShaderScope&) = delete;
    BuiltinShaderScope& operator=(const BuiltinShaderScope&) = delete;

    // The shader of the path id, listed under the name where there is one; null when it is none
    // or this device does not support it.
    Shader* Load(int64_t pathID, const char* name = nullptr);

private:
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Loaded;
};
