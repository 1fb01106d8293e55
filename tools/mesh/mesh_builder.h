#pragma once

// Builds model meshes from primitives: the model generator describes each model as parts
// (boxes, rounded boxes, cylinders, cones, spheres, tori, extruded outlines, quads), each with
// its own transform and texture mapping, and turns them into the vertex frames of a model file.
//
//     MeshBuilder mesh;
//     PartOptions part;                     // where, how turned, how textured
//     part.at = {0, 0.5f, 0};
//     mesh.Cylinder(part, 0.3f, 1.0f, 24);   // radius, height along y, segments
//     ModelSource model = mesh.Build(1);     // one frame
//
// Smooth parts share their vertices (equal position and normal), so the shadow volumes of round
// parts close; flat faces keep their own vertices for sharp normals. Coordinates are the model
// file's: left-handed, y up, the camera looking along +z, so the front of a part faces -z.

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/model_writer.h"

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// How a part's texture coordinates are made.
enum class UvMapping {
    kWorld,  // each face projected along its axis, coordinates times uvScale (tiling materials)
    kFit,    // each face (or the front cap) spans the whole texture once, or the uvRect
    kPoint,  // every vertex takes the one point uvRect[0], uvRect[1] (a colour of a palette)
};

struct PartOptions {
    Vec3 at;              // translation
    Vec3 rotation;        // degrees about x, then y, then z
    Vec3 scale{1, 1, 1};  // applied before the rotation
    UvMapping mapping = UvMapping::kWorld;
    float uvScale = 1.0f;
    float uvRect[4] = {0, 0, 1, 1};  // u0, v0, u1, v1 for kFit; the point for kPoint
    // Frames: texture cells (a strip of `cells` equal cells along u; frame f shows cell
    // (cellStep * f + cellOffset) mod cells) or a y scale growing from scaleY0 to scaleY1.
    int cells = 0;
    int cellStep = 1;
    int cellOffset = 0;
    float scaleY0 = 1.0f, scaleY1 = 1.0f;
    // Frames may also turn the part about a pivot, from no turn in the first frame to
    // swingDegrees (about x, then y, then z) in the last: petals that close, lids that open.
    Vec3 swingPivot;
    Vec3 swingDegrees;
    bool smooth = true;  // round surfaces get shared vertices and averaged normals
};

class MeshBuilder {
public:
    // A box of the full sizes, centred on the part's origin.
    void Box(const PartOptions& part, Vec3 size);
    // The same with edges and corners rounded by radius (smooth).
    void RoundedBox(const PartOptions& part, Vec3 size, float radius, int steps);
    // Along y from 0 to height; caps at both ends unless the radius there is 0.
    void Cone(const PartOptions& part, float bottomRadius, float topRadius, float height,
              int segments, bool caps);
    void Sphere(const PartOptions& part, float radius, int segments);
    // In the xy plane (axis along z): ring radius, tube radius.
    void Torus(const PartOptions& part, float ring, float tube, int segments, int sides);
    // A simple polygon (counter-clockwise seen from the front) in the xy plane, extruded from
    // z = -depth / 2 to depth / 2; the front face is fitted with kFit.
    void Extrude(const PartOptions& part, const std::vector<float>& outline, float depth);
    // A gear in the xy plane: teeth between rootRadius and tipRadius.
    void Gear(const PartOptions& part, float rootRadius, float tipRadius, int teeth, float depth,
              float holeRadius);
    // A rectangle in the xy plane facing -z.
    void Quad(const PartOptions& part, float width, float height, bool twoSided);

    void Tag(const std::string& name, Vec3 at, Vec3 direction);
    void SphereShape(Vec3 centre, float radius);
    void BoxShape(Vec3 centre, Vec3 halfExtents, float rotationZDegrees);

    // The model: frames many vertex frames.
    ModelSource Build(int frames) const;
    size_t VertexCount() const { return vertices_.size(); }

private:
    struct Vertex {
        Vec3 p, n;
        float u = 0, v = 0;
        int part = 0;
    };
    struct Part {
        PartOptions options;
        Vec3 centre;  // the origin the y scale of the frames works from
    };

    int BeginPart(const PartOptions& part);
    uint32_t Add(int part, Vec3 p, Vec3 n, float u, float v, bool weld);
    void Triangle(uint32_t a, uint32_t b, uint32_t c);
    // A planar face (convex, in order) with its own vertices and the part's mapping.
    void Face(int part, const std::vector<Vec3>& corners, Vec3 normal, const float* fitUv);
    // Transforms a local point (or direction) of the part.
    Vec3 Place(const PartOptions& part, Vec3 p) const;
    Vec3 Turn(const PartOptions& part, Vec3 n) const;
    void MapWorld(const PartOptions& part, Vec3 local, Vec3 normal, float* u, float* v) const;

    std::vector<Vertex> vertices_;
    std::vector<uint32_t> triangles_;
    std::vector<Part> parts_;
    std::vector<ModelSourceTag> tags_;
    std::vector<std::vector<float>> spheres_;
    std::vector<std::vector<float>> boxes_;
};
