// Fuzz target: arbitrary bytes as a 3DS model file, through what C3DModel::Load does with a file: the
// chunk check, lib3ds_file_load and the mesh building (normals, vertices, the buffer upload into a
// hidden GLUT window's context). Uses the model loader; frees what one input created (the
// model frees its lib3ds file).
//
// Load itself ends the process on a refused file, so this target takes its steps one by one.
#include "model/chunkcheck.h"
#include "model/modelloader.h"
#include "support/glcontext.h"
#include "support/tempdir.h"

#include <GL/glew.h>
#include <lib3ds/file.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Made on the first input's set-up, removed with its contents at exit.
std::unique_ptr<ScopedTempDir> folder;
std::string modelPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureGLContext(64, 64);
    folder = std::make_unique<ScopedTempDir>("quillmoor-fuzz-3ds");
    modelPath = folder->path + "/model.3ds";
    // An empty texture folder: the map names come from the input and are looked up, never found.
    std::snprintf(textureFolder, sizeof textureFolder, "%s", folder->path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* out = std::fopen(modelPath.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();

    ChunkFault fault;
    if (!CheckModelFile(modelPath.c_str(), &fault))
        return 0;
    Lib3dsFile* file = lib3ds_file_load(modelPath.c_str());
    if (!file)
        return 0;
    C3DModel model;  // takes the file over and frees it
    model.Build(file, modelPath.c_str());
    const std::vector<int>& drawList = *model.GetDrawList();
    for (size_t i = 0; i + 2 < drawList.size(); i += 3) {
        const GLuint texture = GLuint(drawList[i]);
        const GLuint buffer = GLuint(drawList[i + 1]);
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &buffer);
    }
    return 0;
}
