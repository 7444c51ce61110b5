#pragma once

#include <string>

// The persistent data path of the profile suites: a fresh temporary folder named by XDG_DATA_HOME
// before the engine first asks for it, emptied between tests.
namespace profile_test
{
// The persistent data path; fails the test when the engine's path lies elsewhere (something read
// it before the suite could point it here).
std::string UsePersistentFolder();
// Removes everything inside the persistent data path.
void ClearPersistentFolder();
} // namespace profile_test
