// The outside check of 3DS files: damaged copies of a file lib3ds wrote are refused by a real process
// with one line naming the fault and the model message, instead of crashing or hanging in lib3ds.
#include "model/chunkcheck.h"
#include "model/modelloader.h"
#include "support/fixture3ds.h"
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Reads a little-endian 16-bit value; two of them, low word first, make the 32-bit chunk length
// read by Dword.
unsigned Word(const Bytes& b, size_t at)
{
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
}
size_t Dword(const Bytes& b, size_t at)
{
    return Word(b, at) | size_t(Word(b, at + 2)) << 16;
}
void PutWord(Bytes& b, size_t at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void PutDword(Bytes& b, size_t at, size_t v)
{
    PutWord(b, at, unsigned(v & 0xFFFF));
    PutWord(b, at + 2, unsigned(v >> 16));
}

// Where the first chunk with this id starts, walking the chunks a box model holds.
size_t FindChunk(const Bytes& b, unsigned id, size_t from = 0, size_t end = std::string::npos)
{
    // Each chunk is a 6-byte header, the id word then a length dword that counts the header, so
    // adding the length steps to the next sibling; the walk stays before end, which in a nested
    // call is the parent's end.
    end = std::min(end, b.size());
    for (size_t at = from; at + 6 <= end; at += Dword(b, at + 2)) {
        const unsigned here = Word(b, at);
        if (here == id)
            return at;
        // Children start after the header, except that two ids carry data first: 0x4000 a
        // NUL-terminated string, 0x4120 a count word and 8 bytes per entry.
        size_t children = at + 6;
        if (here == 0x4000)
            children = b.find('\0', children) + 1;
        if (here == 0x4120)
            children += 2 + 8 * Word(b, children);
        const bool container = here == 0x4D4D || here == 0x3D3D || here == 0x4000 || here == 0x4100 ||
                               here == 0x4120 || here == 0xAFFF || here == 0xB000 || here == 0xB002;
        if (container) {
            const size_t found = FindChunk(b, id, children, at + Dword(b, at + 2));
            if (found != std::string::npos)
                return found;
        }
        // A length under 6 cannot hold its own header, and with 0 the walk would never advance.
        if (Dword(b, at + 2) < 6)
            break;
    }
    return std::string::npos;
}

// Puts a chunk at the end of the box's object node, lengthening the chunks around it.
void AddToNode(Bytes& b, const Bytes& chunk)
{
    // The outer chunk at byte 0, the first 0xB000 and the first 0xB002 are lengthened before the
    // insert, so the node's old end is its new length minus the added size.
    const size_t node = FindChunk(b, 0xB002);
    for (size_t holder : {size_t(0), FindChunk(b, 0xB000), node})
        PutDword(b, holder + 2, Dword(b, holder + 2) + chunk.size());
    b.insert(node + Dword(b, node + 2) - chunk.size(), chunk);
}

// A morph track of one key at frame 0 naming "a".
Bytes MorphTrack()
{
    // 28 bytes: the 6-byte header, 14 bytes of track header whose dword at offset 10 is the key
    // count 1, six zero bytes, then 'a' and the terminator the zero fill leaves.
    Bytes track(6 + 14 + 6 + 2, '\0');
    PutWord(track, 0, 0xB026);
    PutDword(track, 2, track.size());
    PutDword(track, 6 + 10, 1);
    track[6 + 14 + 6] = 'a';
    return track;
}

// EXPECT_EXIT matches a regular expression, so the dots, parentheses and other such signs in the
// expected message are backslashed to match literally.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::string("\\.^$|()[]{}*+?").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// Damages a valid file and says what the check must report.
struct Damage {
    const char* name;
    unsigned chunk;                            // the chunk the fault line names
    std::function<std::string(Bytes&)> apply;  // returns the problem the line must state
};

void PrintTo(const Damage& damage, std::ostream* os)
{
    *os << damage.name;
}

class DamagedFileTest : public testing::TestWithParam<Damage> {
protected:
    void SetUp() override
    {
        // One fixed folder per case: a death test runs the case again in a child, which must name the
        // same file.
        ASSERT_TRUE(fixture3ds::WriteBoxModel(folder + "/box.3ds"));
        valid = ReadFile(folder + "/box.3ds");
    }
    // temp is declared before folder, so it is built first and the reference binds to its path.
    const ScopedTempDir temp{
        ScopedTempDir::FixedName{testing::TempDir() + "quillmoor-damaged-" + GetParam().name}};
    const std::string& folder = temp.path;
    Bytes valid;
};

TEST_P(DamagedFileTest, IsRefusedWithTheFaultAndTheModelMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes damaged = valid;
    const std::string problem = GetParam().apply(damaged);
    const std::string path = folder + "/damaged.3ds";
    WriteFile(path, damaged);

    ChunkFault fault;
    ASSERT_FALSE(CheckChunks(reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size(), &fault));
    EXPECT_EQ(fault.id, GetParam().chunk);
    EXPECT_EQ(fault.problem, problem);
    char where[64];
    std::snprintf(where, sizeof where, " (chunk 0x%04X at byte %zu).\n", fault.id, fault.offset);
    const std::string expected = "Vardoplex: Error: " + path + " is damaged: " + problem + where +
                                 "Vardoplex: Error: Loading 3DS modelf " + path + " failed.\n";
    // The child sends stdout to stderr because EXPECT_EXIT matches only what the child writes to
    // stderr; the trailing $ requires the two lines to end that output.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            C3DModel model;
            model.Load(path.c_str());
        },
        testing::ExitedWithCode(1), Escaped(expected) + "$");
}

// The problem is built before resizing, so it quotes the original file size, which the outer
// chunk's length still holds, against the shortened size.
std::string Truncate(Bytes& b, size_t length)
{
    const std::string problem =
        "length " + std::to_string(b.size()) + " does not match the file size " + std::to_string(length);
    b.resize(length);
    return problem;
}

const Damage kDamages[] = {
    {"TruncatedInsideTheHeader", 0,
     [](Bytes& b) {
         b.resize(3);
         return "the file is too short for a chunk header";
     }},
    {"TruncatedAfterTheHeader", 0x4D4D, [](Bytes& b) { return Truncate(b, 6); }},
    {"TruncatedInThePointList", 0x4D4D, [](Bytes& b) { return Truncate(b, FindChunk(b, 0x4110) + 40); }},
    {"TruncatedInTheKeyframes", 0x4D4D, [](Bytes& b) { return Truncate(b, b.size() - 10); }},
    {"ChunkLongerThanItsParent", 0x4110,
     [](Bytes& b) {
         // Giving the child its parent's whole length makes it end past the parent, because the
         // child starts after the parent's header.
         const size_t length = Dword(b, FindChunk(b, 0x4100) + 2);
         PutDword(b, FindChunk(b, 0x4110) + 2, length);
         return "length " + std::to_string(length) + " runs past the end of its parent";
     }},
    {"ChunkShorterThanItsHeader", 0xA000,
     [](Bytes& b) {
         PutDword(b, FindChunk(b, 0xA000) + 2, 0);
         return "length 0 is shorter than a chunk header";
     }},
    {"PointCountLargerThanItsChunk", 0x4110,
     [](Bytes& b) {
         PutWord(b, FindChunk(b, 0x4110) + 6, 60000);
         return "point count 60000 does not fit the chunk";
     }},
    {"FaceIndexBeyondThePointList", 0x4120,
     [](Bytes& b) {
         // Offset 8 skips the header and the face count; each face takes 8 bytes, so face 5 starts
         // 40 bytes in and corner 1 two bytes later. The box's points run 0 to 23, so 24 is the
         // first index out of range.
         PutWord(b, FindChunk(b, 0x4120) + 8 + 8 * 5 + 2, 24);  // face 5, corner 1
         return "face 5 names point 24 beyond the 24 points";
     }},
    {"MaterialGroupFaceBeyondTheFaceList", 0x4130,
     [](Bytes& b) {
         // sizeof "boxmat" is 7 with its terminator; next come the group's count word and 2 bytes
         // per face number, so 2 * 3 reaches the fourth. Faces run 0 to 11.
         PutWord(b, FindChunk(b, 0x4130) + 6 + sizeof "boxmat" + 2 + 2 * 3, 12);  // the group's fourth face
         return "it names face 12 beyond the 12 faces";
     }},
    {"UnterminatedName", 0xA000,
     [](Bytes& b) {
         const size_t name = FindChunk(b, 0xA000) + 6;
         b[name + 6] = 'x';  // "boxmat" fills the chunk without its terminator
         return "the name at byte " + std::to_string(name) + " does not end inside the chunk";
     }},
    {"NodeItsOwnParent", 0xB002,
     [](Bytes& b) {
         // Past the header, the name "box" with its terminator (sizeof gives 4) and 4 more bytes
         // lies the parent word; writing 0 makes node 0 its own parent.
         PutWord(b, FindChunk(b, 0xB010) + 6 + sizeof "box" + 4, 0);  // node 0's parent
         return "node 0 with parent 0 makes the node hierarchy loop";
     }},
    {"NodeWithoutIdNamingItsPlaceAsParent", 0xB002,
     [](Bytes& b) {
         // Without its id chunk a node takes its place among the nodes (0) as id.
         PutWord(b, FindChunk(b, 0xB030), 0xB0FF);
         // With the 0xB030 chunk's id overwritten above, the parent 0 written here names the
         // node's own fallback id.
         PutWord(b, FindChunk(b, 0xB010) + 6 + sizeof "box" + 4, 0);
         return "node 0 with parent 0 makes the node hierarchy loop";
     }},
    {"SecondMorphTrackWithKeys", 0xB026,
     [](Bytes& b) {
         // Each AddToNode inserts at the node's current end, so the second track follows the
         // first; a single such track passes, as OneMorphTrackWithKeysPasses shows.
         AddToNode(b, MorphTrack());
         AddToNode(b, MorphTrack());
         return "a second morph track with keys in one node";
     }},
    {"TrackKeyCountLargerThanItsChunk", 0xB020,
     [](Bytes& b) {
         // As in MorphTrack, the dword at offset 10 of the track data is the key count; the check
         // reports the first key, 0, as not fitting.
         PutDword(b, FindChunk(b, 0xB020) + 6 + 10, 100000000);
         return "key 0 of 100000000 does not fit the chunk";
     }},
};

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFileTest, testing::ValuesIn(kDamages), ByName());

TEST(ChunkCheckTest, FilesLib3dsWroteAndTheGeneratedModelsPass)
{
    const ScopedTempDir temp("quillmoor-sound");
    const std::string& folder = temp.path;
    std::vector<std::string> paths = {folder + "/box.3ds", folder + "/plain.3ds"};
    ASSERT_TRUE(fixture3ds::WriteBoxModel(paths[0]));
    ASSERT_TRUE(fixture3ds::WriteBoxModel(paths[1], ""));
    const std::string models = std::string(QUILLMOOR_RUN_DIR) + "/models";
    if (DIR* dir = opendir(models.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".3ds")
                paths.push_back(models + "/" + name);
        }
        closedir(dir);
    }
    for (const std::string& path : paths) {
        ChunkFault fault;
        EXPECT_TRUE(CheckModelFile(path.c_str(), &fault))
            << path << ": " << fault.problem << " in chunk " << fault.id << " at " << fault.offset;
    }
}

TEST(ChunkCheckTest, OneMorphTrackWithKeysPasses)
{
    const std::string path = testing::TempDir() + "quillmoor-morph.3ds";
    ASSERT_TRUE(fixture3ds::WriteBoxModel(path));
    Bytes bytes = ReadFile(path);
    std::remove(path.c_str());
    AddToNode(bytes, MorphTrack());
    ChunkFault fault;
    EXPECT_TRUE(CheckChunks(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &fault))
        << fault.problem;
}

// A fan of `faces` triangles around point 0, each at its own slope so no two share a normal.
Bytes FanFile(const std::string& path, int faces, bool smoothed)
{
    Lib3dsFile* file = lib3ds_file_new();
    std::vector<float> points = {0, 0, 0};
    std::vector<fixture3ds::Face> fan;
    // The rim has faces + 1 points from angle 0 to a full turn, the last over the first in x and y
    // but 0.01 higher per step in z, so each face slopes differently and the fan never closes.
    for (int i = 0; i <= faces; ++i) {
        const float angle = 6.2831853f * float(i) / float(faces);
        points.insert(points.end(), {std::cos(angle), std::sin(angle), 0.01f * float(i)});
    }
    for (int i = 0; i < faces; ++i)
        fan.push_back({0, 1 + i, 2 + i});
    Lib3dsMesh* mesh = fixture3ds::AddMesh(file, "fan", points, {}, fan);
    for (Lib3dsDword i = 0; i < mesh->faces; ++i)
        mesh->faceL[i].smoothing = smoothed ? 1 : 0;
    EXPECT_TRUE(fixture3ds::SaveAndFree(file, path));
    return ReadFile(path);
}

// lib3ds gathers the normals around a point in an array of 128 on the stack; a fan of 1000 smoothed
// faces smashed it.
TEST(ChunkCheckTest, PointWithMoreSmoothedFacesThanLib3dsGathersIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = testing::TempDir() + "quillmoor-fan.3ds";
    struct Case {
        int faces;
        bool smoothed;
        bool sound;
    };
    // 128 smoothed faces around point 0 is the most that passes and 129 fails; 1000 unsmoothed
    // faces pass, since only smoothed faces count toward the limit.
    for (const Case& c : {Case{128, true, true}, Case{129, true, false}, Case{1000, false, true}}) {
        SCOPED_TRACE(std::to_string(c.faces) + (c.smoothed ? " smoothed" : " unsmoothed") + " faces");
        const Bytes bytes = FanFile(path, c.faces, c.smoothed);
        ChunkFault fault;
        EXPECT_EQ(CheckChunks(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &fault),
                  c.sound);
        if (!c.sound) {
            EXPECT_EQ(fault.id, 0x4120u);
            EXPECT_EQ(fault.problem, "point 0 has more than 128 smoothed faces around it");
        }
    }

    FanFile(path, 1000, true);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            C3DModel model;
            model.Load(path.c_str());
        },
        testing::ExitedWithCode(1),
        "point 0 has more than 128 smoothed faces around it.*\n"
        "Vardoplex: Error: Loading 3DS modelf .*quillmoor-fan.3ds failed.\n$");
    std::remove(path.c_str());
}

TEST(ChunkCheckTest, FileThatCannotBeOpenedIsNoStructuralFault)
{
    ChunkFault fault;
    // Preset so the check below proves CheckModelFile clears the problem when the file cannot be
    // opened, rather than leaving an old one.
    fault.problem = "stale";
    EXPECT_FALSE(CheckModelFile("/nonexistent/model.3ds", &fault));
    EXPECT_EQ(fault.problem, "");
}

}  // namespace
