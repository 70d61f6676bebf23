#include "ProgramLauncher.h"

#include <juce_core/juce_core.h>

#include <mutex>

#if JUCE_LINUX || JUCE_BSD
 #include <sys/syscall.h>
 #include <sys/wait.h>
 #include <unistd.h>

 #include <cerrno>
 #include <cstdlib>
 #include <vector>

extern char** environ;
#endif

namespace
{
std::mutex launcherLock;

ProgramLauncher::Launcher& replacement()
{
    static ProgramLauncher::Launcher launcher;
    return launcher;
}

#if JUCE_LINUX || JUCE_BSD
// Found before forking: after a fork in a threaded host only async-signal-safe calls are
// allowed, and execvp's search is not one of them.
std::string findInPath (const char* program)
{
    const char* path = std::getenv ("PATH");
    const std::string folders = path != nullptr && path[0] != 0 ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        auto end = folders.find (':', start);
        if (end == std::string::npos)
            end = folders.size();
        const auto folder = folders.substr (start, end - start);
        if (! folder.empty())
        {
            const auto candidate = folder + "/" + program;
            if (::access (candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// The host's sockets and files are none of the browser's business.
void closeInheritedDescriptors()
{
 #ifdef SYS_close_range
    if (::syscall (SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
 #endif
    for (int fd = 3; fd < 4096; ++fd)
        ::close (fd);
}

// A middle child starts the opener and leaves at once, so the opener (which may run as long
// as the browser) belongs to init, and the one child of the host is reaped here and now:
// no zombie, no thread of the plug-in waiting for it.
bool startDetached (const std::string& program, const std::string& argument)
{
    std::vector<char*> arguments { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    const pid_t middle = ::fork();
    if (middle < 0)
        return false;

    if (middle == 0)
    {
        if (::fork() == 0)
        {
            closeInheritedDescriptors();
            ::execve (program.c_str(), arguments.data(), environ);
        }
        ::_exit (0);
    }

    int status = 0;
    while (::waitpid (middle, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

bool openWithSystem (const std::string& target)
{
    const auto opener = findInPath ("xdg-open");
    return ! opener.empty() && startDetached (opener, target);
}
#else
bool openWithSystem (const std::string& target)
{
    // ShellExecute on Windows, NSWorkspace on macOS: neither goes through a command line.
    return juce::Process::openDocument (juce::String::fromUTF8 (target.c_str()), {});
}
#endif
}   // namespace

bool ProgramLauncher::Open (const std::string& target)
{
    // A leading '-' would reach the opener as an option, not as what to open.
    if (target.empty() || target[0] == '-')
        return false;

    Launcher launcher;
    {
        const std::lock_guard<std::mutex> lock (launcherLock);
        launcher = replacement();
    }
    return launcher != nullptr ? launcher (target) : openWithSystem (target);
}

void ProgramLauncher::SetLauncher (Launcher launcher)
{
    const std::lock_guard<std::mutex> lock (launcherLock);
    replacement() = std::move (launcher);
}
