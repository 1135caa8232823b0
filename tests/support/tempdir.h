// A temporary folder for one test, removed with its contents when the object goes. Links inside it are
// removed, never followed.
#pragma once

#include "support/process.h"

#include <filesystem>
#include <string>
#include <system_error>

class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& prefix) : path(MakeTempDir(prefix)) {}
    ~ScopedTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string path;
};
