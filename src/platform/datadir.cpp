// The content folder: the executable's folder (read from /proc/self/exe), share/quillmoor beside the
// executable's bin/, or QUILLMOOR_DATADIR, the installed data folder the build names.
#include "platform/datadir.h"

#include "platform/inputfile.h"

#include <sys/stat.h>
#include <unistd.h>

#ifndef QUILLMOOR_DATADIR
#define QUILLMOOR_DATADIR "/usr/share/quillmoor"
#endif

namespace {

std::string ExecutableFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    const std::string exe(path, static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : (slash == 0 ? "/" : exe.substr(0, slash));
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HoldsContent(const std::string& folder)
{
    return IsFolder(folder + "/models") && IsRegularFile((folder + "/vertex.txt").c_str()) &&
           IsRegularFile((folder + "/fragment.txt").c_str());
}

}  // namespace

std::vector<std::string> ContentFolders()
{
    std::vector<std::string> folders;
    const std::string beside = ExecutableFolder();
    if (!beside.empty()) {
        folders.push_back(beside);
        // An installation moved, or installed with another prefix than the build was configured for:
        // bin/ and share/quillmoor/ keep their places relative to each other.
        folders.push_back(beside + "/../share/quillmoor");
    }
    folders.push_back(QUILLMOOR_DATADIR);
    return folders;
}

bool FindContentFolder(std::string& folder, std::string& error)
{
    const std::vector<std::string> folders = ContentFolders();
    std::string lookedIn;
    for (const std::string& candidate : folders) {
        if (HoldsContent(candidate)) {
            folder = candidate;
            return true;
        }
        lookedIn += (lookedIn.empty() ? "" : " or ") + candidate;
    }
    error = "no content (models/, vertex.txt, fragment.txt) in " + lookedIn;
    return false;
}
