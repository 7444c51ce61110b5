/*
 * Runs headless GLES scenes for tests. A suite sets up classes, shader globals and the file system
 * once; each test then makes a context, a device and, where asked, surfaces and scene managers.
 * Objects produced for a test are held in m_Made and destroyed before the device. The free
 * functions at the end load built-in resources, set the screen size and compare pixels that were
 * read back.
 */
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdlib>

namespace
{
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr int32_t kDepthWithStencil = 2;
} // namespace

void HeadlessGLESScene::StartDevice(int32_t level)
{
    if (!MakeContext(level))
        GTEST_SKIP() << "no OpenGL ES context at level " << level;
    if (GetTextureIdMap() == nullptr)
        CreateTextureIdMap();
    GfxDeviceGLES* device = nullptr;
    {
        LogCapture capture;
        device = CreateGfxDeviceGLES(level == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x, level);
    }
    ASSERT_NE(device, nullptr);
    m_Device = device;
    SetGfxDevice(m_Device);
}

void HeadlessGLESScene::StartDevice(int32_t level, int32_t width, int32_t height)
{
    StartDevice(level);
    // A skip or failed assertion in the other overload returns from that overload alone, so
    // m_Device is what tells whether to go on.
    if (m_Device == nullptr)
        return;
    MakeSurfaces(width, height);
    m_Device->SetRenderTarget(m_Color, m_Depth);
}

void HeadlessGLESScene::MakeSurfaces(int32_t width, int32_t height)
{
    m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                 kRenderTextureARGB32, 0);
    m_Depth = m_Device->CreateRenderDepthSurface(0, width, height, 1, kTexDim2D, kDepthWithStencil, 0);
}

void HeadlessGLESScene::StopDevice()
{
    // The device is null after a skipped start or an earlier stop, and then there is nothing to
    // release.
    if (m_Device == nullptr)
        return;
    // Made objects go first, then the surfaces, then the device, so that each is released while
    // the device it came from is alive.
    DestroyMade();
    LogCapture capture;
    if (m_Color != nullptr)
        m_Device->DestroyRenderSurface(m_Color);
    if (m_Depth != nullptr)
        m_Device->DestroyRenderSurface(m_Depth);
    m_Color = nullptr;
    m_Depth = nullptr;
    // Unset before the deletion, so the process's device does not point at a deleted object.
    SetGfxDevice(nullptr);
    MIREL_DELETE(m_Device, kMemGfxDevice);
    m_Device = nullptr;
}

void HeadlessGLESScene::StartSceneSuite(const ImplementedClass* classes, size_t count, ClassID registered)
{
    HeadlessGLES::SetUpTestSuite();
    InitializeCorvanGlobals();
    // The registry is filled once per program: a later suite finds the record of the marker class
    // and does not register again.
    if (classes != nullptr && FindClassRecord(registered) == nullptr)
    {
        RegisterClassList(classes, count);
        InitializeClassRegistry();
        RunClassInitCallbacks();
    }
    s_RunClassCleanups = classes != nullptr;
    // An existing file system is reused, and StopSceneSuite leaves it in place for the next suite.
    if (GetFileSystemPtr() == nullptr)
        CreateFileSystem();
}

void HeadlessGLESScene::StopSceneSuite()
{
    if (s_RunClassCleanups)
        RunClassCleanupCallbacks();
    s_RunClassCleanups = false;
    CleanupCorvanGlobals();
    HeadlessGLES::TearDownTestSuite();
}

void HeadlessGLESScene::StartScreenSuite(int32_t width, int32_t height)
{
    StartSceneSuite();
    StartScreen(width, height);
}

void HeadlessGLESScene::StopScreenSuite()
{
    ReleaseScreenManager();
    StopSceneSuite();
}

bool HeadlessGLESScene::StartScene(int32_t level, int32_t width, int32_t height, SceneViewport viewport)
{
    HeadlessGLES::SetUp();
    // A skip inside SetUp ends only SetUp. Returning false lets the caller leave its own set-up as
    // well.
    if (IsSkipped())
        return false;
    StartDevice(level, width, height);
    if (m_Device == nullptr)
        return false;
    if (viewport == kSurfaceViewport)
        m_Device->SetViewport({0, 0, width, height});
    StartSceneManagers();
    LoadPlayerBuiltinResources();
    return true;
}

void HeadlessGLESScene::StopScene()
{
    if (m_Device != nullptr)
    {
        // Destroyed while the built-in resources and scene managers they may use still exist;
        // StopDevice later finds the list empty.
        DestroyMade();
        UnloadPlayerBuiltinResources();
        StopSceneManagers();
        StopDevice();
    }
    HeadlessGLES::TearDown();
}

void LoadPlayerBuiltinResources()
{
    CreatePersistentManager();
    // The built-in path is mapped to the data file before anything is registered, because lookups
    // such as LoadBuiltinShader's go through that path.
    GetPersistentManager().SetPathRemap(core::string(kBuiltinResourcesPath),
                                        core::string(MIREL_DATA_DIR "/mirel default resources"));
    DestroyBuiltinResources();
    CreateBuiltinResources();
    GetResourceManagerBuiltins().RegisterBuiltinResources();
}

void UnloadPlayerBuiltinResources()
{
    GetResourceManagerBuiltins().UnloadBuiltinResources();
    Shader::DeleteDefaultShader();
    DestroyBuiltinResources();
    // Leaves a new set with nothing registered in place of none, which is why
    // LoadPlayerBuiltinResources begins by destroying the one it finds.
    CreateBuiltinResources();
    CleanupPersistentManager();
}

Shader* LoadBuiltinShader(int64_t pathID)
{
    LogCapture capture;
    const InstanceID id = GetPersistentManager().InstanceIDForPathObject(core::string(kBuiltinResourcesPath), pathID);
    // The cast gives null both for a null object and for one that is not a shader.
    return dynamic_cast<Shader*>(DereferenceInstanceID(id));
}

bool HeadlessGLESScene::ReadPixels(std::vector<uint8_t>& pixels, int32_t width, int32_t height) const
{
    // Four bytes a pixel in rows without padding: 16 by 16 takes 1024 bytes with a stride of 64.
    // The vector is sized first because the image below points into its storage.
    pixels.assign(size_t(width) * size_t(height) * 4, 0);
    ImageReference image(kTexFormatRGBA32, width, height, width * 4, pixels.data());
    return m_Device->ReadbackImage(image, 0, 0, width, height, 0, 0);
}

Object& HeadlessGLESScene::ProduceMade(ClassID classID)
{
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Made.push_back(object);
    return *object;
}

void HeadlessGLESScene::DestroyMade()
{
    // Last made first, since a later object may refer to an earlier one.
    for (auto made = m_Made.rbegin(); made != m_Made.rend(); ++made)
        DestroySingleObject(*made);
    m_Made.clear();
}

void StartScreen(int32_t width, int32_t height)
{
    if (GetScreenManager() == nullptr)
        CreateScreenManager();
    // The cast requires the installed manager to be the Linux one. With a manager already there, a
    // call just changes the size.
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(width, height);
}

std::array<int32_t, 4> PixelAt(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
{
    // With a width of 16, pixel (3, 2) starts at byte (2 * 16 + 3) * 4 = 140. Both x and y must
    // lie inside the image.
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::array<int32_t, 3> ColorBytes(const ColorRGBAf& color)
{
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 128 and 1 gives 255.
    // Channels are expected in 0 to 1, as nothing is clamped.
    return {int32_t(color.r * 255 + 0.5f), int32_t(color.g * 255 + 0.5f), int32_t(color.b * 255 + 0.5f)};
}

testing::AssertionResult Near(const std::array<int32_t, 4>& actual, const std::array<int32_t, 3>& expected)
{
    for (size_t c = 0; c < 3; ++c)
    {
        // A difference of 2 still passes, so 126 to 130 all match 128. Alpha is left out of the
        // comparison.
        if (std::abs(actual[c] - expected[c]) > 2)
            return testing::AssertionFailure() << actual[0] << " " << actual[1] << " " << actual[2] << ", expected "
                                               << expected[0] << " " << expected[1] << " " << expected[2];
    }
    return testing::AssertionSuccess();
}
