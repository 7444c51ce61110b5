/*
 * Exercises the registry that lists live behaviours by class, using four small scripts registered
 * in an assembly of their own. Adding a script to an active object runs its awake step, which
 * enters it in the sets of its class and of the ancestors below the registration base; destroying
 * the object takes it out again. The tests see the sets through Count, GetAll and GetAllOfType.
 * Misuse shows up as text in the log, and since TakeLog empties what it returns, a later call
 * reports just what came after the earlier one.
 */
#include "Game/Framework/Objects/TypeRegistry.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::TypeRegisteredBehaviour;
using Tarnwell::TypeRegistry;

class Speaker : public TypeRegisteredBehaviour
{
    MIREL_CLASS(Speaker, TypeRegisteredBehaviour, "RegistryTests", "Speaker")
};
class Horn final : public Speaker
{
    MIREL_CLASS(Horn, Speaker, "RegistryTests", "Horn")
    // The derived awake calls the base step first, as the audio objects do.
    void Awake() override
    {
        // This override replaces the inherited step, so without the call a Horn would count its
        // awake but not reach the registry.
        TypeRegisteredBehaviour::Awake();
        ++awakened;
    }
    MIREL_FIELD(int32_t, awakened) = 0;
};
// Names its own class as where registration stops, which is no base class of it.
class Stray final : public TypeRegisteredBehaviour
{
    MIREL_CLASS(Stray, TypeRegisteredBehaviour, "RegistryTests", "Stray")
    Ref<System::Type> GetRegistrationBaseType() override { return SR::TypeOf<Stray>(); }
};
// Registered with the runtime but added to no object, so a lookup by its type meets a class that
// has had no instance.
class NeverMade final : public TypeRegisteredBehaviour
{
    MIREL_CLASS(NeverMade, TypeRegisteredBehaviour, "RegistryTests", "NeverMade")
};

void RegisterRegistryTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Speaker>(image);
    SR::RegisterClass<Horn>(image);
    SR::RegisterClass<Stray>(image);
    SR::RegisterClass<NeverMade>(image);
}

class TypeRegistryTest : public framework_test::FrameworkTest
{
protected:
    // GoogleTest calls this once, before the suite's first test, so the tests share one opened
    // assembly.
    static void SetUpTestSuite() { OpenAssemblies("RegistryTests.dll", &RegisterRegistryTestClasses); }

    // Compares object identity, not class or content. Going through the type-keyed lookup lets T
    // be the base class as well; an empty array gives false.
    template <class T>
    static bool Holds(const Ref<System::Object>& object)
    {
        Ref<TypeRegistry::ObjectArray> all = TypeRegistry::GetAllOfType(SR::TypeOf<T>());
        for (const Ref<System::Object>& one : *all)
            if (one.Get() == object.Get())
                return true;
        return false;
    }
};

TEST_F(TypeRegistryTest, AnInstanceIsListedForItsClassesUpToTheBase)
{
    Ref<ME::GameObject> object = MakeGameObject();
    Ref<Horn> horn = AddScript<Horn>(object);
    Ref<Speaker> speaker = AddScript<Speaker>(MakeGameObject());
    EXPECT_EQ(horn->awakened, 1);
    const Ref<System::Object> hornObject(horn.Get());
    EXPECT_TRUE(Holds<Horn>(hornObject));
    EXPECT_TRUE(Holds<Speaker>(hornObject));
    EXPECT_FALSE(Holds<TypeRegisteredBehaviour>(hornObject));
    // Two scripts are alive here, yet the base has no entries: registration stops below it.
    EXPECT_EQ(TypeRegistry::GetAllOfType(SR::TypeOf<TypeRegisteredBehaviour>())->GetLength(), 0);

    EXPECT_EQ(TypeRegistry::Count<Horn>(), 1);
    // The horn counts as a Speaker too, so one Horn and one plain Speaker make two.
    EXPECT_EQ(TypeRegistry::Count<Speaker>(), 2);
    Ref<System::TypeArrayOf<Speaker>> speakers = TypeRegistry::GetAll<Speaker>();
    ASSERT_EQ(speakers->GetLength(), 2);
    // The order of the array is not relied on. Comparing the two results with != demands that the
    // speaker sits in exactly one slot, so it is neither left out nor listed twice.
    EXPECT_TRUE(((*speakers)[0].Get() == speaker.Get()) != ((*speakers)[1].Get() == speaker.Get()));
    EXPECT_EQ(TakeLog(), "");

    // Gone from every set; the sets stay, empty.
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    EXPECT_EQ(TypeRegistry::Count<Horn>(), 0);
    EXPECT_EQ(TypeRegistry::GetAll<Horn>()->GetLength(), 0);
    EXPECT_EQ(TypeRegistry::Count<Speaker>(), 1);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(TypeRegistryTest, AClassNeverRegisteredHasNothing)
{
    // A class without a set yields an empty array, not null, so the length can be read directly.
    EXPECT_EQ(TypeRegistry::GetAllOfType(SR::TypeOf<NeverMade>())->GetLength(), 0);
    EXPECT_EQ(TypeRegistry::Count<NeverMade>(), 0);
    EXPECT_EQ(TypeRegistry::GetAll<NeverMade>()->GetLength(), 0);
}

TEST_F(TypeRegistryTest, ASecondAwakeWarnsAndRegistersNothing)
{
    Ref<ME::GameObject> object = MakeGameObject();
    Ref<Speaker> speaker = AddScript<Speaker>(object);
    // AddScript already woke the speaker, so this is its second awake step. The behaviour's own
    // check stops it before the registry is asked, hence the out-of-step text without the
    // already-registered one.
    speaker->TypeRegisteredBehaviour::Awake();
    const std::string log = TakeLog();
    EXPECT_NE(log.find(TypeRegisteredBehaviour::kOutOfStepText), std::string::npos) << log;
    EXPECT_EQ(log.find(TypeRegistry::kAlreadyRegisteredText), std::string::npos) << log;
    EXPECT_EQ(TypeRegistry::Count<Speaker>(), 1);
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    // A single destroy brings the count to 0, so the second awake left no extra entry behind.
    EXPECT_EQ(TypeRegistry::Count<Speaker>(), 0);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(TypeRegistryTest, StepsOutOfTurnWarnAndChangeNothing)
{
    // Never awake (inactive): its destroy step warns with both flags.
    Ref<ME::GameObject> sleeping = MakeGameObject("Sleeping");
    // Must come before AddScript: on an active object the script would wake at once and be
    // registered.
    sleeping->SetActive(false);
    Ref<Speaker> idle = AddScript<Speaker>(sleeping);
    idle->TypeRegisteredBehaviour::OnDestroy();
    std::string log = TakeLog();
    std::string expected = TypeRegisteredBehaviour::kOutOfStepText;
    expected.append("\"Sleeping\", isRegistered: False, isUnregistered: False");
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(TypeRegistry::Count<Speaker>(), 0);

    // A second destroy step after the first is quiet.
    Ref<ME::GameObject> object = MakeGameObject();
    Ref<Speaker> speaker = AddScript<Speaker>(object);
    // Runs the step by hand, so the one that DestroyImmediate triggers below is the second.
    speaker->TypeRegisteredBehaviour::OnDestroy();
    EXPECT_TRUE(speaker->IsUnregistered());
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    EXPECT_EQ(TakeLog(), "");

    // The registry itself refuses doubles with an error.
    Ref<Speaker> direct = AddScript<Speaker>(MakeGameObject());
    // Calling the registry through the interface goes around the behaviour's flags, so the
    // registry's own check for doubles is what answers.
    const Ref<Tarnwell::ITypeRegistered> registered = Ref<Tarnwell::ITypeRegistered>::FromObject(direct.Get());
    TypeRegistry::Register(registered);
    log = TakeLog();
    EXPECT_NE(log.find(TypeRegistry::kAlreadyRegisteredText), std::string::npos) << log;
    EXPECT_EQ(TypeRegistry::Count<Speaker>(), 1);
    TypeRegistry::Unregister(registered);
    // The first call removed the entry; this one finds none, logs the error and leaves the count
    // at 0.
    TypeRegistry::Unregister(registered);
    log = TakeLog();
    EXPECT_NE(log.find(TypeRegistry::kNotRegisteredText), std::string::npos) << log;
    EXPECT_EQ(TypeRegistry::Count<Speaker>(), 0);
}

TEST_F(TypeRegistryTest, ABaseThatIsNoAncestorRegistersNothing)
{
    Ref<ME::GameObject> object = MakeGameObject();
    Ref<Stray> stray = AddScript<Stray>(object);
    std::string log = TakeLog();
    EXPECT_NE(log.find(TypeRegistry::kNotAnAncestorText), std::string::npos) << log;
    EXPECT_FALSE(Holds<Stray>(Ref<System::Object>(stray.Get())));
    EXPECT_FALSE(Holds<TypeRegisteredBehaviour>(Ref<System::Object>(stray.Get())));
    // Unregistering meets the same check, not a set it was never in.
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    log = TakeLog();
    EXPECT_NE(log.find(TypeRegistry::kNotAnAncestorText), std::string::npos) << log;
    EXPECT_EQ(log.find(TypeRegistry::kNotRegisteredText), std::string::npos) << log;
}

} // namespace
