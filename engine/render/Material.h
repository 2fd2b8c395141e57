#pragma once
// Material: a shader kind plus named properties (colours, floats, textures),
// set and read by name or by the id StringToHash(name) gives.
//
// Properties each shader kind reads:
//   Lit        "_Color" (alias "color"), "_EmissionColor", "_Opacity" (a dither
//              fade for opaque objects, 1 = solid), "main_texture"
//   Unlit      "_Color", "main_texture"
//   Fresnel    afterimage ghosts: "main_texture", "color_fresnel_emission" (rim
//              colour), "alpha" (overall opacity); always transparent
//   Sky        "_TopColor", "_HorizonColor", "_BottomColor" (a vertical gradient)
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/MathUtil.h"
#include "engine/render/Texture.h"

namespace eng {

enum class ShaderKind { Lit, Unlit, Fresnel, Sky };
enum class RenderQueue { Opaque, Transparent };

namespace prop {
inline constexpr int32_t Color = StringToHash("_Color");
inline constexpr int32_t ColorAlias = StringToHash("color");
inline constexpr int32_t EmissionColor = StringToHash("_EmissionColor");
inline constexpr int32_t Opacity = StringToHash("_Opacity");
inline constexpr int32_t MainTexture = StringToHash("main_texture");
inline constexpr int32_t FresnelColor = StringToHash("color_fresnel_emission");
inline constexpr int32_t Alpha = StringToHash("alpha");
inline constexpr int32_t TopColor = StringToHash("_TopColor");
inline constexpr int32_t HorizonColor = StringToHash("_HorizonColor");
inline constexpr int32_t BottomColor = StringToHash("_BottomColor");
}  // namespace prop

class Material {
public:
    explicit Material(ShaderKind shader = ShaderKind::Lit);
    // A lit material of one colour.
    static std::shared_ptr<Material> Lit(const Color& color);
    static std::shared_ptr<Material> Unlit(const Color& color);
    // An afterimage material: rim colour and starting opacity.
    static std::shared_ptr<Material> Fresnel(const Color& rim, float alpha);
    static std::shared_ptr<Material> Sky(const Color& top, const Color& horizon, const Color& bottom);
    // A copy with the same shader, queue and property values.
    std::shared_ptr<Material> Clone() const;

    ShaderKind shader() const { return shader_; }
    RenderQueue renderQueue = RenderQueue::Opaque;

    // True when the shader reads the property or it was set on this material.
    bool HasProperty(int32_t id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(StringToHash(name)); }

    void SetColor(int32_t id, const Color& c);
    void SetFloat(int32_t id, float v);
    void SetTexture(int32_t id, std::shared_ptr<Texture> t);
    // Missing properties read as the shader's default (white, black emission,
    // opacity 1, alpha 1, no texture).
    Color GetColor(int32_t id) const;
    float GetFloat(int32_t id) const;
    const std::shared_ptr<Texture>& GetTexture(int32_t id) const;

    void SetColor(std::string_view name, const Color& c) { SetColor(StringToHash(name), c); }
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { SetTexture(StringToHash(name), std::move(t)); }
    Color GetColor(std::string_view name) const { return GetColor(StringToHash(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    const std::shared_ptr<Texture>& GetTexture(std::string_view name) const { return GetTexture(StringToHash(name)); }

    // Shorthands for the main colour and texture.
    Color color() const { return GetColor(prop::Color); }
    void SetColor(const Color& c) { SetColor(prop::Color, c); }
    const std::shared_ptr<Texture>& mainTexture() const { return GetTexture(prop::MainTexture); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture(prop::MainTexture, std::move(t)); }

private:
    struct Property {
        int32_t id;
        Vec4 value;
        std::shared_ptr<Texture> texture;
        bool isTexture;
    };
    static int32_t Canonical(int32_t id) { return id == prop::ColorAlias ? prop::Color : id; }
    Property* Find(int32_t id);
    const Property* Find(int32_t id) const;
    Property& Slot(int32_t id);

    ShaderKind shader_;
    std::vector<Property> props_;
};

}  // namespace eng
