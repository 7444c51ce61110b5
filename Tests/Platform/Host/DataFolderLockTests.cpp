#include "Platform/Host/Device/DataFolderLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The data folder's lock between two processes: the second is refused with a message that names
// the first, and the lock goes with the first however it ends, a kill included.
TEST(DataFolderLock, ASecondProcessIsRefusedUntilTheFirstIsGone)
{
    char pattern[] = "/tmp/DataFolderLockXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    for (const bool killed : {false, true})
    {
        SCOPED_TRACE(killed ? "killed" : "ended");
        // One pipe each way: the holder says it holds the lock, the test says when it may end.
        int ready[2];
        int done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0)
        {
            std::string error;
            const char taken = Mirel::Host::LockDataFolderAt(folder, error) ? 1 : 0;
            (void)!write(ready[1], &taken, 1);
            // Held until the parent kills it or closes the pipe.
            char ignored;
            (void)!read(done[0], &ignored, 1);
            _exit(0);
        }
        char taken = 0;
        ASSERT_EQ(read(ready[0], &taken, 1), 1);
        ASSERT_EQ(taken, 1);
        // A process of its own, as a second player is: this test process may not take the lock
        // for good, since every later case would then pass.
        const pid_t second = fork();
        ASSERT_GE(second, 0);
        if (second == 0)
        {
            std::string error;
            const bool locked = Mirel::Host::LockDataFolderAt(folder, error);
            const bool named = error.find("Another Mirel player (process " + std::to_string(holder) + ")") == 0 &&
                               error.find(folder) != std::string::npos;
            _exit(!locked && named ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(second, &status, 0), second);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process took the lock";
        if (killed)
            kill(holder, SIGKILL);
        else
            (void)!write(done[1], "x", 1);
        ASSERT_EQ(waitpid(holder, &status, 0), holder);
        for (const int fd : {ready[0], ready[1], done[0], done[1]})
            close(fd);
        const pid_t after = fork();
        ASSERT_GE(after, 0);
        if (after == 0)
        {
            std::string error;
            _exit(Mirel::Host::LockDataFolderAt(folder, error) ? 0 : 1);
        }
        ASSERT_EQ(waitpid(after, &status, 0), after);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock outlived its holder";
    }
    std::filesystem::remove_all(folder);
}
