// The one checked reader every file of the game goes through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/File.h"
#include "engine/render/Font.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

TEST(File, WhatCannotBeReadIsAnErrorNamingThePath) {
    testutil::TempDir dir("file");
    const std::string file = dir / "a.json", folder = dir / "folder", fifo = dir / "pipe";
    // The temporary stream closes at the end of this statement, so all ten bytes are on disk
    // before the first read.
    std::ofstream(file) << "0123456789";
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        // The limit is inclusive: the ten-byte file is read whole at 10 and refused at 9.
        uint64_t limit;
        std::string expected;  // the error, or the text read
        bool read;
    } cases[] = {
        {file, eng::kMaxReadBytes, "0123456789", true},
        {file, 10, "0123456789", true},
        {file, 9, file + ": is too large (10 bytes; at most 9)", false},
        {dir / "missing.json", eng::kMaxReadBytes, dir / "missing.json" + ": cannot be read (No such file or directory)",
         false},
        {folder, eng::kMaxReadBytes, folder + ": is a folder, not a file", false},
        {"/dev/zero", eng::kMaxReadBytes, "/dev/zero: is not a regular file", false},
        {fifo, eng::kMaxReadBytes, fifo + ": is not a regular file", false},  // no writer: never waits for one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Set afresh for each case, so a failed read that cleared or partly filled the output
        // would show.
        std::string text = "untouched", error;
        EXPECT_EQ(eng::ReadFile(c.path, text, &error, c.limit), c.read);
        // One column serves both outcomes, so a failing row must match the whole message, path
        // included.
        EXPECT_EQ(c.read ? text : error, c.expected);
        if (!c.read) {
            EXPECT_EQ(text, "untouched");
        }
    }
}

TEST(File, AFolderInPlaceOfTheFontIsAnError) {
    testutil::TempDir dir("font");
    std::string error;
    EXPECT_EQ(eng::Font::Load(dir.str(), 32, &error), nullptr);
    // The same wording as the folder row above: the font loader hands on the reader's message
    // without adding its own.
    EXPECT_EQ(error, dir.str() + ": is a folder, not a file");
}
