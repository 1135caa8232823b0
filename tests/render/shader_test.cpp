// The shader program build on a real GL context: the exact console text for fixture shader files in a
// temporary working folder, sources reaching the compiler whole, and missing files.
#include "app/chessscene.h"
#include "render/shader.h"
#include "support/capture.h"
#include "support/glcontext.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The echo expected in the output is this text byte for byte, followed by one newline.
const std::string kVertex = "#version 120\n"
                            "void main() { gl_Position = ftransform(); }\n";
// alpha is used in gl_FragColor, so linking keeps it and it has a location.
const std::string kFragment = "#version 120\n"
                              "uniform float alpha;\n"
                              "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, alpha); }\n";
// One undeclared name long enough that the compiler's log runs past 199 characters.
const std::string kLongName(240, 'q');
// The 240-character undeclared name makes compilation fail with a log longer than 199 characters.
const std::string kFailingVertex = "#version 120\n"
                                   "void main() { gl_Position = " +
                                   kLongName + "; }\n";

// A temporary working folder for one test; the shader files are read relative to it.
class ShaderBuildTest : public ::testing::Test {
protected:
    // Every test writes vertex.txt and fragment.txt by relative name, and SetupShaders reads those
    // names from the working folder.
    void SetUp() override
    {
        EnsureGLContext();
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }

    // Returns everything SetupShaders prints, so tests can compare the whole console text.
    std::string Build()
    {
        return CaptureStdout([this] { scene.SetupShaders(); });
    }

    // The full info log of the program's attached shader of this type.
    std::string ShaderLog(GLenum type)
    {
        // Only two slots are queried, one for the vertex shader and one for the fragment shader.
        // If fewer are attached, the loop just sees fewer.
        GLuint shaders[2] = {};
        GLsizei count = 0;
        glGetAttachedShaders(scene.shaderProgram, 2, &count, shaders);
        for (GLsizei i = 0; i < count; ++i) {
            GLint shaderType = 0;
            glGetShaderiv(shaders[i], GL_SHADER_TYPE, &shaderType);
            if (static_cast<GLenum>(shaderType) != type)
                continue;
            GLint length = 0;
            glGetShaderiv(shaders[i], GL_INFO_LOG_LENGTH, &length);
            // The length counts the terminating NUL. Returning c_str() drops it, and a length of 0
            // gives "".
            std::string log(length, '\0');
            glGetShaderInfoLog(shaders[i], length, nullptr, log.data());
            return log.c_str();
        }
        return "";
    }

    // temp is declared before folder, which refers to temp.path, so temp is constructed first.
    const ScopedTempDir temp{"quillmoor-shaders"};
    const std::string& folder = temp.path;
    CChessScene scene;
};

}  // namespace

TEST_F(ShaderBuildTest, EchoesBothFilesThenReportsEachStep)
{
    WriteFile("vertex.txt", kVertex);
    WriteFile("fragment.txt", kFragment);
    // Each file is echoed with a newline, then one status line per step.
    EXPECT_EQ(Build(), kVertex + "\n" + kFragment + "\n" +
                           "VertexShader...OK!\nFragmentShader...OK!\nLinking successful!\n");
    GLint linked = 0;
    glGetProgramiv(scene.shaderProgram, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_NE(glGetUniformLocation(scene.shaderProgram, "alpha"), -1);
}

TEST_F(ShaderBuildTest, LongCompileLogIsCutAfter199CharactersAndTheBuildGoesOn)
{
    WriteFile("vertex.txt", kFailingVertex);
    WriteFile("fragment.txt", kFragment);
    const std::string out = Build();

    const std::string log = ShaderLog(GL_VERTEX_SHADER);
    ASSERT_GT(log.size(), 199u) << log;
    // The truncated log is followed directly by the fragment status with no newline, and no
    // "VertexShader...OK!" appears for the failed vertex shader.
    EXPECT_EQ(out, kFailingVertex + "\n" + kFragment + "\n" + log.substr(0, 199) +
                       "FragmentShader...OK!\nLinking did not succeed!\n");
    EXPECT_NE(scene.shaderProgram, 0u) << "the program is created and kept even when it does not link";
}

TEST_F(ShaderBuildTest, EmptyFileEchoesALoneNewline)
{
    WriteFile("vertex.txt", "");
    WriteFile("fragment.txt", kFragment);
    const std::string out = Build();
    // An empty file echoes just "\n". After that only the fragment status and the last line are
    // checked, since the compile error text depends on the driver.
    const std::string echoes = "\n" + kFragment + "\n";
    ASSERT_EQ(out.substr(0, echoes.size()), echoes) << out;
    const std::string status = out.substr(echoes.size());
    EXPECT_NE(status.find("FragmentShader...OK!\n"), std::string::npos) << status;
    // "Linking did not succeed!\n" is 25 characters.
    EXPECT_EQ(status.substr(status.size() - 25), "Linking did not succeed!\n") << status;
}

// Line ends are left to the compiler: the source it holds is the file, byte for byte.
TEST_F(ShaderBuildTest, CrlfAndMissingFinalNewlineReachTheCompilerWhole)
{
    const std::string sources[] = {
        "#version 120\r\nvoid main()\r\n{\r\n    gl_Position = ftransform();\r\n}\r\n",
        "#version 120\nvoid main() { gl_Position = ftransform(); }",
    };
    for (const std::string& text : sources) {
        WriteFile("vertex.txt", text);
        GLuint shader = 0;
        // The shader comes back from LoadShaderFromFile uncompiled, so it is compiled below.
        const std::string echo =
            CaptureStdout([&] { shader = LoadShaderFromFile("vertex.txt", GL_VERTEX_SHADER); });
        EXPECT_EQ(echo, text + "\n");

        GLint length = 0;
        glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
        // As with the log, the length counts the NUL that c_str() drops before the comparison.
        std::string source(length, '\0');
        glGetShaderSource(shader, length, nullptr, source.data());
        EXPECT_EQ(source.c_str(), text);

        GLint compiled = 0;
        glCompileShader(shader);
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, GL_TRUE);
    }
}

// A stream whose size cannot be told (a pipe) reads as empty text rather than as a buffer of no bytes.
TEST_F(ShaderBuildTest, StreamWithoutASizeReadsAsEmptyText)
{
    // A pipe cannot seek, so its size cannot be found. The expected result is an allocated empty
    // string and an echo of "\n".
    FILE* pipe = popen("printf 'void main() {}'", "r");
    ASSERT_NE(pipe, nullptr);
    char* text = nullptr;
    const std::string echo = CaptureStdout([&] { text = ReadTextFile(pipe); });
    pclose(pipe);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(echo, "\n");
    // The caller owns the buffer ReadTextFile returns and frees it with delete[].
    delete[] text;
}

TEST_F(ShaderBuildTest, MissingFileIsNamedAndTheBuildGoesOnWithoutIt)
{
    struct Case {
        const char* missing;
        const char* present;
        std::string text;
        const char* presentStatus;
    };
    const Case cases[] = {
        {"vertex.txt", "fragment.txt", kFragment, "FragmentShader...OK!\n"},
        {"fragment.txt", "vertex.txt", kVertex, "VertexShader...OK!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.missing) + " missing");
        // Removing an absent file just fails, so each case starts with its missing file gone.
        std::remove(c.missing);
        WriteFile(c.present, c.text);
        const std::string out = Build();
        const std::string line =
            std::string("Cannot open shader file \"") + c.missing + "\": the program is built without it.\n";
        // find is used rather than position, so only the presence of each line is checked, and the
        // final link failure is checked at the end.
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_NE(out.find(c.text + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.presentStatus), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.size() - 25), "Linking did not succeed!\n") << out;
        // Removes the present file so the next case, which expects this file to be missing, also
        // finds it gone.
        std::remove(c.present);
    }
}
