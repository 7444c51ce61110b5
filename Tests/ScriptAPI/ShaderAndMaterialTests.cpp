/*
 * Drives the script-side material and shader objects and checks what arrives in the native objects
 * behind them. A value typically goes in through a script call and is read back through a script
 * getter, the native property sheet, the saved properties or the keyword text. The fixture builds
 * one shader, lists it in a mapper and hands out its script twin, from which the tests make their
 * materials. What a test creates is remembered by instance ID, so a test may destroy an object
 * itself and the teardown passes over it. Refused calls are told apart by their trace: some leave
 * a log message, others raise an exception and must leave the log empty.
 */
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LinearColorSpace.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using script_api_test::Raised;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// The sRGB decoding curve for one channel, worked out here so that the expected values do not come
// from the engine. Values up to 0.04045 lie on a straight line and larger ones on a power curve:
// 0.5 becomes about 0.214, 0.25 about 0.051, and 1 stays 1.
float GammaToLinear(float value)
{
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

// The least a concrete texture needs: a fixed 4 by 4 size, with upload and unload left empty so
// that it can be assigned to a material without creating anything on the device.
class PlainTexture : public ::Texture
{
public:
    explicit PlainTexture(MemoryLabel label) : ::Texture(label) {}
    int32_t GetDimension() const override { return kTexDim2D; }
    int32_t GetWidth() const override { return 4; }
    int32_t GetHeight() const override { return 4; }
    void UnloadFromGfx(bool) override {}
    void UploadToGfx() override {}
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }
};

// A shader of one sub-shader with two passes that declares "_Color" (a colour), "_Cutoff" and
// "_MainTex", listed in the global name map as "Test/Board"; each test runs in gamma space unless
// it asks for linear.
class ScriptMaterialTest : public ::testing::Test
{
protected:
    // The device is set before the shader is made, and the mapper is filled before it becomes the
    // global manager, so a lookup by name finds the shader from the first line of a test.
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        using MaterialTesting::Declared;
        // Tests lean on these defaults: a fresh material reads "_Cutoff" as 0.5, so they set other
        // values to show that a change took effect. The last argument gives the two passes, which
        // makes 0 and 1 the valid pass indices.
        m_Shader = MaterialTesting::MakeShader({{"_Color", kShaderPropertyVector, {1.0f, 1.0f, 1.0f, 1.0f}, true},
                                                {"_Cutoff", kShaderPropertyFloat, {0.5f}},
                                                {"_MainTex", kShaderPropertyTexture, {}}},
                                               2);
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->AddShader(*m_Shader, "Test/Board");
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
    }

    // Runs in dependency order: the materials and textures go before the mapper and the shader,
    // and the device is detached last so that it is still set while they are destroyed.
    void TearDown() override
    {
        UseLinearSpace(false);
        // An ID whose object is already gone finds nothing and is skipped. Stored pointers would
        // dangle here, because some tests destroy their material themselves.
        for (InstanceID id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        // The global slot is emptied first so that it never points at a destroyed mapper.
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
        ClearImmediateModeState();
        SetGfxDevice(nullptr);
    }

    void UseLinearSpace(bool linear) { m_LinearColorSpace.Use(linear); }

    // Asks the engine for the shader's scripting object on each call. Tests compare the result by
    // identity, so repeated calls have to give the same object.
    Ref<Script::Shader> ShaderTwin() { return Ref<Script::Shader>::FromObject(ObjectToScriptingObject(m_Shader)); }

    // A material a script made from the shader; destroyed with the test.
    Ref<Script::Material> NewMaterial(Ref<Script::Shader> shader)
    {
        // A null shader is allowed and gives a material whose shader instance ID is 0; several
        // tests use that to get a source without a shader.
        Ref<Script::Material> material = SR::New<Script::Material>(shader);
        m_Made.push_back(material->EngineObjectGetInstanceID());
        return material;
    }

    // Reaches past the script object to the native material, to check what was really stored. The
    // pointer is dereferenced without a check, so this is only for materials that have not been
    // destroyed.
    static Mirel::Material& Native(const Ref<Script::Material>& material)
    {
        return *static_cast<Mirel::Material*>(static_cast<::Object*>(material->EngineObjectGetNativePointer()));
    }

    MaterialTesting::ProgramDevice m_Device;
    // The native sheet and the saved property maps are keyed by these IDs rather than by name, so
    // the tests need them to look inside.
    const int32_t m_ColorId = GetPropertyID("_Color");
    const int32_t m_CutoffId = GetPropertyID("_Cutoff");
    const int32_t m_MainTexId = GetPropertyID("_MainTex");
    // The fixture creates the shader and the mapper in SetUp and destroys them by hand in
    // TearDown.
    Shader* m_Shader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    LinearColorSpace m_LinearColorSpace;
    // Instance IDs of the objects to destroy at the end. Anything made without NewMaterial has to
    // be added by the test itself.
    std::vector<InstanceID> m_Made;
    // A test either clears this just before a call, to see that call's messages alone, or expects
    // it to be empty at its end.
    LogCapture m_Log;
};

// Both constructors make a native material and bind the object under construction to it: the
// engine hands out that same object for the material from then on.
TEST_F(ScriptMaterialTest, ConstructorsBindTheNewNativeMaterial)
{
    Ref<Script::Material> made = NewMaterial(ShaderTwin());
    Mirel::Material& native = Native(made);
    // Compares object identity: a second wrapper around the same material would fail here.
    EXPECT_EQ(ObjectToScriptingObject(&native), made.GetObject());
    EXPECT_EQ(native.GetShaderInstanceID(), m_Shader->GetInstanceID());
    EXPECT_EQ(made->get_shader()->EngineObjectGetInstanceID(), m_Shader->GetInstanceID());
    EXPECT_EQ(made->get_passCount(), 2);
    // Nothing has set this on the material, so the value is the default the shader declares.
    EXPECT_FLOAT_EQ(made->GetFloat(Text("_Cutoff")), 0.5f);

    // Both differ from what a new material would have (0.25 against the default 0.5), so finding
    // them in the copy shows that they came from the source material and not from the shader.
    made->SetFloat(Text("_Cutoff"), 0.25f);
    made->set_name(Text("Deck"));
    Ref<Script::Material> copy = SR::New<Script::Material>(made);
    // The copy is not made through NewMaterial, so it is registered for destruction here.
    m_Made.push_back(copy->EngineObjectGetInstanceID());
    EXPECT_NE(copy->EngineObjectGetInstanceID(), made->EngineObjectGetInstanceID());
    EXPECT_EQ(ObjectToScriptingObject(&Native(copy)), copy.GetObject());
    EXPECT_EQ(copy->get_name()->ToUTF8(), "Deck");
    EXPECT_EQ(Native(copy).GetShaderInstanceID(), m_Shader->GetInstanceID());
    EXPECT_FLOAT_EQ(copy->GetFloat(Text("_Cutoff")), 0.25f);

    // Without a shader the material draws with the error shader; a copy needs a source.
    Ref<Script::Material> bare = NewMaterial(Ref<Script::Shader>());
    EXPECT_EQ(Native(bare).GetShaderInstanceID(), 0);
    // Raised runs the call and returns a pair whose first part is the name of the exception type.
    EXPECT_EQ(Raised([] { SR::New<Script::Material>(Ref<Script::Material>()); }).first, "NullReferenceException");
    EXPECT_EQ(m_Log.Text(), "");
}

// In a linear project a colour property's value is kept linear in the native sheet, the saved
// value stays what the script gave, and the script reads back what it set.
TEST_F(ScriptMaterialTest, AColourSetByNameIsStoredLinearAndReadBackAsGiven)
{
    // Switched on before the material exists, so that everything done to the material happens in
    // linear space. TearDown switches it back.
    UseLinearSpace(true);
    Ref<Script::Material> material = NewMaterial(ShaderTwin());
    // Red and green lie on the curved part, blue is a value the curve leaves alone, and alpha
    // equals red so that an alpha converted by mistake would show as about 0.214 instead of 0.5.
    const Script::Color given{0.5f, 0.25f, 1.0f, 0.5f};
    material->SetColor(Text("_Color"), given);

    const Script::Color read = material->GetColor(Text("_Color"));
    // The colour channels have been through the curve and back, so they get a small tolerance;
    // alpha is not converted and is compared more tightly.
    EXPECT_NEAR(read.r, given.r, 1e-5f);
    EXPECT_NEAR(read.g, given.g, 1e-5f);
    EXPECT_NEAR(read.b, given.b, 1e-5f);
    EXPECT_FLOAT_EQ(read.a, given.a);

    const ShaderPropertySheet& sheet = Native(material).GetProperties();
    ShaderPropertySource source;
    // The lookup also reports where it found the value, which shows that the colour sits in the
    // material's own sheet.
    const ShaderVector4 stored = GetShaderVectorProperty(&sheet, nullptr, m_ColorId, source);
    EXPECT_EQ(source, kShaderPropertyLocal);
    EXPECT_NEAR(stored.x, GammaToLinear(0.5f), 1e-5f);
    EXPECT_NEAR(stored.y, GammaToLinear(0.25f), 1e-5f);
    EXPECT_NEAR(stored.z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(stored.w, 0.5f);
    const auto& saved = Native(material).GetSavedProperties().m_Colors;
    // The lookup with at below would throw on a missing entry, so the test stops here if the
    // colour was not saved. The saved red is 0.5 while the sheet holds about 0.214 for the same
    // property.
    ASSERT_EQ(saved.count(m_ColorId), 1u);
    EXPECT_FLOAT_EQ(saved.at(m_ColorId).r, 0.5f);
}

// An index outside the first sub-shader's passes is logged with the material's name and refused
// before anything reaches the device.
TEST_F(ScriptMaterialTest, SetPassOutsideThePassesIsLoggedAndRefused)
{
    Ref<Script::Material> material = NewMaterial(ShaderTwin());
    material->set_name(Text("Board"));
    // The nearest invalid index on each side of the valid 0 and 1. For 2 the message reads "Trying
    // to access pass 2, but material 'Board' subshader (0) has only 2 valid passes."
    for (int32_t pass : {-1, 2})
    {
        SCOPED_TRACE(pass);
        m_Log.Clear();
        EXPECT_FALSE(material->SetPass(pass));
        EXPECT_TRUE(Contains(m_Log.Text(), "Trying to access pass " + std::to_string(pass) +
                                               ", but material 'Board' subshader (0) has only 2 valid passes."))
            << m_Log.Text();
    }
}

// A null or destroyed source is logged and changes nothing; a live one brings its values while
// the material keeps its own shader.
TEST_F(ScriptMaterialTest, CopyPropertiesFromANullMaterialIsLoggedAndChangesNothing)
{
    Ref<Script::Material> material = NewMaterial(ShaderTwin());
    // Differs from the default 0.5, so a reset to the shader's defaults would be noticed as well
    // as a copied value.
    material->SetFloat(Text("_Cutoff"), 0.75f);
    Ref<Script::Material> gone = NewMaterial(Ref<Script::Shader>());
    // The script reference stays non-null while its native material is gone, which gives the loop
    // a second kind of null source beside the empty reference.
    Script::Object::DestroyImmediate(Ref<Script::Object>(gone.Get()), false);
    for (const Ref<Script::Material>& source : {Ref<Script::Material>(), gone})
    {
        // Needed for the exact count: without it the second round would find two messages.
        m_Log.Clear();
        material->CopyPropertiesFromMaterial(source);
        EXPECT_EQ(CountOf(m_Log.Text(), "Trying to copy properties from null material."), 1u) << m_Log.Text();
        EXPECT_FLOAT_EQ(material->GetFloat(Text("_Cutoff")), 0.75f);
    }

    // This source has no shader, so if the copy took the shader along, the material's shader ID
    // would become 0. "_Glow" is not declared by the material's shader, and its value is carried
    // over all the same.
    Ref<Script::Material> other = NewMaterial(Ref<Script::Shader>());
    other->SetFloat(Text("_Cutoff"), 0.125f);
    other->SetFloat(Text("_Glow"), 2.0f);
    material->CopyPropertiesFromMaterial(other);
    EXPECT_FLOAT_EQ(material->GetFloat(Text("_Cutoff")), 0.125f);
    EXPECT_FLOAT_EQ(material->GetFloat(Text("_Glow")), 2.0f);
    EXPECT_EQ(Native(material).GetShaderInstanceID(), m_Shader->GetInstanceID());
}

// A texture set by name is the one read back (as its twin) and saved; null clears it. Setting a
// texture's offset keeps its scale and the other way round; primaryTextureScale is "_MainTex"'s, and
// a texture property the material lacks reads as scale one, no offset.
TEST_F(ScriptMaterialTest, TexturesAndTheirScaleAndOffsetAreSetApart)
{
    Ref<Script::Material> textured = NewMaterial(ShaderTwin());
    auto* native = MIREL_NEW(PlainTexture, kMemTexture, kMemTexture);
    // A texture built directly needs an instance ID before it can be registered for destruction
    // and found again by that ID.
    Object::AssignNewInstanceId(*native);
    m_Made.push_back(native->GetInstanceID());
    Ref<Script::Texture> texture = Ref<Script::Texture>::FromObject(ObjectToScriptingObject(native));
    textured->SetTexture(Text("_MainTex"), texture);
    EXPECT_EQ(textured->GetTexture(Text("_MainTex")).GetObject(), texture.GetObject());
    EXPECT_EQ(Native(textured).GetSavedProperties().m_TexEnvs.at(m_MainTexId).m_Texture.GetInstanceID(),
              native->GetInstanceID());
    textured->SetTexture(Text("_MainTex"), Ref<Script::Texture>());
    EXPECT_TRUE(textured->GetTexture(Text("_MainTex")).IsNull());

    // A second material, whose "_MainTex" has never been touched, so the first read shows the
    // scale of one that applies when nothing is set.
    Ref<Script::Material> material = NewMaterial(ShaderTwin());
    EXPECT_FLOAT_EQ(material->get_primaryTextureScale().x, 1.0f);
    material->set_primaryTextureScale(Script::Vector2{2.0f, 3.0f});
    // Scale (2, 3) is already set, and setting the offset must leave its y at 3. The new scale (4,
    // 5) must in turn leave the offset at (0.25, 0.5), and the primary scale then reads 4 in x.
    material->SetTextureOffset(Text("_MainTex"), Script::Vector2{0.25f, 0.5f});
    EXPECT_FLOAT_EQ(material->GetTextureScale(Text("_MainTex")).y, 3.0f);
    material->SetTextureScale(Text("_MainTex"), Script::Vector2{4.0f, 5.0f});
    EXPECT_FLOAT_EQ(material->GetTextureOffset(Text("_MainTex")).x, 0.25f);
    EXPECT_FLOAT_EQ(material->GetTextureOffset(Text("_MainTex")).y, 0.5f);
    EXPECT_FLOAT_EQ(material->get_primaryTextureScale().x, 4.0f);
    const auto& saved = Native(material).GetSavedProperties().m_TexEnvs;
    ASSERT_EQ(saved.count(m_MainTexId), 1u);
    EXPECT_FLOAT_EQ(saved.at(m_MainTexId).m_Scale.y, 5.0f);
    EXPECT_FLOAT_EQ(saved.at(m_MainTexId).m_Offset.x, 0.25f);

    // Neither the shader nor the test defines "_DetailTex". The reads fall back to the defaults
    // and must not create the property, which is why HasProperty is asked after them.
    EXPECT_FLOAT_EQ(material->GetTextureScale(Text("_DetailTex")).x, 1.0f);
    EXPECT_FLOAT_EQ(material->GetTextureOffset(Text("_DetailTex")).y, 0.0f);
    EXPECT_FALSE(material->HasProperty(Text("_DetailTex")));
    EXPECT_TRUE(material->HasProperty(Text("_MainTex")));
    // Placing a texture does not need one to be assigned: the property has a scale and an offset
    // while its texture is still null.
    EXPECT_TRUE(material->GetTexture(Text("_MainTex")).IsNull());
}

// Vectors are stored as colours and integers as floats, so each reads back through the other;
// the primary colour and texture are "_Color" and "_MainTex", and the primary offset and scale are
// the two halves of "_MainTex"'s placement.
TEST_F(ScriptMaterialTest, VectorsIntegersAndThePrimaryPropertiesShareTheirNamedProperties)
{
    Ref<Script::Material> material = NewMaterial(ShaderTwin());
    // Components above 1 would reveal any clamping on the way through the colour. The test stays
    // in gamma space, so no conversion takes place and exact comparison is possible.
    material->SetVector(Text("_Color"), Script::Vector4{1.0f, 2.0f, 3.0f, 4.0f});
    const Script::Color asColour = material->GetColor(Text("_Color"));
    EXPECT_EQ((std::vector<float>{asColour.r, asColour.g, asColour.b, asColour.a}),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    material->SetColor(Text("_Color"), Script::Color{0.5f, 0.25f, 0.125f, 1.0f});
    const Script::Vector4 asVector = material->GetVector(Text("_Color"));
    EXPECT_EQ((std::vector<float>{asVector.x, asVector.y, asVector.z, asVector.w}),
              (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
    material->SetInt(Text("_Cutoff"), 7);
    EXPECT_EQ(material->GetFloat(Text("_Cutoff")), 7.0f);
    // The integer 7 ends up among the saved floats under the ID of "_Cutoff".
    EXPECT_EQ(Native(material).GetSavedProperties().m_Floats.at(m_CutoffId), 7.0f);

    // Written through the primary member and read by name, then the other way round, so both
    // directions are covered.
    material->set_primaryColor(Script::Color{0.0f, 1.0f, 0.0f, 0.5f});
    EXPECT_EQ(material->GetColor(Text("_Color")).g, 1.0f);
    material->SetColor(Text("_Color"), Script::Color{0.75f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(material->get_primaryColor().r, 0.75f);

    auto* native = MIREL_NEW(PlainTexture, kMemTexture, kMemTexture);
    Object::AssignNewInstanceId(*native);
    m_Made.push_back(native->GetInstanceID());
    Ref<Script::Texture> texture = Ref<Script::Texture>::FromObject(ObjectToScriptingObject(native));
    material->set_primaryTexture(texture);
    EXPECT_EQ(material->GetTexture(Text("_MainTex")).Get(), texture.Get());
    EXPECT_EQ(material->get_primaryTexture().Get(), texture.Get());

    // The two setters write to the same "_MainTex" entry, so the second must not overwrite what
    // the first stored; the joint comparison below lists scale first, then offset.
    material->set_primaryTextureOffset(Script::Vector2{0.25f, 0.75f});
    material->set_primaryTextureScale(Script::Vector2{2.0f, 3.0f});
    const Script::Vector2 offset = material->GetTextureOffset(Text("_MainTex"));
    const Script::Vector2 scale = material->GetTextureScale(Text("_MainTex"));
    EXPECT_EQ((std::vector<float>{scale.x, scale.y, offset.x, offset.y}), (std::vector<float>{2.0f, 3.0f, 0.25f, 0.75f}));
    material->SetTextureOffset(Text("_MainTex"), Script::Vector2{0.5f, 0.0f});
    EXPECT_EQ(material->get_primaryTextureOffset().x, 0.5f);
    EXPECT_EQ(material->get_primaryTextureScale().y, 3.0f);
    EXPECT_EQ(m_Log.Text(), "");
}

// Every member of a destroyed material raises NullReferenceException instead of reaching it.
TEST_F(ScriptMaterialTest, ADestroyedMaterialRaisesNullReference)
{
    Ref<Script::Material> material = NewMaterial(ShaderTwin());
    // Only the native side is destroyed. The script reference is still non-null, so each call
    // below gets into the member and has to be stopped there.
    Script::Object::DestroyImmediate(Ref<Script::Object>(material.Get()), false);
    // The calls are stored and run later by the loop, one after another on the same material.
    // Where it matters the arguments are valid, such as a live shader or pass 0, so the exception
    // can only be due to the material. CopyPropertiesFromMaterial gets a null source on purpose:
    // the material must be checked before the source, or the null source would be logged and break
    // the empty log expected at the end.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"get_shader", [&] { material->get_shader(); }},
        {"set_shader", [&] { material->set_shader(ShaderTwin()); }},
        {"SetColor", [&] { material->SetColor(Text("_Color"), Script::Color{}); }},
        {"GetColor", [&] { material->GetColor(Text("_Color")); }},
        {"SetFloat", [&] { material->SetFloat(Text("_Cutoff"), 1.0f); }},
        {"GetFloat", [&] { material->GetFloat(Text("_Cutoff")); }},
        {"SetTexture", [&] { material->SetTexture(Text("_MainTex"), Ref<Script::Texture>()); }},
        {"GetTexture", [&] { material->GetTexture(Text("_MainTex")); }},
        {"HasProperty", [&] { material->HasProperty(Text("_Color")); }},
        {"primaryTextureScale", [&] { material->set_primaryTextureScale(Script::Vector2{}); }},
        {"primaryTextureOffset", [&] { material->get_primaryTextureOffset(); }},
        {"primaryColor", [&] { material->set_primaryColor(Script::Color{}); }},
        {"primaryTexture", [&] { material->get_primaryTexture(); }},
        {"SetVector", [&] { material->SetVector(Text("_Color"), Script::Vector4{}); }},
        {"GetVector", [&] { material->GetVector(Text("_Color")); }},
        {"SetInt", [&] { material->SetInt(Text("_Cutoff"), 1); }},
        {"SetTextureOffset", [&] { material->SetTextureOffset(Text("_MainTex"), Script::Vector2{}); }},
        {"GetTextureOffset", [&] { material->GetTextureOffset(Text("_MainTex")); }},
        {"passCount", [&] { material->get_passCount(); }},
        {"SetPass", [&] { material->SetPass(0); }},
        {"renderQueue", [&] { material->set_renderQueue(3000); }},
        {"CopyPropertiesFromMaterial", [&] { material->CopyPropertiesFromMaterial(Ref<Script::Material>()); }},
        {"EnableKeyword", [&] { material->EnableKeyword(Text("_EMISSION")); }},
        {"DisableKeyword", [&] { material->DisableKeyword(Text("_EMISSION")); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(Raised(call).first, "NullReferenceException") << name;
    EXPECT_EQ(m_Log.Text(), "");
}

// The shader's twin: found by name, supported on its own tree, its global keywords in the pass
// context, and the property ids scripts use (null and "" name none).
TEST_F(ScriptMaterialTest, ShaderMembersReachTheShaderAndTheGlobalKeywords)
{
    EXPECT_EQ(Script::Shader::Find(Text("Test/Board")).GetObject(), ShaderTwin().GetObject());
    EXPECT_TRUE(Script::Shader::Find(Text("Test/Missing")).IsNull());
    EXPECT_TRUE(ShaderTwin()->get_isSupported());
    EXPECT_EQ(ShaderTwin()->get_disableBatching(), 0);
    // Set through the script twin and read from the native shader.
    ShaderTwin()->set_maximumLOD(200);
    EXPECT_EQ(m_Shader->GetMaximumLOD(), 200);

    // The pass context is asked by keyword number, so the number is fetched here under the same
    // name the script calls use.
    const int32_t keyword = GetOrCreateShaderKeyword("SCRIPT_GLOBAL_ON");
    Script::Shader::EnableKeyword(Text("SCRIPT_GLOBAL_ON"));
    EXPECT_TRUE(GetGlobalShaderPassContext().keywords.IsEnabled(keyword));
    // The context is global, so this also keeps the keyword from staying enabled for tests that
    // run later.
    Script::Shader::DisableKeyword(Text("SCRIPT_GLOBAL_ON"));
    EXPECT_FALSE(GetGlobalShaderPassContext().keywords.IsEnabled(keyword));

    // Scripts and native code must agree on the ID, since a material stores its values under it.
    // Names that denote no property give -1 instead of an exception.
    EXPECT_EQ(Script::Shader::PropertyToID(Text("_Color")), m_ColorId);
    EXPECT_EQ(Script::Shader::PropertyToID(Text("")), -1);
    EXPECT_EQ(Script::Shader::PropertyToID(Ref<System::String>()), -1);
    EXPECT_EQ(Raised([] { Ref<Script::Shader>::FromObject(nullptr)->get_isSupported(); }).first,
              "NullReferenceException");
}

// Material keywords reach the native keyword text.
TEST_F(ScriptMaterialTest, KeywordsAndRenderQueueReachTheNativeMaterial)
{
    Ref<Script::Material> material = NewMaterial(ShaderTwin());
    material->EnableKeyword(Text("_EMISSION"));
    material->EnableKeyword(Text("FOG_LINEAR"));
    // The text does not follow the order of the calls: "_EMISSION" was enabled first but comes
    // last. Names are separated by one space, and removing one leaves no stray space behind.
    EXPECT_EQ(Native(material).GetShaderKeywords(), "FOG_LINEAR _EMISSION");
    material->DisableKeyword(Text("_EMISSION"));
    EXPECT_EQ(Native(material).GetShaderKeywords(), "FOG_LINEAR");
    material->set_renderQueue(2450);
    EXPECT_EQ(Native(material).GetCustomRenderQueue(), 2450);
}
} // namespace
