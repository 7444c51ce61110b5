/*
 * Defines which fields the test-only classes store and registers those classes beside the engine's
 * own. A gtest global environment hands over one registration callback per class before
 * InitializeClassRegistry is called, and each callback adds a class record with its id, parent,
 * size and factory. Two of the records cannot yield an object, one because its factory returns
 * null and one because it has no factory.
 */
#include "Tests/Runtime/BaseClasses/TestClasses.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

template <class TransferFunction>
void TestWidget::Transfer(TransferFunction& transfer)
{
    // The base class goes first, so its fields come before the ones added here; the order of these
    // lines is the stored order.
    Super::Transfer(transfer);
    TRANSFER(m_Count);
    TRANSFER(m_Name);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestWidget)

template <class TransferFunction>
void TestLinkComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Link);
    TRANSFER(m_Value);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestLinkComponent)

template <class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestAsset)

namespace
{
// The label is given twice, once for the allocation and once as the constructor's argument.
Object* ProduceTestWidget(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TestWidget, label, label);
}

template <class T>
Object* ProduceTestObject(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(T, label, label);
}

void RegisterTestLinkComponentClass()
{
    AddClassRecord(TestLinkComponent::kClassID, Component::kClassID, "TestLinkComponent",
                   int32_t(sizeof(TestLinkComponent)), &ProduceTestObject<TestLinkComponent>, false);
}

void RegisterTestAssetClass()
{
    AddClassRecord(TestAsset::kClassID, NamedObject::kClassID, "TestAsset", int32_t(sizeof(TestAsset)),
                   &ProduceTestObject<TestAsset>, false);
}

// Unlike a null factory, this one can be called and then fails, so callers have to check the
// result.
Object* ProduceNothing(MemoryLabel, ObjectCreationMode)
{
    return nullptr;
}

void RegisterTestWidgetClass()
{
    // The parent id is 0 for a class that derives directly from Object.
    AddClassRecord(TestWidget::kClassID, 0, "TestWidget", int32_t(sizeof(TestWidget)), &ProduceTestWidget, false);
}

void RegisterRefusingClass()
{
    AddClassRecord(kRefusingClassID, 0, "TestRefusing", int32_t(sizeof(Object)), &ProduceNothing, false);
}

void RegisterUnproducibleComponentClass()
{
    AddClassRecord(kUnproducibleComponentClassID, Component::kClassID, "TestUnproducibleComponent",
                   int32_t(sizeof(Component)), nullptr, false);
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
        AddClassRegistration(kUnproducibleComponentClassID, &RegisterUnproducibleComponentClass, nullptr, nullptr,
                             nullptr);
        AddClassRegistration(TestLinkComponent::kClassID, &RegisterTestLinkComponentClass, nullptr, nullptr, nullptr);
        AddClassRegistration(TestAsset::kClassID, &RegisterTestAssetClass, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        StartBatchDeleteThread();
    }
    void TearDown() override
    {
        // The thread was started last and is stopped first, before the clean-up callbacks run.
        StopBatchDeleteThread();
        RunClassCleanupCallbacks();
    }
};

// Calling AddGlobalTestEnvironment in an initialiser registers the environment before
// RUN_ALL_TESTS starts. gtest takes ownership of it, so nothing here deletes it, and the pointer
// itself is never read.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);
}
