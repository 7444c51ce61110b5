#pragma once

#include <cstdint>

// The culling groups' events handed to scripts.

class CullingGroup;
struct CullingGroupEvent;

// The culling groups' events into scripts: "SendEvents" of the script class "CullingGroup" with
// the group's script object (the target of its scripting handle), the events' address and their
// count. Does nothing while the script runtime is not running or the method is missing. The script
// manager installs it as the culling groups' event sender when it starts. Main thread.
void SendCullingGroupEventsToScripts(CullingGroup& group, const CullingGroupEvent* events, int32_t count);
