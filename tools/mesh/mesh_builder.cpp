/*
 * Collects primitive shapes in one vertex list and one triangle list, then expands them into the
 * frames of a model. Each shape method first calls BeginPart, which stores a copy of the options,
 * then passes local points to Add, which places them in model space, and joins the returned
 * indices through Triangle. Flat faces go through Face, and a gear is an extruded outline. Every
 * vertex remembers its part's index, because Build needs the options again to animate cells, y
 * scale and swing. Build changes nothing in the builder, so shapes can be added and the model
 * built again.
 */
#include "tools/mesh/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr float kPi = 3.14159265358979f;

Vec3 Add3(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Sub3(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Mul3(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot3(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross3(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector with no usable length becomes the front direction, -z, instead of dividing by zero.
Vec3 Normalize3(Vec3 a) {
    const float length = std::sqrt(Dot3(a, a));
    return length > 1e-12f ? Mul3(a, 1.0f / length) : Vec3{0, 0, -1};
}

// Each turn works on the result of the one before, so the order matters. (1, 0, 0) turned by (0,
// 90, 90) goes to (0, 0, -1) about y and stays there about z; with z first it would end at (0, 1,
// 0).
Vec3 RotateDegrees(Vec3 p, Vec3 degrees) {
    const float ax = degrees.x * kPi / 180, ay = degrees.y * kPi / 180, az = degrees.z * kPi / 180;
    Vec3 q = {p.x, p.y * std::cos(ax) - p.z * std::sin(ax),
              p.y * std::sin(ax) + p.z * std::cos(ax)};
    q = {q.x * std::cos(ay) + q.z * std::sin(ay), q.y, -q.x * std::sin(ay) + q.z * std::cos(ay)};
    return {q.x * std::cos(az) - q.y * std::sin(az), q.x * std::sin(az) + q.y * std::cos(az), q.z};
}

// Positions and normals are compared on a grid this fine when vertices are welded.
int64_t Quantize(float f) {
    // The grid step is 1 / 20000 = 0.00005 units: 0.50001 gives 10000.2 and rounds to 10000, the
    // same as 0.5. Only positions pass through here; Add compares normals by their dot product.
    return static_cast<int64_t>(std::lround(f * 20000.0f));
}

}  // namespace

// Adds the part that the following vertices belong to and returns its index. A shape must add all
// its vertices before the next part begins, since the weld search in Add looks only at the
// unbroken run of one part at the end of the list.
int MeshBuilder::BeginPart(const PartOptions& part) {
    parts_.push_back({part, part.at});
    return static_cast<int>(parts_.size()) - 1;
}

Vec3 MeshBuilder::Place(const PartOptions& part, Vec3 p) const {
    const Vec3 scaled = {p.x * part.scale.x, p.y * part.scale.y, p.z * part.scale.z};
    return Add3(RotateDegrees(scaled, part.rotation), part.at);
}

// Normals are divided by the scale where points are multiplied, which keeps them at right angles
// to a stretched surface. With scale (2, 1, 1) the slope (1, -1, 0) becomes (2, -1, 0) and its
// normal (1, 1, 0) becomes (0.5, 1, 0): their dot product is still 0. No component of the scale
// may be 0.
Vec3 MeshBuilder::Turn(const PartOptions& part, Vec3 n) const {
    const Vec3 scaled = {n.x / part.scale.x, n.y / part.scale.y, n.z / part.scale.z};
    return Normalize3(RotateDegrees(scaled, part.rotation));
}

// Returns the index of the vertex to use, which is an older one if the point was welded. Callers
// must therefore keep the returned indices and not count on consecutive ones.
uint32_t MeshBuilder::Add(int part, Vec3 p, Vec3 n, float u, float v, bool weld) {
    const PartOptions& options = parts_[static_cast<size_t>(part)].options;
    // The point mapping is settled here for every shape, so whatever u and v the shape methods
    // worked out is replaced.
    if (options.mapping == UvMapping::kPoint) {
        u = options.uvRect[0];
        v = options.uvRect[1];
    }
    const Vec3 placed = Place(options, p);
    const Vec3 normal = Turn(options, n);
    if (weld && options.smooth) {
        // A linear search of the part's own vertices: the models are small.
        for (size_t i = vertices_.size(); i-- > 0 && vertices_[i].part == part;) {
            const Vertex& w = vertices_[i];
            // A match needs the same grid position and normals within about 2.5 degrees, so sharp
            // edges stay split. Texture coordinates are not compared: the vertex added first keeps
            // its own.
            if (Quantize(w.p.x) == Quantize(placed.x) && Quantize(w.p.y) == Quantize(placed.y) &&
                Quantize(w.p.z) == Quantize(placed.z) && Dot3(w.n, normal) > 0.999f) {
                return static_cast<uint32_t>(i);
            }
        }
    }
    vertices_.push_back({placed, normal, u, v, part});
    return static_cast<uint32_t>(vertices_.size() - 1);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
    // Welding can make corners coincide. At the top of a smooth sphere the whole first row is one
    // vertex, so one triangle of each grid cell there has two equal indices and is dropped.
    if (a == b || b == c || a == c) {
        return;
    }
    // Front faces wind clockwise as the viewer sees them (the device culls the others): the
    // cross product of the first two edges then points along the outward normal.
    const Vec3 pa = vertices_[a].p, pb = vertices_[b].p, pc = vertices_[c].p;
    // The sum of the three vertex normals stands for the outward side. Callers may thus give
    // corners in either order, and parts mirrored by a negative scale come out right as well.
    const Vec3 normal = Add3(Add3(vertices_[a].n, vertices_[b].n), vertices_[c].n);
    // For the front-facing corners (-1, 1, 0), (1, 1, 0), (1, -1, 0) the edges are (2, 0, 0) and
    // (2, -2, 0) and their cross product is (0, 0, -4). That agrees with the normal -z, so the
    // order is kept.
    if (Dot3(Cross3(Sub3(pb, pa), Sub3(pc, pa)), normal) < 0) {
        std::swap(b, c);
    }
    triangles_.insert(triangles_.end(), {a, b, c});
}

// Uses the point and normal from before rotation and translation, so moving or turning a part does
// not shift its texture. v takes -y on upright faces because v grows downwards.
void MeshBuilder::MapWorld(const PartOptions& part, Vec3 local, Vec3 normal, float* u,
                           float* v) const {
    // Project along the dominant axis of the normal, in the part's scaled local units.
    const Vec3 p = {local.x * part.scale.x, local.y * part.scale.y, local.z * part.scale.z};
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (az >= ax && az >= ay) {
        *u = p.x;
        *v = -p.y;
    } else if (ay >= ax) {
        *u = p.x;
        *v = p.z;
    } else {
        *u = p.z;
        *v = -p.y;
    }
    *u *= part.uvScale;
    *v *= part.uvScale;
}

// Adds the corners without welding, so neighbouring faces keep separate normals. fitUv holds a u,
// v pair for each corner and is read only with kFit; a null pointer falls back to the world
// projection.
void MeshBuilder::Face(int part, const std::vector<Vec3>& corners, Vec3 normal,
                       const float* fitUv) {
    const PartOptions& options = parts_[static_cast<size_t>(part)].options;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < corners.size(); ++i) {
        float u = 0, v = 0;
        if (options.mapping == UvMapping::kFit && fitUv != nullptr) {
            u = fitUv[2 * i];
            v = fitUv[2 * i + 1];
        } else {
            MapWorld(options, corners[i], normal, &u, &v);
        }
        ids.push_back(Add(part, corners[i], normal, u, v, false));
    }
    // A fan from the first corner: four corners give (0, 1, 2) and (0, 2, 3). This covers the face
    // properly only if it is convex.
    for (size_t i = 1; i + 1 < ids.size(); ++i) {
        Triangle(ids[0], ids[i], ids[i + 1]);
    }
}

void MeshBuilder::Box(const PartOptions& options, Vec3 size) {
    const int part = BeginPart(options);
    const float x = size.x / 2, y = size.y / 2, z = size.z / 2;
    const float* r = options.uvRect;
    // Corners top-left, top-right, bottom-right, bottom-left as seen from outside.
    const float fit[8] = {r[0], r[1], r[2], r[1], r[2], r[3], r[0], r[3]};
    // Each list of corners must start at the corner that takes the texture's top left and go round
    // in the order of fit. On the top face that is the back left corner, so the texture's upper
    // edge lies at the back.
    Face(part, {{-x, y, -z}, {x, y, -z}, {x, -y, -z}, {-x, -y, -z}}, {0, 0, -1}, fit);
    Face(part, {{x, y, z}, {-x, y, z}, {-x, -y, z}, {x, -y, z}}, {0, 0, 1}, fit);
    Face(part, {{-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}}, {0, 1, 0}, fit);
    Face(part, {{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}}, {0, -1, 0}, fit);
    Face(part, {{-x, y, z}, {-x, y, -z}, {-x, -y, -z}, {-x, -y, z}}, {-1, 0, 0}, fit);
    Face(part, {{x, y, -z}, {x, y, z}, {x, -y, z}, {x, -y, -z}}, {1, 0, 0}, fit);
}

// Lays a grid over each side of the plain box and pulls every grid point onto the rounded surface.
// The inner box, smaller by radius on each side, is the core from which the rounding is measured.
void MeshBuilder::RoundedBox(const PartOptions& options, Vec3 size, float radius, int steps) {
    const int part = BeginPart(options);
    const Vec3 h = Mul3(size, 0.5f);
    // The radius cannot exceed the smallest half size, or the inner box would have negative sizes.
    // A size of (2, 1, 4) with radius 0.8 gets 0.5.
    radius = std::min({radius, h.x, h.y, h.z});
    // steps divides the angle in axis, so it must not be 0.
    steps = std::max(steps, 1);
    // Grid coordinates along one axis: denser where the edge rounds.
    auto axis = [&](float half) {
        std::vector<float> values;
        const float inner = half - radius;
        // Goes from -half to -inner, and the second loop from inner to half. With half 1, radius
        // 0.25 and two steps the values are -1, -0.927, -0.75, 0.75, 0.927 and 1; the flat middle
        // needs no points between.
        for (int k = 0; k <= steps; ++k) {
            values.push_back(-inner - radius * std::cos(kPi / 2 * k / steps));
        }
        for (int k = steps; k >= 0; --k) {
            const float value = inner + radius * std::cos(kPi / 2 * k / steps);
            // When the radius equals the half size, inner is 0 and both loops meet there; the test
            // keeps that value from entering twice.
            if (value > values.back() + 1e-6f) {
                values.push_back(value);
            }
        }
        return values;
    };
    const std::vector<float> xs = axis(h.x), ys = axis(h.y), zs = axis(h.z);
    const Vec3 inner = {h.x - radius, h.y - radius, h.z - radius};
    // One face: the grid of two axes (a, b) on the plane where axis c is at side * half.
    auto face = [&](int a, int b, int c, float side) {
        const std::vector<float>* lists[3] = {&xs, &ys, &zs};
        const float halves[3] = {h.x, h.y, h.z};
        const float inners[3] = {inner.x, inner.y, inner.z};
        const std::vector<float>& la = *lists[a];
        const std::vector<float>& lb = *lists[b];
        std::vector<uint32_t> grid;
        for (float vb : lb) {
            for (float va : la) {
                float p[3];
                p[a] = va;
                p[b] = vb;
                p[c] = side * halves[c];
                float q[3];
                for (int i = 0; i < 3; ++i) {
                    // q is the point of the inner box nearest to p, and the surface lies radius
                    // away from q towards p. In the flat middle only axis c differs, so the point
                    // stays put. With half 1 and radius 0.25, the edge point (1, 0, -1) has q =
                    // (0.75, 0, -0.75) and moves to (0.927, 0, -0.927).
                    q[i] = std::clamp(p[i], -inners[i], inners[i]);
                }
                const Vec3 n = Normalize3({p[0] - q[0], p[1] - q[1], p[2] - q[2]});
                const Vec3 at = {q[0] + n.x * radius, q[1] + n.y * radius, q[2] + n.z * radius};
                float u = 0, v = 0;
                if (options.mapping == UvMapping::kFit) {
                    const float* r = options.uvRect;
                    const float fa = (va + halves[a]) / (2 * halves[a]);
                    const float fb = (vb + halves[b]) / (2 * halves[b]);
                    // Seen from outside, u grows to the viewer's right: along +x on the
                    // front (z = -h), mirrored on the back and on the left side.
                    const bool mirrored = (c == 2 && side > 0) || (c == 0 && side < 0);
                    u = r[0] + (r[2] - r[0]) * (mirrored ? 1 - fa : fa);
                    // Where b is the y axis the fraction is turned round, because y grows upwards
                    // and v downwards.
                    v = r[1] + (r[3] - r[1]) * (b == 1 ? 1 - fb : fb);
                } else {
                    Vec3 cube = {p[0], p[1], p[2]};
                    Vec3 axisNormal = {0, 0, 0};
                    (c == 0 ? axisNormal.x : c == 1 ? axisNormal.y : axisNormal.z) = side;
                    MapWorld(options, cube, axisNormal, &u, &v);
                }
                // Sides that meet at an edge compute the same position and normal there, so
                // welding joins them and closes the surface of a smooth part.
                grid.push_back(Add(part, at, n, u, v, true));
            }
        }
        const size_t wa = la.size();
        for (size_t j = 0; j + 1 < lb.size(); ++j) {
            for (size_t i = 0; i + 1 < wa; ++i) {
                // The grid was filled with a varying fastest, so a step along b is wa entries.
                const uint32_t p00 = grid[j * wa + i], p10 = grid[j * wa + i + 1];
                const uint32_t p01 = grid[(j + 1) * wa + i], p11 = grid[(j + 1) * wa + i + 1];
                Triangle(p00, p10, p11);
                Triangle(p00, p11, p01);
            }
        }
    };
    // The first three arguments must be three different axes, as together they fill all of p.
    // Their order does not affect the winding, which Triangle settles.
    face(0, 1, 2, -1);
    face(0, 1, 2, 1);
    face(0, 2, 1, 1);
    face(0, 2, 1, -1);
    face(2, 1, 0, -1);
    face(2, 1, 0, 1);
}

// Equal radii give a cylinder and a top radius of 0 gives a point. The wall and the caps do not
// share vertices, which keeps the rim sharp.
void MeshBuilder::Cone(const PartOptions& options, float bottom, float top, float height,
                       int segments, bool caps) {
    const int part = BeginPart(options);
    segments = std::max(segments, 3);
    const float slope = bottom - top;
    std::vector<uint32_t> lower, upper;
    // The seam (angle 0) lies at +z, the side away from the camera.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * i / segments;
        const float s = std::sin(a), c = std::cos(a);
        // The normal leans by the difference of the radii. With bottom 2, top 1 and height 1 the
        // wall runs (-1, 1) outwards and upwards, and the normal (1, 1) is at right angles to it.
        const Vec3 n = Normalize3({s * height, slope, c * height});
        float u = static_cast<float>(i) / segments, v0 = 1, v1 = 0;
        if (options.mapping == UvMapping::kWorld) {
            // World mapping measures along the surface: u is the arc length at the wider end, and
            // v runs from 0 at the bottom to -height at the top, both times uvScale.
            u = a * std::max(bottom, top) * options.uvScale;
            v0 = 0;
            v1 = -height * options.uvScale;
        }
        lower.push_back(Add(part, {s * bottom, 0, c * bottom}, n, u, v0, true));
        upper.push_back(Add(part, {s * top, height, c * top}, n, u, v1, true));
    }
    for (int i = 0; i < segments; ++i) {
        Triangle(lower[i], lower[i + 1], upper[i + 1]);
        Triangle(lower[i], upper[i + 1], upper[i]);
    }
    if (!caps) {
        return;
    }
    for (const auto& [radius, y, ny] : {std::tuple{bottom, 0.0f, -1.0f}, {top, height, 1.0f}}) {
        // An end that narrows to a point has no cap to draw.
        if (radius <= 0) {
            continue;
        }
        std::vector<Vec3> corners;
        std::vector<float> fit;
        for (int i = 0; i < segments; ++i) {
            const float a = 2 * kPi * i / segments;
            corners.push_back({std::sin(a) * radius, y, std::cos(a) * radius});
            const float* r = options.uvRect;
            fit.push_back(r[0] + (r[2] - r[0]) * (0.5f + 0.5f * std::sin(a)));
            // ny turns v round between the two caps: at angle 0, the back, the top cap takes the
            // rect's upper edge and the bottom cap its lower one.
            fit.push_back(r[1] + (r[3] - r[1]) * (0.5f - 0.5f * std::cos(a) * ny));
        }
        Face(part, corners, {0, ny, 0}, fit.data());
    }
}

void MeshBuilder::Sphere(const PartOptions& options, float radius, int segments) {
    const int part = BeginPart(options);
    // At least four segments leave two rings, the fewest that give the sphere a row between its
    // poles. An odd count rounds down: 5 segments also make 2 rings.
    segments = std::max(segments, 4);
    const int rings = segments / 2;
    std::vector<uint32_t> grid;
    for (int j = 0; j <= rings; ++j) {
        const float b = kPi * j / rings;  // from the top
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * kPi * i / segments;
            // The point on the unit sphere is also its normal, so one vector serves for both.
            const Vec3 n = {std::sin(b) * std::sin(a), std::cos(b), std::sin(b) * std::cos(a)};
            float u = static_cast<float>(i) / segments, v = static_cast<float>(j) / rings;
            if (options.mapping == UvMapping::kWorld) {
                // Scales the fractions to surface lengths: with radius 1 and uvScale 1, u reaches
                // 6.28 round the equator and v reaches 3.14 from pole to pole.
                u *= 2 * kPi * radius * options.uvScale;
                v *= kPi * radius * options.uvScale;
            } else if (options.mapping == UvMapping::kFit) {
                // The front half spans the texture, as on a face seen from the camera.
                u = options.uvRect[0] +
                    (options.uvRect[2] - options.uvRect[0]) * (0.5f + 0.5f * n.x);
                v = options.uvRect[1] +
                    (options.uvRect[3] - options.uvRect[1]) * (0.5f - 0.5f * n.y);
            }
            grid.push_back(Add(part, Mul3(n, radius), n, u, v, true));
        }
    }
    const int w = segments + 1;
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            Triangle(grid[j * w + i], grid[j * w + i + 1], grid[(j + 1) * w + i + 1]);
            Triangle(grid[j * w + i], grid[(j + 1) * w + i + 1], grid[(j + 1) * w + i]);
        }
    }
}

// j goes round the tube and i round the ring. Both counts divide angles and are used as given, so
// they must be above 0. Texture coordinates are lengths along the surface for every mapping but
// kPoint.
void MeshBuilder::Torus(const PartOptions& options, float ring, float tube, int segments,
                        int sides) {
    const int part = BeginPart(options);
    std::vector<uint32_t> grid;
    for (int j = 0; j <= sides; ++j) {
        const float b = 2 * kPi * j / sides;
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * kPi * i / segments;
            const Vec3 centre = {std::cos(a) * ring, std::sin(a) * ring, 0};
            // The direction from the tube's centre line to the surface, already of unit length: at
            // b = 0 it points away from the middle of the ring, a quarter turn later along +z.
            const Vec3 out = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
            float u = static_cast<float>(i) / segments * 2 * kPi * ring * options.uvScale;
            float v = static_cast<float>(j) / sides * 2 * kPi * tube * options.uvScale;
            grid.push_back(Add(part, Add3(centre, Mul3(out, tube)), out, u, v, true));
        }
    }
    const int w = segments + 1;
    for (int j = 0; j < sides; ++j) {
        for (int i = 0; i < segments; ++i) {
            Triangle(grid[j * w + i], grid[j * w + i + 1], grid[(j + 1) * w + i + 1]);
            Triangle(grid[j * w + i], grid[(j + 1) * w + i + 1], grid[(j + 1) * w + i]);
        }
    }
}

namespace {

// Ear clipping of a simple polygon (x, y pairs, either orientation): triangles of indices.
std::vector<int> Triangulate(const std::vector<float>& outline) {
    // Cuts off one corner at a time until two are left, so a simple outline of n corners gives n -
    // 2 triangles. The square (0, 0), (1, 0), (1, 1), (0, 1) gives (3, 0, 1) and then (3, 1, 2).
    const int n = static_cast<int>(outline.size() / 2);
    auto X = [&](int i) { return outline[2 * i]; };
    auto Y = [&](int i) { return outline[2 * i + 1]; };
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        area += X(i) * Y(j) - X(j) * Y(i);
    }
    // The sum is twice the signed area, positive for a counter-clockwise outline; the square above
    // gives 2. Multiplying by its sign makes cross positive at convex corners in either
    // orientation.
    const float sign = area >= 0 ? 1.0f : -1.0f;
    auto cross = [&](int a, int b, int c) {
        return ((X(b) - X(a)) * (Y(c) - Y(a)) - (Y(b) - Y(a)) * (X(c) - X(a))) * sign;
    };
    std::vector<int> left(n);
    for (int i = 0; i < n; ++i) {
        left[i] = i;
    }
    std::vector<int> out;
    for (int guard = 0; left.size() > 2 && guard < n * n; ++guard) {
        const int m = static_cast<int>(left.size());
        bool clipped = false;
        for (int k = 0; k < m && !clipped; ++k) {
            const int a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
            // A corner that bends inwards or lies on a straight line is no ear; it may become one
            // after its neighbours are cut.
            if (cross(a, b, c) <= 1e-9f) {
                continue;
            }
            bool inside = false;
            for (int p : left) {
                // A remaining point on the triangle's border counts as inside, so an ear that only
                // touches another corner is put off as well.
                if (p != a && p != b && p != c && cross(a, b, p) >= 0 && cross(b, c, p) >= 0 &&
                    cross(c, a, p) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (!inside) {
                out.insert(out.end(), {a, b, c});
                left.erase(left.begin() + k);
                clipped = true;
            }
        }
        if (!clipped) {
            break;  // not simple; what is clipped so far is kept
        }
    }
    return out;
}

}  // namespace

// Both caps use one triangulation of the outline, and each edge then gets a wall quad with
// vertices of its own. Fewer than three points leave a part without vertices.
void MeshBuilder::Extrude(const PartOptions& options, const std::vector<float>& outline,
                          float depth) {
    const int part = BeginPart(options);
    const int n = static_cast<int>(outline.size() / 2);
    if (n < 3) {
        return;
    }
    float minX = outline[0], maxX = outline[0], minY = outline[1], maxY = outline[1];
    for (int i = 0; i < n; ++i) {
        minX = std::min(minX, outline[2 * i]);
        maxX = std::max(maxX, outline[2 * i]);
        minY = std::min(minY, outline[2 * i + 1]);
        maxY = std::max(maxY, outline[2 * i + 1]);
    }
    const std::vector<int> triangles = Triangulate(outline);
    const float* r = options.uvRect;
    for (const float z : {-depth / 2, depth / 2}) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; ++i) {
            const Vec3 p = {outline[2 * i], outline[2 * i + 1], z};
            // The outline's bounding box is fitted to uvRect. The lower limit on the divisor
            // covers an outline with no width or height.
            float u = r[0] + (r[2] - r[0]) * (p.x - minX) / std::max(maxX - minX, 1e-6f);
            float v = r[1] + (r[3] - r[1]) * (maxY - p.y) / std::max(maxY - minY, 1e-6f);
            if (z > 0) {
                // Mirrors u within the rect on the back, so the texture reads the right way round
                // from behind: in a rect from 0 to 1, 0.25 becomes 0.75.
                u = r[0] + r[2] - u;
            }
            if (options.mapping == UvMapping::kWorld) {
                MapWorld(options, p, {0, 0, z < 0 ? -1.0f : 1.0f}, &u, &v);
            }
            ids.push_back(Add(part, p, {0, 0, z < 0 ? -1.0f : 1.0f}, u, v, false));
        }
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            // Both caps pass the same index order; Triangle turns the one whose normal points the
            // other way.
            Triangle(ids[triangles[t]], ids[triangles[t + 1]], ids[triangles[t + 2]]);
        }
    }
    // The length walked so far makes the texture run on from wall to wall. With uvScale 1 and
    // edges of 2 and 3, the second wall spans u from 2 to 5.
    float run = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const Vec3 a = {outline[2 * i], outline[2 * i + 1], 0};
        const Vec3 b = {outline[2 * j], outline[2 * j + 1], 0};
        const Vec3 edge = Sub3(b, a);
        Vec3 normal = Normalize3({edge.y, -edge.x, 0});
        // Outward: away from the outline's centre.
        const Vec3 centre = {(minX + maxX) / 2, (minY + maxY) / 2, 0};
        if (Dot3(normal, Sub3(a, centre)) + Dot3(normal, Sub3(b, centre)) < 0) {
            normal = Mul3(normal, -1);
        }
        const float length = std::sqrt(Dot3(edge, edge));
        const float s = options.uvScale;
        const float fit[8] = {run * s,   0,       (run + length) * s, 0, (run + length) * s,
                              depth * s, run * s, depth * s};
        run += length;
        std::vector<Vec3> corners = {{a.x, a.y, -depth / 2},
                                     {b.x, b.y, -depth / 2},
                                     {b.x, b.y, depth / 2},
                                     {a.x, a.y, depth / 2}};
        std::vector<uint32_t> ids;
        for (int k = 0; k < 4; ++k) {
            ids.push_back(Add(part, corners[k], normal, fit[2 * k], fit[2 * k + 1], false));
        }
        Triangle(ids[0], ids[1], ids[2]);
        Triangle(ids[0], ids[2], ids[3]);
    }
}

// Each tooth adds four points: it leaves the root circle, is on the tip circle from 18 to 42
// percent of its step, and is back at the root at 60 percent. The rest is the gap. With 10 teeth
// the step is 36 degrees, and the first tooth's points lie at 0, 6.48, 15.12 and 21.6.
void MeshBuilder::Gear(const PartOptions& options, float root, float tip, int teeth, float depth,
                       float /*holeRadius*/) {
    std::vector<float> outline;
    teeth = std::max(teeth, 3);
    for (int t = 0; t < teeth; ++t) {
        const float a = 2 * kPi * t / teeth, step = 2 * kPi / teeth;
        const float angles[4] = {a, a + step * 0.18f, a + step * 0.42f, a + step * 0.6f};
        const float radii[4] = {root, tip, tip, root};
        for (int k = 0; k < 4; ++k) {
            outline.push_back(std::cos(angles[k]) * radii[k]);
            outline.push_back(std::sin(angles[k]) * radii[k]);
        }
    }
    Extrude(options, outline, depth);
}

void MeshBuilder::Quad(const PartOptions& options, float width, float height, bool twoSided) {
    const int part = BeginPart(options);
    const float x = width / 2, y = height / 2;
    const float* r = options.uvRect;
    const float fit[8] = {r[0], r[1], r[2], r[1], r[2], r[3], r[0], r[3]};
    Face(part, {{-x, y, 0}, {x, y, 0}, {x, -y, 0}, {-x, -y, 0}}, {0, 0, -1}, fit);
    if (twoSided) {
        // Each corner keeps the u and v it has on the front, so the picture appears mirrored from
        // behind, as if the sheet were see-through.
        const float back[8] = {r[2], r[1], r[0], r[1], r[0], r[3], r[2], r[3]};
        Face(part, {{x, y, 0}, {-x, y, 0}, {-x, -y, 0}, {x, -y, 0}}, {0, 0, 1}, back);
    }
}

void MeshBuilder::Tag(const std::string& name, Vec3 at, Vec3 direction) {
    const Vec3 z = Normalize3(direction);
    // The helper axis must not be nearly parallel to z, or the cross product would shrink to
    // nothing. Within about 26 degrees of the vertical the x axis takes over from y.
    const Vec3 up = std::fabs(z.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 x = Normalize3(Cross3(up, z));
    const Vec3 y = Cross3(z, x);
    // The rows are the x, y and z axes and then the position. The direction (0, 0, 1) gives
    // unturned axes. One matrix is stored here, and Build repeats it for each frame.
    tags_.push_back(
        {name, {{x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, at.x, at.y, at.z, 1}}});
}

void MeshBuilder::SphereShape(Vec3 centre, float radius) {
    spheres_.push_back({centre.x, centre.y, centre.z, radius});
}

void MeshBuilder::BoxShape(Vec3 centre, Vec3 half, float rotationZDegrees) {
    const float a = rotationZDegrees * kPi / 180;
    // After the centre and the half sizes come the box's three axes. At 90 degrees the first is
    // (0, 1, 0), the second (-1, 0, 0), and the third stays z.
    boxes_.push_back({centre.x, centre.y, centre.z, half.x, half.y, half.z, std::cos(a),
                      std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1});
}

// Every frame lists the same vertices in the same order, because the single triangle list indexes
// into all of them. A count below 1 gives one frame.
ModelSource MeshBuilder::Build(int frames) const {
    ModelSource model;
    model.version = 2;
    frames = std::max(frames, 1);
    for (int f = 0; f < frames; ++f) {
        std::vector<ModelSourceVertex> frame;
        for (const Vertex& v : vertices_) {
            const Part& part = parts_[static_cast<size_t>(v.part)];
            const PartOptions& o = part.options;
            float u = v.u, y = v.p.y;
            if (o.cells > 0) {
                // The second modulo brings negative results back into range: with 4 cells, step -1
                // and offset 0, frame 1 gives -1, then 3, so u moves by 0.75. u is shifted and not
                // shrunk, so the part's own coordinates should span just one cell.
                const int cell = ((o.cellStep * f + o.cellOffset) % o.cells + o.cells) % o.cells;
                u += static_cast<float>(cell) / o.cells;
            }
            if (o.scaleY0 != 1.0f || o.scaleY1 != 1.0f) {
                // Runs from 0 in the first frame to 1 in the last: five frames give 0, 0.25, 0.5,
                // 0.75 and 1. A single frame shows the starting state.
                const float t = frames > 1 ? static_cast<float>(f) / (frames - 1) : 0.0f;
                const float s = o.scaleY0 + (o.scaleY1 - o.scaleY0) * t;
                // Vertices are already in model space, so the scale must work from the part's
                // origin; otherwise a raised part would sink towards y = 0 as it shrinks.
                y = part.centre.y + (y - part.centre.y) * s;
            }
            Vec3 at = {v.p.x, y, v.p.z}, normal = v.n;
            const Vec3& swing = o.swingDegrees;
            if (swing.x != 0.0f || swing.y != 0.0f || swing.z != 0.0f) {
                const float t = frames > 1 ? static_cast<float>(f) / (frames - 1) : 0.0f;
                const Vec3 turn = {swing.x * t, swing.y * t, swing.z * t};
                // The swing follows the y scale. The pivot is in model coordinates, since the
                // point has been placed already: it is moved to the origin, turned and moved back.
                // The normal is a direction and is only turned.
                at = Add3(RotateDegrees(Sub3(at, o.swingPivot), turn), o.swingPivot);
                normal = RotateDegrees(normal, turn);
            }
            frame.push_back({at.x, at.y, at.z, normal.x, normal.y, normal.z, u, v.v});
        }
        model.frames.push_back(frame);
    }
    model.triangles = triangles_;
    for (const ModelSourceTag& tag : tags_) {
        ModelSourceTag copy = tag;
        // A tag holds one matrix per frame, here the same one each time, so tags do not follow the
        // swing or the scale of a part.
        copy.matrices.assign(static_cast<size_t>(frames), tag.matrices[0]);
        model.tags.push_back(copy);
    }
    model.spheres = spheres_;
    model.boxes = boxes_;
    return model;
}
