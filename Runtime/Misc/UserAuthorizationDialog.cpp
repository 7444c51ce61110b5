/*
 * Keeps a hidden game object in step with the request flag of one process-wide record: the object
 * is looked up by instance id, then destroyed, created or reused.
 */
#include "Runtime/Misc/UserAuthorizationDialog.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr uint32_t kHideInHierarchy = 1;

UserAuthorizationDialogRecord g_UserAuthorizationDialog;
}

UserAuthorizationDialogRecord& GetUserAuthorizationDialog()
{
    return g_UserAuthorizationDialog;
}

Component* UpdateUserAuthorizationDialog(UserAuthorizationDialogRecord& record)
{
    // Made at run time and never stored, so the object is either in memory or gone.
    Object* dialog = record.m_Dialog.IsNull() ? nullptr : FindObjectInInstanceIDMap(record.m_Dialog.GetInstanceID());

    if (record.m_Requested == 0)
    {
        if (dialog != nullptr)
            DestroyObjectHighLevel(dialog, true);
        // Reset even when the lookup found nothing, so no id of a dead object outlives the
        // request.
        record.m_Dialog = PPtr<GameObject>();
        return nullptr;
    }

    // Also reached when the record still holds the id of an object destroyed elsewhere; the new id
    // then replaces it.
    if (dialog == nullptr)
    {
        GameObject& created = CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        record.m_Dialog = PPtr<GameObject>(created.GetInstanceID());
        created.SetHideFlags(kHideInHierarchy);
        dialog = &created;
    }
    return static_cast<GameObject*>(dialog)->QueryComponentByClassId(kMonoBehaviourClassID);
}
