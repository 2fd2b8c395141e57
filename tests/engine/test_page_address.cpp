// The web page's address as the command line: its parameters become options
// and go through the same checks as typed ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

struct FromAddress {
    bool ok = false;
    std::string error;             // QueryArguments' message
    std::vector<std::string> args;  // after "tarnvale"
    int code = 0;                  // ParseCommandLine's, when the address was taken
    std::string err;               // what ParseCommandLine printed
    tv::RunOptions opt;
};

FromAddress Open(const std::string& query) {
    FromAddress r;
    std::vector<std::string> words{"tarnvale"};
    r.ok = tv::QueryArguments(query, words, &r.error);
    r.args.assign(words.begin() + 1, words.end());
    if (!r.ok) return r;
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    r.code = tv::ParseCommandLine(int(argv.size()), argv.data(), r.opt);
    testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

}  // namespace

TEST(PageAddress, ParametersBecomeTheOptions) {
    FromAddress r = Open("?autoplay=1&levels=3&seed=7&ads=instant");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.args, (std::vector<std::string>{"--autoplay", "--levels", "3", "--seed", "7", "--ads", "instant"}));
    EXPECT_EQ(r.code, -1) << r.err;
    EXPECT_TRUE(r.opt.autoplay);
    EXPECT_EQ(r.opt.levels, 3);
    EXPECT_EQ(r.opt.seed, 7u);
    EXPECT_TRUE(r.opt.seedGiven);
    EXPECT_EQ(r.opt.ads, "instant");

    // Switches: nothing or a yes turns one on, a no leaves it off; escapes and
    // empty pieces are what an address bar makes of a typed address.
    r = Open("fps&uncapped=true&autoplay=0&&ui-demo=m%61in&");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.args, (std::vector<std::string>{"--fps", "--uncapped", "--ui-demo", "main"}));
    EXPECT_EQ(r.code, -1) << r.err;
    EXPECT_FALSE(r.opt.autoplay);

    r = Open("");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.args.empty());
    EXPECT_EQ(r.code, -1);
}

TEST(PageAddress, ABadParameterSaysWhich) {
    struct Case {
        const char* query;
        const char* message;
    };
    // Refused before the options are parsed.
    const Case refused[] = {
        {"?levels=2&bogus=1", "'bogus' is not an option of the game"},
        {"?-levels=2", "'-levels' is not an option"},
        {"?autoplay=maybe", "'autoplay' is a switch: give it 1 or 0, not 'maybe'"},
        {"?levels", "'levels' needs a value: levels=..."},
        {"?seed=%7", "broken %-escape"},
        {"?seed=%zz1", "broken %-escape"},
        {"?headless=1", "'headless' is not available in the browser"},
        {"?data-dir=x", "'data-dir' is not available in the browser"},
        {"?report=r.jsonl", "'report' is not available in the browser"},
        {"?screenshot=a.png&frames=3", "'screenshot' is not available in the browser"},
        {"?replay=a.tape", "'replay' is not available in the browser"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.query);
        FromAddress r = Open(c.query);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
    // Taken, then stopped by the command line's own checks.
    const Case checked[] = {
        {"?levels=abc", "--levels: 'abc' is not a whole number from 1 to 1000000"},
        {"?seed=-1", "--seed: '-1' is not a whole number"},
        {"?ads=sometimes", "--ads: 'sometimes' is not one of instant, never or simulated"},
        {"?autoplay=1&arena=1", "excludes"},
    };
    for (const Case& c : checked) {
        SCOPED_TRACE(c.query);
        FromAddress r = Open(c.query);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}
