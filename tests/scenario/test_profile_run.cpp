// The profile across real runs of the game binary, headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"

namespace fs = std::filesystem;

namespace {
// Fixture that keeps one scratch directory per test: the game's store lives in its `data` folder,
// and tests that need altered content build a `content` folder beside it. Each run is a separate
// process, so state passes between runs only through those files, which Write fills before a run
// and Read inspects after it.
struct RunTest : ::testing::Test {
    fs::path dir;
    std::string bin;
    void SetUp() override {
        const char* b = std::getenv("TV_TEST_BIN");
        if (!b) GTEST_SKIP() << "TV_TEST_BIN is not set (run through ctest)";
        bin = b;
        // Test name plus process id keeps tests running in parallel out of each other's stores.
        dir = fs::temp_directory_path() /
              ("tv_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when `dir` is still empty.
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Runs the game headless for 2 simulated seconds; returns the exit code, stderr in *err.
    int Run(std::string* err = nullptr, const std::string& env = "") {
        fs::path log = dir / "stderr.txt";
        // `env` comes first so the shell applies it as a variable assignment for this one command.
        // `2>` truncates the log, so `err` holds the latest run alone.
        std::string cmd = env + " '" + bin + "' --headless --max-seconds 2 --data-dir '" + (dir / "data").string() +
                          "' 2>'" + log.string() + "'";
        int rc = std::system(cmd.c_str());
        if (err) {
            std::ifstream in(log);
            std::stringstream s;
            s << in.rdbuf();
            *err = s.str();
        }
        // A shell that did not exit normally gives -1, which matches neither the 0 nor the 1 the
        // tests expect.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string Read(const char* key) {
        eng::Prefs p;
        EXPECT_TRUE(p.Open((dir / "data").string()));
        return p.GetString(key, "<absent>");
    }
    // A failed ASSERT here returns from Write alone; the calling test carries on.
    void Write(const char* key, const std::string& value) {
        eng::Prefs p;
        ASSERT_TRUE(p.Open((dir / "data").string()));
        ASSERT_TRUE(p.SetString(key, value));
    }
};
}  // namespace

TEST_F(RunTest, ProfileIsReadBackUnchangedByTheNextRun) {
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Read("USERDATA"), "<absent>") << "a new profile is not written before its first change";
    // Compared as text at the end, so even a rewrite with other spacing or key order fails the
    // test.
    const std::string profile =
        R"({"coin":900,"video":1,"currentLevel":4,"currentCharacterId":1,"unlockedCharacterIds":[0,1],)"
        R"("attackLv":2,"healthLv":1,"goldLv":0,"currentDaily":3,"dailyClaimed":false})";
    Write("USERDATA", profile);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Read("USERDATA"), profile);
    EXPECT_EQ(Read("USERDATA_BACKUP"), "<absent>");
}

TEST_F(RunTest, TruncatedProfileStartsAgainAndIsKept) {
    Write("USERDATA", R"({"coin":)");
    std::string err;
    ASSERT_EQ(Run(&err), 0);
    EXPECT_EQ(Read("USERDATA_BACKUP"), R"({"coin":)");
    EXPECT_NE(err.find("USERDATA_BACKUP"), std::string::npos) << err;
}

TEST_F(RunTest, AStoredProfileNeverStopsTheGame) {
    // 2147483647 is the largest 32-bit int, so adding one level to it would overflow.
    const char* cases[] = {
        R"({"coin":1e309})",                       // a number no double holds: a fresh profile
        R"({"coin":900,"dailyClaimed":1})",        // one bad field: the rest is kept
        R"({"coin":-5,"attackLv":2147483647})",    // out of bounds: corrected
        R"({"currentCharacterId":99,"coin":70})",  // no such hero
    };
    for (const char* stored : cases) {
        SCOPED_TRACE(stored);
        // SetUp runs once for the whole loop; without this wipe, the backup left by one case would
        // still be there in the next.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        Write("USERDATA", stored);
        std::string err;
        ASSERT_EQ(Run(&err), 0) << err;
        EXPECT_EQ(Read("USERDATA_BACKUP"), stored) << "the old text is kept";
        EXPECT_NE(err.find("profile: "), std::string::npos) << "and the player is told: " << err;
    }
}

TEST_F(RunTest, BrokenCatalogueStopsTheGameNamingFileAndEntry) {
    fs::create_directories(dir / "content");
    for (const char* f : {"heroes.json", "levels.json", "sections.json"})
        fs::copy_file(fs::path(eng::ContentDir()) / f, dir / "content" / f);
    // Replaces the copied file; the temporary stream closes at the end of the statement, so the
    // text is on disk before the game starts. Entry 0 has no price, yet the error must name entry
    // 1, whose price is a string.
    std::ofstream(dir / "content" / "heroes.json") << R"([{"id":0,"name":"Rook"},{"id":1,"price":"cheap"}])";
    std::string err;
    EXPECT_EQ(Run(&err, "TARNVALE_CONTENT='" + (dir / "content").string() + "'"), 1);
    EXPECT_NE(err.find("heroes.json: entry 1 (id 1): \"price\" must be an integer"), std::string::npos) << err;
}

TEST_F(RunTest, BrokenActionOrEffectFileStopsTheGameNamingIt) {
    struct Case {
        const char* file;  // under content/
        const char* text;
        const char* message;
    };
    // Messages stop where the game's own wording ends: the first text is 36 bytes long, so the
    // parser fails at byte 37, the end of input, and its explanation after the colon is left
    // unchecked.
    const Case cases[] = {
        {"actions/attacks.json", R"([{"id": "x", "type": "AttackState", )", "actions/attacks.json: not valid JSON (byte 37: "},
        {"actions/common.json", R"([{"id": "x"}])", "actions/common.json: entry 0 (id \"x\"): \"type\" must be a string"},
        {"effects/combat.json", R"({"effects": [{"name": "hit", "emitters": [{"maxParticles": -5}]}]})",
         "effects/combat.json: entry 0 (\"hit\"), emitter 0: 'maxParticles' must be a number within 1 .. 100000"},
        {"sections/ring_wall.json", R"({"floor": [{"box": [0, 0, 10, 10]}], "crates": [[0, 0]]})",
         "sections/ring_wall.json: \"crates\" must list 2 to 5 crate spots"},
        {"themes.json", R"([{"name": "dusk"}])", "themes.json: lists 1 themes; a level cycle needs 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path content = dir / "content";
        // A file broken by the previous case could be reported first, and the recursive copy fails
        // on files that already exist.
        fs::remove_all(content);
        fs::copy(eng::ContentDir(), content, fs::copy_options::recursive);
        std::ofstream(content / c.file, std::ios::trunc) << c.text;
        std::string err;
        EXPECT_EQ(Run(&err, "TARNVALE_CONTENT='" + content.string() + "'"), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}
