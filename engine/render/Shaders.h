#pragma once
// The renderer's GLSL ES 3.00 programs; their sources are in Shaders.cpp.
namespace eng::shaders {

// Lit meshes, static and skinned, instanced, with shadows and fog.
extern const char* const kMeshVS;
extern const char* const kMeshFS;
// The shadow map's depth pass.
extern const char* const kDepthVS;
extern const char* const kDepthFS;
// The sky gradient behind the world.
extern const char* const kSkyVS;
extern const char* const kSkyFS;
// Soft round shadows under objects.
extern const char* const kBlobVS;
extern const char* const kBlobFS;
// Camera-facing boards: particles and trails.
extern const char* const kBoardVS;
extern const char* const kBoardFS;
// The 2D canvas: the UI and the text.
extern const char* const kUiVS;
extern const char* const kUiFS;

}  // namespace eng::shaders
