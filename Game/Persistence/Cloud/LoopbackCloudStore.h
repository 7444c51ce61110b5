#pragma once

#include "Game/Persistence/Cloud/CloudStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// The provider over the platform's loopback cloud store (a folder of the desktop's own standing in
// for the phone's document store): available while the platform has a folder for it, keeping time
// stamps, deciding by times, never flagging a file. Its calls answer a frame later. Main thread.
namespace Game::Persistence
{

// One loopback call: polled through IsDone, which takes the platform's answer into the fields.
class LoopbackCloudOperation final : public ICloudOperation
{
    MIREL_CLASS(LoopbackCloudOperation, ICloudOperation, "Game.Persistence", "LoopbackCloudOperation")

    MIREL_FIELD_F(int32_t, id, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, call, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    static Ref<LoopbackCloudOperation> Begin(int32_t call, Ref<System::String> name, Ref<ByteArray> bytes);
    bool get_IsDone() override;
    MIREL_METHOD(get_IsDone)
};

class LoopbackCloudStore final : public System::Object, public ICloudStore
{
    MIREL_CLASS(LoopbackCloudStore, System::Object, "Game.Persistence", "LoopbackCloudStore")
    MIREL_IMPLEMENTS(ICloudStore)

    // The platform's call numbers.
    static constexpr int32_t kWrite = 0;
    static constexpr int32_t kRead = 1;
    static constexpr int32_t kDelete = 2;
    static constexpr int32_t kExists = 3;
    static constexpr int32_t kList = 4;

    // Kept for the contract; the loopback store reports no remote changes of its own.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<CloudChangeArray>)>, RemoteChanged,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, AvailabilityChanged, Mirel::ScriptRuntime::kFieldPrivate);

    void add_RemoteChanged(Ref<RemoteChangedHandler> handler) override { RemoteChanged += handler.Get(); }
    void remove_RemoteChanged(Ref<RemoteChangedHandler> handler) override { RemoteChanged -= handler.Get(); }
    void add_AvailabilityChanged(Ref<AvailabilityHandler> handler) override { AvailabilityChanged += handler.Get(); }
    void remove_AvailabilityChanged(Ref<AvailabilityHandler> handler) override
    {
        AvailabilityChanged -= handler.Get();
    }
    bool get_IsAvailable() override { return s_IsAvailable() != 0; }
    bool get_ChangesCarryKinds() override { return false; }
    bool get_KeepsTimeStamps() override { return true; }
    Ref<System::Collections::IEnumerator> Initialize() override;
    Ref<ICloudOperation> Write(Ref<System::String> name, Ref<ByteArray> bytes) override;
    Ref<ICloudOperation> Read(Ref<System::String> name) override;
    Ref<ICloudOperation> Delete(Ref<System::String> name) override;
    Ref<ICloudOperation> Exists(Ref<System::String> name) override;
    Ref<ICloudOperation> CheckFile(Ref<System::String>) override;
    Ref<ICloudOperation> ResolveFile(Ref<System::String>) override;
    Ref<ICloudOperation> ListFiles() override;
    Ref<System::String> GetLocalPath(Ref<System::String> name) override { return name; }

    MIREL_BOUND_MEMBER(s_IsAvailable, int32_t(), "Mirel.Services.CloudStore::IsAvailable()");
    MIREL_BOUND_MEMBER(s_Begin, int32_t(int32_t, System::String*, System::Array*),
                       "Mirel.Services.CloudStore::Begin(System.Int32,System.String,System.Byte[])");
    MIREL_BOUND_MEMBER(s_Poll, int32_t(int32_t), "Mirel.Services.CloudStore::Poll(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetBytes, System::Array*(int32_t), "Mirel.Services.CloudStore::GetBytes(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetNames, System::String*(int32_t), "Mirel.Services.CloudStore::GetNames(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetError, System::String*(int32_t), "Mirel.Services.CloudStore::GetError(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetValue, int32_t(int32_t), "Mirel.Services.CloudStore::GetValue(System.Int32)");
    MIREL_BOUND_MEMBER(s_Release, void(int32_t), "Mirel.Services.CloudStore::Release(System.Int32)");
};

} // namespace Game::Persistence
