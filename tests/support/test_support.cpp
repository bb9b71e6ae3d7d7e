// Test program entry: takes --fixtures= and --scratch= before GoogleTest sees
// the command line.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/file_stream.h"
#include "platform/files.h"

namespace {

std::string g_fixtures;
std::string g_scratch;

// A host path as the program's own file calls take it. Under Wine the Unix
// root is drive Z:.
std::string ToProgramPath(const std::string& hostPath) {
#ifdef _WIN32
    if (!hostPath.empty() && hostPath[0] == '/') return "Z:" + FromHostPath(hostPath);
#endif
    return FromHostPath(hostPath);
}

}  // namespace

std::string FixturePath(const std::string& name) { return g_fixtures + "\\" + name; }

bool HaveFixture(const std::string& name) { return FileExists(FixturePath(name)); }

std::string ScratchDir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = g_scratch;
    if (info) dir += std::string("\\") + info->test_suite_name() + "." + info->name();
    dir += "\\" + name;
    for (char& c : dir)
        if (c == '/') c = '_';
    ForceDirectories(dir);
    return dir;
}

Bytes ReadWholeFile(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    Bytes data(static_cast<size_t>(file.Size()));
    file.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
    return data;
}

void WriteWholeFile(const std::string& path, const Bytes& data) {
    TFileStream file(path, fmCreate);
    file.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--fixtures=", 11) == 0) g_fixtures = ToProgramPath(argv[i] + 11);
        else if (std::strncmp(argv[i], "--scratch=", 10) == 0) g_scratch = ToProgramPath(argv[i] + 10);
        else rest.push_back(argv[i]);
    }
    if (g_scratch.empty()) g_scratch = GetCurrentDir() + "\\scratch";
    int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);  // argv ends with a null pointer, as GoogleTest expects
    ::testing::InitGoogleTest(&count, rest.data());
    return RUN_ALL_TESTS();
}
