#pragma once

// The scenes the water and blur suites and benchmarks draw on the real OpenGL ES device: the game's
// water and blur shaders built from the content sources through the baker, an unlit colour shader
// of the suite's own, a camera rendering into a render texture, and the game's components on the
// objects, their frames run as the player runs them. Needs a current OpenGL ES device, the engine's
// classes and the script runtime over "MirelEngine.dll"; no test framework.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/TestSupport/HandDrivenFrames.h"

#include <cstdint>
#include <string>
#include <vector>

class Camera;
class GameObject;
class GfxDeviceGLES;
class Mesh;
class Object;
class ScriptMapper;
class Shader;
class TagManager;
namespace Mirel
{
class Material;
}

namespace camera_effect_gles
{
// A shader built for the device from its source and sub-program texts, or from the content folder's
// "<name>.shader" and "<name>.programs.json"; null (nothing left made) when it does not build.
Shader* BuildShaderFromText(GfxDeviceGLES& device, const std::string& text, const std::string& programs);
Shader* BuildContentShader(GfxDeviceGLES& device, const std::string& name);

// "MirelGame.dll" opened, the camera manager and the culling workers made; once per process.
void StartSuite();
void StopSuite();

struct ReflectionState
{
    int32_t cameras = 0; // reflection cameras of the water
    int32_t width = 0;   // their first's texture
    int32_t height = 0;
};

class Scene
{
public:
    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 48;
    static constexpr float kCubeHeight = 1.0f;
    static constexpr float kWaterHalfSize = 6.0f;
    static inline const ColorRGBAf kSky{0.4f, 0.6f, 0.9f, 1.0f};
    static inline const ColorRGBAf kBlue{0.0f, 0.0f, 1.0f, 1.0f};

    Scene() = default;
    // A camera target of another size (the benchmarks').
    Scene(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}

    // The time and delayed-call managers, the tag manager and the shader lookup: before the
    // device's built-in resources load, and stopped after they unload.
    void StartManagers();
    void StopManagers();
    // The shaders; false when one did not build.
    bool Start(GfxDeviceGLES& device);
    void Stop(GfxDeviceGLES& device);

    // A camera at (0, 2.5, -6) looking 20 degrees down at a water plane of 12 x 12 at y = 0 (on
    // the water layer, reflecting everything else, black where nothing is reflected), and a red
    // cube of 1 at kCubeHeight above its middle; without water, the plane left out.
    void BuildWaterScene(bool withWater = true);
    // An orthographic camera of one unit a pixel over a blue background, a red cube over the left
    // half of the frame, and the game's blur on the camera.
    void BuildBlurScene(bool freeze, int32_t iterations);
    // Everything the last build made, gone.
    void ClearScene();

    // One frame of the scripts, then the camera's render; the camera's texture read back (RGBA
    // bytes from the bottom row).
    std::vector<uint8_t> RenderFrame();
    // The same without the read-back.
    void RenderOnly();
    // The camera's render texture (null before a build).
    Object* Target() const { return m_Target; }
    // The triangles the device drew in the last frame.
    int32_t LastFrameTriangles() const { return m_LastTriangles; }

    Vector3f CameraScreenPoint(const Vector3f& world) const;
    ReflectionState Reflection() const;
    int32_t CullingMask() const;
    // The cube over the right half instead.
    void MoveCubeRight();
    void SetBlurEnabled(bool enabled);
    // Freeze mode on, with a refresh requested (the next frame blurs and keeps it); or off, the
    // blur re-enabled so that the camera draws its scene again.
    void SetBlurFrozen(bool frozen);
    // The water plane shown or hidden.
    void SetWaterActive(bool active);
    // The water's reflection on or off (the plane drawn either way).
    void SetReflectionEnabled(bool enabled);
    // Temporary render textures the blur left taken after its frame.
    int32_t ExtraTemporaries() const;

private:
    Shader* BuildShader(GfxDeviceGLES& device, const std::string& text, const std::string& programs);
    Mesh& MakeCube();
    Mesh& MakePlane(float halfSize);
    GameObject& MakeMeshObject(const char* name, Mesh& mesh, Mirel::Material& material);
    void MakeCamera();

    HandDrivenFrames m_Frames;
    TagManager* m_Tags = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
    Shader* m_Unlit = nullptr;
    Shader* m_Water = nullptr;
    Shader* m_Blur = nullptr;
    Shader* m_BlitCopy = nullptr;
    std::vector<Object*> m_Shaders;
    // What a scene made: game objects first, then meshes, materials and textures.
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Made;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    GameObject* m_Cube = nullptr;
    GameObject* m_WaterObject = nullptr;
    Object* m_Target = nullptr;
    int32_t m_LastTriangles = 0;
    int32_t m_Width = kWidth;
    int32_t m_Height = kHeight;
};
} // namespace camera_effect_gles
