#pragma once

#include "ScriptAPI/Assets/AssetBundle.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// MirelEngine.AsyncOperation and its requests: the script's handle of loading work that finishes
// later. A coroutine may yield one to continue when it is done. Only the native side makes them:
// it stores its reference-counted operation in m_Ptr, the handle holds one reference, and the
// finaliser gives it back; from then on (and for a handle without an operation) every member
// raises NullReferenceException "GetRef". State is read live from the operation, which the
// loading thread advances. Main thread, like every script.
namespace MirelEngine
{

class AsyncOperation : public WaitInstruction
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AsyncOperation, WaitInstruction, "MirelEngine", "AsyncOperation")
    AsyncOperation() = default;

    bool get_isDone() { return s_GetIsDone(this) != 0; }
    // In [0, 1].
    float get_progress() { return s_GetProgress(this); }
    // The loading queue takes the highest priority first. A negative value is logged as an error
    // and 0 is set.
    int32_t get_priority() { return s_GetPriority(this); }
    void set_priority(int32_t value) { s_SetPriority(this, value); }
    // While false, a scene load stops short of activating the scene.
    bool get_allowSceneActivation() { return s_GetAllowSceneActivation(this) != 0; }
    void set_allowSceneActivation(bool value) { s_SetAllowSceneActivation(this, value ? 1 : 0); }

    // Gives the handle's reference back and clears m_Ptr; a second call does nothing.
    void InternalDestroy() { s_InternalDestroy(this); }
    // InternalDestroy, then always the base finaliser; an exception of the first is raised again
    // after the second.
    void Finalize() override;

    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);

    MIREL_BOUND_MEMBER(s_InternalDestroy, void(System::Object*), "MirelEngine.AsyncOperation::InternalDestroy()");
    MIREL_BOUND_MEMBER(s_GetIsDone, int32_t(System::Object*), "MirelEngine.AsyncOperation::get_isDone()");
    MIREL_BOUND_MEMBER(s_GetProgress, float(System::Object*), "MirelEngine.AsyncOperation::get_progress()");
    MIREL_BOUND_MEMBER(s_GetPriority, int32_t(System::Object*), "MirelEngine.AsyncOperation::get_priority()");
    MIREL_BOUND_MEMBER(s_SetPriority, void(System::Object*, int32_t), "MirelEngine.AsyncOperation::set_priority(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetAllowSceneActivation, int32_t(System::Object*),
                       "MirelEngine.AsyncOperation::get_allowSceneActivation()");
    MIREL_BOUND_MEMBER(s_SetAllowSceneActivation, void(System::Object*, int32_t),
                       "MirelEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)");
};

// The load of an asset bundle. The bundle's twin once it is loaded, else null.
class AssetBundleCreateRequest final : public AsyncOperation
{
    MIREL_CLASS(AssetBundleCreateRequest, AsyncOperation, "MirelEngine", "AssetBundleCreateRequest")

    Ref<MirelEngine::AssetBundle> get_assetBundle()
    {
        return Ref<MirelEngine::AssetBundle>::FromObject(s_GetAssetBundle(this));
    }
    // The bundle of this load skips the compatibility checks (until its loading steps have run).
    void DisableCompatibilityChecks() { s_DisableCompatibilityChecks(this); }

    MIREL_BOUND_MEMBER(s_GetAssetBundle, System::Object*(System::Object*), "MirelEngine.AssetBundleCreateRequest::get_assetBundle()");
    MIREL_BOUND_MEMBER(s_DisableCompatibilityChecks, void(System::Object*),
                       "MirelEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()");
};

// The load of assets out of a loaded bundle: the loaded objects of the requested type, once the
// load is done (null and an empty array until then).
class AssetBundleRequest final : public AsyncOperation
{
    MIREL_CLASS(AssetBundleRequest, AsyncOperation, "MirelEngine", "AssetBundleRequest")

    using ObjectArray = System::TypeArrayOf<MirelEngine::Object>;

    Ref<MirelEngine::Object> get_asset() { return Ref<MirelEngine::Object>::FromObject(s_GetAsset(this)); }
    Ref<ObjectArray> get_allAssets()
    {
        ObjectArray::StaticClass();
        return Ref<ObjectArray>::FromObject(s_GetAllAssets(this));
    }

    MIREL_BOUND_MEMBER(s_GetAsset, System::Object*(System::Object*), "MirelEngine.AssetBundleRequest::get_asset()");
    MIREL_BOUND_MEMBER(s_GetAllAssets, System::Array*(System::Object*), "MirelEngine.AssetBundleRequest::get_allAssets()");
};

// A resource load: its asset is the synchronous load of its path and type.
class ResourceRequest final : public AsyncOperation
{
    MIREL_CLASS(ResourceRequest, AsyncOperation, "MirelEngine", "ResourceRequest")

    Ref<MirelEngine::Object> get_asset();

    MIREL_FIELD_F(Ref<System::String>, m_Path, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<System::Type>, m_Type, Mirel::ScriptRuntime::kFieldAssembly);
};

} // namespace MirelEngine
