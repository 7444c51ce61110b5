// The integer value setters over a value behaviour of the test's own that notes every value it
// applies, and the view that shows for state 1 only.
#include "Game/Online/Components/IntValueSetters.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

namespace int_setter_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::IntValueBehaviour;
using SR::Ref;

std::vector<std::string> g_Applied;

class NotingIntValue final : public IntValueBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NotingIntValue, IntValueBehaviour, "IntValueSettersTests", "NotingIntValue")
    NotingIntValue() : IntValueBehaviour() {}

protected:
    void ApplyValue() override { g_Applied.push_back(get_gameObject()->get_name()->ToUTF8() + "=" + std::to_string(value)); }
    MIREL_METHOD(ApplyValue)
};

void RegisterSuiteClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<NotingIntValue>(image);
}

class IntValueSettersTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("IntValueSettersTests", &RegisterSuiteClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        g_Applied.clear();
    }

    // Targets named "Outer" and below it "Inner"; the setter below both, with its target name.
    template <class Setter>
    Ref<Setter> MakeSetter(const char* targetName, int32_t value)
    {
        Ref<ME::GameObject> outer = MakeGameObject("Outer");
        AddScript<NotingIntValue>(outer)->injectName = Ref<System::String>(System::String::New("Outer"));
        Ref<ME::GameObject> inner = MakeGameObject("Inner", outer);
        AddScript<NotingIntValue>(inner)->injectName = Ref<System::String>(System::String::New("Inner"));
        Ref<ME::GameObject> host = MakeGameObject("Setter", inner);
        host->SetActive(false);
        Ref<Setter> setter = AddScript<Setter>(host);
        setter->value = value;
        setter->targetName = Ref<System::String>(System::String::New(targetName));
        host->SetActive(true);
        Frames(2);
        return setter;
    }
};

// An empty name finds the nearest target by type, a name the target of that name; the toggle
// setter sets on every turn on, the same value again included, and nothing on a turn off.
TEST_F(IntValueSettersTest, SettersReachTheirTargetByTypeOrName)
{
    Ref<Game::Online::IntValueSetter> setter = MakeSetter<Game::Online::IntValueSetter>("", 4);
    setter->Apply();
    EXPECT_EQ(g_Applied, std::vector<std::string>{"Inner=4"});

    g_Applied.clear();
    Ref<Game::Online::IntValueToggleSetter> toggle = MakeSetter<Game::Online::IntValueToggleSetter>("Outer", 7);
    toggle->OnToggle(false);
    EXPECT_TRUE(g_Applied.empty());
    toggle->OnToggle(true);
    toggle->OnToggle(true);
    EXPECT_EQ(g_Applied, (std::vector<std::string>{"Outer=7", "Outer=7"}));

    // Without a target found, nothing happens.
    g_Applied.clear();
    Ref<ME::GameObject> lone = MakeGameObject("Lone");
    Ref<Game::Online::IntValueSetter> orphan = AddScript<Game::Online::IntValueSetter>(lone);
    Frames(2);
    orphan->Apply();
    EXPECT_TRUE(g_Applied.empty());
    TakeLog();
}

// The initial value is applied on enable, after the framework's own enable step.
TEST_F(IntValueSettersTest, TheInitialValueIsSetOnEnable)
{
    Ref<ME::GameObject> host = MakeGameObject("Initial");
    host->SetActive(false);
    Ref<Game::Online::InitialIntValue> initial = AddScript<Game::Online::InitialIntValue>(host);
    initial->initialValue = 3;
    host->SetActive(true);
    Frames(2);
    EXPECT_EQ(initial->get_Value(), 3);
}

TEST_F(IntValueSettersTest, StateOneViewShowsForStateOneOnly)
{
    Ref<Game::Online::StateOneView> view = AddScript<Game::Online::StateOneView>(MakeGameObject("View"));
    for (const auto& [state, shown] : {std::pair{1, true}, {0, false}, {2, false}, {-1, false}})
        EXPECT_EQ(view->IsVisibleFor(state), shown) << state;
    TakeLog();
}

} // namespace int_setter_test
