// The 3DS chunk checker. Mirrors the order in which lib3ds 1.3 reads chunks, so it looks only at what
// lib3ds would read: unknown chunks are skipped as lib3ds skips them, a chunk id 0 ends a list as it
// does for lib3ds. Each chunk is a 16-bit id and a 32-bit length that counts its 6-byte header.
#include "model/chunkcheck.h"

#include "platform/inputfile.h"

#include <lib3ds/chunk.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

const std::size_t kHeader = 6;
const std::size_t kNameLimit = 64;  // lib3ds's name buffers; it refuses longer names anyway
const std::size_t kMorphNameLimit = 11;
const unsigned kNormalsPerPoint = 128;  // lib3ds's per-point normal array in lib3ds_mesh_calculate_normals

struct Chunk {
    unsigned id;
    std::size_t start;  // header
    std::size_t data;   // first byte after the header
    std::size_t end;    // one past the last byte
};

// A whole 3DS file, a material library or a project file.
bool IsMainChunk(unsigned id)
{
    return id == LIB3DS_M3DMAGIC || id == LIB3DS_MLIBMAGIC || id == LIB3DS_CMAGIC;
}

// The texture, mask and other maps of a material: each a map name and its parameters.
bool IsTextureMap(unsigned id)
{
    switch (id) {
    case LIB3DS_MAT_TEXMAP:
    case LIB3DS_MAT_TEXMASK:
    case LIB3DS_MAT_TEX2MAP:
    case LIB3DS_MAT_TEX2MASK:
    case LIB3DS_MAT_OPACMAP:
    case LIB3DS_MAT_OPACMASK:
    case LIB3DS_MAT_BUMPMAP:
    case LIB3DS_MAT_BUMPMASK:
    case LIB3DS_MAT_SPECMAP:
    case LIB3DS_MAT_SPECMASK:
    case LIB3DS_MAT_SHINMAP:
    case LIB3DS_MAT_SHINMASK:
    case LIB3DS_MAT_SELFIMAP:
    case LIB3DS_MAT_SELFIMASK:
    case LIB3DS_MAT_REFLMAP:
    case LIB3DS_MAT_REFLMASK: return true;
    }
    return false;
}

// Chunks whose body is only colour or percentage chunks, which lib3ds walks as children.
bool HoldsValueChunks(unsigned id)
{
    switch (id) {
    case LIB3DS_AMBIENT_LIGHT:
    case LIB3DS_SOLID_BGND:
    case LIB3DS_DEFAULT_VIEW:
    case LIB3DS_MAT_AMBIENT:
    case LIB3DS_MAT_DIFFUSE:
    case LIB3DS_MAT_SPECULAR:
    case LIB3DS_MAT_SHININESS:
    case LIB3DS_MAT_SHIN2PCT:
    case LIB3DS_MAT_TRANSPARENCY:
    case LIB3DS_MAT_XPFALL:
    case LIB3DS_MAT_REFBLUR:
    case LIB3DS_MAT_SELF_ILPCT: return true;
    }
    return false;
}

// Bytes of fixed data before the children of the chunks that have both.
std::size_t FixedDataBeforeChildren(unsigned id)
{
    switch (id) {
    case LIB3DS_V_GRADIENT: return 4;  // the midpoint
    case LIB3DS_FOG:
    case LIB3DS_LAYER_FOG:
    case LIB3DS_DISTANCE_CUE: return 16;
    case LIB3DS_VIEWPORT_LAYOUT: return 14;
    case LIB3DS_N_DIRECT_LIGHT: return 12;  // position
    case LIB3DS_DL_SPOTLIGHT: return 20;    // target, hotspot, falloff
    case LIB3DS_N_CAMERA: return 32;        // position, target, roll, lens
    }
    return 0;
}

// lib3ds files each node it reads into its hierarchy at once: under the first node found with the
// parent id, else at the top, names in order; then every top-level node naming the new node as its
// parent is taken out and filed again. Some ids make that recurse for ever (a node naming itself as
// its parent when no other node has its id), so the filing is replayed here with a bound.
class NodeTree {
public:
    struct Node {
        unsigned id = 0;
        unsigned parent = 0;
        std::string name;
        Node* next = nullptr;
        Node* childs = nullptr;
        Node* up = nullptr;
    };

    // Files a copy of the node. False when lib3ds's filing of it would not end.
    bool Insert(const Node& read)
    {
        nodes.push_back(read);
        // A filing that ends files each node at most once more (a node taken from the top level goes under
        // a node, never back to the top), and one filing walks the nodes at most four times (the parent's
        // search, the place among its siblings, the taking out, the scan of the top level): fewer than
        // 4 (n + 1)^2 steps for n nodes. The limit is sixteen times that plus a floor for tiny files, so no
        // file lib3ds can load comes near it, while a filing that would recurse for ever stops after a
        // number of steps quadratic in the node count, long before the stack would run out.
        const std::size_t count = nodes.size();
        stepLimit = 64 * (count + 1) * (count + 1) + 4096;
        steps = 0;
        return File(&nodes.back(), 0);
    }

private:
    static const unsigned kNoParent = 0xFFFF;

    bool Step() { return ++steps <= stepLimit; }

    // Depth-first, as lib3ds searches. *found stays null when there is none. False when the
    // hierarchy is deeper than its node count, which only a loop can be.
    bool FindById(Node* list, unsigned id, Node** found, std::size_t depth = 0)
    {
        if (depth > nodes.size())
            return false;
        for (Node* p = list; p != nullptr; p = p->next) {
            if (!Step())
                return false;
            if (p->id == id) {
                *found = p;
                return true;
            }
            if (!FindById(p->childs, id, found, depth + 1))
                return false;
            if (*found != nullptr)
                return true;
        }
        return true;
    }

    bool Remove(Node* node)
    {
        Node** link = node->up != nullptr ? &node->up->childs : &top;
        for (Node* n = *link; n != nullptr; link = &n->next, n = n->next) {
            if (!Step())
                return false;
            if (n == node) {
                *link = n->next;
                break;
            }
        }
        return true;
    }

    bool File(Node* node, std::size_t depth)
    {
        if (depth > nodes.size() + 2)
            return false;
        Node* parent = nullptr;
        if (node->parent != kNoParent && !FindById(top, node->parent, &parent))
            return false;
        node->up = parent;
        Node** list = parent != nullptr ? &parent->childs : &top;
        Node* before = nullptr;
        for (Node* n = *list; n != nullptr; before = n, n = n->next) {
            if (!Step())
                return false;
            if (std::strcmp(n->name.c_str(), node->name.c_str()) > 0)
                break;
        }
        Node** link = before != nullptr ? &before->next : list;
        node->next = *link;
        *link = node;
        if (node->id == kNoParent)
            return true;
        for (Node *n = top, *following = nullptr; n != nullptr; n = following) {
            if (!Step())
                return false;
            following = n->next;
            if (n->parent == node->id && !(Remove(n) && File(n, depth + 1)))
                return false;
        }
        return true;
    }

    std::deque<Node> nodes;
    Node* top = nullptr;
    std::size_t steps = 0;
    std::size_t stepLimit = 0;
};

class Checker {
public:
    Checker(const unsigned char* data, std::size_t length) : bytes(data), size(length) {}

    bool Check(ChunkFault* out)
    {
        const bool sound = File();
        if (!sound && out != nullptr)
            *out = fault;
        return sound;
    }

private:
    unsigned Word(std::size_t at) const { return bytes[at] | bytes[at + 1] << 8; }
    std::size_t Dword(std::size_t at) const
    {
        return std::size_t(bytes[at]) | std::size_t(bytes[at + 1]) << 8 | std::size_t(bytes[at + 2]) << 16 |
               std::size_t(bytes[at + 3]) << 24;
    }

    bool Fail(const Chunk& chunk, const std::string& problem)
    {
        fault.id = chunk.id;
        fault.offset = chunk.start;
        fault.problem = problem;
        return false;
    }

    // Calls visit(child) for each child from `from` to the parent's end, after checking that the
    // child lies inside the parent. lib3ds loops for ever on a length below 6 and runs off the parent
    // on a longer one.
    template <class Visit>
    bool Children(const Chunk& parent, std::size_t from, Visit visit)
    {
        for (std::size_t at = from; at < parent.end;) {
            if (parent.end - at < kHeader)
                return Fail(parent, "a chunk header at byte " + std::to_string(at) + " runs past its end");
            const std::size_t length = Dword(at + 2);
            const Chunk child{Word(at), at, at + kHeader, at + length};
            if (child.id == 0)  // lib3ds stops reading the list here
                return true;
            if (length < kHeader)
                return Fail(child, "length " + std::to_string(length) + " is shorter than a chunk header");
            if (length > parent.end - at)
                return Fail(child, "length " + std::to_string(length) + " runs past the end of its parent");
            if (!visit(child))
                return false;
            at = child.end;
        }
        return true;
    }

    bool Skip(const Chunk&) { return true; }

    // A list of `count` items of `itemSize` bytes, after the 16-bit count at the start of the chunk.
    bool CountedList(const Chunk& chunk, const char* what, std::size_t itemSize, unsigned* count)
    {
        if (chunk.end - chunk.data < 2)
            return Fail(chunk, std::string(what) + " count is missing");
        *count = Word(chunk.data);
        if (2 + itemSize * *count > chunk.end - chunk.data)
            return Fail(chunk, std::string(what) + " count " + std::to_string(*count) + " does not fit the chunk");
        return true;
    }

    // A zero-terminated name at `at`; *next is the byte after its terminator.
    bool Name(const Chunk& chunk, std::size_t at, std::size_t limit, std::size_t* next)
    {
        std::size_t end = at;
        while (end < chunk.end && bytes[end] != 0)
            ++end;
        if (end >= chunk.end)
            return Fail(chunk, "the name at byte " + std::to_string(at) + " does not end inside the chunk");
        if (end - at >= limit)
            return Fail(chunk, "the name at byte " + std::to_string(at) + " is longer than " +
                                   std::to_string(limit - 1) + " characters");
        *next = end + 1;
        return true;
    }

    bool Fixed(const Chunk& chunk, std::size_t bytesNeeded, std::size_t* next)
    {
        if (bytesNeeded > chunk.end - chunk.data)
            return Fail(chunk, "its " + std::to_string(bytesNeeded) + " bytes of data do not fit the chunk");
        *next = chunk.data + bytesNeeded;
        return true;
    }

    bool File()
    {
        if (size < kHeader)
            return Fail(Chunk{0, 0, 0, 0}, "the file is too short for a chunk header");
        const Chunk main{Word(0), 0, kHeader, Dword(2)};
        if (main.end != size)
            return Fail(main, "length " + std::to_string(main.end) + " does not match the file size " +
                                  std::to_string(size));
        if (main.id == LIB3DS_MDATA)
            return EditorData(main);
        if (!IsMainChunk(main.id))
            return Fail(main, "this is not a 3DS file");
        return Children(main, main.data, [this](const Chunk& c) {
            switch (c.id) {
            case LIB3DS_MDATA: return EditorData(c);
            case LIB3DS_KFDATA: return Keyframes(c);
            case LIB3DS_MAT_ENTRY: return Material(c);
            }
            return Skip(c);
        });
    }

    bool EditorData(const Chunk& data)
    {
        return Children(data, data.data, [this](const Chunk& c) {
            std::size_t next = 0;
            switch (c.id) {
            case LIB3DS_NAMED_OBJECT: return NamedObject(c);
            case LIB3DS_MAT_ENTRY: return Material(c);
            case LIB3DS_BIT_MAP: return Name(c, c.data, kNameLimit, &next);
            }
            return ValueHolder(c);
        });
    }

    // Chunks made of fixed data and colour, percentage or view chunks.
    bool ValueHolder(const Chunk& chunk)
    {
        const std::size_t fixed = FixedDataBeforeChildren(chunk.id);
        if (fixed == 0 && !HoldsValueChunks(chunk.id))
            return Skip(chunk);
        std::size_t next = 0;
        if (!Fixed(chunk, fixed, &next))
            return false;
        return Children(chunk, next, [this](const Chunk& c) { return Skip(c); });
    }

    bool NamedObject(const Chunk& object)
    {
        std::size_t next = 0;
        if (!Name(object, object.data, kNameLimit, &next))
            return false;
        return Children(object, next, [this](const Chunk& c) {
            switch (c.id) {
            case LIB3DS_N_TRI_OBJECT: return Mesh(c);
            case LIB3DS_N_DIRECT_LIGHT: return Light(c);
            case LIB3DS_N_CAMERA: return ValueHolder(c);
            }
            return Skip(c);
        });
    }

    bool Light(const Chunk& light)
    {
        std::size_t next = 0;
        if (!Fixed(light, FixedDataBeforeChildren(light.id), &next))
            return false;
        return Children(light, next, [this](const Chunk& c) {
            std::size_t after = 0;
            if (c.id == LIB3DS_DL_EXCLUDE)
                return Name(c, c.data, kNameLimit, &after);
            if (c.id != LIB3DS_DL_SPOTLIGHT)
                return Skip(c);
            if (!Fixed(c, FixedDataBeforeChildren(c.id), &after))
                return false;
            return Children(c, after, [this](const Chunk& s) {
                std::size_t end = 0;
                return s.id == LIB3DS_DL_SPOT_PROJECTOR ? Name(s, s.data, kNameLimit, &end) : Skip(s);
            });
        });
    }

    // lib3ds computes face normals while reading, through the face's point indices; a mesh's last
    // point list and last face list are the ones it keeps.
    bool Mesh(const Chunk& mesh)
    {
        unsigned points = 0;
        bool hasFaces = false;
        Chunk faces{0, 0, 0, 0};
        const bool listsFit = Children(mesh, mesh.data, [&](const Chunk& c) {
            unsigned count = 0;
            switch (c.id) {
            case LIB3DS_POINT_ARRAY:
                if (!CountedList(c, "point", 12, &count))
                    return false;
                points = count;
                return true;
            case LIB3DS_POINT_FLAG_ARRAY: return CountedList(c, "point flag", 2, &count);
            case LIB3DS_TEX_VERTS: return CountedList(c, "texel", 8, &count);
            case LIB3DS_FACE_ARRAY:
                faces = c;
                hasFaces = true;
                return FaceList(c);
            }
            return Skip(c);
        });
        if (!listsFit || !hasFaces)
            return listsFit;
        const unsigned count = Word(faces.data);
        for (unsigned f = 0; f < count; ++f) {
            for (int corner = 0; corner < 3; ++corner) {
                const unsigned point = Word(faces.data + 2 + 8 * f + 2 * corner);
                if (point >= points)
                    return Fail(faces, "face " + std::to_string(f) + " names point " + std::to_string(point) +
                                           " beyond the " + std::to_string(points) + " points");
            }
        }
        return SmoothedFacesAroundPointsFit(faces, count, points);
    }

    // lib3ds_mesh_calculate_normals gathers the distinct normals of the smoothed faces around a corner's
    // point in a fixed array of kNormalsPerPoint; more smoothed faces around one point overflow it on
    // the stack. A face counts as smoothed when any smoothing chunk gives it a group.
    bool SmoothedFacesAroundPointsFit(const Chunk& faces, unsigned count, unsigned points)
    {
        if (count == 0)
            return true;
        std::vector<bool> smoothed(count, false);
        Children(faces, faces.data + 2 + 8 * std::size_t(count), [&](const Chunk& c) {
            if (c.id == LIB3DS_SMOOTH_GROUP)
                for (unsigned f = 0; f < count; ++f)
                    if (Dword(c.data + 4 * std::size_t(f)) != 0)
                        smoothed[f] = true;
            return true;
        });
        std::vector<unsigned> around(points, 0);
        for (unsigned f = 0; f < count; ++f) {
            if (!smoothed[f])
                continue;
            for (int corner = 0; corner < 3; ++corner) {
                const unsigned point = Word(faces.data + 2 + 8 * f + 2 * corner);
                if (++around[point] > kNormalsPerPoint)
                    return Fail(faces, "point " + std::to_string(point) + " has more than " +
                                           std::to_string(kNormalsPerPoint) + " smoothed faces around it");
            }
        }
        return true;
    }

    bool FaceList(const Chunk& list)
    {
        unsigned faces = 0;
        if (!CountedList(list, "face", 8, &faces))
            return false;
        if (faces == 0)  // lib3ds reads no material groups then
            return true;
        return Children(list, list.data + 2 + 8 * std::size_t(faces), [this, faces](const Chunk& c) {
            std::size_t next = 0;
            switch (c.id) {
            case LIB3DS_MSH_MAT_GROUP: return MaterialGroup(c, faces);
            case LIB3DS_SMOOTH_GROUP:
                if (4 * std::size_t(faces) > c.end - c.data)
                    return Fail(c, "the smoothing groups of " + std::to_string(faces) +
                                       " faces do not fit the chunk");
                return true;
            case LIB3DS_MSH_BOXMAP:  // six names
                next = c.data;
                for (int i = 0; i < 6; ++i)
                    if (!Name(c, next, kNameLimit, &next))
                        return false;
                return true;
            }
            return Skip(c);
        });
    }

    bool MaterialGroup(const Chunk& group, unsigned faces)
    {
        std::size_t at = 0;
        if (!Name(group, group.data, kNameLimit, &at))
            return false;
        if (group.end - at < 2)
            return Fail(group, "face count is missing");
        const unsigned count = Word(at);
        if (2 + 2 * std::size_t(count) > group.end - at)
            return Fail(group, "face count " + std::to_string(count) + " does not fit the chunk");
        for (unsigned i = 0; i < count; ++i) {
            const unsigned face = Word(at + 2 + 2 * i);
            if (face >= faces)
                return Fail(group, "it names face " + std::to_string(face) + " beyond the " +
                                       std::to_string(faces) + " faces");
        }
        return true;
    }

    bool Material(const Chunk& material)
    {
        return Children(material, material.data, [this](const Chunk& c) {
            std::size_t next = 0;
            if (c.id == LIB3DS_MAT_NAME)
                return Name(c, c.data, kNameLimit, &next);
            if (IsTextureMap(c.id))
                return Children(c, c.data, [this](const Chunk& m) {
                    std::size_t end = 0;
                    return m.id == LIB3DS_MAT_MAPNAME ? Name(m, m.data, kNameLimit, &end) : Skip(m);
                });
            return ValueHolder(c);
        });
    }

    bool Keyframes(const Chunk& keyframes)
    {
        unsigned nodesRead = 0;
        return Children(keyframes, keyframes.data, [&](const Chunk& c) {
            std::size_t next = 0;
            if (c.id == LIB3DS_KFHDR)  // header: revision, scene name, frame count
                return Fixed(c, 2, &next) && Name(c, next, 13, &next);
            if (c.id >= LIB3DS_AMBIENT_NODE_TAG && c.id <= LIB3DS_SPOTLIGHT_NODE_TAG)
                return Node(c, nodesRead++);
            return ValueHolder(c);
        });
    }

    // A node's id defaults to its place among the nodes, its parent id to 0, as lib3ds has them.
    bool Node(const Chunk& node, unsigned place)
    {
        NodeTree::Node read;
        read.id = place;
        bool morphKeys = false;
        const bool sound = Children(node, node.data, [&](const Chunk& c) {
            std::size_t next = 0;
            switch (c.id) {
            case LIB3DS_NODE_ID:
                if (!Fixed(c, 2, &next))
                    return false;
                read.id = Word(c.data);
                return true;
            case LIB3DS_NODE_HDR:
                if (!Name(c, c.data, kNameLimit, &next))
                    return false;
                if (c.end - next < 6)
                    return Fail(c, "its flags and parent do not fit the chunk");
                read.name.assign(reinterpret_cast<const char*>(bytes + c.data));
                read.parent = Word(next + 4);
                return true;
            case LIB3DS_INSTANCE_NAME: return Name(c, c.data, kNameLimit, &next);
            // Each key's value: a vector, a rotation (angle and axis), one float, or nothing (a switch).
            case LIB3DS_POS_TRACK_TAG:
            case LIB3DS_SCL_TRACK_TAG:
            case LIB3DS_COL_TRACK_TAG: return Track(c, 12);
            case LIB3DS_ROT_TRACK_TAG: return Track(c, 16);
            case LIB3DS_FOV_TRACK_TAG:
            case LIB3DS_ROLL_TRACK_TAG:
            case LIB3DS_HOT_TRACK_TAG:
            case LIB3DS_FALL_TRACK_TAG: return Track(c, 4);
            case LIB3DS_HIDE_TRACK_TAG: return Track(c, 0);
            case LIB3DS_MORPH_TRACK_TAG:
                return node.id == LIB3DS_OBJECT_NODE_TAG ? MorphTrack(c, &morphKeys) : Skip(c);
            }
            return Skip(c);
        });
        if (!sound)
            return false;
        if (!nodes.Insert(read))
            return Fail(node, "node " + std::to_string(read.id) + " with parent " + std::to_string(read.parent) +
                                  " makes the node hierarchy loop");
        return true;
    }

    // lib3ds appends the keys of a second morph track of a node through a pointer it never set.
    bool MorphTrack(const Chunk& track, bool* earlierKeys)
    {
        if (!Track(track, 0, true))
            return false;
        const bool keys = int(Dword(track.data + 10)) > 0;
        if (keys && *earlierKeys)
            return Fail(track, "a second morph track with keys in one node");
        *earlierKeys = *earlierKeys || keys;
        return true;
    }

    bool Track(const Chunk& track, std::size_t valueSize, bool names = false)
    {
        std::size_t at = 0;
        if (!Fixed(track, 14, &at))  // flags, two unused words, key count
            return false;
        const long keys = long(int(Dword(track.data + 10)));
        for (long k = 0; k < keys; ++k) {
            const std::string where = "key " + std::to_string(k) + " of " + std::to_string(keys);
            if (track.end - at < 6)
                return Fail(track, where + " does not fit the chunk");
            const unsigned flags = Word(at + 4);
            at += 6;
            for (int bit = 0; bit < 5; ++bit)
                if (flags & (1u << bit))
                    at += 4;
            if (names) {
                if (!Name(track, at, kMorphNameLimit, &at))
                    return false;
            } else {
                at += valueSize;
            }
            if (at > track.end)
                return Fail(track, where + " does not fit the chunk");
        }
        return true;
    }

    const unsigned char* bytes;
    std::size_t size;
    ChunkFault fault;
    NodeTree nodes;
};

}  // namespace

bool CheckChunks(const unsigned char* bytes, std::size_t size, ChunkFault* fault)
{
    return Checker(bytes, size).Check(fault);
}

bool CheckModelFile(const char* path, ChunkFault* fault)
{
    // Only a regular file within the model limit is read: a folder, FIFO or device counts as unopenable.
    std::string bytes;
    std::string instead;
    if (!ReadInputFile(path, kInputFileLimit, bytes, instead)) {
        if (fault != nullptr)
            *fault = ChunkFault();
        return false;
    }
    return CheckChunks(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), fault);
}
