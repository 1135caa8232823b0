// Where the program's content lives (models/, vertex.txt, fragment.txt): beside the executable (the
// runnable folder of a build) or in the installed data folder. Reads only the file system.
#pragma once

#include <string>
#include <vector>

// The folders looked in, in order: the executable's own folder, ../share/quillmoor from it, then the
// installed data folder.
std::vector<std::string> ContentFolders();

// The first of ContentFolders() that holds the content. Returns false with one line in `error` naming
// the folders looked in when none does.
bool FindContentFolder(std::string& folder, std::string& error);
