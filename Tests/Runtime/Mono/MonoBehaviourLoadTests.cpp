// Script components read from stored bytes: the component's own fields, then the script's fields
// into the managed instance that the read bound, over the script field tests' assemblies.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/Runtime/Mono/StoredBytes.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// A global environment's SetUp runs before the first test, so the script classes exist by the time
// a test asks for one.
class LoadEnvironment : public testing::Environment
{
public:
    void SetUp() override { StartScriptFieldTestRuntime(); }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new LoadEnvironment);

// Creates a bare component with no game object and reads the bytes into it, without waking it. The
// position check catches a field that was skipped or read twice, because the reader must stop
// exactly at the end. The caller destroys the returned component.
MonoBehaviour* Read(const StoredBytes& bytes)
{
    auto* behaviour =
        static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacheReader source(bytes.Bytes());
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, bytes.Size());
    behaviour->TransferRead(transfer);
    EXPECT_EQ(transfer.GetCachedReader().GetPosition(), bytes.Size());
    return behaviour;
}

TEST(MonoBehaviourLoad, TheScriptsFieldsHoldTheStoredValuesBeforeAwake)
{
    MonoScript* script = CreateMonoScriptForClass(FieldTestGame::ByteThenInt::StaticClass());
    ASSERT_NE(script, nullptr);
    StoredBytes bytes;
    // The component's own data comes first: a null reference, a byte, the script's reference and
    // the name. The last two values, 7 and -42, belong to the script class and must follow its
    // field order.
    bytes.Reference(0).Small(uint8_t(1)).Reference(script->GetInstanceID()).String("Loaded").Small(uint8_t(7)).I32(-42);
    MonoBehaviour* behaviour = Read(bytes);

    auto* instance = static_cast<FieldTestGame::ByteThenInt*>(behaviour->GetInstance());
    ASSERT_NE(instance, nullptr);
    // The cast above is unchecked, so the class is compared before the fields are trusted.
    EXPECT_EQ(ScriptingObjectGetClass(instance), FieldTestGame::ByteThenInt::StaticClass());
    EXPECT_EQ(instance->m_Byte, 7);
    EXPECT_EQ(instance->m_Int, -42);
    EXPECT_STREQ(behaviour->GetName(), "Loaded");
    EXPECT_EQ(behaviour->GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_FALSE(behaviour->IsAwoken());

    // Read again over the same script, the instance stays and takes the new values.
    StoredBytes again;
    // Only the script's two values differ from the first bytes. The transfer is written out here
    // because Read would create a new component instead of reusing this one.
    again.Reference(0).Small(uint8_t(1)).Reference(script->GetInstanceID()).String("Loaded").Small(uint8_t(9)).I32(5);
    MemoryCacheReader source(again.Bytes());
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, again.Size());
    behaviour->TransferRead(transfer);
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_EQ(instance->m_Byte, 9);
    EXPECT_EQ(instance->m_Int, 5);

    DestroySingleObject(behaviour);
    DestroySingleObject(script);
}

TEST(MonoBehaviourLoad, AMissingScriptLeavesNoInstanceAndReadsNoFields)
{
    LogCapture log;
    StoredBytes bytes;
    // The script reference is zero and nothing follows the name. The position check in Read
    // therefore also shows that no script fields were looked for.
    bytes.Reference(0).Small(uint8_t(1)).Reference(0).String("");
    MonoBehaviour* behaviour = Read(bytes);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    // The game object is named '<null>' because the first stored reference is zero and the
    // component has no owner.
    EXPECT_TRUE(Contains(log.Text(), "The referenced script on this Behaviour (Game Object '<null>') is missing!"));
    DestroySingleObject(behaviour);
}
} // namespace
