/*
 * Exercises the in-game debug console: finding marked members on tagged objects, calling them with
 * arguments parsed from text, and the overlay, toggles and stored switch around it. Watched
 * carries members with different attribute flags, and a scan turns them into lists of commands,
 * drawers and watches, which the tests compare as text or invoke by index. The first fixture
 * installs a tag manager that knows the console tag, and the second adds a fake screen whose DPI
 * each test can set. Both undo their global registrations in TearDown, since the tag manager and
 * the screen callbacks are reached through global state.
 */
#include "Game/Persistence/PrefsSwitch.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Game/Utilities/DebugTools/ConsoleCommands.h"
#include "Game/Utilities/DebugTools/DebugBehaviours.h"
#include "Platform/Host/HostScreen.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/Screen.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace console_command_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::ConsoleCommand;
using Game::ConsoleWatch;
using SR::Ref;

// SetUp adds this name to the tag manager, Tagged puts it on objects and Registry searches for it,
// so all three must use the same text.
constexpr const char* kTag = "Console";

// A base's commands: one accepted from derived types, one only on its own type.
class WatchedBase : public ME::MonoBehaviour
{
    MIREL_CLASS(WatchedBase, ME::MonoBehaviour, "ConsoleCommandTests", "WatchedBase")
    void Shared() {}
    MIREL_METHOD_ATTRIBUTES(Shared, ConsoleCommand<true, true>)
    void OwnOnly() {}
    // The first flag is false, which keeps this command off the list of a Watched object. The
    // second is true, so its absence there can't be put down to the active state.
    MIREL_METHOD_ATTRIBUTES(OwnOnly, ConsoleCommand<false, true>)
};

// The order of the declarations matters: commands are listed as declared here, followed by the
// inherited ones, and the tests pick them by index.
class Watched final : public WatchedBase
{
    MIREL_CLASS(Watched, WatchedBase, "ConsoleCommandTests", "Watched")
    MIREL_FIELD_F(int32_t, hits, SR::kFieldPrivate, ConsoleWatch<true, true>) = 4;
    // With its second flag false this field is watched only while the object is active, so the
    // count of watched fields falls from 2 to 1 when it goes inactive.
    MIREL_FIELD_F(int32_t, activeHits, SR::kFieldPublic, ConsoleWatch<true, false>) = 0;
    // It has no watch attribute and must not appear among the watched fields.
    MIREL_FIELD(int32_t, unmarked) = 0;
    double get_Level() { return level; }
    MIREL_PROPERTY(Level, ConsoleWatch<>)

    double Spawn(int32_t count, double scale)
    {
        // The product shows that both arguments arrived: 3 * 1000.5 gives 3001.5.
        level = count * scale;
        return level;
    }
    // The count parameter declares its own default "3", while scale has none and starts with the
    // default text of its type, "0.0".
    MIREL_METHOD_ATTRIBUTES(Spawn, ConsoleCommand<>)
    MIREL_PARAMETER(Spawn, 0, "count", ME::ParameterDefault<"3">)
    MIREL_PARAMETER(Spawn, 1, "scale")
    void Pick(System::DateTimeKind kind, Ref<ME::GameObject> target, Ref<System::String> note)
    {
        // The arguments are stored as they arrive, so that a test can compare each with the text
        // it was parsed from.
        picked = kind;
        pickedObject = target;
        pickedNote = note;
    }
    // No parameter names are declared for this method, so the scan lists them as arg0, arg1 and
    // arg2.
    MIREL_METHOD_ATTRIBUTES(Pick, ConsoleCommand<>)
    void WhileActive() {}
    // The same flags as activeHits, on a command: it drops out of the list of an inactive object.
    MIREL_METHOD_ATTRIBUTES(WhileActive, ConsoleCommand<true, false>)
    ME::Rect DrawOne(ME::Rect area)
    {
        ++drawnOne;
        // A drawer returns the area left for what follows. Moving y down by a fixed 10 lets the
        // test recognise which drawer ran.
        return ME::RectCtor(area.RectGetX(), area.RectGetY() + 10.0f, area.RectGetWidth(), 0.0f);
    }
    MIREL_METHOD_ATTRIBUTES(DrawOne, Game::ConsoleDrawerAttribute)
    ME::Rect DrawTwo(ME::Rect area, bool flag)
    {
        // The flag starts as false, so finding it true proves that the second argument was passed.
        drawnFlag = flag;
        return ME::RectCtor(area.RectGetX(), area.RectGetY() + 20.0f, area.RectGetWidth(), 0.0f);
    }
    MIREL_METHOD_ATTRIBUTES(DrawTwo, Game::ConsoleDrawerAttribute)
    // Not a drawer: the wrong signature.
    void DrawNothing(ME::Rect) {}
    // It carries the drawer attribute but returns nothing, and the scan leaves it out, which keeps
    // the count of drawers at 2.
    MIREL_METHOD_ATTRIBUTES(DrawNothing, Game::ConsoleDrawerAttribute)
    void Fail() { SR::Raise<System::InvalidOperationException>("refused"); }
    // Gives Invoke a command that raises, to show that the exception reaches the caller under its
    // own class.
    MIREL_METHOD_ATTRIBUTES(Fail, ConsoleCommand<>)

    double level = 0.0;
    // Starts at a value other than the one the test passes, so a skipped call would show.
    System::DateTimeKind picked = System::DateTimeKind::Unspecified;
    MIREL_FIELD(Ref<ME::GameObject>, pickedObject);
    MIREL_FIELD(Ref<System::String>, pickedNote);
    int drawnOne = 0;
    bool drawnFlag = false;
};

// Has no marked members, so a scan gets nothing from it. It also serves as a target that can be
// enabled and disabled.
class Plain final : public ME::MonoBehaviour
{
    MIREL_CLASS(Plain, ME::MonoBehaviour, "ConsoleCommandTests", "Plain")
};

void RegisterConsoleTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<WatchedBase>(image);
    SR::RegisterClass<Watched>(image);
    SR::RegisterClass<Plain>(image);
}

Ref<System::String> S(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

template <class T>
Ref<System::Type> TypeOf()
{
    return SR::TypeOf<T>();
}

// Gives the class name of the raised exception, or an empty string if the call returns normally,
// so a missing exception fails the comparison. C++ exceptions of other types pass through.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const SR::ManagedException& e)
    {
        return e.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

// "Name(parameter=text,...)" of each command, in order.
std::string Commands(const Ref<Game::ComponentCommands>& commands)
{
    std::string text;
    for (int32_t i = 0; i < commands->commands->get_Count(); ++i)
    {
        Ref<Game::CommandEntry> entry = commands->commands->get_Item(i);
        text += (text.empty() ? "" : " ") + Utf8(entry->method->get_Name()) + "(";
        for (int32_t p = 0; p < entry->parameters->get_Count(); ++p)
        {
            Ref<Game::CommandParameter> parameter = entry->parameters->get_Item(p);
            // This is the editable text of the parameter, which right after a scan is its default.
            text += (p > 0 ? "," : "") + Utf8(parameter->name) + "=" + Utf8(parameter->text);
        }
        text += ")";
    }
    return text;
}

class ConsoleCommandTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ConsoleCommandTests.dll", &RegisterConsoleTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The tag manager is made by hand and gets its defaults before the console tag is added.
        // It becomes the global manager last, when it already knows the tag.
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddTagName(TagManager::kFirstUserTag, kTag);
        SetGlobalManager(kManagerTagManager, m_Tags);
    }
    void TearDown() override
    {
        // The base cleans up while the tag manager is still installed. The global pointer is then
        // cleared before the object is destroyed, so it never refers to a dead manager.
        FrameworkTest::TearDown();
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
    }

    Ref<ME::GameObject> Tagged(const char* name)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        // The tag must be known to the manager by now, which SetUp has seen to.
        object->set_tag(S(kTag));
        return object;
    }

    Ref<Game::CommandRegistry> Registry()
    {
        Ref<Game::CommandRegistry::TagList> tags = Game::CommandRegistry::TagList::New();
        tags->Add(S(kTag));
        // Every call builds a new registry without earlier entries, so a test that relies on
        // remembered objects must hold on to one.
        return SR::New<Game::CommandRegistry>(tags);
    }

    // Owned by the fixture: created in SetUp and destroyed in TearDown.
    TagManager* m_Tags = nullptr;
};

// The scan's rules: a base's command only when it allows inheritance, members without
// allowInactive only on an active object, drawers of the two signatures only while active.
TEST_F(ConsoleCommandTest, TheScanListsTheMarkedMembersByTheirFlags)
{
    Ref<ME::GameObject> object = Tagged("Crane");
    AddScript<Plain>(object);
    Ref<Watched> watched = AddScript<Watched>(object);
    Ref<Game::CommandSource> source = Registry()->Scan(object);
    ASSERT_FALSE(source.IsNull());
    ASSERT_EQ(source->components->get_Count(), 1); // the plain component yields nothing
    Ref<Game::ComponentCommands> commands = source->components->get_Item(0);
    EXPECT_EQ(commands->component.Get(), watched.Get());
    EXPECT_EQ(commands->type.Get(), TypeOf<Watched>().Get());
    // The commands of Watched come first in declaration order, then Shared from its base. OwnOnly
    // is missing because it refuses inheritance. An enum parameter starts with a value name, a
    // game object with a placeholder and a string with empty text.
    EXPECT_EQ(Commands(commands), "Spawn(count=3,scale=0.0) Pick(arg0=Unspecified,arg1=GameObject name,arg2=) "
                                  "WhileActive() Fail() Shared()");
    ASSERT_EQ(commands->drawers->get_Count(), 2);
    EXPECT_EQ(Utf8(commands->drawers->get_Item(0)->method->get_Name()), "DrawOne");
    ASSERT_EQ(commands->watchFields->get_Count(), 2);
    // The field is private, so access does not decide what is watched.
    EXPECT_EQ(Utf8(commands->watchFields->get_Item(0)->field->get_Name()), "hits");
    EXPECT_TRUE(commands->watchFields->get_Item(0)->HasValue());
    ASSERT_EQ(commands->watchProperties->get_Count(), 1);
    EXPECT_EQ(Utf8(commands->watchProperties->get_Item(0)->type->get_FullName()), "System.Double");
    // Spawn returns a double and Pick returns nothing, which is what decides whether a command has
    // a result.
    EXPECT_TRUE(commands->commands->get_Item(0)->HasResult());
    EXPECT_FALSE(commands->commands->get_Item(1)->HasResult());

    // Inactive: only the members that allow it, and no drawers.
    object->SetActive(false);
    // A new registry scans the object afresh, so nothing from the active scan is carried over.
    // WhileActive is gone from the list below.
    Ref<Game::ComponentCommands> inactive = Registry()->Scan(object)->components->get_Item(0);
    EXPECT_EQ(Commands(inactive), "Spawn(count=3,scale=0.0) Pick(arg0=Unspecified,arg1=GameObject name,arg2=) "
                                  "Fail() Shared()");
    EXPECT_EQ(inactive->drawers->get_Count(), 0);
    EXPECT_EQ(inactive->watchFields->get_Count(), 1);

    // An object without marked members gives null and not an empty source, so callers must check
    // before reading the components.
    EXPECT_TRUE(Registry()->Scan(MakeGameObject("Empty")).IsNull());
    EXPECT_EQ(Raised([&] { Registry()->Scan(nullptr); }), "ArgumentNullException");
}

// Each object is scanned once and kept until its active state changes; an active object without
// members stays rejected, an inactive one is asked again.
TEST_F(ConsoleCommandTest, TheRegistryKeepsEachObjectUntilItsActiveStateChanges)
{
    // One registry is kept for the whole test, because its memory between calls is what is being
    // checked.
    Ref<Game::CommandRegistry> registry = Registry();
    Ref<ME::GameObject> plain = Tagged("Plain");
    Ref<ME::GameObject> sleeper = Tagged("Sleeper");
    // Made inactive before its script is added, so the first scan already sees it inactive.
    sleeper->SetActive(false);
    AddScript<Watched>(sleeper);
    Ref<ME::GameObject> untagged = MakeGameObject("Untagged");
    AddScript<Watched>(untagged);

    // An inactive object is found through its tag only by a visit.
    registry->Visit(sleeper);
    Ref<Game::CommandRegistry::SourceList> all = registry->GetAll();
    // Of the three objects one is listed: plain has no marked members, and the untagged one is
    // left out although it carries a Watched.
    ASSERT_EQ(all->get_Count(), 1);
    EXPECT_EQ(all->get_Item(0)->gameObject.Get(), sleeper.Get());
    EXPECT_TRUE(registry->rejected->Contains(plain));
    // The sleeper was scanned while inactive, so its active-only command is absent. The same
    // search below expects the opposite.
    EXPECT_EQ(Commands(all->get_Item(0)->components->get_Item(0)).find("WhileActive"), std::string::npos);

    // A component added to a rejected object is not seen; a state change rescans.
    AddScript<Watched>(plain);
    sleeper->SetActive(true);
    all = registry->GetAll();
    // The count stays at 1 for two reasons: plain remains rejected in spite of its new Watched,
    // and the rescan of the sleeper replaces its entry instead of adding a second.
    ASSERT_EQ(all->get_Count(), 1);
    EXPECT_NE(Commands(all->get_Item(0)->components->get_Item(0)).find("WhileActive"), std::string::npos);
    // The entry records the state it was scanned in, which is what a later state is compared with.
    EXPECT_TRUE(registry->entries->get_Item(sleeper)->wasActive);

    // An inactive object with nothing it allows inactive is neither kept nor rejected.
    Ref<ME::GameObject> late = Tagged("Late");
    late->SetActive(false);
    AddScript<Plain>(late);
    registry->Visit(late);
    // Staying out of both collections leaves the object open to a later visit, for example after
    // it is activated or gains a component.
    EXPECT_FALSE(registry->entries->ContainsKey(late));
    EXPECT_FALSE(registry->rejected->Contains(late));
}

// Invoking parses each parameter's text by its type and keeps the result's text; the drawers get
// true as their second argument.
TEST_F(ConsoleCommandTest, CommandsAndDrawersAreInvokedWithParsedArguments)
{
    Ref<ME::GameObject> object = Tagged("Crane");
    Ref<Watched> watched = AddScript<Watched>(object);
    Ref<ME::GameObject> target = MakeGameObject("Target");
    // The indexes used below follow the scan order: 0 Spawn, 1 Pick, 2 WhileActive, 3 Fail, 4
    // Shared.
    Ref<Game::ComponentCommands> commands = Registry()->Scan(object)->components->get_Item(0);
    Ref<Game::CommandEntry> spawn = commands->commands->get_Item(0);
    // Spaces at the ends and a thousands comma are accepted for a double, so this reads as 1000.5.
    // The count keeps its default 3.
    spawn->parameters->get_Item(1)->text = S(" 1,000.5 ");
    spawn->Invoke(watched);
    EXPECT_EQ(watched->level, 3001.5);
    EXPECT_EQ(Utf8(spawn->resultText), "3001.5");

    Ref<Game::CommandEntry> pick = commands->commands->get_Item(1);
    pick->parameters->get_Item(0)->text = S("Local");
    // A game object argument is given by name and resolved to the object made above.
    pick->parameters->get_Item(1)->text = S("Target");
    pick->Invoke(watched);
    EXPECT_EQ(watched->picked, System::DateTimeKind::Local);
    EXPECT_EQ(watched->pickedObject.Get(), target.Get());
    // The untouched text of a string parameter arrives as an empty string, not as null.
    EXPECT_EQ(Utf8(watched->pickedNote), "");
    // A command without a result leaves empty text, where null would show as "<null>".
    EXPECT_EQ(Utf8(pick->resultText), "");

    struct Refusal
    {
        int32_t command;
        int32_t parameter;
        const char* text;
        const char* raised;
    };
    // The second number has the right form but exceeds the 32-bit maximum of 2147483647, hence
    // overflow and not a format error. The third differs from Local only in case, so enum names
    // are matched case-sensitively.
    const Refusal refusals[] = {
        {0, 0, "three", "FormatException"},
        {0, 0, "99999999999", "OverflowException"},
        {1, 0, "local", "ArgumentException"},
    };
    for (const Refusal& r : refusals)
    {
        Ref<Game::CommandEntry> entry = commands->commands->get_Item(r.command);
        // The entries are shared by all rows, so the old text is put back afterwards and a refused
        // one can't affect a later call.
        Ref<System::String> kept = entry->parameters->get_Item(r.parameter)->text;
        entry->parameters->get_Item(r.parameter)->text = S(r.text);
        EXPECT_EQ(Raised([&] { entry->Invoke(watched); }), r.raised) << r.text;
        entry->parameters->get_Item(r.parameter)->text = kept;
    }
    // Index 3 is Fail. Its exception arrives as raised, without being wrapped in another one by
    // the invocation.
    EXPECT_EQ(Raised([&] { commands->commands->get_Item(3)->Invoke(watched); }), "InvalidOperationException");

    const ME::Rect area = ME::RectCtor(1.0f, 2.0f, 30.0f, 4.0f);
    // The area starts at y = 2, so this drawer returns 12 and the next one 22.
    EXPECT_EQ(commands->drawers->get_Item(0)->Draw(watched, area).RectGetY(), 12.0f);
    EXPECT_EQ(watched->drawnOne, 1);
    EXPECT_EQ(commands->drawers->get_Item(1)->Draw(watched, area).RectGetY(), 22.0f);
    EXPECT_TRUE(watched->drawnFlag);
}

TEST_F(ConsoleCommandTest, TheParserConvertsTextsAndValues)
{
    Ref<System::Type> int32 = System::Type::FromClass(SR::GetCoreClasses().int32);
    Ref<System::Type> doubleType = System::Type::FromClass(SR::GetCoreClasses().doubleClass);
    Ref<System::Type> string = System::Type::FromClass(SR::GetCoreClasses().string);
    Ref<System::Type> single = System::Type::FromClass(SR::GetCoreClasses().single);
    Ref<System::Type> kind = TypeOf<System::DateTimeKind>();
    Ref<System::Type> gameObject = TypeOf<ME::GameObject>();
    Ref<ME::GameObject> named = MakeGameObject("Anchor");

    // The result is read as a raw double, so the parser must box "5" as a double and not as an
    // integer.
    EXPECT_EQ(*static_cast<double*>(SR::RuntimeApiObjectUnbox(Game::ArgumentParser::Parse(S("5"), doubleType).Get())), 5.0);
    EXPECT_EQ(*static_cast<int32_t*>(SR::RuntimeApiObjectUnbox(Game::ArgumentParser::Parse(S("-12"), int32).Get())), -12);
    EXPECT_EQ(Utf8(SR::RefCast<System::String>(Game::ArgumentParser::Parse(S(""), string))), "");
    // An unknown object name gives null, whereas a malformed number raises.
    EXPECT_TRUE(Game::ArgumentParser::Parse(S("Nobody"), gameObject).IsNull());
    EXPECT_EQ(Game::ArgumentParser::Parse(S("Anchor"), gameObject).Get(), named.Get());
    // The value is boxed as the enum itself, not as its underlying integer, so it can be passed
    // where the enum is expected.
    EXPECT_EQ(Game::ArgumentParser::Parse(S("Utc"), kind)->GetRuntimeClass(), kind->GetRuntimeClassOfType());
    // A type without its own rule takes the text itself.
    EXPECT_EQ(Utf8(SR::RefCast<System::String>(Game::ArgumentParser::Parse(S("1.5"), single))), "1.5");

    struct TypeCase
    {
        Ref<System::Type> type;
        const char* defaultText;
        const char* label;
    };
    // The last row shows the fallback: a type without a rule for its default text gets its own
    // name, "Single", although its label is the keyword float.
    const TypeCase types[] = {
        {int32, "0", "int"},
        {doubleType, "0.0", "double"},
        {string, "", "string"},
        {gameObject, "GameObject name", "GameObject"},
        {kind, "Unspecified", "DateTimeKind"},
        {single, "Single", "float"},
    };
    for (const TypeCase& c : types)
    {
        EXPECT_EQ(Utf8(Game::ArgumentParser::DefaultText(c.type)), c.defaultText) << Utf8(c.type->get_Name());
        EXPECT_EQ(Utf8(Game::ArgumentParser::TypeLabel(c.type)), c.label) << Utf8(c.type->get_Name());
    }
    EXPECT_EQ(Utf8(Game::ArgumentParser::ValueText(nullptr)), "null");
    // A game object is shown by its name, the same text that Parse accepts for finding it.
    EXPECT_EQ(Utf8(Game::ArgumentParser::ValueText(named)), "Anchor");
    double value = 2.5;
    EXPECT_EQ(Utf8(Game::ArgumentParser::ValueText(SR::RuntimeApiObjectBox(SR::GetCoreClasses().doubleClass, &value))),
              "2.5");
}

// --- Overlay and sizes ---

class DebugOverlayTest : public ConsoleCommandTest
{
protected:
    void SetUp() override
    {
        ConsoleCommandTest::SetUp();
        // The callbacks are lambdas without captures, so this pointer is how getDPI reaches the
        // fixture. A test can then change m_Dpi after the callbacks are installed.
        m_Screen.userData = this;
        m_Screen.getWidth = [](void*) { return 1000; };
        m_Screen.getHeight = [](void*) { return 512; };
        m_Screen.getDPI = [](void* user) { return static_cast<DebugOverlayTest*>(user)->m_Dpi; };
        m_Screen.isIdleTimerEnabled = [](void*) { return true; };
        m_Screen.setIdleTimerEnabled = [](void*, bool) {};
        // The requests do nothing, which keeps the fake screen at its fixed size.
        m_Screen.requestSize = [](void*, int32_t, int32_t) {};
        m_Screen.getOrientation = [](void*) { return 3; };
        m_Screen.requestOrientation = [](void*, int32_t) {};
        m_Screen.attemptRotationToDeviceOrientation = [](void*) {};
        Mirel::Host::SetScreenCallbacks(&m_Screen);
    }
    void TearDown() override
    {
        // Unregistered first, because the callbacks live inside this fixture and must not be
        // reachable once it is gone.
        Mirel::Host::SetScreenCallbacks(nullptr);
        ConsoleCommandTest::TearDown();
    }

    Mirel::Host::ScreenCallbacks m_Screen{};
    // Zero stands for a screen that reports no density, for which the sizes stay unscaled.
    float m_Dpi = 0.0f;
};

TEST_F(DebugOverlayTest, SizesFollowTheScreensDpi)
{
    struct Case
    {
        float dpi;
        float row, button, wide, spacing, halfStep;
        int32_t font, title, spacingPixels;
    };
    // The first row is the base size at scale 1, also used when the DPI is 0. 235 doubles it and
    // 176.25 gives 1.5, so a scale of 1 corresponds to 117.5 DPI. Float sizes keep their
    // fractions, as in 23 / 2 * 1.5 = 17.25. The integer ones are rounded: 15 * 1.5 = 22.5 gives
    // 23 and 3 * 1.5 = 4.5 gives 5.
    const Case cases[] = {
        {0.0f, 20.0f, 30.0f, 40.0f, 3.0f, 11.5f, 12, 15, 3},
        {235.0f, 40.0f, 60.0f, 80.0f, 6.0f, 23.0f, 24, 30, 6},
        {176.25f, 30.0f, 45.0f, 60.0f, 4.5f, 17.25f, 18, 23, 5},
    };
    for (const Case& c : cases)
    {
        // The DPI changes between rows without any reset, so a size cached from the first call
        // would fail the second row.
        m_Dpi = c.dpi;
        EXPECT_FLOAT_EQ(Game::GuiScale::RowHeight(), c.row) << c.dpi;
        EXPECT_FLOAT_EQ(Game::GuiScale::ButtonHeight(), c.button) << c.dpi;
        EXPECT_FLOAT_EQ(Game::GuiScale::WideRow(), c.wide) << c.dpi;
        EXPECT_FLOAT_EQ(Game::GuiScale::Spacing(), c.spacing) << c.dpi;
        EXPECT_FLOAT_EQ(Game::GuiScale::HalfStep(), c.halfStep) << c.dpi;
        EXPECT_FLOAT_EQ(Game::GuiScale::Step(), c.row + c.spacing) << c.dpi;
        EXPECT_EQ(Game::GuiScale::FontSize(), c.font) << c.dpi;
        EXPECT_EQ(Game::GuiScale::TitleFontSize(), c.title) << c.dpi;
        EXPECT_EQ(Game::GuiScale::SpacingPixels(), c.spacingPixels) << c.dpi;
    }
    const float width = float(ME::Screen::get_width());
    // For a width of 1000 this is 100, which leaves 900 as the main width. A height of 512 gives a
    // unit of 0.5.
    EXPECT_FLOAT_EQ(Game::GuiScale::Tenth(), width * 0.1f);
    EXPECT_FLOAT_EQ(Game::GuiScale::MainWidth(), width - width * 0.1f);
    EXPECT_FLOAT_EQ(Game::GuiScale::HeightUnit(), float(ME::Screen::get_height()) / 1024.0f);

    // The three values are x, y and width.
    Game::LayoutCursor cursor{3.0f, 10.0f, 100.0f};
    // Taking a row returns the rectangle at the old position and moves y past it, from 10 to 30.
    const ME::Rect row = cursor.TakeRow(20.0f);
    EXPECT_EQ(row.RectGetY(), 10.0f);
    EXPECT_EQ(row.RectGetHeight(), 20.0f);
    EXPECT_EQ(cursor.y, 30.0f);
    // An indent of 5 moves x from 3 to 8 and narrows the width from 100 to 95, so the right edge
    // stays where it was.
    cursor.Indent(5.0f);
    // The argument is the y to reach, not a height: from 30 to 50 makes 20. Unlike TakeRow it
    // leaves the cursor in place.
    const ME::Rect rest = cursor.RectTo(50.0f);
    EXPECT_EQ(rest.RectGetX(), 8.0f);
    EXPECT_EQ(rest.RectGetWidth(), 95.0f);
    EXPECT_EQ(rest.RectGetHeight(), 20.0f);
    EXPECT_EQ(cursor.y, 30.0f);
}

// The tools stay off unless a live overlay sets forceEnabled: also in a scene without the game
// state (as the headless player runs one), and whatever the debug switch holds.
TEST_F(DebugOverlayTest, TheToolsRunOnlyWhereAnOverlayForcesThem)
{
    // Asked before any overlay exists, so the query must cope with finding none.
    EXPECT_FALSE(Game::DebugOverlay::IsEnabled());
    Ref<Game::DebugOverlay> overlay = AddScript<Game::DebugOverlay>(MakeGameObject("Overlay"));
    Frames(1);
    overlay->debugInfoOn = true;
    overlay->cloudDebugOn = true;
    // Both options are on, yet they count for nothing until the overlay forces the tools.
    EXPECT_FALSE(Game::DebugOverlay::IsEnabled());
    EXPECT_FALSE(Game::DebugOverlay::IsOptionOn());
    EXPECT_FALSE(Game::DebugOverlay::IsCloudDebugOn());
    overlay->forceEnabled = true;
    EXPECT_TRUE(Game::DebugOverlay::IsOptionOn());
    EXPECT_TRUE(Game::DebugOverlay::IsCloudDebugOn());
    // Turns off the one option. The tools themselves stay enabled, which shows that the two states
    // are separate.
    overlay->ToggleDebugInfo();
    EXPECT_FALSE(Game::DebugOverlay::IsOptionOn());
    EXPECT_TRUE(Game::DebugOverlay::IsEnabled());
}

// An enabled target goes off whatever the tools say; a disabled one comes on only while they are
// enabled.
TEST_F(DebugOverlayTest, TheDebugOnlyToggleSwitchesOnOnlyWithTheTools)
{
    Ref<ME::GameObject> host = MakeGameObject("Toggle");
    Ref<Game::DebugOnlyToggle> toggle = AddScript<Game::DebugOnlyToggle>(host);
    Ref<Plain> target = AddScript<Plain>(MakeGameObject("Target"));
    toggle->target = target;
    Ref<Game::DebugOverlay> overlay = AddScript<Game::DebugOverlay>(MakeGameObject("Overlay"));
    Frames(1);
    struct Case
    {
        bool toolsOn;
        bool enabledBefore;
        bool enabledAfter;
    };
    // The target ends up enabled in one case alone, when the tools are on and it was off before.
    const Case cases[] = {
        {false, true, false},
        {false, false, false},
        {true, false, true},
        {true, true, false},
    };
    for (const Case& c : cases)
    {
        overlay->forceEnabled = c.toolsOn;
        target->set_enabled(c.enabledBefore);
        toggle->OnClick();
        EXPECT_EQ(target->get_enabled(), c.enabledAfter) << c.toolsOn << c.enabledBefore;
        // OnClick has already changed the target, so its state is set again before ToggleTarget is
        // held to the same rule.
        target->set_enabled(c.enabledBefore);
        toggle->ToggleTarget();
        EXPECT_EQ(target->get_enabled(), c.enabledAfter) << c.toolsOn << c.enabledBefore;
    }
    // Without a target the toggle must simply return. Nothing is compared, as an exception would
    // fail the test by itself.
    toggle->target = nullptr;
    toggle->Toggle();
}

// Setting the current value writes, logs and raises nothing; a change is stored at once, logged,
// announced, and read back by a switch of a new process.
TEST_F(DebugOverlayTest, PrefsSwitchWritesThroughOnlyOnAChange)
{
    const Ref<System::String> key = S(Game::Persistence::PrefsSwitch::kPrefKey);
    Ref<Game::Persistence::PrefsSwitch> first = AddScript<Game::Persistence::PrefsSwitch>(MakeGameObject("Switch"));
    // The frames let the component start up, after which its preference object exists.
    Frames(2);
    ASSERT_FALSE(first->pref.IsNull());
    EXPECT_FALSE(first->IsOn());
    // The fallback is -1, so reading 0 proves that the key is really in the store.
    EXPECT_EQ(ME::PlayerPrefs::GetInt(key, -1), 0); // the default was stored
    // Discards what start-up logged, so the checks below see only the lines written by Set.
    TakeLog();

    int32_t raised = 0;
    bool last = false;
    // The handler is kept in a variable because the same object is needed later to remove it.
    Ref<Game::Persistence::PrefsSwitch::ChangedHandler> handler = Game::Persistence::PrefsSwitch::ChangedHandler::FromLambda([&](bool value) {
        ++raised;
        last = value;
    });
    first->add_changed(handler);
    // The switch is already off, so this call must have no effect.
    first->Set(false);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(TakeLog(), "");
    first->Set(true);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(last);
    EXPECT_NE(TakeLog().find(std::string(Game::Persistence::PrefsSwitch::kLogText) + "True"), std::string::npos);
    first->remove_changed(handler);
    // Two calls are needed: the switch is on, and setting it to true straight away would be no
    // change. It ends on, which the second switch must read back, and the removed handler's count
    // stays at 1.
    first->Set(false);
    first->Set(true);
    EXPECT_EQ(raised, 1);

    // A new process: the store read anew from its file.
    auto reread = std::make_unique<Mirel::Host::DefaultsStore>(m_PreferencesFile);
    // Reads the file while the first store is still in memory, so it finds the value only if Set
    // has already written it out.
    reread->Load();
    PlayerPrefs::SetStoreForTesting(reread.get());
    Ref<Game::Persistence::PrefsSwitch> second = AddScript<Game::Persistence::PrefsSwitch>(MakeGameObject("Again"));
    // Called directly, so the value is read while the new store is in place, without waiting for a
    // frame.
    second->Init();
    EXPECT_TRUE(second->IsOn());
    // The fixture's store goes back in before reread is destroyed at the end of the scope, or
    // PlayerPrefs would be left with a dangling pointer.
    PlayerPrefs::SetStoreForTesting(m_Preferences.get());
}

} // namespace console_command_test
