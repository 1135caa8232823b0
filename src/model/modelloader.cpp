// The 3DS model loader: walks a lib3ds file's nodes and turns each named mesh into one static vertex
// buffer and (through LoadTexture) one texture. Owns the draw list; uses lib3ds, GLEW and the file checker.
#include "model/modelloader.h"

#include "model/chunkcheck.h"
#include "platform/inputfile.h"

#include <GL/glew.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

char textureFolder[256] = "models";

namespace {

const int kFloatsPerVertex = 9;
const int kFloatsPerFace = 3 * kFloatsPerVertex;

// A map name comes from the model file: it may name a file in the texture folder, nothing outside it.
bool IsSafeFileName(const char* name)
{
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr && std::strcmp(name, "..") != 0;
}

// Models made on Windows often spell their image names in another letter case than the files on disk.
// Finds the one file in the folder whose name equals `name` regardless of case; "" when there is none
// or more than one.
std::string FindIgnoringCase(const char* folder, const char* name)
{
    std::string found;
    int matches = 0;
    if (DIR* dir = opendir(folder)) {
        while (const dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, name) == 0) {
                found = entry->d_name;
                ++matches;
            }
        }
        closedir(dir);
    }
    return matches == 1 ? found : std::string();
}

// lib3ds computes normals from the point list without looking at the indices, so a face that
// names a point beyond the list must never reach it.
bool FacesInsidePointList(const Lib3dsMesh* mesh)
{
    for (Lib3dsDword i = 0; i < mesh->faces; ++i)
        for (int c = 0; c < 3; ++c)
            if (mesh->faceL[i].points[c] >= mesh->points)
                return false;
    return true;
}

// Fills 27 floats per face: per corner the position, the corner normal and (s, 1 - t, 0).
// Points without a texel get texture coordinates 0.
void FillVertices(const Lib3dsMesh* mesh, const Lib3dsVector* normals, float* vertices)
{
    for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
        for (int c = 0; c < 3; ++c) {
            const Lib3dsWord k = mesh->faceL[i].points[c];
            float* vertex = vertices + kFloatsPerFace * i + kFloatsPerVertex * c;
            std::memcpy(vertex, mesh->pointL[k].pos, 3 * sizeof(float));
            std::memcpy(vertex + 3, normals[3 * i + c], 3 * sizeof(float));
            const bool hasTexel = mesh->texelL != nullptr && k < mesh->texels;
            vertex[6] = hasTexel ? mesh->texelL[k][0] : 0.0f;
            vertex[7] = hasTexel ? 1.0f - mesh->texelL[k][1] : 0.0f;
            vertex[8] = 0.0f;
        }
    }
}

// lib3ds reads the very bytes that the chunk check passed, from memory: no second open of the file
// that could meet something else under its name.
struct MemoryReader {
    const std::string& bytes;
    long position = 0;
};

Lib3dsBool MemoryError(void*)
{
    return LIB3DS_FALSE;
}

long MemorySeek(void* self, long offset, Lib3dsIoSeek origin)
{
    MemoryReader& reader = *static_cast<MemoryReader*>(self);
    const long base = origin == LIB3DS_SEEK_SET   ? 0
                      : origin == LIB3DS_SEEK_CUR ? reader.position
                                                  : static_cast<long>(reader.bytes.size());
    if (offset < -base || offset > std::numeric_limits<long>::max() - base)
        return -1;
    reader.position = base + offset;
    return 0;
}

long MemoryTell(void* self)
{
    return static_cast<MemoryReader*>(self)->position;
}

size_t MemoryRead(void* self, void* buffer, size_t size)
{
    MemoryReader& reader = *static_cast<MemoryReader*>(self);
    const size_t position = static_cast<size_t>(reader.position);
    if (position >= reader.bytes.size())
        return 0;
    const size_t n = std::min(size, reader.bytes.size() - position);
    std::memcpy(buffer, reader.bytes.data() + position, n);
    reader.position += static_cast<long>(n);
    return n;
}

size_t RefuseWrite(void*, const void*, size_t)
{
    return 0;
}

Lib3dsFile* ReadModelBytes(const std::string& bytes)
{
    MemoryReader reader{bytes};
    Lib3dsIo* io = lib3ds_io_new(&reader, MemoryError, MemorySeek, MemoryTell, MemoryRead, RefuseWrite);
    Lib3dsFile* file = io != nullptr ? lib3ds_file_new() : nullptr;
    if (file != nullptr && !lib3ds_file_read(file, io)) {
        lib3ds_file_free(file);
        file = nullptr;
    }
    if (io != nullptr)
        lib3ds_io_free(io);
    return file;
}

// The mesh that an object node builds, or null: none for other nodes, "$$$DUMMY", a name that finds no
// mesh, a mesh marked in its user field, or one without faces.
Lib3dsMesh* MeshOfNode(Lib3dsFile* file, Lib3dsNode* node)
{
    if (node->type != LIB3DS_OBJECT_NODE || std::strcmp(node->name, "$$$DUMMY") == 0)
        return nullptr;
    // An empty morph name names no mesh (it would otherwise find a mesh without a name).
    Lib3dsMesh* mesh = nullptr;
    if (node->data.object.morph[0] != '\0')
        mesh = lib3ds_file_mesh_by_name(file, node->data.object.morph);
    if (mesh == nullptr)
        mesh = lib3ds_file_mesh_by_name(file, node->name);
    if (mesh == nullptr || mesh->user.p != nullptr || mesh->faces == 0 || mesh->faceL == nullptr)
        return nullptr;
    return mesh;
}

// The texture map's file name of the material of the mesh's first face, or null when it has none.
const char* TextureMapName(Lib3dsFile* file, const Lib3dsMesh* mesh)
{
    const char* materialName = mesh->faceL[0].material;
    const Lib3dsMaterial* material =
        materialName[0] != '\0' ? lib3ds_file_material_by_name(file, materialName) : nullptr;
    if (material == nullptr || material->texture1_map.name[0] == '\0' || material->texture1_map.user.p != nullptr)
        return nullptr;
    return material->texture1_map.name;
}

// The image's path in the texture folder, spelt as on disk; false for a map name that is no safe file name
// (texname then holds the name as the model spells it, for the message).
bool TexturePath(const char* mapName, char* texname, std::size_t size)
{
    std::snprintf(texname, size, "%s/%s", textureFolder, mapName);
    if (!IsSafeFileName(mapName))
        return false;
    if (!IsRegularFile(texname)) {
        const std::string other = FindIgnoringCase(textureFolder, mapName);
        if (!other.empty())
            std::snprintf(texname, size, "%s/%s", textureFolder, other.c_str());
    }
    return true;
}

}  // namespace

C3DModel::C3DModel() = default;
// The GL buffers and textures stay for the life of the process; the lib3ds file is the model's alone.
C3DModel::~C3DModel()
{
    if (modelf != nullptr)
        lib3ds_file_free(modelf);
}

int C3DModel::Load(const char* path)
{
    // A folder, a FIFO or a device under a model's name counts as a model that cannot be read.
    std::string bytes;
    std::string instead;
    modelf = nullptr;
    // lib3ds trusts every length, count and index in the file; a damaged file would crash it.
    ChunkFault fault;
    if (!ReadInputFile(path, kInputFileLimit, bytes, instead)) {
        if (!instead.empty())
            std::printf("Vardoplex: Error: %s.\n", instead.c_str());
    } else if (CheckChunks(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &fault)) {
        modelf = ReadModelBytes(bytes);
    } else {
        std::printf("Vardoplex: Error: %s is damaged: %s (chunk 0x%04X at byte %zu).\n", path,
                    fault.problem.c_str(), fault.id, fault.offset);
    }
    if (modelf == nullptr) {
        std::printf("Vardoplex: Error: Loading 3DS modelf %s failed.\n", path);
        std::exit(1);
    }
    return Build(modelf, path);
}

int C3DModel::Build(Lib3dsFile* file, const char* path)
{
    modelf = file;
    sourcePath = path;
    if (modelf->nodes == nullptr) {
        for (Lib3dsMesh* mesh = modelf->meshes; mesh != nullptr; mesh = mesh->next) {
            Lib3dsNode* node = lib3ds_node_new_object();
            std::strcpy(node->name, mesh->name);
            node->parent_id = LIB3DS_NO_PARENT;
            lib3ds_file_insert_node(modelf, node);
        }
    }
    for (Lib3dsNode* node = modelf->nodes; node != nullptr; node = node->next)
        PrefetchTextures(node);
    for (Lib3dsNode* node = modelf->nodes; node != nullptr; node = node->next)
        BuildMesh(node);
    return 0;
}

void C3DModel::PrefetchTextures(Lib3dsNode* node)
{
    for (Lib3dsNode* child = node->childs; child != nullptr; child = child->next)
        PrefetchTextures(child);
    const Lib3dsMesh* mesh = MeshOfNode(modelf, node);
    const char* mapName = mesh != nullptr ? TextureMapName(modelf, mesh) : nullptr;
    char texname[1024];
    if (mapName != nullptr && TexturePath(mapName, texname, sizeof texname))
        PrefetchTexture(texname);
}

int C3DModel::BuildMesh(Lib3dsNode* node)
{
    for (Lib3dsNode* child = node->childs; child != nullptr; child = child->next)
        BuildMesh(child);
    Lib3dsMesh* mesh = MeshOfNode(modelf, node);
    if (mesh == nullptr)
        return 0;
    if (!FacesInsidePointList(mesh)) {
        std::printf("Vardoplex: Error: Mesh %s of 3DS modelf %s names a point beyond its point list; "
                    "mesh skipped.\n",
                    mesh->name, sourcePath.c_str());
        return 0;
    }

    const Lib3dsDword faces = mesh->faces;
    std::vector<float> normals(size_t(9) * faces);
    Lib3dsVector* cornerNormals = reinterpret_cast<Lib3dsVector*>(normals.data());
    lib3ds_mesh_calculate_normals(mesh, cornerNormals);
    const int TextureID = LoadMeshTexture(mesh);
    std::vector<float> vertices(size_t(kFloatsPerFace) * faces);
    FillVertices(mesh, cornerNormals, vertices.data());

    GLuint BufferID = 0;
    glGenBuffers(1, &BufferID);
    glBindBuffer(GL_ARRAY_BUFFER, BufferID);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(float)) * kFloatsPerFace * faces, vertices.data(),
                 GL_STATIC_DRAW);
    const GLenum error = glGetError();
    if (error == GL_OUT_OF_MEMORY || error == GL_INVALID_VALUE)
        return -1;

    drawList.push_back(TextureID);
    drawList.push_back(int(BufferID));
    drawList.push_back(int(faces));
    return 0;
}

int C3DModel::LoadMeshTexture(Lib3dsMesh* mesh)
{
    const char* mapName = TextureMapName(modelf, mesh);
    if (mapName == nullptr)
        return 0;
    std::printf("%s", mapName);
    char texname[1024];
    int TextureID = 0;
    std::string why;
    const bool loaded =
        TexturePath(mapName, texname, sizeof texname) && LoadTexture(texname, &TextureID, &why) == 0;
    if (!loaded)
        std::printf("Load of texture %s die not succeed! File not found!", texname);
    if (!why.empty())
        std::printf("\nVardoplex: Error: %s.\n", why.c_str());
    return TextureID;
}
