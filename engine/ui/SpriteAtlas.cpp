/*
 * Reads an image and its JSON index into one texture and a table of named sprites, then answers
 * lookups by name or by rich-text index. Load validates as it builds, and a failure returns null
 * and drops the half-built atlas. Sprites hold a raw pointer to the texture, and the inline list
 * points into the sprite table, so pointers handed out last as long as the atlas that owns them.
 * WithInline copies the table but shares the texture.
 */
#include "engine/core/Json.h"
#include "engine/ui/SpriteAtlas.h"

#include <stb/stb_image.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/GpuResources.h"

namespace eng {

std::unique_ptr<SpriteAtlas> SpriteAtlas::Load(const std::string& png, const std::string& jsonPath,
                                               std::string* error, bool withPixels) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return std::unique_ptr<SpriteAtlas>();
    };
    // Decoded once, straight into the texture's RGBA rows; without pixels
    // only the image's header is read, for its size.
    int w = 0, h = 0, n = 0;
    std::vector<uint8_t> rgba;
    if (withPixels) {
        // The final 4 forces four channels whatever the file holds, which is what makes the w * h
        // * 4 byte count below right; n receives the file's own count.
        unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
        if (!px) return fail(png + ": cannot read the image (" + std::string(stbi_failure_reason()) + ")");
        rgba.assign(px, px + size_t(w) * size_t(h) * 4);
        stbi_image_free(px);
    } else if (!stbi_info(png.c_str(), &w, &h, &n)) {
        return fail(png + ": cannot read the image (" + std::string(stbi_failure_reason()) + ")");
    }
    auto atlas = std::make_unique<SpriteAtlas>();
    atlas->texture_ = std::make_shared<Texture>(w, h, std::move(rgba));
    atlas->texture_->filterLinear = true;

    nlohmann::json j;
    std::string why;
    if (!ReadJsonFile(jsonPath, j, why)) return fail(why);
    if (!j.is_object()) return fail(jsonPath + ": not a JSON object");
    const auto& sprites = j.find("sprites");
    if (sprites == j.end() || !sprites->is_object()) return fail(jsonPath + ": no \"sprites\" object");
    // Accepts exactly four numbers within a million either way; out may be partly written when it
    // returns false.
    auto numbers = [](const nlohmann::json& a, float (&out)[4]) {
        if (!a.is_array() || a.size() != 4) return false;
        for (size_t i = 0; i < 4; ++i)
            if (!JsonFloat(a[i], out[i], -1e6f, 1e6f)) return false;
        return true;
    };
    for (auto it = sprites->begin(); it != sprites->end(); ++it) {
        float r[4];
        if (!it->is_object() || !it->contains("rect") || !numbers((*it)["rect"], r))
            return fail(jsonPath + ": sprite \"" + it.key() + "\" needs \"rect\": [x, y, w, h]");
        const float x = r[0], y = r[1], rw = r[2], rh = r[3];
        // Edges may touch the image border but not cross it, which keeps the texture coordinates
        // below within 0 to 1.
        if (x < 0 || y < 0 || rw <= 0 || rh <= 0 || x + rw > w || y + rh > h)
            return fail(jsonPath + ": sprite \"" + it.key() + "\" lies outside the " + std::to_string(w) + "x" +
                        std::to_string(h) + " image");
        Sprite s;
        s.texture = atlas->texture_.get();
        // Example: x 128 and width 64 in an image 256 wide give u from 0.5 to 0.75.
        s.uv0 = Vec2(x / w, y / h);
        s.uv1 = Vec2((x + rw) / w, (y + rh) / h);
        s.size = Vec2(rw, rh);
        if (it->contains("border")) {
            float b[4];
            if (!numbers((*it)["border"], b))
                return fail(jsonPath + ": sprite \"" + it.key() + "\" has a malformed \"border\"");
            s.border = Vec4(b[0], b[1], b[2], b[3]);
        }
        atlas->sprites_[it.key()] = s;
    }
    // This has to follow the sprite loop, since names are resolved against the finished table. The
    // stored pointers stay good because an unordered_map does not move its elements when it
    // rehashes.
    if (j.contains("inline")) {
        if (!j["inline"].is_array()) return fail(jsonPath + ": \"inline\" must be a list of sprite names");
        for (const auto& name : j["inline"]) {
            // An entry that is not a string ends up null as well, and fails with the same message
            // as an unknown name.
            const Sprite* s = name.is_string() ? atlas->Find(name.get<std::string>()) : nullptr;
            if (!s) return fail(jsonPath + ": inline sprite " + name.dump() + " is not in the atlas");
            atlas->inline_.push_back(s);
        }
    }
    return atlas;
}

SpriteAtlas* SpriteAtlas::Default() {
    static std::unique_ptr<SpriteAtlas> atlas;
    // Set before loading, so a failed load is neither repeated nor logged again on later calls.
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string err;
        const std::string dir = ContentDir() + "/ui/";
        atlas = Load(dir + "atlas.png", dir + "atlas.json", &err, gpu::KeepPixels());
        if (!atlas) Log::Error("UI sprites unavailable: %s", err.c_str());
    }
    return atlas.get();
}

const Sprite* SpriteAtlas::Find(std::string_view name) const {
    auto it = sprites_.find(std::string(name));
    return it == sprites_.end() ? nullptr : &it->second;
}

std::unique_ptr<SpriteAtlas> SpriteAtlas::WithInline(std::initializer_list<std::string_view> names) const {
    auto out = std::make_unique<SpriteAtlas>();
    out->texture_ = texture_;
    out->sprites_ = sprites_;
    for (std::string_view n : names)
        if (const Sprite* s = out->Find(n)) out->inline_.push_back(s);
    return out;
}

// The index can come straight from a tag in the text, so one out of range yields null.
const Sprite* SpriteAtlas::Inline(int i) const {
    return i >= 0 && i < int(inline_.size()) ? inline_[size_t(i)] : nullptr;
}

}  // namespace eng
