// The hub's one GLSL program: built once at start-up from "vertex.txt" and "fragment.txt", every step
// reported on standard output, and made current or released by the frame. Owns the program object.
#include "render/shader.h"

#include "app/chessscene.h"
#include "platform/inputfile.h"

#include <GL/glew.h>

namespace {
// The info log is fetched into a larger buffer than it may fill: at most this many characters,
// the terminating zero included, so a long log prints cut after 199 characters.
constexpr GLsizei kInfoLogFetch = 200;
constexpr int kInfoLogBuffer = 500;

// Compiles one shader and reports it: the success text, or its (cut) info log printed as it stands.
void CompileAndReport(GLuint shader, const char* success)
{
    GLint compileResults = 0;
    glCompileShader(shader);
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compileResults);
    if (compileResults == GL_TRUE) {
        std::printf("%s", success);
        return;
    }
    char infoLog[kInfoLogBuffer] = {};
    glGetShaderInfoLog(shader, kInfoLogFetch, nullptr, infoLog);
    std::printf("%s", infoLog);
}
}

char* ReadTextFile(FILE* file)
{
    long size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0)
        size = 0;
    // A file opened elsewhere may have grown past what a shader can be.
    if (static_cast<unsigned long>(size) > kInputFileLimit)
        size = static_cast<long>(kInputFileLimit);
    std::rewind(file);

    // Zero-filled and one byte longer, so the text ends with a zero even where text mode reads fewer bytes.
    char* src = new char[size + 1]();
    if (std::fread(src, 1, static_cast<size_t>(size), file) < static_cast<size_t>(size)) {
        // Fewer bytes where line ends were translated, or a read error: the text ends where reading did.
    }
    std::printf("%s\n", src);
    return src;
}

unsigned int LoadShaderFromFile(const char* path, unsigned int type)
{
    const GLuint shader = glCreateShader(type);
    std::string instead;
    FILE* file = OpenInputStream(path, kInputFileLimit, instead);
    if (!file) {
        if (!instead.empty())
            std::printf("%s.\n", instead.c_str());
        std::printf("Cannot open shader file \"%s\": the program is built without it.\n", path);
        return shader;
    }
    char* src = ReadTextFile(file);
    std::fclose(file);
    const GLchar* source = src;
    glShaderSource(shader, 1, &source, nullptr);
    delete[] src;
    return shader;
}

int CChessScene::SetupShaders()
{
    // Both files are read and echoed before either compiles.
    const GLuint vertexShader = LoadShaderFromFile("vertex.txt", GL_VERTEX_SHADER);
    const GLuint fragmentShader = LoadShaderFromFile("fragment.txt", GL_FRAGMENT_SHADER);
    CompileAndReport(vertexShader, "VertexShader...OK!\n");
    CompileAndReport(fragmentShader, "FragmentShader...OK!\n");

    shaderProgram = glCreateProgram();
    glAttachShader(shaderProgram, vertexShader);
    glAttachShader(shaderProgram, fragmentShader);
    glLinkProgram(shaderProgram);
    GLint compileResults = 0;
    glGetProgramiv(shaderProgram, GL_LINK_STATUS, &compileResults);
    std::printf(compileResults == GL_TRUE ? "Linking successful!\n" : "Linking did not succeed!\n");
    return 0;
}

int CChessScene::UseShader(unsigned int program)
{
    glUseProgram(program);
    return 0;
}

int CChessScene::StopShader()
{
    glUseProgram(0);
    return 0;
}
