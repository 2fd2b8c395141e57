// Writes the game's icon as the PNGs of the hicolor icon theme:
//   gen_icon OUTDIR   ->  OUTDIR/<n>x<n>/apps/com.kovalt.tarnvale.png for each size
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Icon.h"
#include "engine/platform/Window.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_icon OUTDIR\n");
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string n = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / (n + "x" + n) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string err;
        if (!eng::WritePng((dir / "com.kovalt.tarnvale.png").string(), tv::DrawIcon(size), size, size, &err)) {
            std::fprintf(stderr, "gen_icon: %s\n", err.c_str());
            return 1;
        }
    }
    return 0;
}
