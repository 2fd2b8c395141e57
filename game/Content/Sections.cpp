/*
 * Turns the JSON text of a section or of the theme list into checked structs, or into one error
 * message. ParseSectionLayout and ParseThemes parse the text, check the root's type and run their
 * reader under eng::GuardJson. The section reader takes colours first, then floor, walls, scenery,
 * crates and enemies, then start and exit, and last tests the placements against the floor it has
 * just read. The first failure ends the read through Reader::Fail, so a message names one problem
 * at a time. The output is filled in place and may be left half filled on failure, so callers
 * should use it only after true.
 */
#include "game/Content/Sections.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Json.h"

namespace Kovalt::Content {

using nlohmann::json;
using eng::Vec2;
using eng::Vec3;


// Counts the spawns whose threshold is reached. With thresholds 0, 3 and 3, level 2 gives 1 and
// level 3 gives 3. A spawn without "from_lv" has threshold 0 and so counts from level 0 on.
int SectionLayout::EnemiesAt(int enemyLv) const {
    int n = 0;
    for (const Spawn& s : enemies)
        if (s.fromLv <= enemyLv) ++n;
    return n;
}

// The floor is the union of its pieces, but the margin is measured inside one piece at a time. A
// point on the seam of two boxes that only touch fails for a margin above 0, though floor lies on
// both sides; the boxes must overlap by twice the margin to cover the seam. The y of these 2D
// points holds the section's z.
bool SectionLayout::OnFloor(Vec2 p, float margin) const {
    for (const Floor& f : floor) {
        const Vec2 d = p - f.at;
        // A margin larger than the radius or the half size makes the right side negative, so such
        // a piece never matches. A box 4 wide with margin 0.5 accepts x offsets up to 1.5.
        if (f.disc) {
            if (glm::length(d) <= f.radius - margin) return true;
        } else if (std::abs(d.x) <= f.size.x * 0.5f - margin && std::abs(d.y) <= f.size.y * 0.5f - margin) {
            return true;
        }
    }
    return false;
}

namespace {

// Carries the file name and the message target through the readers. It only views the name, so the
// caller's text must outlive the parse.
struct Reader {
    std::string_view file;
    std::string* error;
    // Returns false in every case, so a reader can report and leave in one statement. A null error
    // pointer drops the message but still fails the parse.
    bool Fail(const std::string& what) {
        if (error) *error = std::string(file) + ": " + what;
        return false;
    }
};

// Accepts an array of exactly n finite numbers from -1000 to 1000. Elements are stored as they
// pass, so after a failure the buffer may hold the first few and must not be used.
bool Numbers(const json& v, size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        const double d = v[i].get<double>();
        // The isfinite test is needed for NaN, which compares false against 1000 and would pass
        // the range test alone.
        if (!std::isfinite(d) || std::abs(d) > 1000) return false;
        out[i] = float(d);
    }
    return true;
}

// Writes the target only once all three channels have passed, so a refused colour leaves the old
// value. Alpha is not read from the file and is set to 1.
bool Colour(const json& v, eng::Color& out) {
    float c[3];
    if (!Numbers(v, 3, c)) return false;
    for (float x : c)
        if (x < 0 || x > 1) return false;
    out = {c[0], c[1], c[2], 1};
    return true;
}

// An explicit null counts as a missing key, so an optional field set to null keeps its default.
// The pointer leads into the parsed document and is valid only while that lives.
const json* Field(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// The error text in ReadScenery spells out the same list, so a new kind has to be added in both
// places.
const char* kSceneryKinds[] = {"pillar", "rock", "block", "tree", "stall"};

}  // namespace

namespace {

// The "floor" pieces: boxes and discs.
bool ReadFloor(const json& arr, Reader& r, SectionLayout& out) {
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& e = arr[i];
        const std::string entry = "\"floor\" entry " + std::to_string(i);
        SectionLayout::Floor f;
        float n[4];
        const json* box = e.is_object() ? Field(e, "box") : nullptr;
        const json* disc = e.is_object() ? Field(e, "disc") : nullptr;
        // A box that fails its checks falls through to the disc test, so an entry with a bad box
        // and a good disc is read as a disc. The sizes must be above 0. The disc reads its own
        // three values over whatever the box left in the buffer.
        if (box && Numbers(*box, 4, n) && n[2] > 0 && n[3] > 0) {
            f.at = {n[0], n[1]};
            f.size = {n[2], n[3]};
        } else if (disc && Numbers(*disc, 3, n) && n[2] > 0) {
            f.disc = true;
            f.at = {n[0], n[1]};
            f.radius = n[2];
        } else {
            return r.Fail(entry + ": must be {\"box\": [x, z, width, length]} or {\"disc\": [x, z, radius]}");
        }
        out.floor.push_back(f);
    }
    return true;
}

// The "walls": segments from one point to another, with a height.
bool ReadWalls(const json& arr, Reader& r, SectionLayout& out) {
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& e = arr[i];
        const std::string entry = "\"walls\" entry " + std::to_string(i);
        SectionLayout::Wall w;
        float a[2], b[2];
        if (!e.is_object() || !Field(e, "from") || !Numbers(*Field(e, "from"), 2, a) || !Field(e, "to") ||
            !Numbers(*Field(e, "to"), 2, b))
            return r.Fail(entry + ": needs \"from\" and \"to\" as [x, z]");
        w.from = {a[0], a[1]};
        w.to = {b[0], b[1]};
        // Also refuses a wall whose two ends coincide, which would have no direction.
        if (glm::length(w.to - w.from) < 0.5f) return r.Fail(entry + ": is shorter than half a unit");
        if (const json* h = Field(e, "height")) {
            if (!h->is_number() || h->get<double>() < 0.5 || h->get<double>() > 20)
                return r.Fail(entry + ": \"height\" must be a number from 0.5 to 20");
            w.height = h->get<float>();
        }
        out.walls.push_back(w);
    }
    return true;
}

// The "scenery" pieces: a kind of a short list, a spot, optional size, yaw
// and colour.
bool ReadScenery(const json& arr, Reader& r, SectionLayout& out) {
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& e = arr[i];
        const std::string entry = "\"scenery\" entry " + std::to_string(i);
        SectionLayout::Piece p;
        const json* kind = e.is_object() ? Field(e, "kind") : nullptr;
        // The type test comes first because get<std::string> throws on a value that is not a
        // string.
        if (!kind || !kind->is_string() ||
            std::find(std::begin(kSceneryKinds), std::end(kSceneryKinds), kind->get<std::string>()) ==
                std::end(kSceneryKinds))
            return r.Fail(entry + ": \"kind\" must be one of pillar, rock, block, tree, stall");
        p.kind = kind->get<std::string>();
        // Three slots because the buffer serves "at" first and then "size"; the spot is copied out
        // before it is overwritten.
        float a[3];
        if (!Field(e, "at") || !Numbers(*Field(e, "at"), 2, a)) return r.Fail(entry + ": \"at\" must be [x, z]");
        p.at = {a[0], a[1]};
        if (const json* s = Field(e, "size")) {
            if (!Numbers(*s, 3, a) || a[0] <= 0 || a[1] <= 0 || a[2] <= 0)
                return r.Fail(entry + ": \"size\" must be three positive numbers [w, h, d]");
            p.size = {a[0], a[1], a[2]};
        }
        if (const json* y = Field(e, "yaw")) {
            if (!y->is_number()) return r.Fail(entry + ": \"yaw\" must be a number of degrees");
            p.yaw = y->get<float>();
        }
        if (const json* c = Field(e, "color")) {
            if (!Colour(*c, p.color)) return r.Fail(entry + ": \"color\" must be [r, g, b] in 0..1");
            // Records that the file gave a colour, since a given colour could equal the default
            // grey.
            p.hasColor = true;
        }
        out.scenery.push_back(p);
    }
    return true;
}

// The "crates": 2 to 5 spots.
bool ReadCrates(const json& arr, Reader& r, SectionLayout& out) {
    if (arr.size() < 2 || arr.size() > 5) return r.Fail("\"crates\" must list 2 to 5 crate spots");
    for (size_t i = 0; i < arr.size(); ++i) {
        float a[2];
        if (!Numbers(arr[i], 2, a)) return r.Fail("\"crates\" entry " + std::to_string(i) + ": must be [x, z]");
        out.crates.push_back({a[0], a[1]});
    }
    return true;
}

// The "enemies": an enemy kind of fighters.json, a spot, the level it
// appears from.
bool ReadEnemies(const json& arr, Reader& r, const std::vector<std::string>& kinds, SectionLayout& out) {
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& e = arr[i];
        const std::string entry = "\"enemies\" entry " + std::to_string(i);
        SectionLayout::Spawn s;
        const json* kind = e.is_object() ? Field(e, "kind") : nullptr;
        // The match is exact and case-sensitive. With an empty kinds list no entry can pass, and
        // as a section needs at least one enemy, the whole parse fails.
        if (!kind || !kind->is_string() ||
            std::find(kinds.begin(), kinds.end(), kind->get<std::string>()) == kinds.end())
            return r.Fail(entry + ": \"kind\" must name an enemy kind of fighters.json");
        s.kind = kind->get<std::string>();
        float a[2];
        if (!Field(e, "at") || !Numbers(*Field(e, "at"), 2, a)) return r.Fail(entry + ": \"at\" must be [x, z]");
        s.at = {a[0], a[1]};
        if (const json* lv = Field(e, "from_lv")) {
            // A value written as 3.0 is a float to the JSON library and is refused. The upper
            // limit of 1000 keeps the cast to int below within range.
            if (!lv->is_number_integer() || lv->get<int64_t>() < 0 || lv->get<int64_t>() > 1000)
                return r.Fail(entry + ": \"from_lv\" must be a whole number 0 or more");
            s.fromLv = int(lv->get<int64_t>());
        }
        out.enemies.push_back(s);
    }
    return true;
}

// Where things stand: the start in the landing area, the exit on the far
// edge, crates and enemies on the floor.
bool CheckPlacement(Reader& r, const SectionLayout& out) {
    // The limit is inclusive: a start at (3, -11) is exactly 5 from (0, -15) and passes. Walls and
    // scenery are not tested here, so they may stand off the floor.
    if (glm::length(out.start - kLandingPoint) > kStartAreaRadius)
        return r.Fail("\"start\" must stand within " + std::to_string(int(kStartAreaRadius)) +
                      " units of (0, -15), where the jump pad's flight lands");
    if (!out.OnFloor(out.start, 0.5f)) return r.Fail("\"start\" is not on the floor");
    // A single piece must hold the landing point with 1.5 to spare on all sides, so a box centred
    // there needs at least 3 by 3.
    if (!out.OnFloor(kLandingPoint, 1.5f))
        return r.Fail("the landing area around (0, -15) is not on the floor");
    // Two probes on x 0 bracket the edge: half a unit back must be floor, one unit ahead must not.
    // For a box 40 long centred on z 0 the edge is at 20, and exits above 19 and up to 20.5 pass.
    if (!out.OnFloor({0, out.exit - 0.5f}, 0)) return r.Fail("\"exit\" must lie on the floor's far edge");
    if (out.OnFloor({0, out.exit + 1.0f}, 0)) return r.Fail("\"exit\" must lie on the floor's far edge, not inside it");
    // Each entry read adds exactly one element, so the index here is also the entry's index in the
    // file.
    for (size_t i = 0; i < out.crates.size(); ++i)
        if (!out.OnFloor(out.crates[i], 0.5f)) return r.Fail("\"crates\" entry " + std::to_string(i) + ": not on the floor");
    for (size_t i = 0; i < out.enemies.size(); ++i)
        if (!out.OnFloor(out.enemies[i].at, 0.5f))
            return r.Fail("\"enemies\" entry " + std::to_string(i) + ": not on the floor");
    return true;
}

bool ReadSectionLayout(const json& doc, Reader& r, const std::vector<std::string>& kinds, SectionLayout& out) {
    // Clears everything from an earlier read, "name" and "boss" included. The file's keys set
    // neither, so the caller has to fill them after parsing.
    out = SectionLayout{};

    if (const json* v = Field(doc, "floor_color"); v && !Colour(*v, out.floorColor))
        return r.Fail("\"floor_color\" must be [r, g, b] in 0..1");
    if (const json* v = Field(doc, "wall_color"); v && !Colour(*v, out.wallColor))
        return r.Fail("\"wall_color\" must be [r, g, b] in 0..1");

    // Looks up a list and tells whether it is acceptable. A missing optional list gives true with
    // arr null, which is why the optional readers below test arr first; a key of another type
    // gives false.
    auto list = [&](const char* key, bool required, const json*& arr) {
        arr = Field(doc, key);
        if (!arr) return !required;
        return arr->is_array();
    };
    const json* arr = nullptr;

    // For a required list, true from the lookup means arr is not null, so the empty test after it
    // can dereference it.
    if (!list("floor", true, arr) || arr->empty()) return r.Fail("\"floor\" must be a non-empty array");
    if (!ReadFloor(*arr, r, out)) return false;
    if (!list("walls", false, arr)) return r.Fail("\"walls\" must be an array");
    if (arr && !ReadWalls(*arr, r, out)) return false;
    if (!list("scenery", false, arr)) return r.Fail("\"scenery\" must be an array");
    if (arr && !ReadScenery(*arr, r, out)) return false;
    if (!list("crates", true, arr)) return r.Fail("\"crates\" must be an array of [x, z]");
    if (!ReadCrates(*arr, r, out)) return false;
    if (!list("enemies", true, arr) || arr->empty()) return r.Fail("\"enemies\" must be a non-empty array");
    if (!ReadEnemies(*arr, r, kinds, out)) return false;

    float a[2];
    // Required even though the layout has a default start.
    if (!Field(doc, "start") || !Numbers(*Field(doc, "start"), 2, a)) return r.Fail("\"start\" must be [x, z]");
    out.start = {a[0], a[1]};
    const json* exit = Field(doc, "exit");
    if (!exit || !exit->is_number()) return r.Fail("\"exit\" must be the local z where the connection leaves");
    out.exit = exit->get<float>();

    // Has to come last, as it needs the floor, start, exit, crates and enemies all read.
    return CheckPlacement(r, out);
}

// Declared ahead because ParseThemes calls it before its body; both unnamed namespaces in one
// source file are the same one, so the two match.
bool ReadThemes(const json& doc, Reader& r, std::vector<AssetManager::ThemeMap>& out);

}  // namespace

bool ParseSectionLayout(std::string_view text, std::string_view file, const std::vector<std::string>& kinds,
                        SectionLayout& out, std::string* error) {
    Reader r{file, error};
    json doc;
    std::string why;
    if (!eng::ParseJson(text, doc, &why)) return r.Fail(why);
    if (!doc.is_object()) return r.Fail("not a JSON object");
    // Tells the reader's own refusal from a failure reported by GuardJson. The comma expression
    // sets the flag and yields false; without it, the second Fail would replace the precise
    // message with the text in why.
    bool failed = false;
    if (!eng::GuardJson([&] { return ReadSectionLayout(doc, r, kinds, out) || (failed = true, false); }, &why))
        return failed ? false : r.Fail(why);
    return true;
}

bool ParseThemes(std::string_view text, std::string_view file, std::vector<AssetManager::ThemeMap>& out,
                 std::string* error) {
    Reader r{file, error};
    json doc;
    std::string why;
    if (!eng::ParseJson(text, doc, &why)) return r.Fail(why);
    if (!doc.is_array()) return r.Fail("not a JSON array of themes");
    // Same use of the flag as in ParseSectionLayout: a message already written by ReadThemes is
    // kept.
    bool failed = false;
    if (!eng::GuardJson([&] { return ReadThemes(doc, r, out) || (failed = true, false); }, &why))
        return failed ? false : r.Fail(why);
    return true;
}

namespace {

bool ReadThemes(const json& doc, Reader& r, std::vector<AssetManager::ThemeMap>& out) {
    // Tested before the clear, so a list that is too short leaves the caller's themes as they
    // were. A bad entry later on leaves the themes read before it.
    if (doc.size() < 5) return r.Fail("lists " + std::to_string(doc.size()) + " themes; a level cycle needs 5");
    out.clear();
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        const std::string entry = "entry " + std::to_string(i);
        if (!e.is_object()) return r.Fail(entry + ": not a JSON object");
        AssetManager::ThemeMap t;
        const json* name = Field(e, "name");
        if (!name || !name->is_string()) return r.Fail(entry + ": \"name\" must be a string");
        t.name = name->get<std::string>();
        // Each row ties a key to a field of this turn's t, so the table must be built inside the
        // loop. A new required colour needs only a new row.
        struct {
            const char* key;
            eng::Color* c;
        } colours[] = {{"sky_top", &t.skyTop},         {"sky_horizon", &t.skyHorizon},   {"sky_bottom", &t.skyBottom},
                       {"fog", &t.fogColor},           {"floor_tint", &t.floorTint},     {"light", &t.lightColor},
                       {"ambient_sky", &t.ambientSky}, {"ambient_ground", &t.ambientGround}};
        for (auto& c : colours) {
            const json* v = Field(e, c.key);
            if (!v || !Colour(*v, *c.c))
                return r.Fail(entry + " (" + t.name + "): \"" + c.key + "\" must be [r, g, b] in 0..1");
        }
        // The bounds are inclusive. The message prints them cut to int, so they should stay whole
        // numbers.
        struct {
            const char* key;
            float* f;
            float lo, hi;
        } numbers[] = {{"fog_start", &t.fogStart, 0, 1000}, {"fog_end", &t.fogEnd, 1, 2000},
                       {"light_intensity", &t.lightIntensity, 0, 4}};
        for (auto& n : numbers) {
            const json* v = Field(e, n.key);
            if (!v || !v->is_number() || v->get<double>() < n.lo || v->get<double>() > n.hi)
                return r.Fail(entry + " (" + t.name + "): \"" + n.key + "\" must be a number from " +
                              std::to_string(int(n.lo)) + " to " + std::to_string(int(n.hi)));
            *n.f = v->get<float>();
        }
        // The two ranges overlap, so a start of 500 with an end of 100 passes both and is caught
        // only here. Equal values are refused too.
        if (t.fogEnd <= t.fogStart) return r.Fail(entry + " (" + t.name + "): \"fog_end\" must lie past \"fog_start\"");
        float a[3];
        const json* sun = Field(e, "light_angles");
        if (!sun || !Numbers(*sun, 3, a)) return r.Fail(entry + " (" + t.name + "): \"light_angles\" must be [x, y, z]");
        t.lightAngles = {a[0], a[1], a[2]};
        out.push_back(t);
    }
    return true;
}

}  // namespace

}  // namespace Kovalt::Content
