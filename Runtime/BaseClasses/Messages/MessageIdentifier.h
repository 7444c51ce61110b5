#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// The engine's messages to objects: their options, parameter kinds and one descriptor per message.

class RuntimeCallbackRegistry;

// Option bits of a message.
enum MessageOptions : uint32_t
{
    kMessageSendToScripts = 1u << 0,
    // Left out of the message table: the message keeps index -1 and reaches nobody.
    kMessageDontAddToTable = 1u << 1,
    kMessageDontSendToDisabled = 1u << 2,
};

// Parameter kinds: pseudo class ids from 100,000 up that name no registered class.
enum MessageParameterKind : int32_t
{
    kMessageParamNone = 0,
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloat = 100002,
    kMessageParamScriptObject = 100003,
    kMessageParamCollision = 100004,
    kMessageParamVelocityChange = 100005,
    kMessageParamAnimatorMove = 100006,
    kMessageParamCollision2D = 100007,
    kMessageParamAudioMixerFloat = 100008,
    kMessageParamAudioMixerFlag = 100009,
    kMessageParamColliderUpdate2D = 100010,
};

// One message: a static object per message, declared below. Its index is -1 until the message
// system assigns table indices at start-up and is only read afterwards. Main thread.
struct MessageDescriptor
{
    // Also the name of the script method that receives the message.
    const char* name;
    // The script type under which the parameter is announced to scripts, or null.
    const char* scriptParameterName;
    int32_t messageIndex;
    // 0, a class id, or a MessageParameterKind.
    int32_t parameterClassId;
    uint32_t options;

    bool IsValid() const { return messageIndex >= 0; }
};

// What a send carries; lives on the sender's stack and is passed by pointer to every handler.
struct MessagePayload
{
    // 0 when no parameter is passed.
    int32_t parameterClassId = 0;
    // The integer, boolean or float, or a pointer to the object or record.
    union Value
    {
        int32_t intValue;
        bool boolValue;
        float floatValue;
        void* pointer;
        uint64_t bits;
    } value = {.bits = 0};
    // Used by parameter kind kMessageParamScriptObject.
    ScriptingObjectPtr scriptObject = nullptr;

    static MessagePayload Int(int32_t v)
    {
        MessagePayload p;
        p.parameterClassId = kMessageParamInt;
        p.value.intValue = v;
        return p;
    }
    static MessagePayload Bool(bool v)
    {
        MessagePayload p;
        p.parameterClassId = kMessageParamBool;
        p.value.boolValue = v;
        return p;
    }
    static MessagePayload Float(float v)
    {
        MessagePayload p;
        p.parameterClassId = kMessageParamFloat;
        p.value.floatValue = v;
        return p;
    }
    // An object of a class, or an engine record of a parameter kind.
    static MessagePayload Pointer(int32_t parameterClassId, void* pointer)
    {
        MessagePayload p;
        p.parameterClassId = parameterClassId;
        p.value.pointer = pointer;
        return p;
    }
};
static_assert(sizeof(MessagePayload::Value) == 8);

// Every message of the engine in declaration order: identifier, name, script parameter type name,
// parameter class id, options. The declaration order is the order of the identifier list.
#define MIREL_MESSAGE_IDENTIFIERS(X)                                                                   \
    X(kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged", nullptr, 0, 1)                 \
    X(kOnTransformParentChanged, "OnTransformParentChanged", nullptr, 0, 1)                             \
    X(kOnTransformChildrenChanged, "OnTransformChildrenChanged", nullptr, 0, 1)                         \
    X(kOnBecameVisible, "OnBecameVisible", nullptr, 0, 1)                                               \
    X(kOnBecameInvisible, "OnBecameInvisible", nullptr, 0, 1)                                           \
    X(kOnConnectedToServer, "OnConnectedToServer", nullptr, 0, 1)                                       \
    X(kOnApplicationQuit, "OnApplicationQuit", nullptr, 0, 1)                                           \
    X(kOnRectTransformRemoved, "OnRectTransformRemoved", nullptr, 0, 1)                                 \
    X(kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", nullptr, 0, 1)               \
    X(kOnCanvasGroupChanged, "OnCanvasGroupChanged", nullptr, 0, 1)                                     \
    X(kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged", nullptr, 0, 1)                             \
    X(kOnTriggerEnter, "OnTriggerEnter", nullptr, 56, 1)                                                \
    X(kOnTriggerExit, "OnTriggerExit", nullptr, 56, 1)                                                  \
    X(kOnTriggerStay, "OnTriggerStay", nullptr, 56, 1)                                                  \
    X(kOnTriggerEnter2D, "OnTriggerEnter2D", nullptr, 53, 1)                                            \
    X(kOnTriggerExit2D, "OnTriggerExit2D", nullptr, 53, 1)                                              \
    X(kOnTriggerStay2D, "OnTriggerStay2D", nullptr, 53, 1)                                              \
    X(kOnCollisionEnter, "OnCollisionEnter", nullptr, kMessageParamCollision, 1)                        \
    X(kOnCollisionExit, "OnCollisionExit", nullptr, kMessageParamCollision, 1)                          \
    X(kOnCollisionStay, "OnCollisionStay", nullptr, kMessageParamCollision, 1)                          \
    X(kOnCollisionEnter2D, "OnCollisionEnter2D", nullptr, kMessageParamCollision2D, 1)                  \
    X(kOnCollisionExit2D, "OnCollisionExit2D", nullptr, kMessageParamCollision2D, 1)                    \
    X(kOnCollisionStay2D, "OnCollisionStay2D", nullptr, kMessageParamCollision2D, 1)                    \
    X(kOnJointBreak2D, "OnJointBreak2D", nullptr, 230, 1)                                               \
    X(kOnJointBreak, "OnJointBreak", nullptr, kMessageParamFloat, 1)                                    \
    X(kOnParticleCollision, "OnParticleCollision", nullptr, 1, 1)                                       \
    X(kOnControllerColliderHit, "OnControllerColliderHit", nullptr, kMessageParamScriptObject, 1)       \
    X(kOnLevelWasLoaded, "OnLevelWasLoaded", nullptr, kMessageParamInt, 1)                              \
    X(kOnMovieEvent, "OnMovieEvent", nullptr, kMessageParamInt, 1)                                      \
    X(kOnServerInitialized, "OnServerInitialized", "NetworkPlayer", kMessageParamInt, 1)                \
    X(kOnPlayerConnected, "OnPlayerConnected", "NetworkPlayer", kMessageParamInt, 1)                    \
    X(kOnPlayerDisconnected, "OnPlayerDisconnected", "NetworkPlayer", kMessageParamInt, 1)              \
    X(kOnDisconnectedFromServer, "OnDisconnectedFromServer", "NetworkDisconnection", kMessageParamInt, 1) \
    X(kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", "NetworkDisconnection",         \
      kMessageParamInt, 1)                                                                             \
    X(kOnFailedToConnect, "OnFailedToConnect", "NetworkConnectionError", kMessageParamInt, 1)           \
    X(kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", "NetworkConnectionError",     \
      kMessageParamInt, 1)                                                                             \
    X(kOnMasterServerEvent, "OnMasterServerEvent", "MasterServerEvent", kMessageParamInt, 1)            \
    X(kOnTerrainChanged, "OnTerrainChanged", "TerrainChangedFlags", kMessageParamInt, 1)                \
    X(kOnApplicationPause, "OnApplicationPause", nullptr, kMessageParamBool, 1)                         \
    X(kOnApplicationFocus, "OnApplicationFocus", nullptr, kMessageParamBool, 1)                         \
    X(kOnWillRenderObject, "OnWillRenderObject", nullptr, 0, 5)                                         \
    X(kOnPreCull, "OnPreCull", nullptr, 0, 5)                                                           \
    X(kOnPostRender, "OnPostRender", nullptr, 0, 5)                                                     \
    X(kOnPreRender, "OnPreRender", nullptr, 0, 5)                                                       \
    X(kOnAnimatorMove, "OnAnimatorMove", nullptr, 0, 5)                                                 \
    X(kOnAnimatorIK, "OnAnimatorIK", nullptr, kMessageParamInt, 5)                                      \
    X(kOnDidVelocityChange, "OnDidVelocityChange", nullptr, kMessageParamVelocityChange, 4)             \
    X(kOnDidModifyMeshValidity, "OnDidModifyMeshValidity", nullptr, 0, 0)                               \
    X(kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", nullptr, 0, 0)                                   \
    X(kOnDidModifyMesh, "OnDidModifyMesh", nullptr, 0, 0)                                               \
    X(kOnLayersChanged, "OnLayersChanged", nullptr, 0, 0)                                               \
    X(kForceRecreateCollider, "ForceRecreateCollider", nullptr, 0, 0)                                   \
    X(kOnDidModifyAnimatorController, "OnDidModifyAnimatorController", nullptr, 0, 0)                   \
    X(kOnDidModifyMotion, "OnDidModifyMotion", nullptr, 0, 0)                                           \
    X(kOnDidDeleteMotion, "OnDidDeleteMotion", nullptr, 0, 0)                                           \
    X(kOnDidModifyAvatar, "OnDidModifyAvatar", nullptr, 0, 0)                                           \
    X(kOnDidModifyAudioMixer, "OnDidModifyAudioMixer", nullptr, 0, 0)                                   \
    X(kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", nullptr, 43, 0)                                  \
    X(kOnDidAddComponent, "OnDidAddComponent", nullptr, 2, 0)                                           \
    X(kOnDidRemoveComponent, "OnDidRemoveComponent", nullptr, 2, 0)                                     \
    X(kOnTransformChanged, "OnTransformChanged", nullptr, kMessageParamInt, 0)                          \
    X(kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", nullptr, kMessageParamAnimatorMove, 0)           \
    X(kOnChangeAudioMixerFloat, "OnChangeAudioMixerFloat", nullptr, kMessageParamAudioMixerFloat, 0)    \
    X(kOnChangeAudioMixerMute, "OnChangeAudioMixerMute", nullptr, kMessageParamAudioMixerFlag, 0)       \
    X(kOnChangeAudioMixerSolo, "OnChangeAudioMixerSolo", nullptr, kMessageParamAudioMixerFlag, 0)       \
    X(kOnChangeAudioMixerBypassGroupEffects, "OnChangeAudioMixerBypassGroupEffects", nullptr,           \
      kMessageParamAudioMixerFlag, 0)                                                                  \
    X(kOnChangeAudioMixerBypassSingleEffect, "OnChangeAudioMixerBypassSingleEffect", nullptr,           \
      kMessageParamAudioMixerFlag, 0)                                                                  \
    X(kOnDidDeleteBillboard, "OnDidDeleteBillboard", nullptr, 226, 0)                                   \
    X(kOnDidModifyBillboardBounds, "OnDidModifyBillboardBounds", nullptr, 226, 0)                       \
    X(kOnUpdateCollider2D, "OnUpdateCollider2D", nullptr, kMessageParamColliderUpdate2D, 0)             \
    X(kOnDestroyedComponent, "OnDestroyedComponent", nullptr, 0, 2)

#define MIREL_DECLARE_MESSAGE_IDENTIFIER(identifier, name, scriptParameterName, parameterClassId, options) \
    extern MessageDescriptor identifier;
MIREL_MESSAGE_IDENTIFIERS(MIREL_DECLARE_MESSAGE_IDENTIFIER)
#undef MIREL_DECLARE_MESSAGE_IDENTIFIER

// The number of identifiers declared above.
extern const int32_t kMessageIdentifierCount;

// The process-wide identifier list: every identifier above, in declaration order. Filled by a
// start-up callback of the runtime callback registry and freed by its shut-down callback; null
// outside that span. Main thread.
const dynamic_array<MessageDescriptor*>* GetMessageIdentifierList();

// The message identifiers' runtime module: the identifier list, built at start-up once memory is
// up and freed at clean-up (order 0).
void RegisterMessageIdentifierModule(RuntimeCallbackRegistry& registry);
