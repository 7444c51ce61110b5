// Loads a bridge model made from the input into a building controller. Each 18 bytes are one part
// record: its material (mod 4) and role (mod 3), which of its two points are present, then the
// four coordinates as raw floats, so that infinities, NaNs, huge and coinciding values all come up.
// Whatever the records, loading raises nothing, builds no more links than maxLinkCount, every built
// link joins two different living joints whose grid cells are finite, matches some record of the
// model (one without a role as a support), and clearing the bridge afterwards leaves no joint but the anchor.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/QualityLevels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// A named namespace: clang reports the class declaration's constants unused inside an anonymous one.
namespace model_load_fuzz
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace GP = Game::Persistence;
using SR::Ref;

constexpr size_t kRecordBytes = 18;
// Enough records for the limit to bite.
constexpr int32_t kLinkLimit = 12;

HandDrivenFrames s_Frames;
Ref<Game::BuildingController> s_Controller;
::Object* s_ScriptManager = nullptr;
// The quality levels the controller's set-up reads.
QualityLevelsInstalled s_QualityLevels;
// The scene's roots, taken down at the end with the framework's own objects and the scripts.
std::vector<InstanceID> s_Roots;

Ref<ME::GameObject> MakeGameObject(const char* name)
{
    ::GameObject& made = CreateGameObjectFromScript(name);
    s_Roots.push_back(made.GetInstanceID());
    return Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&made));
}

// Before the runtime's own clean-up: the scene, the framework's host and call queue, the scripts'
// assets and their manager, the clock.
void TakeDownScene(void*)
{
    s_Controller = nullptr;
    for (InstanceID id : s_Roots)
        if (::Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    s_Roots.clear();
    Tarnwell::DeferredCallQueue::Drain();
    if (Ref<Tarnwell::InjectionManager> host = Tarnwell::InjectionManager::GetHost(); !host.IsNull())
        ME::Object::DestroyImmediate(Ref<ME::Object>(host->get_gameObject().Get()), false);
    if (Ref<ME::GameObject> updater = Tarnwell::DeferredCallQueue::updater; !updater.IsNull())
        ME::Object::DestroyImmediate(Ref<ME::Object>(updater.Get()), false);
    SR::RuntimeApiCollect();
    SR::RuntimeApiRunPendingFinalizers();
    for (InstanceID id : static_cast<MonoManager*>(s_ScriptManager)->GetRegisteredScriptIDs())
        if (::Object* script = FindObjectInInstanceIDMap(id))
            DestroySingleObject(script);
    SetGlobalManager(kManagerMonoManager, nullptr);
    DestroySingleObject(s_ScriptManager);
    s_ScriptManager = nullptr;
    s_QualityLevels.Uninstall();
    s_Frames.Stop();
}

template <class Script>
Ref<Script> AddScript(const Ref<ME::GameObject>& object)
{
    Ref<Script> script = SR::RefCast<Script>(object->AddComponent(SR::TypeOf<Script>()));
    // Held by a handle too, as the engine holds its script instances.
    SR::RuntimeApiGCHandleNew(script.Get(), false);
    return script;
}

// A prefab with the script, under an inactive shelf so that it never wakes.
template <class Script>
Ref<ME::GameObject> Prefab(const char* name)
{
    Ref<ME::GameObject> shelf = MakeGameObject("Prefabs");
    shelf->SetActive(false);
    Ref<ME::GameObject> prefab = MakeGameObject(name);
    prefab->get_transform()->SetParent(shelf->get_transform(), true);
    AddScript<Script>(prefab);
    return prefab;
}

float FloatAt(const uint8_t* bytes)
{
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

Ref<GP::BridgePartRecord> RecordFrom(const uint8_t* bytes)
{
    Ref<GP::BridgePartRecord> record = SR::New<GP::BridgePartRecord>();
    record->kind = static_cast<GP::BridgePartKind>(bytes[0] % 4);
    record->flag = static_cast<GP::BridgePartFlag>(bytes[1] % 3);
    // Mostly both points, now and then one missing.
    if ((bytes[0] & 0xF0) != 0xF0)
        record->start = SR::New<GP::Vector2Record>(FloatAt(bytes + 2), FloatAt(bytes + 6));
    if ((bytes[1] & 0xF0) != 0xF0)
        record->end = SR::New<GP::Vector2Record>(FloatAt(bytes + 10), FloatAt(bytes + 14));
    return record;
}

bool IsFinite(ME::Vector2 point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}
} // namespace model_load_fuzz

using namespace model_load_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "BridgeModelLoadFuzz");
    s_Frames.Start();
    // Copies keep their scripts through the scripts' assets, which a script manager makes.
    s_ScriptManager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGlobalManager(kManagerMonoManager, s_ScriptManager);
    static_cast<MonoManager*>(s_ScriptManager)->RebuildClassIdTable();
    s_QualityLevels.Install();
    // Order 1: its clean-up runs before the modules' own.
    GetRuntimeCallbackRegistry().Register(nullptr, &TakeDownScene, 1, nullptr);
    for (SR::RuntimeClass* klass : {Game::BridgeJoint::StaticClass(), Game::BridgeLink::StaticClass(),
                                    ME::Renderer::StaticClass(), ME::Material::StaticClass()})
        CreateMonoScriptForClass(klass)->Rebuild(klass);

    s_Controller = AddScript<Game::BuildingController>(MakeGameObject("Controller"));
    s_Frames.Frame(1.0 / 60.0);
    s_Controller->maxLinkCount = kLinkLimit;
    s_Controller->jointPrefab = Prefab<Game::BridgeJoint>("Joint");
    Ref<ME::GameObject> link = Prefab<Game::BridgeLink>("Link");
    for (Ref<ME::GameObject>* slot :
         {&s_Controller->basicPrefab, &s_Controller->basicCrossingPrefab, &s_Controller->basicDeckPrefab,
          &s_Controller->reinforcedPrefab, &s_Controller->reinforcedCrossingPrefab, &s_Controller->reinforcedDeckPrefab,
          &s_Controller->cablePrefab, &s_Controller->basicPrefabVc, &s_Controller->basicCrossingPrefabVc,
          &s_Controller->basicDeckPrefabVc, &s_Controller->reinforcedPrefabVc, &s_Controller->reinforcedCrossingPrefabVc,
          &s_Controller->reinforcedDeckPrefabVc, &s_Controller->cablePrefabVc})
        *slot = link;
    // One anchor of the level, which loads and clears leave in place.
    Ref<Game::BridgeJoint> anchor = s_Controller->CreateJoint(false, 0.0f, 0.0f);
    anchor->isFixed = true;
    s_Roots.push_back(anchor->get_gameObject()->EngineObjectGetInstanceID());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<GP::BridgeRecord> model = SR::New<GP::BridgeRecord>();
    for (size_t offset = 0; offset + kRecordBytes <= size; offset += kRecordBytes)
        model->parts->Add(RecordFrom(data + offset));

    try
    {
        s_Controller->LoadBridgeModel(model);
    }
    catch (const SR::ManagedException&)
    {
        fuzz::Require(false);
    }
    // What the links should read back as: a record without a role loads as a support.
    Ref<GP::BridgeRecord> expected = SR::New<GP::BridgeRecord>();
    for (int32_t i = 0; i < model->parts->Count(); ++i)
    {
        Ref<GP::BridgePartRecord> record = (*model->parts)[i];
        if (record->start.IsNull() || record->end.IsNull())
            continue;
        expected->parts->Add(SR::New<GP::BridgePartRecord>(
            record->kind, record->flag == GP::BridgePartFlag::Unset ? GP::BridgePartFlag::Cleared : record->flag,
            record->start->x, record->start->y, record->end->x, record->end->y));
    }
    Ref<Game::BuildingController::LinkList> built = s_Controller->GetLinks(false);
    fuzz::Require(built->Count() <= kLinkLimit);
    for (int32_t i = 0; i < built->Count(); ++i)
    {
        Ref<Game::BridgeLink> link = (*built)[i];
        Ref<Game::BridgeJoint> a = link->GetEnd(0);
        Ref<Game::BridgeJoint> b = link->GetEnd(1);
        fuzz::Require(!a.IsNull() && !b.IsNull() && a.Get() != b.Get());
        fuzz::Require(IsFinite(a->GetGridCell()) && IsFinite(b->GetGridCell()));
        // A point within reach of a joint made before takes that joint, so the ends match their
        // record within the coincidence distance rather than to the digit.
        bool matched = false;
        for (int32_t r = 0; r < expected->parts->Count() && !matched; ++r)
        {
            Ref<GP::BridgePartRecord> record = (*expected->parts)[r];
            matched = record->kind == static_cast<GP::BridgePartKind>(link->material) &&
                      (record->flag == GP::BridgePartFlag::Set) == link->isDeck && link->MatchesRecord(record);
        }
        fuzz::Require(matched);
    }

    s_Controller->ClearBridge();
    fuzz::Require(s_Controller->GetBuiltLinkCount() == 0 && s_Controller->GetJoints(false)->Count() == 1);
    // Destroyed parts go at the end of the frame.
    s_Frames.Frame(1.0 / 60.0);
    return 0;
}
