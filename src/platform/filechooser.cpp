// The portal answers OpenFile with a request object and later sends the user's answer as that object's
// Response signal, so a `gdbus monitor` started first listens for it while `gdbus call` asks. Every child
// ends with the program (the parent-death signal), so a chooser left open does not outlive the window.
#include "platform/filechooser.h"

#include "platform/clipboard.h"
#include "platform/spawn.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kTitle = "Open a PGN game";

// A child whose standard output is read through a pipe; its standard error goes nowhere.
class CReadChild {
public:
    explicit CReadChild(const std::vector<std::string>& argv)
    {
        SpawnOptions options;
        options.parentDeathSignal = SIGTERM;
        ChildPipes pipes;
        pid = SpawnPiped(argv, false, true, options, pipes);
        fd = pipes.fromChild;
    }
    ~CReadChild()
    {
        if (fd >= 0)
            close(fd);
        if (pid > 0) {
            kill(pid, SIGTERM);
            WaitForProgram(pid);
        }
    }
    CReadChild(const CReadChild&) = delete;
    CReadChild& operator=(const CReadChild&) = delete;

    bool Started() const { return pid > 0; }
    // The next line of its output (without the line break); false at its end.
    bool ReadLine(std::string& line)
    {
        while (true) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t n = fd < 0 ? 0 : read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                line = pending;
                pending.clear();
                return !line.empty();
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // The rest of its output, then its exit status.
    int Finish(std::string& output)
    {
        std::string line;
        output.clear();
        while (ReadLine(line))
            output += line + "\n";
        const int status = WaitForProgram(pid);
        pid = -1;
        return status;
    }

private:
    pid_t pid = -1;
    int fd = -1;
    std::string pending;
};

int RunForOutput(const std::vector<std::string>& argv, std::string& output)
{
    CReadChild child(argv);
    if (!child.Started())
        return -1;
    return child.Finish(output);
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The text between the first quote after `from` and the next: a GVariant string as gdbus prints it.
std::string QuotedAfter(const std::string& text, size_t from)
{
    const size_t open = text.find('\'', from);
    if (open == std::string::npos)
        return "";
    const size_t close = text.find('\'', open + 1);
    return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

bool PortalOffered()
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus || FindProgram("gdbus").empty())
        return false;
    const std::vector<std::string> ask = {
        "gdbus",   "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
        "--method"};
    std::string output;
    std::vector<std::string> owner = ask;
    owner.insert(owner.end(), {"org.freedesktop.DBus.NameHasOwner", kPortal});
    if (RunForOutput(owner, output) == 0 && output.find("true") != std::string::npos)
        return true;
    std::vector<std::string> activatable = ask;
    activatable.push_back("org.freedesktop.DBus.ListActivatableNames");
    return RunForOutput(activatable, output) == 0 &&
           output.find(std::string("'") + kPortal + "'") != std::string::npos;
}

ChooserAnswer ChooseThroughPortal(std::string& path, std::string& error)
{
    CReadChild monitor({"gdbus", "monitor", "--session", "--dest", kPortal});
    std::string line;
    // Its first line says it listens: only then is the request made, so its answer cannot be missed.
    if (!monitor.Started() || !monitor.ReadLine(line)) {
        error = "cannot listen to the desktop portal";
        return ChooserAnswer::kFailed;
    }
    static std::atomic<int> requests{0};
    const std::string token = "quillmoor" + std::to_string(getpid()) + "_" + std::to_string(++requests);
    const std::string options = "{'handle_token': <'" + token +
                                "'>, 'filters': <[('PGN files', [(uint32 0, '*.pgn'), (uint32 0, '*.PGN')])]>}";
    std::string output;
    const int status = RunForOutput({"gdbus", "call", "--session", "--dest", kPortal, "--object-path",
                                     "/org/freedesktop/portal/desktop", "--method",
                                     "org.freedesktop.portal.FileChooser.OpenFile", "", kTitle, options},
                                    output);
    const std::string request = QuotedAfter(output, output.find("objectpath"));
    if (status != 0 || request.empty()) {
        error = "the desktop portal's file chooser failed: " + FirstLine(output);
        return ChooserAnswer::kFailed;
    }
    while (monitor.ReadLine(line)) {
        if (line.compare(0, request.size() + 1, request + ":") != 0 ||
            line.find("org.freedesktop.portal.Request.Response") == std::string::npos)
            continue;
        const size_t code = line.find("uint32 ");
        const int response = code == std::string::npos ? 2 : std::atoi(line.c_str() + code + 7);
        if (response == 1)
            return ChooserAnswer::kCancelled;
        const size_t uris = line.find("'uris'");
        path = response == 0 && uris != std::string::npos ? PathOfFileUri(QuotedAfter(line, uris + 6)) : "";
        if (!path.empty())
            return ChooserAnswer::kChosen;
        error = "the desktop portal's file chooser failed";
        return ChooserAnswer::kFailed;
    }
    error = "the desktop portal did not answer";
    return ChooserAnswer::kFailed;
}

// zenity and kdialog: the path on standard output and status 0, or status 1 when the user cancelled.
ChooserAnswer ChooseThrough(const std::vector<std::string>& argv, std::string& path, std::string& error)
{
    std::string output;
    const int status = RunForOutput(argv, output);
    if (status == 1)
        return ChooserAnswer::kCancelled;
    path = FirstLine(output);
    if (status == 0 && !path.empty())
        return ChooserAnswer::kChosen;
    error = argv[0] + " failed (status " + std::to_string(status) + ")";
    return ChooserAnswer::kFailed;
}

// Where a chooser starts: the user's home, not the program's content folder it runs in.
std::string StartFolder()
{
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PathOfFileUri(const std::string& uri)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return "";
    // file:///home/a.pgn, or with a host before the path (file://localhost/home/a.pgn).
    const size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return "";
    std::string path;
    for (size_t i = slash; i < uri.size(); ++i) {
        const int high = uri[i] == '%' && i + 2 < uri.size() ? HexDigit(uri[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(uri[i + 2]) : -1;
        if (low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

ChooserAnswer ChoosePgnFile(std::string& path, std::string& error)
{
    if (PortalOffered())
        return ChooseThroughPortal(path, error);
    if (!FindProgram("zenity").empty())
        return ChooseThrough({"zenity", "--file-selection", std::string("--title=") + kTitle,
                              "--filename=" + StartFolder(), "--file-filter=PGN files | *.pgn *.PGN"},
                             path, error);
    if (!FindProgram("kdialog").empty())
        return ChooseThrough(
            {"kdialog", "--title", kTitle, "--getopenfilename", StartFolder(), "*.pgn *.PGN|PGN files"}, path,
            error);
    error = InstallMessage("zenity", "zenity");
    return ChooserAnswer::kFailed;
}
