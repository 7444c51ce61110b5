#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/InternalCalls/Core/ApplicationBindings.h"
#include "Runtime/Mono/InternalCalls/Input/TouchScreenKeyboardBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/UI/Controls/InputField.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace input_field_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;
using Script::UI::ContentPreset;
using Script::UI::InputField;
using Script::UI::InputType;
using Script::UI::KeyboardType;
using Script::UI::LineMode;
using Script::UI::ValidationMode;
using NativeFont = TextRenderingPrivate::Font;

constexpr int32_t kPhonePlatform = 8;
constexpr int32_t kDesktopPlatform = 2;
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;

// The phone's keyboard as a test plays it: the text the user typed, shown or hidden, done,
// cancelled and submitted (its return key or Done button).
struct ScriptedKeyboard
{
    std::string text;
    TouchScreenKeyboardRequest request;
    bool active = true;
    bool done = false;
    bool canceled = false;
    bool submitted = false;
};

std::unique_ptr<ScriptedKeyboard> g_Keyboard;
int g_Opened = 0;
int32_t g_Platform = kDesktopPlatform;

TouchScreenKeyboardServices ScriptedServices()
{
    TouchScreenKeyboardServices services;
    services.open = [](const char* text, const TouchScreenKeyboardRequest& request, const char*) -> void* {
        ++g_Opened;
        g_Keyboard = std::make_unique<ScriptedKeyboard>();
        g_Keyboard->text = text;
        g_Keyboard->request = request;
        return g_Keyboard.get();
    };
    // The one keyboard outlives its handles; the test reads it after they are gone.
    services.destroy = [](void*) {};
    services.getText = [](void* k) {
        const std::string& text = static_cast<ScriptedKeyboard*>(k)->text;
        return core::string(text.data(), text.size());
    };
    services.setText = [](void* k, const char* text) { static_cast<ScriptedKeyboard*>(k)->text = text; };
    services.isActive = [](void* k) { return static_cast<ScriptedKeyboard*>(k)->active; };
    services.setActive = [](void* k, bool active) { static_cast<ScriptedKeyboard*>(k)->active = active; };
    services.isDone = [](void* k) { return static_cast<ScriptedKeyboard*>(k)->done; };
    services.wasCanceled = [](void* k) { return static_cast<ScriptedKeyboard*>(k)->canceled; };
    services.wasSubmitted = [](void* k) { return static_cast<ScriptedKeyboard*>(k)->submitted; };
    return services;
}

std::vector<std::string> g_EndEdits;
std::vector<std::string> g_Changes;

void RecordEndEdit(Ref<System::String> text)
{
    g_EndEdits.push_back(text->ToUTF8());
}

void RecordChange(Ref<System::String> text)
{
    g_Changes.push_back(text->ToUTF8());
}

// A custom filter: letters upper-cased, 'x' refused.
char16_t ShoutingFilter(Ref<System::String>, int32_t, char16_t c)
{
    if (c == u'x')
        return 0;
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

Ref<System::String> Str(const char* text)
{
    return System::String::New(text);
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// A field of 200 x 30 on an overlay canvas with its label (upper left, the suite's grid face at
// 16 pixels: every character 10 units wide) and a current event system, on a platform the test
// chooses; the on-screen keyboard is the scripted one.
class InputFieldTest : public ui_graphic_test::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        setenv("FONTCONFIG_FILE", MIREL_TEXT_FIXTURE_DIR "/fonts.conf", 1);
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
        MakeFont();
        g_Platform = kDesktopPlatform;
        ApplicationPlayerServices application;
        application.getPlatform = [] { return g_Platform; };
        SetApplicationPlayerServices(application);
        SetTouchScreenKeyboardServices(ScriptedServices());
        g_Keyboard.reset();
        g_Opened = 0;
        g_EndEdits.clear();
        g_Changes.clear();
        GetGUIEventManager()->Clear();
        Script::GUIUtility::set_systemCopyBuffer(Str(""));
    }

    void TearDown() override
    {
        UIGraphicTest::TearDown();
        SetTouchScreenKeyboardServices({});
        SetApplicationPlayerServices({});
        g_Keyboard.reset();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
        ReleaseScreenManager();
    }

    void MakeFont()
    {
        std::ifstream file(MIREL_INPUT_FIELD_FONT, std::ios::binary);
        std::vector<char> face{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(face.empty());
        m_Font = static_cast<NativeFont*>(ProduceObject(NativeFont::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Font->ResetToDefaults();
        m_Font->SetName("Grid");
        m_Objects.push_back(m_Font);
        m_Font->SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
        m_Font->SetFontSize(16);
        m_Font->SetFontData(face);
        m_Font->SetFontNames({"Grid"});
        auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        m_Objects.push_back(texture);
        m_Font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        m_Font->InitializeAfterLoad(1);
    }

    Ref<InputField> MakeField(ContentPreset preset = ContentPreset::Standard)
    {
        Ref<Script::Canvas> canvas = MakeCanvas();
        static_cast<UI::Canvas*>(FindObjectInInstanceIDMap(canvas->EngineObjectGetInstanceID()))
            ->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        m_Events = AddScript<Script::EventSystems::EventSystem>(MakeObject("EventSystem"));
        Ref<Script::RectTransform> root = MakeRect("Field", canvas->get_transform());
        root->set_sizeDelta(Script::Vector2{200.0f, 30.0f});
        Ref<InputField> field = AddScript<InputField>(root->get_gameObject());
        m_Text = MakeGraphic<Script::UI::Text>("Text", field, 200.0f, 30.0f);
        m_Text->set_font(Ref<Script::Font>::FromObject(ObjectToScriptingObject(m_Font)));
        m_Text->set_fontSize(16);
        m_Text->set_alignment(Script::TextAnchor::UpperLeft);
        field->set_textComponent(m_Text);
        // Enabled again with its label, so that it listens to it.
        field->set_enabled(false);
        field->set_enabled(true);
        field->set_contentPreset(preset);
        field->get_onEndEdit()->AddRuntimeListener(Script::UI::TextEvent::Action::Bind<&RecordEndEdit>());
        field->get_onValueChanged()->AddRuntimeListener(Script::UI::TextEvent::Action::Bind<&RecordChange>());
        return field;
    }

    // Asks for editing and lets the next LateUpdate start it; the canvases then draw, as at the
    // end of a player frame, so that the label's layout is current.
    void Focus(const Ref<InputField>& field)
    {
        field->Activate();
        Frame(1.0 / 60.0);
        Pass();
        ASSERT_TRUE(field->get_isFocused());
    }

    // Queues key-down events as a hardware keyboard delivers them, then lets the selected field
    // read them, as the event system does once a frame.
    void Keys(const Ref<InputField>& field, const std::vector<InputEvent>& events)
    {
        for (const InputEvent& e : events)
            GetGUIEventManager()->QueueEvent(e);
        field->OnUpdateSelected(nullptr);
    }

    static InputEvent Key(int32_t keyCode, char16_t character = 0, int32_t modifiers = 0)
    {
        InputEvent e;
        e.SetType(kEventKeyDown);
        e.keyCode = uint16_t(keyCode);
        e.character = character;
        e.modifiers = modifiers;
        return e;
    }

    static std::vector<InputEvent> Typed(const char* text)
    {
        std::vector<InputEvent> events;
        for (const char* c = text; *c != 0; ++c)
            events.push_back(Key(*c == ' ' ? 32 : 0, char16_t(*c)));
        return events;
    }

    // A left-button pointer at a point of the label, given in the label's local units.
    Ref<Script::EventSystems::PointerEventData> PointerAt(float x, float y,
                                                         Script::EventSystems::PointerButton button =
                                                             Script::EventSystems::PointerButton::Left)
    {
        auto data = Script::EventSystems::PointerEventData::New(m_Events);
        const Script::Vector3 world = m_Text->get_transform()->TransformPoint(Script::Vector3{x, y, 0.0f});
        data->set_position(Script::Vector2{world.x, world.y});
        data->button = button;
        return data;
    }

    float LabelLeft() { return m_Text->get_rectTransform()->get_rect().RectGetXMin(); }

    InputManager* m_Input = nullptr;
    NativeFont* m_Font = nullptr;
    std::vector<Object*> m_Objects;
    Ref<Script::EventSystems::EventSystem> m_Events;
    Ref<Script::UI::Text> m_Text;
    int32_t m_SavedMaxTextureSize = 0;
};

// Content set from code goes through the filter and the limit: the limit picks the characters
// examined, so an Integer field of limit 5 keeps 1234 of 12a345678. One change event each.
TEST_F(InputFieldTest, TextSetterFiltersWithinTheLimit)
{
    Ref<InputField> field = MakeField(ContentPreset::IntegerNumber);
    field->set_characterLimit(5);
    field->set_text(Str("12a345678"));
    EXPECT_EQ(Utf8(field->get_text()), "1234");
    field->set_text(Str("1234"));
    EXPECT_EQ(g_Changes, (std::vector<std::string>{"1234"}));

    field->set_contentPreset(ContentPreset::Standard);
    field->set_text(Str("abcdefg"));
    EXPECT_EQ(Utf8(field->get_text()), "abcde");
    // A later limit does not shorten the text.
    field->set_characterLimit(2);
    EXPECT_EQ(Utf8(field->get_text()), "abcde");
    EXPECT_EQ(Utf8(m_Text->get_text()), "abcde");

    // A custom filter replaces the built-in one, for code and for typed keys alike.
    field->set_contentPreset(ContentPreset::IntegerNumber);
    field->set_characterLimit(0);
    field->set_onValidateInput(Script::UI::ValidateInputHandler::Bind<&ShoutingFilter>());
    field->set_text(Str("a1x-b"));
    EXPECT_EQ(Utf8(field->get_text()), "A1-B");
    Focus(field);
    Keys(field, {Key(279), Key(0, u'x'), Key(0, u'c')});
    EXPECT_EQ(Utf8(field->get_text()), "A1-BC");
}

// Presets fix their modes; a new mode makes a preset Custom, except that a new line mode keeps
// Standard and Autocorrected.
TEST_F(InputFieldTest, ModeChangesTurnPresetsCustom)
{
    Ref<InputField> field = MakeField();
    field->set_lineMode(LineMode::MultiLineNewline);
    EXPECT_EQ(field->get_contentPreset(), ContentPreset::Standard);
    field->set_contentPreset(ContentPreset::IntegerNumber);
    EXPECT_EQ(field->get_lineMode(), LineMode::SingleLine);
    EXPECT_EQ(field->get_keyboardType(), KeyboardType::NumberPad);
    field->set_lineMode(LineMode::MultiLineNewline);
    EXPECT_EQ(field->get_contentPreset(), ContentPreset::Custom);
    EXPECT_EQ(field->get_validation(), ValidationMode::Integer);

    field->set_contentPreset(ContentPreset::Pin);
    EXPECT_EQ(field->get_inputType(), InputType::Password);
    field->set_validation(ValidationMode::Integer);
    EXPECT_EQ(field->get_contentPreset(), ContentPreset::Pin);
    field->set_validation(ValidationMode::Name);
    EXPECT_EQ(field->get_contentPreset(), ContentPreset::Custom);
}

// A hardware keyboard types into a Name field: every word starts upper-case, the rest lower.
TEST_F(InputFieldTest, NameFieldCapitalisesTypedWords)
{
    Ref<InputField> field = MakeField(ContentPreset::Name);
    Focus(field);
    Keys(field, Typed("nEW yORK"));
    EXPECT_EQ(Utf8(field->get_text()), "New York");
    EXPECT_EQ(Utf8(m_Text->get_text()), "New York");
    EXPECT_EQ(g_Changes.size(), 8u);
    // Alt-control-A is the character a, not select-all.
    Keys(field, {Key(97, u'a', kAlt | kControl)});
    EXPECT_EQ(Utf8(field->get_text()), "New Yorka");
}

// A password shows its mask and never reaches the copy buffer, by copy or by cut; a plain field
// copies its selection.
TEST_F(InputFieldTest, PasswordShowsMaskAndCopiesNothing)
{
    struct Case
    {
        ContentPreset preset;
        const char* label;
        const char* copied;
    };
    for (const Case& c : {Case{ContentPreset::Password, "***", ""}, Case{ContentPreset::Standard, "abc", "abc"}})
    {
        Ref<InputField> field = MakeField(c.preset);
        field->set_text(Str("abc"));
        EXPECT_EQ(Utf8(m_Text->get_text()), c.label);
        Script::GUIUtility::set_systemCopyBuffer(Str("before"));
        Focus(field);
        // Focusing selects the whole text.
        Keys(field, {Key(99, u'c', kControl)});
        EXPECT_EQ(Utf8(Script::GUIUtility::get_systemCopyBuffer()), c.copied);
        Script::GUIUtility::set_systemCopyBuffer(Str("before"));
        Keys(field, {Key(120, u'x', kControl)});
        EXPECT_EQ(Utf8(Script::GUIUtility::get_systemCopyBuffer()), c.copied);
        EXPECT_EQ(Utf8(field->get_text()), "");
        // Paste goes through the normal path: the buffer's text comes back.
        Script::GUIUtility::set_systemCopyBuffer(Str("xyz"));
        Keys(field, {Key(118, u'v', kControl)});
        EXPECT_EQ(Utf8(field->get_text()), "xyz");
        field->get_gameObject()->SetActive(false);
    }
}

// Escape ends editing, restores the text from its start and still raises end-edit (once); return
// ends a single-line field with the typed text.
TEST_F(InputFieldTest, EscapeRestoresTheTextAndStillEndsTheEdit)
{
    Ref<InputField> field = MakeField();
    field->set_text(Str("old"));
    Focus(field);
    Keys(field, {Key(279), Key(0, u'!')});
    EXPECT_EQ(Utf8(field->get_text()), "old!");
    Keys(field, {Key(27)});
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_FALSE(field->get_wasSubmitted());
    EXPECT_EQ(Utf8(field->get_text()), "old");
    EXPECT_EQ(g_EndEdits, (std::vector<std::string>{"old"}));

    // Return submits the edit; a deselection ends one without submitting it.
    Focus(field);
    Keys(field, {Key(279), Key(0, u'?'), Key(13, u'\n')});
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_FALSE(field->get_wasCanceled());
    EXPECT_TRUE(field->get_wasSubmitted());
    EXPECT_EQ(g_EndEdits, (std::vector<std::string>{"old", "old?"}));
    Focus(field);
    EXPECT_FALSE(field->get_wasSubmitted());
    field->OnDeselect(nullptr);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_FALSE(field->get_wasSubmitted());
}

// On the phone, focus opens the keyboard with the field's text and modes; what the user types
// reaches the field through its filter a frame later, and done ends the edit with the typed
// text; a cancel restores the old text and still ends the edit.
TEST_F(InputFieldTest, PhoneKeyboardEditsAndEndsTheField)
{
    g_Platform = kPhonePlatform;
    Ref<InputField> field = MakeField(ContentPreset::IntegerNumber);
    field->set_text(Str("12"));
    Focus(field);
    ASSERT_NE(g_Keyboard, nullptr);
    EXPECT_EQ(g_Keyboard->text, "12");
    EXPECT_EQ(g_Keyboard->request.keyboardType, int32_t(KeyboardType::NumberPad));
    EXPECT_FALSE(g_Keyboard->request.secure);
    EXPECT_EQ(field->get_caretIndex(), 2);
    // Hardware keys change nothing while the keyboard owns the text.
    field->AppendString(Str("9"));
    EXPECT_EQ(Utf8(field->get_text()), "12");

    g_Keyboard->text = "12a3";
    Frame(1.0 / 60.0);
    EXPECT_EQ(Utf8(field->get_text()), "123");
    EXPECT_EQ(g_Keyboard->text, "123");
    g_Keyboard->done = true;
    g_Keyboard->submitted = true;
    Frame(1.0 / 60.0);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_FALSE(g_Keyboard->active);
    EXPECT_TRUE(field->get_wasSubmitted());
    EXPECT_EQ(g_EndEdits, (std::vector<std::string>{"123"}));

    Focus(field);
    EXPECT_EQ(g_Opened, 2);
    g_Keyboard->text = "4";
    g_Keyboard->done = true;
    g_Keyboard->canceled = true;
    Frame(1.0 / 60.0);
    EXPECT_EQ(Utf8(field->get_text()), "123");
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_FALSE(field->get_wasSubmitted());
    EXPECT_EQ(g_EndEdits, (std::vector<std::string>{"123", "123"}));

    // Dismissed (swiped away, escape): done, neither cancelled nor submitted, the text kept.
    Focus(field);
    g_Keyboard->text = "45";
    g_Keyboard->done = true;
    Frame(1.0 / 60.0);
    EXPECT_EQ(Utf8(field->get_text()), "45");
    EXPECT_FALSE(field->get_wasCanceled());
    EXPECT_FALSE(field->get_wasSubmitted());
}

// A MultiLineSubmit field ends its edit at the keyboard's newline and keeps the text before it.
TEST_F(InputFieldTest, PhoneNewlineSubmitsAMultiLineSubmitField)
{
    g_Platform = kPhonePlatform;
    Ref<InputField> field = MakeField();
    field->set_lineMode(LineMode::MultiLineSubmit);
    Focus(field);
    EXPECT_TRUE(g_Keyboard->request.multiline);
    g_Keyboard->text = "ab\rcd";
    Frame(1.0 / 60.0);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(Utf8(field->get_text()), "ab");
    EXPECT_EQ(g_EndEdits, (std::vector<std::string>{"ab"}));
}

// The caret and selection drawn over the known label: the caret before character 4 sits 40 units
// right of the label's left edge and is as tall as the line; a selection of the four characters
// is one quad from the left edge to the caret.
TEST_F(InputFieldTest, CaretAndSelectionGeometryFollowTheLabel)
{
    // The pixel snap leaves at most a rounding error.
    constexpr float kPixel = 1e-3f;
    Ref<InputField> field = MakeField();
    field->set_caretWidth(2);
    field->set_text(Str("abcd"));
    Focus(field);
    Keys(field, {Key(279)});
    Pass();
    Ref<Script::Mesh> mesh = field->get_caretMesh();
    auto vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->GetLength(), 4);
    Ref<Script::TextGenerator> label = m_Text->get_cachedTextGenerator();
    ASSERT_EQ(label->get_lineCount(), 1);
    const Script::UILineInfo line = (*label->get_lineList())[0];
    const float left = m_Text->get_rectTransform()->get_rect().RectGetXMin();
    EXPECT_NEAR((*vertices)[0].x, left + 40.0f, kPixel);
    EXPECT_NEAR((*vertices)[1].x, left + 42.0f, kPixel);
    EXPECT_NEAR((*vertices)[2].y - (*vertices)[1].y, float(line.height), kPixel);
    EXPECT_NEAR((*vertices)[2].y, line.top, kPixel);

    Keys(field, {Key(278, 0, kShift)});
    Pass();
    vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->GetLength(), 4);
    EXPECT_NEAR((*vertices)[0].x, left, kPixel);
    EXPECT_NEAR((*vertices)[1].x, left + 40.0f, kPixel);
    EXPECT_EQ(Utf8(field->get_text()), "abcd");
}

// Without an on-screen keyboard, a press on an unfocused field focuses it with everything
// selected (the press places no caret); a press while focused puts the caret at the nearest
// character boundary; another button does nothing.
TEST_F(InputFieldTest, PressesFocusThenPlaceTheCaret)
{
    Ref<InputField> field = MakeField();
    field->set_text(Str("abcdef"));
    const float y = -5.0f;
    field->OnPointerDown(PointerAt(LabelLeft() + 31.0f, y, Script::EventSystems::PointerButton::Right));
    Frame(1.0 / 60.0);
    EXPECT_FALSE(field->get_isFocused());

    field->OnPointerDown(PointerAt(LabelLeft() + 31.0f, y));
    EXPECT_TRUE(EngineObjectEquals(m_Events->get_currentSelectedGameObject(), field->get_gameObject()));
    Frame(1.0 / 60.0);
    Pass();
    ASSERT_TRUE(field->get_isFocused());
    EXPECT_EQ(field->get_selectionAnchor(), 6);
    EXPECT_EQ(field->get_selectionFocus(), 0);

    struct Case
    {
        float x;
        int32_t index;
    };
    for (const Case c : {Case{31.0f, 3}, Case{36.0f, 4}, Case{-20.0f, 0}, Case{180.0f, 6}})
    {
        field->OnPointerDown(PointerAt(LabelLeft() + c.x, y));
        EXPECT_EQ(field->get_selectionAnchor(), c.index) << c.x;
        EXPECT_EQ(field->get_selectionFocus(), c.index) << c.x;
    }
    // The old conversion helper answers the label's plane on an overlay canvas too.
    const Script::Vector2 local = field->ScreenToLocal(PointerAt(12.0f, -7.0f)->get_position());
    EXPECT_NEAR(local.x, 12.0f, 1e-3f);
    EXPECT_NEAR(local.y, -7.0f, 1e-3f);
}

// A drag selects from the press to the pointer; held right of a single-line field too narrow
// for its text, the selection grows by one character every 0.05 s and the window scrolls with it,
// until the drag ends.
TEST_F(InputFieldTest, DragOutsideExtendsTheSelectionOverTime)
{
    Ref<InputField> field = MakeField();
    // Thirty characters, three hundred units, in a field two hundred wide.
    field->set_text(Str("abcdefghijklmnopqrstuvwxyz0123"));
    Focus(field);
    const float y = -5.0f;
    field->OnPointerDown(PointerAt(LabelLeft() + 51.0f, y));
    auto drag = PointerAt(LabelLeft() + 71.0f, y);
    field->OnBeginDrag(drag);
    field->OnDrag(drag);
    EXPECT_EQ(field->get_selectionAnchor(), 5);
    EXPECT_EQ(field->get_selectionFocus(), 7);
    EXPECT_TRUE(field->m_DragRoutine.IsNull());

    drag = PointerAt(LabelLeft() + 250.0f, y);
    field->OnDrag(drag);
    Pass();
    // The label shows characters 0 to 19: the pointer past its end selects to 20, and the first
    // step of the scroll moves one further at once.
    EXPECT_EQ(field->get_selectionFocus(), 21);
    EXPECT_EQ(field->m_VisibleStart, 1);
    auto advance = [&](int hundredths) {
        for (int i = 0; i < hundredths; ++i)
            Frame(0.01);
    };
    advance(3);
    EXPECT_EQ(field->get_selectionFocus(), 21);
    advance(4);
    EXPECT_EQ(field->get_selectionFocus(), 22);
    advance(6);
    EXPECT_EQ(field->get_selectionFocus(), 23);
    EXPECT_EQ(field->get_selectionAnchor(), 5);
    field->OnEndDrag(drag);
    advance(20);
    EXPECT_EQ(field->get_selectionFocus(), 23);
    EXPECT_TRUE(field->m_DragRoutine.IsNull());
}

// A multi-line field that inserts newlines: return types one, up on the first line goes to the
// start, down on the last line to the end, and up or down keep the column.
TEST_F(InputFieldTest, MultiLineKeysMoveByLine)
{
    Ref<InputField> field = MakeField();
    field->set_lineMode(LineMode::MultiLineNewline);
    field->set_text(Str("abc"));
    Focus(field);
    Keys(field, {Key(279), Key(13, u'\r'), Key(0, u'd'), Key(0, u'e')});
    EXPECT_EQ(Utf8(field->get_text()), "abc\nde");
    EXPECT_TRUE(field->get_isFocused());
    struct Case
    {
        int32_t keyCode;
        int32_t expected;
    };
    // From 6 (after e): up keeps column 2, up again goes to 0, down goes back to column 0 of the
    // second line, down again to the end.
    for (const Case c : {Case{273, 2}, Case{273, 0}, Case{274, 4}, Case{274, 6}})
    {
        Keys(field, {Key(c.keyCode)});
        EXPECT_EQ(field->get_caretIndex(), c.expected) << c.keyCode;
    }
}

// A read-only field takes focus, moves its caret and selects, but no key and no keyboard edits it.
TEST_F(InputFieldTest, ReadOnlyFieldsIgnoreEveryEdit)
{
    Ref<InputField> field = MakeField();
    field->set_text(Str("fixed"));
    field->set_readOnly(true);
    g_Changes.clear();
    Focus(field);
    Keys(field, {Key(8), Key(127), Key(0, u'x'), Key(118, u'v', kControl), Key(278)});
    EXPECT_EQ(Utf8(field->get_text()), "fixed");
    EXPECT_EQ(field->get_caretIndex(), 0);
    EXPECT_TRUE(g_Changes.empty());
    field->Deactivate();

    g_Platform = kPhonePlatform;
    Focus(field);
    g_Keyboard->text = "changed";
    Frame(1.0 / 60.0);
    EXPECT_EQ(g_Keyboard->text, "fixed");
    EXPECT_EQ(Utf8(field->get_text()), "fixed");
}

// The caret object is made once, behind the label, and kept; disabling clears its renderer and
// destroys the caret mesh, which the next rebuild makes again. On the phone, where the keyboard
// shows the text itself, nothing is drawn.
TEST_F(InputFieldTest, CaretObjectLivesWithTheControl)
{
    Ref<InputField> field = MakeField();
    field->set_text(Str("abc"));
    Focus(field);
    Pass();
    Ref<Script::CanvasRenderer> renderer = field->m_CaretRenderer;
    ASSERT_FALSE(renderer.IsNull());
    Ref<Script::Transform> caret = field->get_transform()->GetChild(0);
    EXPECT_EQ(Utf8(caret->get_gameObject()->get_name()), "Field Input Caret");
    Ref<Script::Mesh> mesh = field->m_CaretMesh;
    ASSERT_FALSE(mesh.IsNull());

    field->set_enabled(false);
    EXPECT_TRUE(field->m_CaretMesh.IsNull());
    EXPECT_TRUE(Script::EngineObjectEquals(mesh, nullptr));
    EXPECT_FALSE(field->get_isFocused());
    field->set_enabled(true);
    Focus(field);
    Pass();
    EXPECT_TRUE(renderer.Get() == field->m_CaretRenderer.Get());
    EXPECT_FALSE(field->m_CaretMesh.IsNull());
    EXPECT_EQ(field->get_transform()->get_childCount(), 2);

    g_Platform = kPhonePlatform;
    Ref<InputField> phone = MakeField();
    phone->set_text(Str("abc"));
    Focus(phone);
    Pass();
    EXPECT_TRUE(phone->m_CaretRenderer.IsNull());
    phone->set_hideMobileInput(true);
    phone->ForceRefreshLabel();
    Pass();
    EXPECT_FALSE(phone->m_CaretRenderer.IsNull());
}

// The caret blinks on unscaled time at its rate; a rate of 0 keeps it on. The placeholder shows
// exactly while the content is empty.
TEST_F(InputFieldTest, CaretBlinksAndThePlaceholderFollowsTheContent)
{
    Ref<InputField> field = MakeField();
    Ref<Script::UI::Text> placeholder = MakeGraphic<Script::UI::Text>("Placeholder", field, 200.0f, 30.0f);
    field->set_placeholder(placeholder);
    field->set_caretBlinkRate(2.0f);
    field->set_text(Str("a"));
    EXPECT_FALSE(placeholder->get_enabled());
    Focus(field);
    Keys(field, {Key(279)});
    EXPECT_TRUE(field->m_CaretShown);
    Frame(0.3);
    EXPECT_FALSE(field->m_CaretShown);
    Frame(0.3);
    EXPECT_TRUE(field->m_CaretShown);
    field->set_caretBlinkRate(0.0f);
    Frame(0.3);
    Frame(0.3);
    EXPECT_TRUE(field->m_CaretShown);

    Keys(field, {Key(8)});
    EXPECT_EQ(Utf8(field->get_text()), "");
    EXPECT_TRUE(placeholder->get_enabled());
}

} // namespace
} // namespace input_field_tests
