/*
 * Stores shader properties as a short list searched by hashed id. Setters go through Slot, which
 * adds a missing entry; getters go through Find and leave the material unchanged, falling back to
 * DefaultValue or a null texture. Both paths map the alias "color" to "_Color" first, so the two
 * names share one entry.
 */
#include "engine/render/Material.h"

namespace eng {

namespace {
bool ShaderReads(ShaderKind k, int32_t id) {
    switch (k) {
        case ShaderKind::Lit:
            return id == prop::Color || id == prop::EmissionColor || id == prop::Opacity || id == prop::MainTexture;
        case ShaderKind::Unlit: return id == prop::Color || id == prop::MainTexture;
        case ShaderKind::Fresnel: return id == prop::MainTexture || id == prop::FresnelColor || id == prop::Alpha;
        case ShaderKind::Sky: return id == prop::TopColor || id == prop::HorizonColor || id == prop::BottomColor;
    }
    return false;
}

Vec4 DefaultValue(int32_t id) {
    if (id == prop::EmissionColor || id == prop::FresnelColor) return Vec4(0, 0, 0, 1);
    return Vec4(1);  // colours white, _Opacity and alpha 1
}

// GetTexture returns a reference, so its null result has to be an object that outlives the call.
const std::shared_ptr<Texture> kNoTexture;
}  // namespace

Material::Material(ShaderKind shader) : shader_(shader) {
    props_.reserve(6);
    if (shader == ShaderKind::Fresnel) renderQueue = RenderQueue::Transparent;
}

std::shared_ptr<Material> Material::Lit(const Color& color) {
    auto m = std::make_shared<Material>(ShaderKind::Lit);
    m->SetColor(color);
    return m;
}

std::shared_ptr<Material> Material::Unlit(const Color& color) {
    auto m = std::make_shared<Material>(ShaderKind::Unlit);
    m->SetColor(color);
    return m;
}

std::shared_ptr<Material> Material::Fresnel(const Color& rim, float alpha) {
    auto m = std::make_shared<Material>(ShaderKind::Fresnel);
    m->SetColor(prop::FresnelColor, rim);
    m->SetFloat(prop::Alpha, alpha);
    return m;
}

std::shared_ptr<Material> Material::Sky(const Color& top, const Color& horizon, const Color& bottom) {
    auto m = std::make_shared<Material>(ShaderKind::Sky);
    m->SetColor(prop::TopColor, top);
    m->SetColor(prop::HorizonColor, horizon);
    m->SetColor(prop::BottomColor, bottom);
    return m;
}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(shader_);
    // Copied after construction, because the constructor picks the queue from the shader kind and
    // renderQueue may have been changed since.
    m->renderQueue = renderQueue;
    // Textures are copied as pointers, so the clone draws with the same Texture objects; setting a
    // texture on one material leaves the other's alone.
    m->props_ = props_;
    return m;
}

Material::Property* Material::Find(int32_t id) {
    id = Canonical(id);
    for (Property& p : props_)
        if (p.id == id) return &p;
    return nullptr;
}

const Material::Property* Material::Find(int32_t id) const {
    id = Canonical(id);
    for (const Property& p : props_)
        if (p.id == id) return &p;
    return nullptr;
}

// The returned reference holds until a later call adds a property, since push_back may move the
// list. A new entry starts at its default, so GetColor on an id set just through SetTexture reads
// white for "main_texture".
Material::Property& Material::Slot(int32_t id) {
    if (Property* p = Find(id)) return *p;
    props_.push_back(Property{Canonical(id), DefaultValue(Canonical(id)), nullptr, false});
    return props_.back();
}

// An id the shader does not read still counts once it has been set: "alpha" on a Lit material is
// false until SetFloat stores it.
bool Material::HasProperty(int32_t id) const { return ShaderReads(shader_, Canonical(id)) || Find(id) != nullptr; }

void Material::SetColor(int32_t id, const Color& c) { Slot(id).value = c; }

// The number goes in x, where GetFloat looks; GetColor on the same id gives (v, 0, 0, 0).
void Material::SetFloat(int32_t id, float v) { Slot(id).value = Vec4(v, 0, 0, 0); }

void Material::SetTexture(int32_t id, std::shared_ptr<Texture> t) {
    Property& p = Slot(id);
    p.texture = std::move(t);
    p.isTexture = true;
}

Color Material::GetColor(int32_t id) const {
    const Property* p = Find(id);
    return p ? p->value : DefaultValue(Canonical(id));
}

float Material::GetFloat(int32_t id) const {
    const Property* p = Find(id);
    return p ? p->value.x : DefaultValue(Canonical(id)).x;
}

const std::shared_ptr<Texture>& Material::GetTexture(int32_t id) const {
    const Property* p = Find(id);
    // An id set only as a colour or float has isTexture false and reads as no texture.
    return p && p->isTexture ? p->texture : kNoTexture;
}

}  // namespace eng
