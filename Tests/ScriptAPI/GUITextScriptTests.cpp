/*
 * Tests two separate things: a reflection lookup that turns a method's attribute into a display
 * mask, and script wrappers that drive native text components. For the lookup, small script
 * classes are registered in an assembly of their own and queried by type. For the text, a fixture
 * installs a recording graphics device, a text module, a screen size and a hand-made font, then
 * creates native components and fetches the script twin of each. Tests set values on one side and
 * read them on the other, so the fixture's globals must be up before any component is made.
 */
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/GUILayer.h"
#include "ScriptAPI/IMGUI/GUITargetAttribute.h"
#include "ScriptAPI/Text/GUIText.h"
#include "ScriptAPI/Text/TextMesh.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace gui_text_script_tests
{
// The legacy screen GUI and 3D text from scripts: the text setters reach the native components,
// the GUI layer's hit test answers the element's twin, and the display mask a behaviour's OnGUI
// asks for is read from its GUITargetAttribute, of exactly that class.
namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using SR::TypeOf;
using script_api_test::Raised;
using MirelEngine::GUITarget;
using MirelEngine::GUITargetAttribute;
using MirelEngine::MonoBehaviour;
using MirelEngine::TextAlignment;
using MirelEngine::TextAnchor;
using ScriptVector3 = MirelEngine::Vector3;

// Passes display 4 to its base. If the lookup accepted derived classes, the mask would be 1 << 4 =
// 16 rather than the -1 the test expects.
class DerivedTarget final : public GUITargetAttribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DerivedTarget, GUITargetAttribute, "Game", "DerivedTarget")
    DerivedTarget() : GUITargetAttribute(4) {}
};

// Has the method but no attribute on it, which must give the same answer as having no method at
// all.
class PlainGUI : public MonoBehaviour
{
    MIREL_CLASS(PlainGUI, MonoBehaviour, "Game", "PlainGUI")
    void OnGUI() {}
    MIREL_METHOD(OnGUI)
};

class SecondDisplayGUI : public MonoBehaviour
{
    MIREL_CLASS(SecondDisplayGUI, MonoBehaviour, "Game", "SecondDisplayGUI")
    void OnGUI() {}
    MIREL_METHOD_ATTRIBUTES(OnGUI, GUITarget<1>)
};

// The method is private, so the lookup has to search non-public methods too.
class PrivateGUI : public MonoBehaviour
{
    MIREL_CLASS(PrivateGUI, MonoBehaviour, "Game", "PrivateGUI")

private:
    void OnGUI() {}
    MIREL_METHOD_ATTRIBUTES(OnGUI, GUITarget<0, 2>)
};

class DerivedAttributeGUI : public MonoBehaviour
{
    MIREL_CLASS(DerivedAttributeGUI, MonoBehaviour, "Game", "DerivedAttributeGUI")
    void OnGUI() {}
    MIREL_METHOD_ATTRIBUTES(OnGUI, DerivedTarget)
};

// Inherits its base's OnGUI and its attribute.
class InheritedGUI : public SecondDisplayGUI
{
    MIREL_CLASS(InheritedGUI, SecondDisplayGUI, "Game", "InheritedGUI")
};

class NoGUI : public MonoBehaviour
{
    MIREL_CLASS(NoGUI, MonoBehaviour, "Game", "NoGUI")
};

// Passed as a callback when the assembly is registered by name. A script class added to these
// tests has to be listed here as well to belong to that assembly.
void RegisterGUITargetTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<DerivedTarget>(image);
    SR::RegisterClass<PlainGUI>(image);
    SR::RegisterClass<SecondDisplayGUI>(image);
    SR::RegisterClass<PrivateGUI>(image);
    SR::RegisterClass<DerivedAttributeGUI>(image);
    SR::RegisterClass<InheritedGUI>(image);
    SR::RegisterClass<NoGUI>(image);
}

TEST(ScriptGUITarget, TheMaskComesFromAnAttributeOfExactlyThatClass)
{
    // A static initializer runs once per process, so repeating the test in the same run does not
    // register the assembly a second time.
    static const bool opened = [] {
        SR::RuntimeApiRegisterAssembly("ScriptAPIGUITargetTests.dll", &RegisterGUITargetTestAssembly);
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIGUITargetTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
    const Ref<System::String> onGUI = System::String::New("OnGUI");
    struct Case
    {
        const char* name;
        Ref<System::Type> type;
        // One bit for each display: display 1 gives 1 << 1 = 2, and displays 0 and 2 give 1 + 4 =
        // 5. The -1 has all bits set and stands for no restriction.
        int32_t mask;
    };
    const Case cases[] = {
        {"no attribute", TypeOf<PlainGUI>(), -1},
        {"display 1", TypeOf<SecondDisplayGUI>(), 2},
        {"private, displays 0 and 2", TypeOf<PrivateGUI>(), 5},
        {"derived attribute class", TypeOf<DerivedAttributeGUI>(), -1},
        {"inherited method", TypeOf<InheritedGUI>(), 2},
        {"no OnGUI", TypeOf<NoGUI>(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(c.type, onGUI), c.mask) << c.name;
    // The class does carry the attribute, but on OnGUI. Asking for another method must not pick it
    // up.
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(TypeOf<SecondDisplayGUI>(), System::String::New("Update")), -1);
    EXPECT_EQ(Raised([&] { GUITargetAttribute::GetGUITargetAttrValue(nullptr, onGUI); }).first,
              "NullReferenceException");
}

// A small static font, a 640 x 480 screen and a camera with a GUI layer.
class ScriptGUITextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // Remembered so that TearDown destroys the module only if this fixture created it.
        m_OwnModule = GetTextRenderingModule() == nullptr;
        if (m_OwnModule)
            TextRenderingPrivate::CreateTextRenderingModule();
        if (GetScreenManager() == nullptr)
            CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(640, 480);
        m_Font = static_cast<TextRenderingPrivate::Font*>(
            ProduceObject(TextRenderingPrivate::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The defaults go in first, or they would overwrite the size and line spacing set next.
        m_Font->ResetToDefaults();
        m_Font->SetFontSize(10);
        m_Font->SetLineSpacing(12.0f);
        std::vector<TextRenderingPrivate::CharacterInfo> glyphs;
        // Only these two characters get glyphs, which is why the tests write "Hi". Each is 8 wide
        // and advances by 9, leaving a gap of one unit.
        for (uint32_t c : {uint32_t('H'), uint32_t('i')})
        {
            TextRenderingPrivate::CharacterInfo info;
            info.index = c;
            info.vert = Rectf(0.0f, 0.0f, 8.0f, -10.0f);
            info.advance = 9.0f;
            glyphs.push_back(info);
        }
        m_Font->SetCharacterRects(std::move(glyphs));
        // Comes after the size, spacing and glyphs, so that the font is initialized with its final
        // data.
        m_Font->InitializeAfterLoad(1);
        m_Camera = &CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
    }
    // Takes things down from user to used: the components go before the font they refer to, and
    // the font before the text module. The device is a member of the fixture, so the global
    // pointer to it has to be cleared before the fixture itself is destroyed.
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        DestroyObjectHighLevel(m_Camera);
        // The registry applies changes only when told to, so this keeps entries pending from this
        // test out of the next one.
        GetGUIElementRegistry()->ApplyPendingChanges();
        DestroySingleObject(m_Font);
        if (m_OwnModule)
            TextRenderingPrivate::DestroyTextRenderingModule();
        ReleaseScreenManager();
        SetGfxDevice(nullptr);
    }
    // The class name and T must mean the same component. Otherwise the query finds nothing and the
    // returned reference would come from a null pointer. The object is recorded so that TearDown
    // can destroy it.
    template <class T>
    T& Add(const char* className)
    {
        GameObject& object = CreateGameObject("Text", "Transform", className, nullptr);
        m_Objects.push_back(&object);
        return *static_cast<T*>(object.QueryComponentByClassId(T::kClassID));
    }
    // Script has to be named by the caller, while Native is deduced from the argument.
    template <class Script, class Native>
    Ref<Script> Twin(Native& native)
    {
        return Ref<Script>::FromObject(ObjectToScriptingObject(&native));
    }

    RecordingGfxDevice m_Device;
    TextRenderingPrivate::Font* m_Font = nullptr;
    GameObject* m_Camera = nullptr;
    std::vector<GameObject*> m_Objects;
    bool m_OwnModule = false;
};

TEST_F(ScriptGUITextTest, SettersReachTheElementAndTheLayerHitsItAtItsCentre)
{
    ::GUIText& native = Add<::GUIText>("GUIText");
    native.SetFontInstanceID(m_Font->GetInstanceID());
    native.GetGameObject().GetTransform().SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    Ref<MirelEngine::GUIText> element = Twin<MirelEngine::GUIText>(native);
    ASSERT_FALSE(element.IsNull());
    element->set_text(System::String::New("Hi"));
    element->set_anchor(TextAnchor::MiddleCenter);
    element->set_alignment(TextAlignment::Right);
    EXPECT_EQ(native.GetText(), "Hi");
    EXPECT_EQ(native.GetAnchor(), 4);
    EXPECT_EQ(native.GetAlignment(), 2);
    // Null is taken as empty text, not as an error. The text is then set again because the
    // rectangle tested below must have a size.
    element->set_text(nullptr);
    EXPECT_EQ(native.GetText(), "");
    element->set_text(System::String::New("Hi"));

    // The new element is only pending until this call, so without it the layer would have nothing
    // to hit.
    GetGUIElementRegistry()->ApplyPendingChanges();
    Ref<MirelEngine::GUILayer> layer = Twin<MirelEngine::GUILayer>(*m_Camera->QueryComponent<::GUILayer>());
    const Rectf rect = native.GetScreenRect(Rectf(0, 0, 640, 480));
    ASSERT_GT(rect.width, 0.0f);
    ASSERT_GT(rect.height, 0.0f);
    // Aims at the middle of the rectangle. The z of 123 is far from the element's 0 and must make
    // no difference.
    const Ref<MirelEngine::GUIElement> hit =
        layer->HitTest(ScriptVector3{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f, 123.0f});
    // The hit has to be the very object fetched earlier, not a second wrapper for the same native
    // element. The casts allow comparing pointers of two different classes.
    EXPECT_EQ(static_cast<void*>(hit.Get()), static_cast<void*>(element.Get()));
    EXPECT_TRUE(layer->HitTest(ScriptVector3{rect.x - 5.0f, rect.y, 0.0f}).IsNull());

    // Destroys the native layer while the script twin is still held, so the call below must raise
    // instead of using the dead component. A new camera is made first because TearDown destroys
    // whatever m_Camera points to.
    DestroyObjectHighLevel(m_Camera);
    m_Camera = &CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
    EXPECT_EQ(Raised([&] { layer->HitTest(ScriptVector3{320.0f, 240.0f, 0.0f}); }).first, "NullReferenceException");
}

TEST_F(ScriptGUITextTest, TextMeshSettersRebuildOnlyOnChange)
{
    ::TextMesh& native = Add<::TextMesh>("TextMesh");
    Ref<MirelEngine::TextMesh> text = Twin<MirelEngine::TextMesh>(native);
    ASSERT_FALSE(text.IsNull());
    Ref<MirelEngine::Font> font = Ref<MirelEngine::Font>::FromObject(ObjectToScriptingObject(m_Font));
    text->set_font(font);
    EXPECT_EQ(native.GetFontInstanceID(), m_Font->GetInstanceID());
    // Taken after the font was set, so any rebuild caused by that is not counted.
    const int32_t before = native.GetRebuildCount();
    text->set_text(System::String::New("Hi"));
    // A different string object with equal content, so the comparison must be by text and not by
    // reference. Of the three setters in a row only the first changes anything, hence before + 1.
    text->set_text(System::String::New("Hi"));
    text->set_font(font);
    EXPECT_EQ(native.GetRebuildCount(), before + 1);
    EXPECT_EQ(native.GetText(), "Hi");
    // Null: the built-in font.
    text->set_font(nullptr);
    // Instance ID 0 marks that no font is assigned. Going from a font to none is a change, so it
    // costs the second rebuild.
    EXPECT_EQ(native.GetFontInstanceID(), 0);
    EXPECT_EQ(native.GetRebuildCount(), before + 2);
}
} // namespace
} // namespace gui_text_script_tests
