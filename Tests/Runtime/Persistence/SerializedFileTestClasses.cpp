/*
 * Defines how the stored test classes are read and written, and registers them before the first
 * test runs. A global test environment adds their registration callbacks, and initializing the
 * class registry then makes them known for the whole run.
 */
#include "Tests/Runtime/Persistence/SerializedFileTestClasses.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

// The defaults 7 and 1.0 are not zero, so an untouched field can be told from one read as zero.
void StoredSample::ResetToDefaults()
{
    m_Count = 7;
    m_Name = "";
    m_Values.clear();
    m_Enabled = false;
    m_Big = 0;
    m_Scale = 1.0;
}

// The order of the calls is the order of the stored data.
template <class TransferFunction>
void StoredSample::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Count);
    TRANSFER(m_Name);
    TRANSFER(m_Values);
    TRANSFER(m_Enabled);
    // The flag before this takes a single byte, so padding is needed before the next field.
    transfer.Align();
    TRANSFER(m_Big);
    TRANSFER(m_Scale);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(StoredSample)

template <class TransferFunction>
void StoredSampleOld::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Count);
    TRANSFER(m_Legacy);
    TRANSFER(m_Name);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(StoredSampleOld)

namespace
{
template <class T>
Object* Produce(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(T, label, label);
}

void RegisterStoredSample()
{
    AddClassRecord(StoredSample::kClassID, 0, "StoredSample", int32_t(sizeof(StoredSample)), &Produce<StoredSample>,
                   false);
}

void RegisterStoredSampleOld()
{
    AddClassRecord(StoredSampleOld::kClassID, 0, "StoredSampleOld", int32_t(sizeof(StoredSampleOld)),
                   &Produce<StoredSampleOld>, false);
}

// Has no produce function, so the class is known but cannot be created.
void RegisterUnproducibleStoredClass()
{
    AddClassRecord(kUnproducibleStoredClassID, 0, "StoredUnproducible", int32_t(sizeof(Object)), nullptr, false);
}

class SerializedFileClassEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        AddClassRegistration(StoredSample::kClassID, &RegisterStoredSample, nullptr, nullptr, nullptr);
        AddClassRegistration(StoredSampleOld::kClassID, &RegisterStoredSampleOld, nullptr, nullptr, nullptr);
        AddClassRegistration(kUnproducibleStoredClassID, &RegisterUnproducibleStoredClass, nullptr, nullptr, nullptr);
        // Must come after the registrations above, which it turns into class records.
        InitializeClassRegistry();
    }
    void TearDown() override { RunClassCleanupCallbacks(); }
};

// Runs before main, and the test framework takes ownership of the environment.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new SerializedFileClassEnvironment);
} // namespace
