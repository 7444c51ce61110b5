/*
 * Makes managed texture objects, drives them through calls looked up by signature, and checks
 * sizes, formats, pixels and readability on the native side. The fixture starts a device for each
 * test and keeps the instance ids of the objects to destroy; a test that makes an object without
 * CreateTexture has to add the id itself. Teardown unbinds the render target, destroys the
 * recorded objects that still exist, empties the temporary buffer pool and only then stops the
 * device. Refusals show up in two ways, as an exception caught by Raised or as text held by a
 * LogCapture.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The internal calls of 2D and render textures, called by name as compiled scripts call them, over
// the script API's assembly and the OpenGL ES device on a headless context.

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;

using CreateCall = void(ManagedObject*, int32_t, int32_t, int32_t, int32_t, int32_t, void*);
// The signature has to agree with CreateCall: the format and both booleans cross as int32_t and
// the IntPtr as void*.
constexpr const char* kCreate =
    "MirelEngine.Texture2D::Internal_Create(MirelEngine.Texture2D,System.Int32,System.Int32,"
    "MirelEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)";
// The message contains the texture's name, so it matches only a texture that was named "Sealed".
constexpr const char* kNotReadable =
    "Texture 'Sealed' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";
constexpr const char* kInvalidParameters = "Failed to create texture because of invalid parameters.";

// GoogleTest builds a new fixture for each test, so the list of ids starts empty. The buffer pool
// and the screen read flag are not members of this class and have to be put back by TearDown.
class TextureBindingsGLESTests : public HeadlessGLESScene
{
protected:
    void SetUp() override
    {
        HeadlessGLES::SetUp();
        // The base set-up can skip the test, and then no device may be started.
        if (IsSkipped())
            return;
        StartDevice(3);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no device to clean up.
        if (m_Device != nullptr)
        {
            LogCapture quiet;
            // Unbound first, so that no render texture is still the current target when it is
            // destroyed below.
            RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
            // Goes backwards so that later objects go first: an adopted texture is destroyed
            // before the owner whose native texture it shares. The lookup by id passes over
            // objects that are already gone.
            for (auto it = m_MadeIDs.rbegin(); it != m_MadeIDs.rend(); ++it)
                if (Object* object = FindObjectInInstanceIDMap(*it))
                    DestroySingleObject(object);
            // Emptied while the device is still running, since the pooled render textures were
            // made on it.
            GetTempBufferPool().DestroyAll();
        }
        // Set even when no device was started, so that a test which forbids screen reads cannot
        // affect the next one.
        ScreenReadAllowed = 1;
        StopDevice();
        HeadlessGLES::TearDown();
    }

    // Makes the managed half alone. The native texture exists only after the matching create call
    // has run on the returned object.
    static ManagedObject* NewTwin(const char* className)
    {
        return ScriptingObjectNew(FindClassInAssemblies("MirelEngine", className));
    }

    // A 2D texture made from script; null when the call raised.
    ManagedObject* CreateTexture(int32_t width, int32_t height, int32_t format, bool mipMaps, const char* name,
                                 void* native = nullptr)
    {
        ManagedObject* twin = NewTwin("Texture2D");
        // The second boolean is passed as 0 for every texture made here. A refused creation leaves
        // the managed object without a native one, which the null test below detects.
        Call<CreateCall>(kCreate)(twin, width, height, format, mipMaps, 0, native);
        Texture2D* texture = ScriptingObjectToNativeOrNull<Texture2D>(twin);
        if (texture == nullptr)
            return nullptr;
        texture->SetName(name);
        m_MadeIDs.push_back(texture->GetInstanceID());
        return twin;
    }

    // Dereferences without a check, so the managed object must have a live native texture. The
    // tests assert the result of CreateTexture before they come here.
    static Texture2D& Native(ManagedObject* twin) { return *ScriptingObjectToNativeOrNull<Texture2D>(twin); }

    // Counts all live Texture2D objects, whoever made them. Tests therefore compare the count
    // before and after a step and never expect a fixed number.
    static int32_t CountTextures()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(Texture2D::kClassID, found, false);
        return int32_t(found.size());
    }

    // Ids and not pointers, because teardown must be able to find out whether an object still
    // exists before it destroys it.
    std::vector<InstanceID> m_MadeIDs;
};

// The same list of calls runs on an unreadable and on a readable texture, so that a refusal can be
// told from a call that fails for another reason.
TEST_F(TextureBindingsGLESTests, PixelCallsOfAnUnreadableTextureRaiseButLoadImageDoesNot)
{
    ManagedObject* source = CreateTexture(4, 4, kTexFormatARGB32, false, "Source");
    ASSERT_NE(source, nullptr);
    auto* encode = Call<ScriptingArray*(ManagedObject*)>("MirelEngine.Texture2D::EncodeToPNG()");
    ScriptingArray* png = encode(source);
    ASSERT_NE(png, nullptr);
    // A PNG file opens with a signature of 8 bytes, so a longer array shows that something follows
    // it.
    ASSERT_GT(GetScriptingArrayLength(png), 8);

    // Bytes loaded with markNonReadable: the load itself asks for no readability.
    ManagedObject* sealed = CreateTexture(2, 2, kTexFormatARGB32, false, "Sealed");
    ASSERT_NE(sealed, nullptr);
    Native(sealed).SetIsReadable(false);
    auto* loadImage = Call<int32_t(ManagedObject*, ScriptingArray*, int32_t)>(
        "MirelEngine.Texture2D::LoadImage(System.Byte[],System.Boolean)");
    EXPECT_EQ(Raised([&] { EXPECT_EQ(loadImage(sealed, png, 1), 1); }), Exception("<nothing raised>", ""));
    // The texture was made 2 x 2 and the encoded source is 4 x 4, so a width of 4 shows that the
    // load took effect.
    EXPECT_EQ(Native(sealed).GetWidth(), 4);
    EXPECT_FALSE(Native(sealed).IsReadable());

    auto getPixel = Call<void(ManagedObject*, int32_t, int32_t, ColorRGBAf*)>(
        "MirelEngine.Texture2D::INTERNAL_CALL_GetPixel(MirelEngine.Texture2D,System.Int32,System.Int32,MirelEngine."
        "Color&)");
    auto setPixel = Call<void(ManagedObject*, int32_t, int32_t, const ColorRGBAf*)>(
        "MirelEngine.Texture2D::INTERNAL_CALL_SetPixel(MirelEngine.Texture2D,System.Int32,System.Int32,MirelEngine."
        "Color&)");
    auto* getPixels = Call<ScriptingArray*(ManagedObject*, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        "MirelEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)");
    auto* getPixels32 =
        Call<ScriptingArray*(ManagedObject*, int32_t)>("MirelEngine.Texture2D::GetPixels32(System.Int32)");
    auto* apply =
        Call<void(ManagedObject*, int32_t, int32_t)>("MirelEngine.Texture2D::Apply(System.Boolean,System.Boolean)");
    auto* resize = Call<int32_t(ManagedObject*, int32_t, int32_t)>(
        "MirelEngine.Texture2D::Internal_ResizeWH(System.Int32,System.Int32)");
    auto readPixels = Call<void(ManagedObject*, const Rectf*, int32_t, int32_t, int32_t)>(
        "MirelEngine.Texture2D::INTERNAL_CALL_ReadPixels(MirelEngine.Texture2D,MirelEngine.Rect&,System.Int32,"
        "System.Int32,System.Boolean)");

    // One variable serves as the output of GetPixel and the input of SetPixel. Its value is not
    // checked, since this test looks only at what is raised.
    ColorRGBAf colour(0.5f, 0.5f, 0.5f, 0.5f);
    const Rectf all(0, 0, 4, 4);
    // Resize stays last, because it turns the readable 4 x 4 source into 8 x 8 and the entries
    // before it are meant to run at the original size.
    const std::vector<std::pair<const char*, std::function<void(ManagedObject*)>>> calls = {
        {"GetPixel", [&](ManagedObject* t) { getPixel(t, 0, 0, &colour); }},
        {"SetPixel", [&](ManagedObject* t) { setPixel(t, 0, 0, &colour); }},
        {"GetPixels", [&](ManagedObject* t) { getPixels(t, 0, 0, 2, 2, 0); }},
        {"GetPixels32", [&](ManagedObject* t) { getPixels32(t, 0); }},
        {"Apply", [&](ManagedObject* t) { apply(t, 1, 0); }},
        {"EncodeToPNG", [&](ManagedObject* t) { encode(t); }},
        {"ReadPixels", [&](ManagedObject* t) { readPixels(t, &all, 0, 0, 0); }},
        {"Resize", [&](ManagedObject* t) { resize(t, 8, 8); }},
    };
    for (const auto& entry : calls)
    {
        const auto& call = entry.second;
        EXPECT_EQ(Raised([&] { call(sealed); }), Exception("MirelException", kNotReadable)) << entry.first;
        EXPECT_EQ(Raised([&] { call(source); }), Exception("<nothing raised>", "")) << entry.first;
    }
    EXPECT_EQ(Native(sealed).GetWidth(), 4) << "the refused resize changed nothing";
    // The source started 4 wide, so 8 shows that the same resize does work on a readable texture.
    EXPECT_EQ(Native(source).GetWidth(), 8);
}

// A refused creation must leave no half-made Texture2D behind, so the object count is compared
// around each refusal.
TEST_F(TextureBindingsGLESTests, CreationRefusesBadSizesAndUnknownNativeTextures)
{
    const int32_t before = CountTextures();
    {
        LogCapture capture;
        EXPECT_EQ(Raised([&] { CreateTexture(16385, 4, kTexFormatARGB32, false, "Wide"); }),
                  Exception("MirelException", kInvalidParameters));
        // The reason is found in the log, while the exception carries only the general text about
        // invalid parameters.
        EXPECT_NE(capture.Text().find("Texture has out of range width / height"), std::string::npos);
    }
    EXPECT_EQ(CountTextures(), before) << "the refused texture is gone";

    // A native texture is adopted only when the current context knows its name.
    ManagedObject* owner = CreateTexture(4, 4, kTexFormatARGB32, false, "Owner");
    ASSERT_NE(owner, nullptr);
    void* known = Native(owner).GetNativeTexturePtr();
    ASSERT_NE(known, nullptr);
    ManagedObject* adopted = CreateTexture(4, 4, kTexFormatARGB32, false, "Adopted", known);
    ASSERT_NE(adopted, nullptr);
    // Adopting keeps the pointer that was passed in, so both objects now refer to one native
    // texture.
    EXPECT_EQ(Native(adopted).GetNativeTexturePtr(), known);

    // Counted again, because the owner and the adopted texture have been added since the first
    // count.
    const int32_t withAdopted = CountTextures();
    // The pointer carries a texture name and is not an address to read from, so a plain number can
    // be passed as a texture the context does not know.
    void* unknown = reinterpret_cast<void*>(uintptr_t(0x7ffff));
    EXPECT_EQ(Raised([&] { CreateTexture(4, 4, kTexFormatARGB32, false, "Forged", unknown); }),
              Exception("MirelException", kInvalidParameters));
    EXPECT_EQ(CountTextures(), withAdopted);

    // A texture without pixels and without a recorded format reports ARGB32.
    auto* bare = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    bare->ResetToDefaults();
    // This object does not come from CreateTexture, so its id is recorded by hand for teardown.
    m_MadeIDs.push_back(bare->GetInstanceID());
    auto* getFormat = Call<int32_t(ManagedObject*)>("MirelEngine.Texture2D::get_format()");
    // Written as a number and not as the constant, which pins the value that scripts see.
    EXPECT_EQ(getFormat(ObjectToScriptingObject(bare)), 5);
    ManagedObject* rgb = CreateTexture(4, 4, kTexFormatRGB24, false, "Rgb");
    ASSERT_NE(rgb, nullptr);
    // A texture created with a format reports that format, so the 5 above is a fallback and not a
    // fixed answer.
    EXPECT_EQ(getFormat(rgb), kTexFormatRGB24);
}

TEST_F(TextureBindingsGLESTests, GetPixels32CoversTheMipChainAndBlockSizes)
{
    auto* getPixels32 =
        Call<ScriptingArray*(ManagedObject*, int32_t)>("MirelEngine.Texture2D::GetPixels32(System.Int32)");
    ManagedObject* flat = CreateTexture(8, 4, kTexFormatARGB32, false, "Flat");
    ManagedObject* chained = CreateTexture(8, 8, kTexFormatARGB32, true, "Chained");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(chained, nullptr);

    struct Case
    {
        ManagedObject* texture;
        int32_t mip;
        const char* logged; // null: an array of `elements`
        int32_t elements;
    };
    // The expected length is width times height at the level: 8 x 4 gives 32, and level 3 of the 8
    // x 8 chain is 8 >> 3 = 1 on each side, so 1. The chain 8, 4, 2, 1 has four levels, which
    // makes 4 the first refused index. The second number in a message is the level count, so the
    // last accepted index is one lower.
    const Case cases[] = {
        {flat, 0, nullptr, 32},
        {flat, 1, "GetPixels32 failed: invalid miplevel, must be between 0 and 1", 0},
        {flat, -1, "GetPixels32 failed: invalid miplevel, must be between 0 and 1", 0},
        {chained, 3, nullptr, 1},
        {chained, 4, "GetPixels32 failed: invalid miplevel, must be between 0 and 4", 0},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that a message from an earlier case cannot satisfy a
        // later one.
        LogCapture capture;
        ScriptingArray* colours = getPixels32(c.texture, c.mip);
        if (c.logged != nullptr)
        {
            EXPECT_EQ(colours, nullptr) << c.mip;
            EXPECT_NE(capture.Text().find(c.logged), std::string::npos) << capture.Text();
        }
        else
        {
            ASSERT_NE(colours, nullptr) << c.mip;
            EXPECT_EQ(GetScriptingArrayLength(colours), c.elements) << c.mip;
        }
    }

    // A 1 x 1 level of a format of 4 x 4 blocks holds one whole block.
    ManagedObject* block = nullptr;
    {
        LogCapture quiet;
        block = CreateTexture(1, 1, kTexFormatDXT1, false, "Block");
    }
    ASSERT_NE(block, nullptr);
    ScriptingArray* colours = getPixels32(block, 0);
    ASSERT_NE(colours, nullptr);
    // The result is 4 x 4 = 16 colours for a 1 x 1 level, so width times height does not give the
    // array length for block formats.
    EXPECT_EQ(GetScriptingArrayLength(colours), 16);
}

TEST_F(TextureBindingsGLESTests, TemporaryAndActiveRenderTextures)
{
    auto* getTemporary = Call<ManagedObject*(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        "MirelEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,MirelEngine."
        "RenderTextureFormat,"
        "MirelEngine.RenderTextureReadWrite,System.Int32)");
    auto* releaseTemporary =
        Call<void(ManagedObject*)>("MirelEngine.RenderTexture::ReleaseTemporary(MirelEngine.RenderTexture)");
    // Pairs of requested depth bits and expected depth format: 24 gives 2, 16 gives 1, and the
    // negative request gives 0.
    const std::pair<int32_t, int32_t> depths[] = {{24, 2}, {16, 1}, {-1, 0}};
    for (const auto& [bits, format] : depths)
    {
        ManagedObject* twin = getTemporary(16, 16, bits, 0, 0, 1);
        ASSERT_NE(twin, nullptr) << bits;
        RenderTexture* texture = ScriptingObjectToNativeOrNull<RenderTexture>(twin);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDepthFormat(), format) << bits;
        EXPECT_TRUE(texture->GetCreatedFromScript());
        // The texture goes back to the pool, which teardown empties, so its id is not added to
        // m_MadeIDs.
        releaseTemporary(twin);
    }
    // Each temporary was handed back inside the loop, so none may still count as taken.
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 0u);
    // Null is accepted here; the check is simply that the call returns.
    releaseTemporary(nullptr);

    auto* create = Call<void(ManagedObject*)>(
        "MirelEngine.RenderTexture::Internal_CreateRenderTexture(MirelEngine.RenderTexture)");
    auto* setWidth = Call<void(ManagedObject*, int32_t)>(
        "MirelEngine.RenderTexture::Internal_SetWidth(MirelEngine.RenderTexture,System.Int32)");
    auto* getWidth =
        Call<int32_t(ManagedObject*)>("MirelEngine.RenderTexture::Internal_GetWidth(MirelEngine.RenderTexture)");
    auto* setDepth = Call<void(ManagedObject*, int32_t)>("MirelEngine.RenderTexture::set_depth(System.Int32)");
    auto* setActive = Call<void(ManagedObject*)>("MirelEngine.RenderTexture::set_active(MirelEngine.RenderTexture)");
    auto* getActive = Call<ManagedObject*()>("MirelEngine.RenderTexture::get_active()");
    ManagedObject* target = NewTwin("RenderTexture");
    create(target);
    RenderTexture* native = ScriptingObjectToNativeOrNull<RenderTexture>(target);
    ASSERT_NE(native, nullptr);
    m_MadeIDs.push_back(native->GetInstanceID());
    EXPECT_TRUE(native->GetCreatedFromScript());
    // The width before any setter has run.
    EXPECT_EQ(getWidth(target), 256);
    setWidth(target, 32);
    setDepth(target, 8);
    EXPECT_EQ(getWidth(target), 32);
    // A request for 8 bits gives format 1, the same as the 16 bits in the table above.
    EXPECT_EQ(native->GetDepthFormat(), 1);

    setActive(target);
    // Scripts get back the very object they set, not a second managed object for the same native
    // texture.
    EXPECT_EQ(getActive(), target);
    // The test never asks for the surfaces itself, so making the texture active has to create
    // them.
    EXPECT_TRUE(native->IsCreated());
    setActive(nullptr);
    EXPECT_EQ(getActive(), nullptr);
    // No active render texture means drawing to the screen, so the device must be back on the back
    // buffer's own surface.
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
}

// One unreadable input does not fail the whole call. The result still has one rectangle per input
// at the same index, and the refused input is recognised by its zero size.
TEST_F(TextureBindingsGLESTests, PackingGivesAnUnreadableTextureAnEmptyRectangle)
{
    ManagedObject* atlas = CreateTexture(4, 4, kTexFormatARGB32, false, "Atlas");
    ManagedObject* readable = CreateTexture(8, 8, kTexFormatARGB32, false, "Readable");
    ManagedObject* sealed = CreateTexture(8, 8, kTexFormatARGB32, false, "Sealed");
    ASSERT_TRUE(atlas != nullptr && readable != nullptr && sealed != nullptr);
    Native(sealed).SetIsReadable(false);
    // The elements are object references, so the element size is that of a pointer.
    ScriptingArray* textures = ScriptingArrayNew(FindClassInAssemblies("MirelEngine", "Texture2D"), sizeof(void*), 2);
    ScriptingArraySetObject(textures, 0, readable);
    ScriptingArraySetObject(textures, 1, sealed);

    auto* pack = Call<ScriptingArray*(ManagedObject*, ScriptingArray*, int32_t, int32_t, int32_t)>(
        "MirelEngine.Texture2D::PackTextures(MirelEngine.Texture2D[],System.Int32,System.Int32,System.Boolean)");
    LogCapture capture;
    ScriptingArray* rects = pack(atlas, textures, 0, 64, 0);
    ASSERT_NE(rects, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(rects), 2);
    EXPECT_NE(capture.Text().find("Texture atlas needs textures to have Readable flag set!"), std::string::npos);
    // The rectangles lie in the array by value, so the address of element 0 can be indexed as a
    // plain array of Rectf.
    const auto* out = static_cast<const Rectf*>(ScriptingArrayElementPtr(rects, 0, sizeof(Rectf)));
    EXPECT_GT(out[0].width, 0.0f);
    EXPECT_EQ(out[1].width, 0.0f);
    EXPECT_EQ(out[1].height, 0.0f);
}

// The texture's pixel starts red and the target is green, so one pixel tells whether a read took
// place: red stays 1 after the refusal and becomes 0 after the permitted read.
TEST_F(TextureBindingsGLESTests, ReadPixelsIsRefusedWhileScreenReadsAreForbidden)
{
    ManagedObject* texture = CreateTexture(4, 4, kTexFormatARGB32, false, "Capture");
    ASSERT_NE(texture, nullptr);
    auto setPixel = Call<void(ManagedObject*, int32_t, int32_t, const ColorRGBAf*)>(
        "MirelEngine.Texture2D::INTERNAL_CALL_SetPixel(MirelEngine.Texture2D,System.Int32,System.Int32,MirelEngine."
        "Color&)");
    auto getPixel = Call<void(ManagedObject*, int32_t, int32_t, ColorRGBAf*)>(
        "MirelEngine.Texture2D::INTERNAL_CALL_GetPixel(MirelEngine.Texture2D,System.Int32,System.Int32,MirelEngine."
        "Color&)");
    auto readPixels = Call<void(ManagedObject*, const Rectf*, int32_t, int32_t, int32_t)>(
        "MirelEngine.Texture2D::INTERNAL_CALL_ReadPixels(MirelEngine.Texture2D,MirelEngine.Rect&,System.Int32,"
        "System.Int32,System.Boolean)");
    const ColorRGBAf red(1, 0, 0, 1);
    setPixel(texture, 0, 0, &red);

    // A green target to read from.
    ManagedObject* target = ScriptingObjectNew(FindClassInAssemblies("MirelEngine", "RenderTexture"));
    Call<void(ManagedObject*)>("MirelEngine.RenderTexture::Internal_CreateRenderTexture(MirelEngine.RenderTexture)")(
        target);
    RenderTexture* native = ScriptingObjectToNativeOrNull<RenderTexture>(target);
    ASSERT_NE(native, nullptr);
    m_MadeIDs.push_back(native->GetInstanceID());
    // Sized before set_active, which creates the surfaces. At 4 x 4 the target matches both the
    // texture and the source rectangle.
    native->SetWidth(4);
    native->SetHeight(4);
    Call<void(ManagedObject*)>("MirelEngine.RenderTexture::set_active(MirelEngine.RenderTexture)")(target);
    m_Device->SetViewport({0, 0, 4, 4});
    // Clear works on the current target, so it has to follow set_active or the green would land on
    // another surface.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);

    const Rectf source(0, 0, 4, 4);
    ScreenReadAllowed = 0;
    EXPECT_EQ(Raised([&] { readPixels(texture, &source, 0, 0, 0); }),
              Exception("SecurityException", "Reading from the screen is not allowed when you have used a downloaded "
                                             "texture without proper crossdomain.xml authorization"));
    ColorRGBAf read;
    getPixel(texture, 0, 0, &read);
    EXPECT_EQ(read.r, 1.0f) << "nothing was read";

    ScreenReadAllowed = 1;
    // The arguments are those of the refused call, so the flag alone decides the outcome.
    readPixels(texture, &source, 0, 0, 0);
    getPixel(texture, 0, 0, &read);
    EXPECT_EQ(read.r, 0.0f);
    EXPECT_EQ(read.g, 1.0f);
}
} // namespace
