#pragma once

// Hands the scripting bridge the waits of the layers it may not include: a coroutine that yields
// an asynchronous operation continues when the operation completes, one that yields a web request
// when the request is done. Called once at engine
// start-up, on the main thread.
void InstallCoroutineWaitHooks();
