#include "Tests/Runtime/BaseClasses/TestClasses.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

template <class TransferFunction>
void TestWidget::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Count);
    TRANSFER(m_Name);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestWidget)

namespace
{
Object* ProduceTestWidget(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TestWidget, label, label);
}

Object* ProduceNothing(MemoryLabel, ObjectCreationMode)
{
    return nullptr;
}

void RegisterTestWidgetClass()
{
    AddClassRecord(TestWidget::kClassID, 0, "TestWidget", int32_t(sizeof(TestWidget)), &ProduceTestWidget, false);
}

void RegisterRefusingClass()
{
    AddClassRecord(kRefusingClassID, 0, "TestRefusing", int32_t(sizeof(Object)), &ProduceNothing, false);
}

// The engine's start-up order: the list, the registry, then the init callbacks, and the batch
// deletion thread; the clean-up pass at the end frees the registration table.
class ClassRegistryEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        AddClassRegistration(TestWidget::kClassID, &RegisterTestWidgetClass, nullptr, nullptr, nullptr);
        AddClassRegistration(kRefusingClassID, &RegisterRefusingClass, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        StartBatchDeleteThread();
    }
    void TearDown() override
    {
        StopBatchDeleteThread();
        RunClassCleanupCallbacks();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);
}
