/*
 * Checks a script asset from its stored names to the managed class it stands for. Init only
 * records the names, a later load step looks the class up by them, and from then on the manager
 * can find the script by class or by class name. The storage tests write a script and read it back
 * in the present layout, or write the version 1 layout through a small substitute class and let
 * MonoScript convert it. Scripts that are only stored live on the stack, while those the manager
 * must find are produced as objects and destroyed by the test.
 */
#include "Runtime/Mono/ScriptComponents/MonoScript.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

using namespace settings_test;

namespace
{
// The layout of class version 1: the assembly stored as an identifier.
class OldMonoScript : public NamedObject
{
    // The id 115 is the one MonoScript itself is produced under.
    MIREL_DECLARE_OBJECT_CLASS(OldMonoScript, NamedObject, 115)

public:
    explicit OldMonoScript(MemoryLabel label) : NamedObject(label) {}
    core::string className = "Mover";
    core::string identifier;
};

// The caller owns the script and has to end it with DestroySingleObject; otherwise the manager
// would still find it by name in later tests.
MonoScript* NewScript()
{
    return static_cast<MonoScript*>(ProduceObject(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

template <class TransferFunction>
void OldMonoScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Marks the data as version 1, which is what makes the reader turn the identifier into an
    // assembly name and a namespace.
    transfer.SetVersion(1);
    transfer.Transfer(className, "m_ClassName");
    transfer.Transfer(identifier, "m_AssemblyIdentifier");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldMonoScript)

TEST(MonoScript, StoredFormLeavesOutTheText)
{
    MonoScript script(kMemDefault);
    script.SetName("Mover");
    // The text is given only to show that it is lost: the tree has no field for it and the script
    // read back has none.
    script.Init(core::string("ignored text"), "Mover", "Game", "Assembly-CSharp.dll", false);
    script.SetExecutionOrder(-5);

    const TypeTree tree = BuildTree(script, sizeof(MonoScript));
    // Node 0 is the root, and its version tells a reader which layout follows; the old class above
    // writes 1 there.
    EXPECT_EQ(TypeTreeIterator(&tree, 0).GetNode().m_Version, 4);
    std::string hash;
    // The tree lists the hash as 16 separate byte fields, numbered from 0 to 15.
    for (int i = 0; i < 16; ++i)
        hash += "    UInt8 bytes[" + std::to_string(i) + "]\n";
    EXPECT_EQ(Dump(tree, "align"),
              "MonoScript Base\n  string m_Name\n    Array Array align\n      int size\n      char data\n"
              "  int m_ExecutionOrder\n  Hash128 m_PropertiesHash\n" + hash +
              "  string m_ClassName\n    Array Array align\n      int size\n      char data\n"
              "  string m_Namespace\n    Array Array align\n      int size\n      char data\n"
              "  string m_AssemblyName\n    Array Array align\n      int size\n      char data\n"
              "  bool m_IsEditorScript\n");

    // Both byte orders are read back. The order value -5 would show a missed swap, as its four
    // bytes reversed give -67108865.
    for (const bool bigEndian : {false, true})
    {
        MonoScript back(kMemDefault);
        EXPECT_EQ(ReadFile(WriteFile(script, bigEndian), back).result, ReadObjectResult::kRead);
        EXPECT_EQ(back.GetExecutionOrder(), -5);
        EXPECT_STREQ(back.GetScriptClassName().c_str(), "Mover");
        EXPECT_STREQ(back.GetScriptFullClassName().c_str(), "Game.Mover");
        EXPECT_STREQ(back.GetAssemblyName().c_str(), "Assembly-CSharp.dll");
        EXPECT_TRUE(back.GetScript().empty());
        // Set-up mode 3 follows the loading thread's link, so it links nothing itself; that link
        // finds the class by its stored names, and here none of that name exists.
        EXPECT_EQ(back.GetScriptType(), kScriptTypeNotInitialized);
        back.PrepareAfterLoadThreaded();
        EXPECT_EQ(back.GetScriptType(), kScriptTypeScriptMissing);
    }
}

TEST(MonoScript, VersionOneAssemblyIdentifiers)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The two special identifiers name engine assemblies and also supply the namespace, which
    // version 1 did not store. Game Scripts is put between "Assembly - " and ".dll" and gets no
    // namespace.
    const Case cases[] = {
        {"Mirel Engine Special", "MirelEngine.dll", "MirelEngine"},
        {"Mirel Editor Special", "MirelEditor.dll", "MirelEditor"},
        {"Game Scripts", "Assembly - Game Scripts.dll", ""},
    };
    for (const Case& c : cases)
    {
        OldMonoScript old(kMemDefault);
        old.identifier = c.identifier;
        MonoScript back(kMemDefault);
        ObjectTransferTesting::Read(back, old, sizeof(OldMonoScript), true);
        EXPECT_STREQ(back.GetAssemblyName().c_str(), c.assembly) << c.identifier;
        EXPECT_STREQ(back.GetNameSpace().c_str(), c.nameSpace) << c.identifier;
        EXPECT_STREQ(back.GetScriptClassName().c_str(), "Mover");
        // The old layout has no execution order, so the field keeps its default.
        EXPECT_EQ(back.GetExecutionOrder(), 0);
    }
}

TEST(MonoScript, LinksItsClassAndIsFoundByName)
{
    MonoScript* script = NewScript();
    script->Init(core::string(), "PlainStart", "Game", "MonoTests.dll", false);
    // Until the load step runs there is no class, and the type says "not initialized" instead of
    // "missing": no lookup has failed yet.
    EXPECT_EQ(script->GetClass(), nullptr);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeNotInitialized);
    // Looks the class up by assembly, namespace and name; all three must match what Init was
    // given.
    script->InitializeAfterLoad(0);
    ASSERT_EQ(script->GetClass(), MonoTestGame::PlainStart::StaticClass());
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviourDerived);

    MonoManager& manager = mono_test::Manager();
    // The name is given without its namespace, and the next check shows that case counts.
    EXPECT_EQ(manager.FindScriptByClassName("PlainStart"), script);
    EXPECT_EQ(manager.FindScriptByClassName("plainstart"), nullptr);
    EXPECT_EQ(manager.FindScriptForClass(MonoTestGame::PlainStart::StaticClass()), script);
    EXPECT_EQ(manager.FindScriptForClass(nullptr), nullptr);

    // A destroyed script leaves the set on the next walk.
    const InstanceID id = script->GetInstanceID();
    DestroySingleObject(script);
    // This lookup is the walk that drops the dead id, so it has to come before the list of ids is
    // read.
    EXPECT_EQ(manager.FindScriptByClassName("PlainStart"), nullptr);
    const std::vector<InstanceID> ids = manager.GetRegisteredScriptIDs();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
}

TEST(MonoScript, MadeForAClassAtRunTime)
{
    MonoScript* script = CreateMonoScriptForClass(MonoTestGame::Settings::StaticClass());
    ASSERT_NE(script, nullptr);
    // A script made at run time gets a negative id.
    EXPECT_LT(script->GetInstanceID(), 0);
    EXPECT_STREQ(script->GetScriptFullClassName().c_str(), "Game.Settings");
    EXPECT_STREQ(script->GetAssemblyName().c_str(), "MonoTests.dll");
    // The type is known without a load step, because the script was made from the class and needs
    // no lookup by name.
    EXPECT_EQ(script->GetScriptType(), kScriptTypeScriptableObjectDerived);
    EXPECT_EQ(mono_test::Manager().FindScriptForClass(MonoTestGame::Settings::StaticClass()), script);
    DestroySingleObject(script);
}
