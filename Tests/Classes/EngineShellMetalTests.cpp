// The shell over the real engine with Metal selected: on the Metal bundle over Mesa's CPU driver the
// device is made over the shell's bundle, device and main display, each frame takes a drawable and
// presents it on the frame's command buffer, and whatever the render size and sample count the
// drawable shows the camera's clear; on the recording fake a multisampled frame's calls show the
// resolve into the drawable.
#include "EngineShellFixture.h"

#include "Classes/GlesHelper.h"
#include "Platform/Metal/FakeMetal.h"
#include "Platform/Metal/MetalBundle.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace MirelMetal;

namespace
{

class EngineShellMetal : public EngineShell
{
protected:
    void SetUp() override
    {
        EngineShell::SetUp();
        SetMetalBundlePath(m_Bundle);
    }
    void TearDown() override
    {
        EngineShell::TearDown();
        SetMetalBundlePath(nullptr);
    }

    const char* m_Bundle = MIREL_METAL_VULKAN_BUNDLE;
};

// The same over the recording fake, whose call lines show what a frame did.
class EngineShellMetalFake : public EngineShellMetal
{
protected:
    void SetUp() override
    {
        m_Bundle = MIREL_METAL_FAKE_BUNDLE;
        EngineShellMetal::SetUp();
    }
};

// What the layer presented last, read from the drawable's texture once its command buffer ran
// (on the layer's thread).
struct PresentedImage
{
    std::mutex lock;
    std::vector<uint8_t> bgra;
    NSUInteger width = 0, height = 0;
    MTLPixelFormat format = MTLPixelFormatInvalid;
};

// Waits, within a bound, until the layer has presented `count` drawables.
bool WaitForPresents(CAMetalLayer& layer, NSUInteger count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (layer.presentedCount() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return layer.presentedCount() >= count;
}

TEST_F(EngineShellMetal, FramesPresentTheirDrawableHoldingTheCamerasClear)
{
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_EQ(MirelSelectedRenderingAPI(), apiMetal);
    ASSERT_TRUE(IsEngineStarted());
    DisplayConnection* display = controller.mainDisplay();
    MirelDisplaySurfaceMTL* s = display->surfaceMTL();
    ASSERT_NE(s, nullptr);
    // The display draws into the view's layer, on the device the probe kept.
    ASSERT_NE(controller.mirelView()->metalLayer(), nullptr);
    EXPECT_EQ(s->layer, controller.mirelView()->metalLayer());
    EXPECT_EQ(s->device, ShellMetalDevice());
    EXPECT_EQ(ShellMainCommandQueue(), s->commandQueue);
    EXPECT_FALSE(s->layer->framebufferOnly());

    auto image = std::make_shared<PresentedImage>();
    s->layer->setPresentHandler([image](MTLTexture* texture) {
        std::lock_guard<std::mutex> lock(image->lock);
        image->width = texture->width();
        image->height = texture->height();
        image->format = texture->pixelFormat();
        image->bgra.resize(size_t(image->width) * size_t(image->height) * 4);
        texture->getBytes(image->bgra.data(), image->width * 4, MTLRegionMake2D(0, 0, image->width, image->height), 0);
    });

    GameObject& object = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera* camera = object.QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    camera->SetClearFlags(Camera::kClearSolidColor);

    struct Case
    {
        const char* name;
        RenderingSurfaceParams params;
        bool target, multisampled;
    };
    const Case cases[] = {
        {"screen size", {0, -1, -1, 0, 0, 0}, false, false},
        {"screen size, 4 samples", {4, -1, -1, 0, 0, 0}, false, true},
        {"smaller target", {0, 320, 240, 0, 0, 0}, true, false},
        {"smaller target, 4 samples", {4, 320, 240, 0, 0, 0}, true, true},
    };
    uint8_t shade = 30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        display->recreateSurface(c.params);
        HostMainSurfaceRebuilt(s->engineColor, s->engineDepth);
        EXPECT_EQ(s->targetColorRT != nullptr, c.target);
        EXPECT_EQ(s->targetAAColorRT != nullptr, c.multisampled);
        EXPECT_EQ(s->systemColorBuffer != nullptr, c.target);
        shade = uint8_t(shade + 50);
        camera->SetBackgroundColor(ColorRGBAf{shade / 255.0f, 0.0f, 1.0f, 1.0f});
        for (int frame = 0; frame < 2; ++frame)
        {
            const NSUInteger presented = s->layer->presentedCount();
            ShellFrame();
            // The drawable lives for its frame only.
            EXPECT_EQ(s->drawable, nullptr);
            ASSERT_TRUE(WaitForPresents(*s->layer, presented + 1));
        }
        std::lock_guard<std::mutex> lock(image->lock);
        ASSERT_EQ(image->width, 640u);
        ASSERT_EQ(image->height, 480u);
        EXPECT_EQ(image->format, MTLPixelFormatBGRA8Unorm);
        size_t wrong = 0;
        for (size_t i = 0; i < image->bgra.size(); i += 4)
            wrong += std::abs(int(image->bgra[i]) - 255) > 1 || image->bgra[i + 1] > 1 ||
                             std::abs(int(image->bgra[i + 2]) - int(shade)) > 1
                         ? 1
                         : 0;
        EXPECT_EQ(wrong, 0u) << "first pixel (BGRA) " << int(image->bgra[0]) << "," << int(image->bgra[1]) << ","
                             << int(image->bgra[2]) << "," << int(image->bgra[3]);
    }
    s->layer->setPresentHandler(nullptr);
    DestroyObjectHighLevel(&object);
}

// A screen at its own size: the frame's pass draws straight into the drawable's texture, or, when
// multisampled, into the multisampled texture resolving into the drawable's; the frame's command
// buffer then presents the drawable and is committed.
TEST_F(EngineShellMetalFake, AScreenAtItsOwnSizeDrawsOrResolvesIntoTheDrawable)
{
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_EQ(MirelSelectedRenderingAPI(), apiMetal);
    MetalBundleLibrary fake;
    std::string error;
    ASSERT_TRUE(fake.Open(MIREL_METAL_FAKE_BUNDLE, &error)) << error;
    auto* control = reinterpret_cast<FakeMetalControl* (*)()>(fake.Symbol("MirelMetalFakeControl"))();
    GameObject& object = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    object.QueryComponent<Camera>()->SetClearFlags(Camera::kClearSolidColor);
    DisplayConnection* display = controller.mainDisplay();

    // The name the fake gave the last texture made of this description.
    auto lastMade = [control](const std::string& description) {
        std::string name;
        for (const std::string& line : control->Calls())
            if (line.find("newTextureWithDescriptor: " + description + " -> ") != std::string::npos)
                name = line.substr(line.rfind(' ') + 1);
        return name;
    };
    for (int32_t samples : {4, 0})
    {
        SCOPED_TRACE(samples);
        display->recreateSurface({samples, -1, -1, 0, 0, 0});
        MirelDisplaySurfaceMTL* s = display->surfaceMTL();
        HostMainSurfaceRebuilt(s->engineColor, s->engineDepth);
        ASSERT_EQ(s->targetColorRT, nullptr);
        ASSERT_EQ(s->targetAAColorRT != nullptr, samples > 1);
        EXPECT_EQ(s->systemColorBuffer, nullptr);
        const std::string aaName = samples > 1 ? lastMade("type 4 format 80 640x480x1 levels 1 samples 4") : "";

        const size_t before = control->CallCount();
        ShellFrame();
        const std::vector<std::string> calls = control->Calls();
        // The layer's drawable textures (made by it as frames need them).
        std::set<std::string> screenNames;
        for (const std::string& line : calls)
            if (line.find("newTextureWithDescriptor: type 2 format 80 640x480x1 levels 1 samples 1 -> ") !=
                std::string::npos)
                screenNames.insert(line.substr(line.rfind(' ') + 1));

        // The pass on the screen, the present and the commit of its command buffer, in this order.
        size_t pass = 0, present = 0, commit = 0;
        std::string buffer, target, resolve, store;
        for (size_t i = before; i < calls.size(); ++i)
        {
            const std::string& line = calls[i];
            const size_t color = line.find(" color0=");
            if (pass == 0 && line.find("renderCommandEncoderWithDescriptor:") != std::string::npos &&
                color != std::string::npos)
            {
                auto word = [&line](size_t at) { return line.substr(at, line.find(' ', at) - at); };
                target = word(color + 8);
                if (target != aaName && screenNames.count(target) == 0)
                    continue;
                pass = i;
                buffer = line.substr(0, line.find(' '));
                store = word(line.find(" store ", color) + 7);
                resolve = word(line.find(" resolve ", color) + 9);
            }
            if (pass != 0 && present == 0 && line == buffer + " presentDrawable:")
                present = i;
            if (present != 0 && commit == 0 && line == buffer + " commit")
                commit = i;
        }
        ASSERT_NE(pass, 0u) << "no pass on the screen";
        if (samples > 1)
        {
            EXPECT_EQ(target, aaName);
            EXPECT_EQ(store, "2") << "a multisample resolve";
            EXPECT_EQ(screenNames.count(resolve), 1u) << "resolved into " << resolve;
        }
        else
        {
            EXPECT_EQ(screenNames.count(target), 1u) << "drawn into " << target;
            EXPECT_EQ(resolve, "nil");
        }
        EXPECT_NE(present, 0u);
        EXPECT_NE(commit, 0u);
    }
    DestroyObjectHighLevel(&object);
}

} // namespace
