// XvfbRun: runs one command on a private Xvfb server and stops the server afterwards.
//
//   XvfbRun [--screen WxHxD] [--] COMMAND [ARGUMENTS...]
//
// Displays are tried from :100 up (never :0, which JUCE falls back to when DISPLAY is unset, so
// processes without a display never reach one of these servers); a number another server holds
// makes Xvfb exit, and the next one is tried, so parallel runs never clash. Before the
// command starts, the window-manager atoms JUCE 7 looks up only when they exist are interned:
// on a bare server without a window manager they are missing, and JUCE then sends requests with
// atom 0 (BadAtom), which kill a process whose X error handler is Xlib's default one. The server
// runs with -noreset, so the atoms outlive the connection that made them.
// Exit code: the command's (128 + signal when a signal ended it); 125 when the server could not
// be started or the command could not be run.
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int runnerFailed = 125;

// The atoms JUCE 7.0.5 (juce_linux_XWindowSystem.cpp) asks for with "only if it exists": the
// window-manager protocols and states, frame extents, Motif hints and the EWMH actions and types.
// Legacy KDE/GNOME hints and _NET_WORKAREA are left out: they would change how JUCE decorates
// windows and finds the screen, which a bare server gets right without them.
const char* const windowManagerAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_SUPPORTED", "_NET_WM_PING", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_MOTIF_WM_HINTS",
};

volatile sig_atomic_t commandPid = 0;

void forwardSignal(int sig)
{
    if (commandPid > 0)
        kill(commandPid, sig);
}

int usage()
{
    std::fprintf(stderr, "usage: XvfbRun [--screen WxHxD] [--] COMMAND [ARGUMENTS...]\n");
    return 2;
}

bool isScreenSpec(const std::string& text)
{
    unsigned w = 0, h = 0, d = 0;
    char extra = 0;
    return std::sscanf(text.c_str(), "%ux%ux%u%c", &w, &h, &d, &extra) == 3 && w > 0 && h > 0 && d > 0;
}

void stopServer(pid_t server)
{
    kill(server, SIGTERM);
    while (waitpid(server, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}

// Starts Xvfb on display `number` and returns its pid, with the display it reported in `display`;
// -1 on failure (also when that display is taken).
pid_t startServer(const std::string& screen, int number, std::string& display)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        std::perror("XvfbRun: pipe");
        return -1;
    }

    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server < 0)
    {
        std::perror("XvfbRun: fork");
        return -1;
    }
    if (server == 0)
    {
        // The server goes when the runner goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(runnerFailed);
        fcntl(fds[1], F_SETFD, 0);
        const std::string fd = std::to_string(fds[1]);
        const std::string name = ":" + std::to_string(number);
        execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", "-br", static_cast<char*>(nullptr));
        std::fprintf(stderr, "XvfbRun: cannot run Xvfb: %s\n", std::strerror(errno));
        _exit(runnerFailed);
    }
    close(fds[1]);

    // Xvfb writes the display number and a newline once it accepts connections.
    std::string text;
    for (;;)
    {
        pollfd p { fds[0], POLLIN, 0 };
        const int ready = poll(&p, 1, 60000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char c = 0;
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        text += c;
    }
    close(fds[0]);

    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    {
        stopServer(server);
        return -1;
    }
    display = ":" + text;
    return server;
}

bool internWindowManagerAtoms(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
    {
        std::fprintf(stderr, "XvfbRun: cannot connect to %s\n", display.c_str());
        return false;
    }
    constexpr int count = (int)(sizeof(windowManagerAtoms) / sizeof(windowManagerAtoms[0]));
    Atom atoms[count];
    const Status ok = XInternAtoms(connection, const_cast<char**>(windowManagerAtoms), count, False, atoms);
    XSync(connection, False);
    XCloseDisplay(connection);
    if (ok == 0)
    {
        std::fprintf(stderr, "XvfbRun: interning the window-manager atoms failed\n");
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    std::string screen = "1920x1080x24";
    int first = 1;
    while (first < argc)
    {
        const std::string arg = argv[first];
        if (arg == "--screen" && first + 1 < argc && isScreenSpec(argv[first + 1]))
        {
            screen = argv[first + 1];
            first += 2;
        }
        else if (arg == "--")
        {
            ++first;
            break;
        }
        else if (arg.rfind("--", 0) == 0)
        {
            return usage();
        }
        else
        {
            break;
        }
    }
    if (first >= argc)
        return usage();

    std::string display;
    pid_t server = -1;
    for (int number = 100; number < 400 && server < 0; ++number)
        server = startServer(screen, number, display);
    if (server < 0)
    {
        std::fprintf(stderr, "XvfbRun: Xvfb did not start on any display from :100 to :399\n");
        return runnerFailed;
    }
    if (!internWindowManagerAtoms(display))
    {
        stopServer(server);
        return runnerFailed;
    }

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (const int sig : { SIGINT, SIGTERM, SIGHUP })
        sigaction(sig, &action, nullptr);

    const pid_t command = fork();
    if (command < 0)
    {
        std::perror("XvfbRun: fork");
        stopServer(server);
        return runnerFailed;
    }
    if (command == 0)
    {
        setenv("DISPLAY", display.c_str(), 1);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "XvfbRun: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(runnerFailed);
    }
    commandPid = command;

    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(command, &status, 0)) < 0 && errno == EINTR)
    {
    }
    commandPid = 0;
    stopServer(server);

    if (waited < 0)
        return runnerFailed;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
