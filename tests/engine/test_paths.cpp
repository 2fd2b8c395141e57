// Where the game looks for its content and its font.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Paths.h"
#include "tests/TempDir.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
// A prefix with bin/, and content where `layout` says: "installed" under
// share/tarnvale, "beside" next to the binary, "both" or "none".
void Lay(const fs::path& root, const std::string& layout) {
    fs::create_directories(root / "bin");
    if (layout == "installed" || layout == "both") fs::create_directories(root / "share/tarnvale/content");
    if (layout == "beside" || layout == "both") fs::create_directories(root / "bin/content");
}
}  // namespace

TEST(Paths, ContentIsFoundInstalledThenBesideTheBinaryAndTheEnvironmentWins) {
    struct Case {
        const char* layout;
        const char* env;
        const char* expect;  // relative to the root, or absolute
    } cases[] = {
        {"installed", "", "share/tarnvale/content"},
        {"beside", "", "bin/content"},
        {"both", "", "share/tarnvale/content"},
        {"none", "", "share/tarnvale/content"},  // named, so the first read says where it looked
        {"both", "/elsewhere/content", "/elsewhere/content"},
    };
    for (const Case& c : cases) {
        testutil::TempDir tmp("paths");
        Lay(tmp.path(), c.layout);
        const std::string found = FindContentDir(c.env, (tmp.path() / "bin/").string());
        const fs::path want = fs::path(c.expect).is_absolute() ? fs::path(c.expect) : tmp.path() / c.expect;
        EXPECT_EQ(found, want.lexically_normal().string()) << c.layout << " env=" << c.env;
    }
}

TEST(Paths, TheBuildTreeBinaryFindsTheSourcesContent) {
    // ctest runs the test binaries from the build folder, which links content/.
    EXPECT_TRUE(fs::exists(fs::path(ContentDir()) / "heroes.json")) << ContentDir();
    EXPECT_NE(ContentDir().back(), '/');
}

TEST(Paths, TheFontComesWithTheContentWhenItCarriesOneElseFromTheSystem) {
    testutil::TempDir tmp("font");
    const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    EXPECT_EQ(FindFontFile(tmp.str()), system);
    EXPECT_EQ(FindFontFile(""), system);
    fs::create_directories(tmp.path() / "fonts");
    std::ofstream(tmp.path() / "fonts/DejaVuSans-Bold.ttf") << "x";
    EXPECT_EQ(FindFontFile(tmp.str()), (tmp.path() / "fonts/DejaVuSans-Bold.ttf").string());
}
