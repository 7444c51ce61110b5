#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Values/SettableValues.h"
#include "Game/UI/Text/TextVariables.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Framework/Persistence/SavedBool.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Values/KeyedValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Scripts of the text-variable suite, in its own "GameTextTests.dll".
namespace text_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::DependencySet;

Ref<System::String> S(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Utf8(const Ref<System::Object>& value)
{
    return value.IsNull() ? std::string("<null>") : value->ToString()->ToUTF8();
}

class ObjectSetting final : public Tarnwell::SettableValue<Ref<System::Object>>
{
    MIREL_CLASS(ObjectSetting, Tarnwell::SettableValue<Ref<System::Object>>, "GameTextTests", "ObjectSetting")
};

// "item " and the value's text.
class ItemText final : public Game::ListTextVariable
{
    MIREL_CLASS(ItemText, Game::ListTextVariable, "GameTextTests", "ItemText")
    Ref<System::String> Format(Ref<System::Object> value) override
    {
        return System::String::Concat(S("item "), value->ToString());
    }
    MIREL_METHOD(Format)
};

// The first argument.
class FirstArgument final : public Game::ArgumentTextVariable
{
    MIREL_CLASS(FirstArgument, Game::ArgumentTextVariable, "GameTextTests", "FirstArgument")
    Ref<System::String> Format(Ref<Game::TextArguments> arguments) override { return (*arguments)[0]; }
    MIREL_METHOD(Format)
};

// Counts its conversions; the input passes unchanged.
class CountingConverter final : public Game::TextValueConverter
{
    MIREL_CLASS(CountingConverter, Game::TextValueConverter, "GameTextTests", "CountingConverter")
    Ref<System::Object> Convert(Ref<System::Object> input) override
    {
        ++conversions;
        return input;
    }
    MIREL_FIELD(int32_t, conversions) = 0;
    MIREL_METHOD(Convert)
};

// A view's variable whose input is its key's translation: it declares the localization itself and
// nothing else, so a new language reaches it through the refresh alone.
class TranslatedInput final : public Game::ViewTextVariable
{
    MIREL_CLASS(TranslatedInput, Game::ViewTextVariable, "GameTextTests", "TranslatedInput")
    MIREL_FIELD(Ref<System::String>, textKey);
    MIREL_FIELD(Ref<Game::LocalizationService>, localization);
    Ref<DependencySet> DeclareDependencies() override
    {
        Set own = ViewTextVariable::DeclareDependencies();
        return Combine2(own, Inject<Game::LocalizationService>(Ref<InjectableBehaviour>(this), localization));
    }
    Ref<System::Object> GetInput() override { return Ref<System::Object>(localization->GetText(textKey).Get()); }
    Ref<System::String> Format(Ref<System::Object> current, Ref<Game::TextArguments>) override
    {
        return current.IsNull() ? nullptr : current->ToString();
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(GetInput)
    MIREL_METHOD(Format)
};

// Two languages of one text each.
class TwoLanguages final : public Game::LocalizationService
{
    MIREL_CLASS(TwoLanguages, Game::LocalizationService, "GameTextTests", "TwoLanguages")
    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override
    {
        const std::string name = language->ToUTF8();
        if (name != "en" && name != "de")
            return nullptr;
        Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(nullptr, language);
        table->Load(S(name == "en" ? "hi\tHello\r\n" : "hi\tHallo\r\n"));
        return table;
    }
    MIREL_METHOD(LoadTable)
};

void RegisterTextTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<ObjectSetting>(image);
    SR::RegisterClass<ItemText>(image);
    SR::RegisterClass<FirstArgument>(image);
    SR::RegisterClass<CountingConverter>(image);
    SR::RegisterClass<TranslatedInput>(image);
    SR::RegisterClass<TwoLanguages>(image);
}

namespace
{
int g_Notices = 0;
void CountNotice(Ref<Tarnwell::IObservableSource>)
{
    ++g_Notices;
}

// The screen's keyed values on an inactive root, whose keys the test names; the test adds its
// components under the root and starts it.
class TextVariableTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("GameTextTests.dll", &RegisterTextTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        g_Notices = 0;
        m_Root = MakeGameObject("Screen");
        m_Root->SetActive(false);
        m_Values = AddScript<Tarnwell::KeyedValues>(m_Root);
        m_Values->entries = Tarnwell::KeyedValues::EntryArray::New(2);
        const char* keys[] = {"greeting", "list"};
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
            entry->key = S(keys[i]);
            entry->value = S("");
            entry->initialValue = S("");
            (*m_Values->entries)[i] = entry;
        }
    }
    void Start()
    {
        m_Root->SetActive(true);
        Frames(2);
    }
    std::string Stored(const char* key)
    {
        for (int32_t i = 0; i < m_Values->entries->GetLength(); ++i)
            if ((*m_Values->entries)[i]->key->ToUTF8() == key)
                return Utf8(Ref<System::Object>((*m_Values->entries)[i]->value.Get()));
        return "<no key>";
    }
    // A trigger on a button of its own under the root.
    template <class Trigger>
    Ref<Trigger> AddTrigger(const char* name)
    {
        Ref<ME::GameObject> holder = MakeGameObject(name, m_Root);
        AddScript<ME::UI::Button>(holder);
        return AddScript<Trigger>(holder);
    }

    Ref<ME::GameObject> m_Root;
    Ref<Tarnwell::KeyedValues> m_Values;
};

// Writes go through the keyed values: the formatted text, the fallback, nothing new for the same
// text again, and for an unknown key a warning naming it and nothing stored.
TEST_F(TextVariableTest, ArgumentWritesStoreUnderTheKeyAndAnUnknownKeyStoresNothing)
{
    Ref<FirstArgument> variable = AddScript<FirstArgument>(m_Root);
    variable->key = S("greeting");
    variable->fallbackText = S("none");
    Ref<Game::ArgumentValueTrigger> trigger = AddTrigger<Game::ArgumentValueTrigger>("Say");
    trigger->arguments = Game::TextArguments::New(1);
    (*trigger->arguments)[0] = S("hello");
    Ref<Game::ArgumentFallbackTrigger> fallback = AddTrigger<Game::ArgumentFallbackTrigger>("Clear");
    Start();
    m_Values->AddChangeListener(Tarnwell::SourceChangedHandler::Bind<&CountNotice>());

    trigger->OnClick();
    EXPECT_EQ(Stored("greeting"), "hello");
    EXPECT_EQ(Utf8(Ref<System::Object>(variable->formattedText.Get())), "hello");
    trigger->OnClick();
    EXPECT_EQ(g_Notices, 1) << "the same text again tells nobody";
    fallback->OnClick();
    EXPECT_EQ(Stored("greeting"), "none");
    EXPECT_EQ(TakeLog(), "");

    variable->key = S("farewell");
    trigger->OnClick();
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "no such key \"farewell\""), 1u) << log;
    EXPECT_EQ(Stored("greeting"), "none");
    EXPECT_EQ(Stored("farewell"), "<no key>");
}

// A value trigger writes its source's value as the list variable formats it, and nothing while
// the source has none.
TEST_F(TextVariableTest, AValueTriggerWhoseSourceHasNoValueWritesNothing)
{
    AddScript<Game::LevelFlowList>(m_Root);
    Ref<ItemText> variable = AddScript<ItemText>(m_Root);
    Ref<ObjectSetting> source = AddScript<ObjectSetting>(m_Root);
    Ref<Game::ListValueTrigger> trigger = AddTrigger<Game::ListValueTrigger>("Pick");
    Start();
    EXPECT_EQ(Utf8(Ref<System::Object>(variable->key.Get())), Game::ListTextVariable::kDefaultKey);

    trigger->OnClick();
    EXPECT_EQ(Stored("list"), "");
    EXPECT_TRUE(variable->formattedText->ToUTF8().empty()) << "not formatted either";
    source->SetNow(Ref<System::Object>(S("3").Get()));
    trigger->OnClick();
    EXPECT_EQ(Stored("list"), "item 3");
    source->SetNow(nullptr);
    trigger->OnClick();
    EXPECT_EQ(Stored("list"), "item 3");
    EXPECT_EQ(TakeLog(), "");
}

// The list variable hears the items that are in the list when it is enabled after the list became
// ready, or when the list becomes ready; an item added later is heard from the next enable.
TEST_F(TextVariableTest, AListItemAddedAfterReadyIsHeardFromTheNextEnable)
{
    Ref<Game::LevelFlowList> list = AddScript<Game::LevelFlowList>(m_Root);
    Ref<Tarnwell::ObservableValue> first = SR::New<Tarnwell::ObservableValue>();
    list->get_Items()->Add(Ref<Tarnwell::IObservableSource>::FromObject(first.Get()));
    Ref<ItemText> variable = AddScript<ItemText>(m_Root);
    Start();
    variable->AddChangeListener(Tarnwell::SourceChangedHandler::Bind<&CountNotice>());

    first->set_Value(Ref<System::Object>(S("a").Get()));
    EXPECT_EQ(g_Notices, 0) << "not ready yet";
    list->MarkReady();
    g_Notices = 0;
    first->set_Value(Ref<System::Object>(S("b").Get()));
    EXPECT_EQ(g_Notices, 1);

    Ref<Tarnwell::ObservableValue> late = SR::New<Tarnwell::ObservableValue>();
    list->get_Items()->Add(Ref<Tarnwell::IObservableSource>::FromObject(late.Get()));
    late->set_Value(Ref<System::Object>(S("x").Get()));
    EXPECT_EQ(g_Notices, 1);

    variable->set_enabled(false);
    first->set_Value(Ref<System::Object>(S("c").Get()));
    EXPECT_EQ(g_Notices, 1) << "no item is heard while disabled";
    variable->set_enabled(true);
    Frame();
    g_Notices = 0;
    late->set_Value(Ref<System::Object>(S("y").Get()));
    first->set_Value(Ref<System::Object>(S("d").Get()));
    EXPECT_EQ(g_Notices, 2) << "each item once, the first not twice";
}

// The view's variable recomputes on its refreshes only while its view is shown: a new language
// while hidden converts nothing; showing the view brings the current translation, and a language
// switch while shown reaches it without further wiring.
TEST_F(TextVariableTest, AViewVariableRecomputesOnlyWhileItsViewIsShown)
{
    Ref<TwoLanguages> languages = AddScript<TwoLanguages>(m_Root);
    Ref<CountingConverter> converter = AddScript<CountingConverter>(m_Root);
    Ref<ME::GameObject> screen = MakeGameObject("Panel", m_Root);
    Ref<Tarnwell::UIView> view = AddScript<Tarnwell::UIView>(screen);
    Ref<TranslatedInput> variable = AddScript<TranslatedInput>(screen);
    variable->key = S("greeting");
    variable->textKey = S("hi");
    Start();
    ASSERT_FALSE(view->get_IsShown());
    EXPECT_EQ(converter->conversions, 0);

    ASSERT_TRUE(languages->Load(S("en")));
    Frames(2);
    EXPECT_EQ(converter->conversions, 0) << "hidden";
    EXPECT_TRUE(variable->get_Value()->get_Value().IsNull());

    view->SetVisible(Tarnwell::OptionalBool::Of(true));
    Frames(2);
    EXPECT_EQ(converter->conversions, 1);
    EXPECT_EQ(Utf8(variable->get_Value()->get_Value()), "Hello");

    ASSERT_TRUE(languages->Load(S("de")));
    Frames(2);
    EXPECT_EQ(Utf8(variable->get_Value()->get_Value()), "Hallo");
    variable->Write(nullptr);
    EXPECT_EQ(Stored("greeting"), "Hallo");

    view->SetVisible(Tarnwell::OptionalBool::None());
    const int32_t shownConversions = converter->conversions;
    ASSERT_TRUE(languages->Load(S("en")));
    Frames(2);
    EXPECT_EQ(converter->conversions, shownConversions);
    EXPECT_EQ(Utf8(variable->get_Value()->get_Value()), "Hallo");
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace text_test
