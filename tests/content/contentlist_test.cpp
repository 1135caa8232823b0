// The content list (cmake/content.cmake, read through app/contentnames.h) against the files the generator
// wrote: the build tracks exactly the textures the models are painted with.
#include "content/contentfiles.h"

#include <set>

using namespace content;

TEST(ContentListTest, ListedTexturesAreThoseTheModelsUse)
{
    std::set<std::string> used;
    for (const std::string& name : AllModelNames()) {
        File3ds file = Load3ds(name);
        ASSERT_TRUE(file) << name;
        for (Lib3dsMaterial* material = file->materials; material; material = material->next)
            used.insert(material->texture1_map.name);
    }
    std::set<std::string> listed;
    for (const char* texture : scenefacts::kTextureNames)
        listed.insert(std::string(texture) + ".png");
    EXPECT_EQ(used, listed);
}
