/*
 * Describes the table once, as a macro list, and derives from it both the struct's fields here and
 * the lookups that fill them, so the two cannot drift apart. Readers go through the inline getter,
 * which returns the published table or hands over to the out-of-line builder when there is none.
 * Code that must not start a build asks for the table only if built, and handles null. The shared
 * state is a single pointer, set by the builder and cleared by the release. A rebuild deletes the
 * old table, so fetch the table again after a reload instead of keeping a reference.
 */
#pragma once

#include "Runtime/Mono/ScriptingApi.h"

// Native code's cached handles to the managed classes and methods of "MirelEngine.dll" that it
// calls into: looked up once, by namespace and name, and indexed by entry from then on. The table
// is built on first use and rebuilt whenever the script manager refills its core class cache,
// because handles change when the managed code is reloaded. Main thread.
//
// Each entry: member, kind, namespace, class, method (methods only), required or optional. A
// required entry that is missing is logged when the table is built; an optional one stays null
// silently. Every user checks its entry for null before calling through it.
#define MIREL_COMMON_SCRIPTING_ENTRIES(X) \
    X(internalAndroidJNIHelper, Class, "MirelEngine", "_AndroidJNIHelper", nullptr, kOptional) \
    X(androidJNIHelper, Class, "MirelEngine", "AndroidJNIHelper", nullptr, kOptional) \
    X(animationCurve, Class, "MirelEngine", "AnimationCurve", nullptr, kRequired) \
    X(animator, Class, "MirelEngine", "Animator", nullptr, kOptional) \
    X(application_CallLogCallback, Method, "MirelEngine", "Application", "CallLogCallback", kRequired) \
    X(assemblyIsEditorAssembly, Class, "MirelEngine", "AssemblyIsEditorAssembly", nullptr, kRequired) \
    X(assetBundleCreateRequest, Class, "MirelEngine", "AssetBundleCreateRequest", nullptr, kRequired) \
    X(assetBundleRequest, Class, "MirelEngine", "AssetBundleRequest", nullptr, kRequired) \
    X(asyncOperation, Class, "MirelEngine", "AsyncOperation", nullptr, kRequired) \
    X(attributeHelperEngine_CheckIsEditorScript, Method, "MirelEngine", "AttributeHelperEngine", "CheckIsEditorScript", kRequired) \
    X(attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, Method, "MirelEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", kRequired) \
    X(attributeHelperEngine_GetRequiredComponents, Method, "MirelEngine", "AttributeHelperEngine", "GetRequiredComponents", kRequired) \
    X(audioSettings_InvokeOnAudioConfigurationChanged, Method, "MirelEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", kRequired) \
    X(bitStream, Class, "MirelEngine", "BitStream", nullptr, kRequired) \
    X(boneWeight, Class, "MirelEngine", "BoneWeight", nullptr, kOptional) \
    X(bounds, Class, "MirelEngine", "Bounds", nullptr, kOptional) \
    X(cacheIndex, Class, "MirelEngine", "CacheIndex", nullptr, kOptional) \
    X(camera, Class, "MirelEngine", "Camera", nullptr, kOptional) \
    X(camera_FireOnPostRender, Method, "MirelEngine", "Camera", "FireOnPostRender", kRequired) \
    X(camera_FireOnPreCull, Method, "MirelEngine", "Camera", "FireOnPreCull", kRequired) \
    X(camera_FireOnPreRender, Method, "MirelEngine", "Camera", "FireOnPreRender", kRequired) \
    X(canvas_SendWillRenderCanvases, Method, "MirelEngine", "Canvas", "SendWillRenderCanvases", kRequired) \
    X(color, Class, "MirelEngine", "Color", nullptr, kOptional) \
    X(color32, Class, "MirelEngine", "Color32", nullptr, kOptional) \
    X(component, Class, "MirelEngine", "Component", nullptr, kRequired) \
    X(coroutine, Class, "MirelEngine", "Coroutine", nullptr, kRequired) \
    X(cullingGroup_SendEvents, Method, "MirelEngine", "CullingGroup", "SendEvents", kRequired) \
    X(display, Class, "MirelEngine", "Display", nullptr, kOptional) \
    X(display_FireDisplaysUpdated, Method, "MirelEngine", "Display", "FireDisplaysUpdated", kRequired) \
    X(display_RecreateDisplayList, Method, "MirelEngine", "Display", "RecreateDisplayList", kRequired) \
    X(playable, Class, "MirelEngine.Experimental.Director", "Playable", nullptr, kRequired) \
    X(gradient, Class, "MirelEngine", "Gradient", nullptr, kRequired) \
    X(gradientAlphaKey, Class, "MirelEngine", "GradientAlphaKey", nullptr, kOptional) \
    X(gradientColorKey, Class, "MirelEngine", "GradientColorKey", nullptr, kOptional) \
    X(hideInInspector, Class, "MirelEngine", "HideInInspector", nullptr, kOptional) \
    X(hostData, Class, "MirelEngine", "HostData", nullptr, kRequired) \
    X(imageEffectOpaque, Class, "MirelEngine", "ImageEffectOpaque", nullptr, kOptional) \
    X(imageEffectTransformsToLDR, Class, "MirelEngine", "ImageEffectTransformsToLDR", nullptr, kOptional) \
    X(font_InvokeTextureRebuilt_Internal, Method, "MirelEngine", "Font", "InvokeTextureRebuilt_Internal", kOptional) \
    X(adBannerView, Class, "MirelEngine.iOS", "ADBannerView", nullptr, kRequired) \
    X(adBannerView_FireBannerFailedToLoad, Method, "MirelEngine.iOS", "ADBannerView", "FireBannerFailedToLoad", kRequired) \
    X(adBannerView_FireBannerWasClicked, Method, "MirelEngine.iOS", "ADBannerView", "FireBannerWasClicked", kRequired) \
    X(adBannerView_FireBannerWasLoaded, Method, "MirelEngine.iOS", "ADBannerView", "FireBannerWasLoaded", kRequired) \
    X(adInterstitialAd, Class, "MirelEngine.iOS", "ADInterstitialAd", nullptr, kRequired) \
    X(adInterstitialAd_FireInterstitialWasLoaded, Method, "MirelEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded", kRequired) \
    X(adInterstitialAd_FireInterstitialWasViewed, Method, "MirelEngine.iOS", "ADInterstitialAd", "FireInterstitialWasViewed", kRequired) \
    X(localNotification, Class, "MirelEngine.iOS", "LocalNotification", nullptr, kRequired) \
    X(onDemandResourcesRequest, Class, "MirelEngine.iOS", "OnDemandResourcesRequest", nullptr, kOptional) \
    X(remoteNotification, Class, "MirelEngine.iOS", "RemoteNotification", nullptr, kRequired) \
    X(iSerializationCallbackReceiver, Class, "MirelEngine", "ISerializationCallbackReceiver", nullptr, kRequired) \
    X(iSerializationCallbackReceiver_OnAfterDeserialize, Method, "MirelEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", kOptional) \
    X(iSerializationCallbackReceiver_OnBeforeSerialize, Method, "MirelEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", kOptional) \
    X(keyframe, Class, "MirelEngine", "Keyframe", nullptr, kRequired) \
    X(layerMask, Class, "MirelEngine", "LayerMask", nullptr, kOptional) \
    X(lod, Class, "MirelEngine", "LOD", nullptr, kOptional) \
    X(matrix4x4, Class, "MirelEngine", "Matrix4x4", nullptr, kOptional) \
    X(monoBehaviour, Class, "MirelEngine", "MonoBehaviour", nullptr, kRequired) \
    X(networkMessageInfo, Class, "MirelEngine", "NetworkMessageInfo", nullptr, kRequired) \
    X(networkPlayer, Class, "MirelEngine", "NetworkPlayer", nullptr, kRequired) \
    X(networkViewID, Class, "MirelEngine", "NetworkViewID", nullptr, kRequired) \
    X(object, Class, "MirelEngine", "Object", nullptr, kRequired) \
    X(proceduralPropertyDescription, Class, "MirelEngine", "ProceduralPropertyDescription", nullptr, kOptional) \
    X(quaternion, Class, "MirelEngine", "Quaternion", nullptr, kOptional) \
    X(rect, Class, "MirelEngine", "Rect", nullptr, kOptional) \
    X(rectOffset, Class, "MirelEngine", "RectOffset", nullptr, kOptional) \
    X(rectTransform_SendReapplyDrivenProperties, Method, "MirelEngine", "RectTransform", "SendReapplyDrivenProperties", kRequired) \
    X(commandBuffer, Class, "MirelEngine.Rendering", "CommandBuffer", nullptr, kOptional) \
    X(graphicsDeviceType, Class, "MirelEngine.Rendering", "GraphicsDeviceType", nullptr, kOptional) \
    X(reflectionProbeBlendInfo, Class, "MirelEngine.Rendering", "ReflectionProbeBlendInfo", nullptr, kOptional) \
    X(sphericalHarmonicsL2, Class, "MirelEngine.Rendering", "SphericalHarmonicsL2", nullptr, kOptional) \
    X(renderTexture, Class, "MirelEngine", "RenderTexture", nullptr, kOptional) \
    X(resolution, Class, "MirelEngine", "Resolution", nullptr, kOptional) \
    X(resourceRequest, Class, "MirelEngine", "ResourceRequest", nullptr, kRequired) \
    X(rpc, Class, "MirelEngine", "RPC", nullptr, kRequired) \
    X(scriptableObject, Class, "MirelEngine", "ScriptableObject", nullptr, kRequired) \
    X(sendMouseEvents_DoSendMouseEvents, Method, "MirelEngine", "SendMouseEvents", "DoSendMouseEvents", kRequired) \
    X(sendMouseEvents_SetMouseMoved, Method, "MirelEngine", "SendMouseEvents", "SetMouseMoved", kRequired) \
    X(formerlySerializedAsAttribute, Class, "MirelEngine.Serialization", "FormerlySerializedAsAttribute", nullptr, kRequired) \
    X(serializeField, Class, "MirelEngine", "SerializeField", nullptr, kRequired) \
    X(serializePrivateVariables, Class, "MirelEngine", "SerializePrivateVariables", nullptr, kRequired) \
    X(setupCoroutine, Class, "MirelEngine", "SetupCoroutine", nullptr, kRequired) \
    X(setupCoroutine_InvokeMember, Method, "MirelEngine", "SetupCoroutine", "InvokeMember", kRequired) \
    X(setupCoroutine_InvokeMoveNext, Method, "MirelEngine", "SetupCoroutine", "InvokeMoveNext", kRequired) \
    X(sharedBetweenAnimatorsAttribute, Class, "MirelEngine", "SharedBetweenAnimatorsAttribute", nullptr, kRequired) \
    X(gameCenterPlatform, Class, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr, kRequired) \
    X(gameCenterPlatform_AchievementCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper", kRequired) \
    X(gameCenterPlatform_AuthenticateCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper", kRequired) \
    X(gameCenterPlatform_ClearAchievementDescriptions, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions", kRequired) \
    X(gameCenterPlatform_ClearFriends, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends", kRequired) \
    X(gameCenterPlatform_ClearUsers, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers", kRequired) \
    X(gameCenterPlatform_LeaderboardCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper", kRequired) \
    X(gameCenterPlatform_PopulateLocalUser, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser", kRequired) \
    X(gameCenterPlatform_ProgressCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper", kRequired) \
    X(gameCenterPlatform_SafeSetUserImage, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage", kRequired) \
    X(gameCenterPlatform_ScoreCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper", kRequired) \
    X(gameCenterPlatform_ScoreLoaderCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper", kRequired) \
    X(gameCenterPlatform_SetAchievementDescription, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription", kRequired) \
    X(gameCenterPlatform_SetAchievementDescriptionImage, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage", kRequired) \
    X(gameCenterPlatform_SetFriendImage, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage", kRequired) \
    X(gameCenterPlatform_SetFriends, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends", kRequired) \
    X(gameCenterPlatform_SetUser, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser", kRequired) \
    X(gameCenterPlatform_SetUserImage, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage", kRequired) \
    X(gameCenterPlatform_TriggerAchievementDescriptionCallback, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback", kRequired) \
    X(gameCenterPlatform_TriggerFriendsCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper", kRequired) \
    X(gameCenterPlatform_TriggerResetAchievementCallback, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback", kRequired) \
    X(gameCenterPlatform_TriggerUsersCallbackWrapper, Method, "MirelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper", kRequired) \
    X(gcAchievementData, Class, "MirelEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr, kRequired) \
    X(gcAchievementDescriptionData, Class, "MirelEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr, kRequired) \
    X(gcScoreData, Class, "MirelEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr, kRequired) \
    X(gcUserProfileData, Class, "MirelEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr, kRequired) \
    X(stackTraceUtility_ExtractStackTrace, Method, "MirelEngine", "StackTraceUtility", "ExtractStackTrace", kRequired) \
    X(stackTraceUtility_PostprocessStacktrace, Method, "MirelEngine", "StackTraceUtility", "PostprocessStacktrace", kRequired) \
    X(stackTraceUtility_ExtractStringFromExceptionInternal, Method, "MirelEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", kRequired) \
    X(stackTraceUtility_SetProjectFolder, Method, "MirelEngine", "StackTraceUtility", "SetProjectFolder", kRequired) \
    X(stateMachineBehaviour, Class, "MirelEngine", "StateMachineBehaviour", nullptr, kRequired) \
    X(unhandledExceptionHandler_RegisterUECatcher, Method, "MirelEngine", "UnhandledExceptionHandler", "RegisterUECatcher", kRequired) \
    X(mirelException, Class, "MirelEngine", "MirelException", nullptr, kRequired) \
    X(vector2, Class, "MirelEngine", "Vector2", nullptr, kOptional) \
    X(vector3, Class, "MirelEngine", "Vector3", nullptr, kOptional) \
    X(vector4, Class, "MirelEngine", "Vector4", nullptr, kOptional) \
    X(waitForEndOfFrame, Class, "MirelEngine", "WaitForEndOfFrame", nullptr, kRequired) \
    X(waitForFixedUpdate, Class, "MirelEngine", "WaitForFixedUpdate", nullptr, kRequired) \
    X(waitForSeconds, Class, "MirelEngine", "WaitForSeconds", nullptr, kRequired) \
    X(www, Class, "MirelEngine", "WWW", nullptr, kOptional)

// One pointer per list entry, in list order. A new handle needs one new line in the list: its
// field appears here and its lookup in the builder with no further edit. The member name becomes
// the field name, so it must be a valid identifier and unique in the list. For example, animator
// with kind Class gives a field "RuntimeClass* animator", and camera_FireOnPreCull with kind
// Method gives "MethodRecord* camera_FireOnPreCull". The struct holds plain pointers and owns none
// of the records they point at.
struct CommonScriptingClasses
{
// The ending of this macro's name must be spelled exactly like the kind word in the list, because
// the declaring macro below builds the name by pasting the two together. A kind with no such macro
// leaves an unknown type name, and the struct does not compile.
#define MIREL_COMMON_ENTRY_Class RuntimeClass*
// A method entry holds the method's record, not its class; where both are wanted the list has two
// entries, as with setupCoroutine and setupCoroutine_InvokeMember. The pointer type differs from
// that of class entries, and this difference is what selects the method overload of the lookup
// when the table is filled.
#define MIREL_COMMON_ENTRY_Method MethodRecord*
// Turns one entry into one field. For kind Class, the pasting first gives
// MIREL_COMMON_ENTRY_Class, which is then expanded to RuntimeClass*. The macro must take the same
// six columns as the list, though it uses just the member and the kind. The null initializer
// matters: a new table is published before its lookups run, so a reader that comes in between sees
// null in an entry not yet filled, not an indeterminate pointer.
#define MIREL_COMMON_DECLARE(member, kind, nameSpace, className, methodName, required) \
    MIREL_COMMON_ENTRY_##kind member = nullptr;
    // The expansion drops the last column, so kRequired and kOptional need not be declared where
    // this header is included; the source file that does the lookups defines them. Any other macro
    // that expands the list and uses that column needs both names in scope. The helper macros have
    // done their work after this line, which is why they can be undefined at once and do not reach
    // the including files.
    MIREL_COMMON_SCRIPTING_ENTRIES(MIREL_COMMON_DECLARE)
#undef MIREL_COMMON_DECLARE
#undef MIREL_COMMON_ENTRY_Class
#undef MIREL_COMMON_ENTRY_Method
};

namespace common_scripting_detail
{
// Declared here so that the inline getter can test it without a call. It is the owning pointer:
// the builder allocates the table and ReleaseCommonScriptingClasses deletes it, so overwriting a
// non-null value elsewhere would lose the table. Because it is set before the lookups, non-null
// means that the table exists, not that its entries are already filled. Reads and writes are
// plain, with no lock or atomic, so they have to stay on one thread.
extern CommonScriptingClasses* s_Table;
// The getter's slow path: allocates a table, publishes it, looks up the entries and returns it. It
// does not check for an existing table, so call it only while s_Table is null; otherwise the new
// pointer would replace the old one and leave the first table allocated. Being out of line, it
// also keeps the long run of lookups out of the places that inline the getter.
const CommonScriptingClasses& BuildCommonScriptingClasses();
} // namespace common_scripting_detail

// The table, built on first use; the same table until it is released. Inline: every coroutine
// step reads it.
inline const CommonScriptingClasses& GetCommonScriptingClasses()
{
    // Null before the first build and again after a release; in both cases this call pays for the
    // lookups of the whole list, and later ones pay for the test alone. While a build is running
    // the pointer is already set, so a nested call skips this branch and does not start a second
    // build. The attribute is a hint for branch layout and does not change the result.
    if (common_scripting_detail::s_Table == nullptr) [[unlikely]]
        return common_scripting_detail::BuildCommonScriptingClasses();
    // Refers to the live table, not to a copy. A class or method that was not found does not show
    // here: the reference is valid and the entry inside it is null. The reference ends with the
    // next release or rebuild. For example, one taken before a managed reload must not be read
    // after it, while a new call to this getter returns the table that was built since.
    return *common_scripting_detail::s_Table;
}
// Null when the table has not been built (or was released).
const CommonScriptingClasses* GetCommonScriptingClassesIfBuilt();

// The pair the script manager registers with its class-cache callbacks: the rebuild (runs at the
// start of every fill of its core class cache) and the release.
void RebuildCommonScriptingClasses();
// Deletes the table and leaves the pointer null: GetCommonScriptingClassesIfBuilt then returns
// null, while GetCommonScriptingClasses builds a new table on its next call. The class and method
// records that the entries pointed at are not freed, only the table of pointers. The rebuild calls
// this as its first step.
void ReleaseCommonScriptingClasses();
