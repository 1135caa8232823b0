// One 3DS model turned into GPU vertex buffers and mipmapped textures. Owns its lib3ds file,
// its draw list and (for the life of the process) the GL buffers and textures it creates.
#pragma once

#include <string>
#include <vector>

struct Lib3dsFile;
struct Lib3dsMesh;
struct Lib3dsNode;

// Texture images are looked up in this folder: textureFolder + "/" + the material's map name.
extern char textureFolder[256];

class C3DModel {
public:
    C3DModel();
    ~C3DModel();
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;

    // Loads the file and builds every mesh its nodes name. A file that cannot be loaded
    // prints the model message and ends the process with status 1. Returns 0.
    int Load(const char* path);

    // Takes over an already loaded lib3ds file and builds its meshes as Load does; path only names
    // the file in messages. Gives a file without nodes one object node per mesh first. Returns 0.
    int Build(Lib3dsFile* file, const char* path);

    // Loads one image into a new mipmapped, repeating texture, left bound to GL_TEXTURE_2D.
    // Returns 0 and stores the name, or -1 with *textureName untouched and no texture created. When the
    // file is no regular file, or its decoder failed (crashed, too large, out of time), *why (if given)
    // says so in a sentence that names the file; else it is untouched.
    int LoadTexture(const char* path, int* textureName, std::string* why = nullptr);

    // Within an image decoder session, has the decoder start on the image now, if it passes the header
    // checks, so that its LoadTexture finds it decoded or under way.
    static void PrefetchTexture(const char* path);

    // Triples (texture name or 0, vertex buffer name, face count), one per built mesh, in build order.
    const std::vector<int>* GetDrawList() const { return &drawList; }

    Lib3dsFile* modelf = nullptr;

private:
    // Has the image decoder start on every texture of the node's subtree, in the order BuildMesh loads them.
    void PrefetchTextures(Lib3dsNode* node);
    // Builds the node's subtree, children first. Returns 0, or -1 when the vertex upload failed.
    int BuildMesh(Lib3dsNode* node);
    // The texture of the mesh's first face's material, or 0; prints the texture lines.
    int LoadMeshTexture(Lib3dsMesh* mesh);

    std::vector<int> drawList;
    std::string sourcePath;  // the model file, for messages
};
