#pragma once

// What the suites that draw on the real OpenGL ES device and read the pixels back share: the
// device on the headless context with its own colour and depth surfaces, the built-in resources
// from the built player data, the start and stop of both around each suite and test, the built-in
// shaders by path id, the objects a test makes, and the read-back with its pixel comparisons. Each
// suite keeps its own pictures.
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class GfxDeviceGLES;
class Mesh;
class Object;
struct RenderSurfaceBase;
class Shader;
class Texture2D;

// The path the built-in resources are asked for by; the persistent manager remaps it to the data.
inline constexpr const char kBuiltinResourcesPath[] = "library/mirel default resources";

// A headless test with the OpenGL ES device as the current device.
class HeadlessGLESScene : public HeadlessGLES
{
protected:
    // A device of the level on a fresh context of that level, made the current device. The test
    // is skipped (no context of the level) or failed when `m_Device` stays null.
    void StartDevice(int32_t level);
    // The same, drawing into the surfaces of the size.
    void StartDevice(int32_t level, int32_t width, int32_t height);
    // An ARGB32 colour and a depth-and-stencil surface of the size, not bound.
    void MakeSurfaces(int32_t width, int32_t height);
    // The surfaces and the device gone, no device current; nothing when none was made. The
    // device's own prints stay off the output.
    void StopDevice();
    // The device stopped (after the test's objects), then the context.
    void TearDown() override
    {
        StopDevice();
        HeadlessGLES::TearDown();
    }

    // Once per suite, for the suites that draw with the player's built-in resources: the host,
    // the engine's globals and the file system. With a class list, the classes registered and
    // their class callbacks run, unless `registered` is there already (an earlier suite of the
    // program registered them); `StopSceneSuite` runs the class clean-ups then. The suite drops
    // its own managers itself before `StopSceneSuite`.
    static void StartSceneSuite(const ImplementedClass* classes = nullptr, size_t count = 0, ClassID registered = 0);
    // The same with the classes every drawing suite needs (objects, managers, components, text
    // assets, shaders and their name map, materials, textures) and the suite's own.
    static void StartDrawingSuite(std::initializer_list<ImplementedClass> own, ClassID registered);
    static void StopSceneSuite();
    // Once per suite: `StartSceneSuite` with the screen manager at the size; undone with the screen
    // manager released.
    static void StartScreenSuite(int32_t width, int32_t height);
    static void StopScreenSuite();

    // The viewport `StartScene` leaves: the device's own, or over the whole of the surfaces.
    enum SceneViewport
    {
        kDeviceViewport,
        kSurfaceViewport
    };
    // Per test, after `StartSceneSuite`: the context, the device of the level drawing into
    // surfaces of the size, the suite's managers (`StartSceneManagers`), then the built-in
    // resources. False when the test was skipped or failed for want of a device; it returns then.
    bool StartScene(int32_t level, int32_t width, int32_t height, SceneViewport viewport);
    // When the device was made: the test's objects destroyed, the built-in resources unloaded,
    // the suite's managers stopped, the device stopped; then the context.
    void StopScene();
    // What the suite starts before the built-in resources load and stops after they unload.
    virtual void StartSceneManagers() {}
    virtual void StopSceneManagers() {}

    // The active target's pixels from (0, 0), RGBA bytes from the bottom row; false when the
    // device could not read them.
    bool ReadPixels(std::vector<uint8_t>& pixels, int32_t width, int32_t height) const;

    // An object of the class through the factory, kept in `m_Made`.
    template <class T>
    T& Produce()
    {
        return static_cast<T&>(ProduceMade(T::kClassID));
    }
    Object& ProduceMade(ClassID classID);
    // A 2 x 2 white texture, uploaded, kept in `m_Made`.
    Texture2D& MakeWhiteTexture();
    enum CubeWinding
    {
        // Each face counter-clockwise seen from outside, for shaders that cull back faces.
        kWoundOutward,
        // Every face wound as the faces on the positive axes, for shaders that cull nothing.
        kWoundAlike
    };
    // A cube about the origin of the half extent: 24 vertices, each face with its own normal and
    // texture coordinates over the face; kept in `m_Made`.
    Mesh& MakeCube(float halfExtent, CubeWinding winding);
    // The objects in `m_Made` destroyed, the last made first; `StopScene` and `StopDevice` do it
    // before anything else.
    void DestroyMade();

    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    // What the test made and the scene destroys: objects made later may use earlier ones.
    std::vector<Object*> m_Made;

private:
    static inline bool s_RunClassCleanups = false;
};

// The persistent manager, with the built-in resources registered from the built player data, as
// the player finds them; undone by `UnloadPlayerBuiltinResources` (after the test's own objects).
void LoadPlayerBuiltinResources();
void UnloadPlayerBuiltinResources();
// The built-in object of the path id, loaded (prints kept off the output) when it is a shader;
// null when it is none. The caller destroys it.
Shader* LoadBuiltinShader(int64_t pathID);

// The screen manager, made where there is none, at the size.
void StartScreen(int32_t width, int32_t height);

// The RGBA of the pixel at (x, y) of pixels in rows of `width`.
std::array<int32_t, 4> PixelAt(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y);
// A colour in bytes, each channel rounded.
std::array<int32_t, 3> ColorBytes(const ColorRGBAf& color);
// Within 2/255 in red, green and blue.
testing::AssertionResult Near(const std::array<int32_t, 4>& actual, const std::array<int32_t, 3>& expected);
