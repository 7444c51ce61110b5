#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/Lighting/LightTestSupport.h"

#include <gtest/gtest.h>

namespace LightTesting
{
template <class TransferFunction>
void TestFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestFlare)

namespace
{
Object* ProduceFlare(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TestFlare, label, label);
}
} // namespace

void TestFlare::RegisterClass()
{
    AddClassRecord(kClassID, NamedObject::kClassID, "Flare", int32_t(sizeof(TestFlare)), &ProduceFlare, false);
}
} // namespace LightTesting

namespace
{
// The player's start-up order: classes, messages, the class callbacks (the render settings' make
// the light list, the graphics settings' the halo manager).
class LightEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        AddClassRegistration(LightTesting::TestFlare::kClassID, &LightTesting::TestFlare::RegisterClass, nullptr,
                             nullptr, nullptr);
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        ASSERT_NE(GetLightManager(), nullptr);
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new LightEnvironment);
} // namespace
