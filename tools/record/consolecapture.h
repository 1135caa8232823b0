// Holds back what the scene's set-up prints on standard output (the echoed shader sources, the build
// results, the texture names), so the recorder's console carries only its own lines. Owns a temporary
// file and a copy of the standard output descriptor while it holds.
#pragma once

#include <cstdio>
#include <string>

class CConsoleCapture {
public:
    // From now on standard output goes to a temporary file. If the process ends before Release (the
    // scene ends it on a fatal loading error), what was held back is printed after all.
    void Hold();
    // Standard output is the console again; returns what was held back. Called before the end of the
    // capture's life whenever Hold was.
    std::string Release();

private:
    static void ReplayAtExit();

    std::FILE* held = nullptr;
    int console = -1;
};
