/*
 * Spawns a program with its stdout and stderr on two pipes, reads both until each one closes, and
 * returns the captured text with the exit status. Reading runs against a steady-clock deadline.
 * Once the deadline passes, the child gets SIGKILL, and the loop then allows at most one second of
 * silence before it stops. exitStatus stays -1 when a pipe or the spawn fails, or when the child
 * had to be killed.
 */
#include "ProcessRunner.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, int timeLimitMs)
{
    ProcessResult result;
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0)
        return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends so that read returns 0 once the child exits; otherwise
    // the loop would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    bool killed = false;
    int open = 2;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // Before the kill, a timeout simply loops to recheck the deadline. After the kill, one
        // quiet second ends reading even if a pipe stays open.
        if (poll(fds, 2, killed ? 1000 : static_cast<int>(left.count())) <= 0) {
            if (killed)
                break;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // End of file or a read error retires that pipe. Setting fd to -1 makes poll skip the
            // entry from then on.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    // Reaps the child on every path after a successful spawn, killed or not.
    waitpid(pid, &status, 0);
    if (!killed && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    return result;
}
