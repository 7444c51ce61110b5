#pragma once

#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The dialog shown while the application asks the user for a permission.

class Component;
class GameObject;

// The dialog the immediate-mode GUI shows while the application asks the user for a permission:
// a hidden game object carrying the dialog's script component, alive while a request is pending.
// One record for the process; main thread.
struct UserAuthorizationDialogRecord
{
    int32_t m_Requested = 0;
    PPtr<GameObject> m_Dialog;
};

UserAuthorizationDialogRecord& GetUserAuthorizationDialog();

// Brings the dialog's game object in line with the request flag: created (hidden) when a request
// is pending and none exists, destroyed once the flag is clear. Returns the dialog's script
// component while a request is pending, else null.
Component* UpdateUserAuthorizationDialog(UserAuthorizationDialogRecord& record);
