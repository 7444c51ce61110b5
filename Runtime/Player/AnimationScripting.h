#pragma once

class RuntimeCallbackRegistry;

// The animation module's side of the scripting bridge: at start it enters the state-machine hooks
// (Runtime/Animation/StateMachineBehaviourMessages.h) into the animation slots of the script method
// table, so that every script class's record built afterwards holds its hooks; at shut-down it
// empties the slots again.
void RegisterAnimationScriptingModule(RuntimeCallbackRegistry& registry);
