#pragma once
// SpriteAtlas: named sprites packed into one texture, read from a PNG and a
// JSON index written by tools/gen_atlas (content/ui/atlas.png, atlas.json).
//
// The index lists, per sprite, its pixel rectangle and the nine-slice border
// (left, top, right, bottom) that stays unscaled when the sprite is stretched:
//   {"size": [w, h], "sprites": {"coin": {"rect": [x, y, w, h], "border": [0,0,0,0]}, ...},
//    "inline": ["coin"]}
// "inline" names the sprites of rich text, by index: "<sprite=0>" is the first.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/render/Texture.h"

namespace eng {

struct Sprite {
    const Texture* texture = nullptr;
    Vec2 uv0{0}, uv1{1};  // top-left and bottom-right texture coordinates
    Vec2 size{0};         // pixels
    Vec4 border{0};       // left, top, right, bottom, in pixels
};

class SpriteAtlas {
public:
    // Null with a message naming the file and the fault. Without pixels the
    // image's size is read from its header and the texture keeps no pixels.
    static std::unique_ptr<SpriteAtlas> Load(const std::string& pngPath, const std::string& jsonPath,
                                             std::string* error, bool withPixels = true);
    // The game's atlas from the content folder, loaded on first use (with
    // pixels unless gpu::KeepPixels() says none are wanted); null (with one
    // logged error) when it is missing or broken.
    static SpriteAtlas* Default();

    // Null when there is no such sprite (callers keep the pointer).
    const Sprite* Find(std::string_view name) const;
    // A sprite of rich text by its index, or null.
    const Sprite* Inline(int index) const;
    // The same sprites and texture with another list of rich-text sprites
    // ("<sprite=0>" is the first name); names it does not have are skipped.
    std::unique_ptr<SpriteAtlas> WithInline(std::initializer_list<std::string_view> names) const;
    const Texture& texture() const { return *texture_; }
    size_t size() const { return sprites_.size(); }

private:
    std::shared_ptr<Texture> texture_;
    std::unordered_map<std::string, Sprite> sprites_;
    std::vector<const Sprite*> inline_;
};

}  // namespace eng
