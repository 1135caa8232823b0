// A temporary folder for one test, removed with its contents when the object goes. Links inside it are
// removed, never followed. The one way the tests make and clean temporary folders.
#pragma once

#include "support/process.h"

#include <filesystem>
#include <string>
#include <system_error>

class ScopedTempDir {
public:
    // A fresh folder /tmp/PREFIX-XXXXXX.
    explicit ScopedTempDir(const std::string& prefix) : path(MakeTempDir(prefix)) {}
    // A folder of a fixed name, made empty: for death tests, whose child runs the case again and must
    // name the same folder.
    struct FixedName {
        std::string path;
    };
    explicit ScopedTempDir(const FixedName& fixed) : path(fixed.path)
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::create_directories(path, ignored);
    }
    ~ScopedTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string path;
};
