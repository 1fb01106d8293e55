/*
 * Intersects rays with spheres and boxes, tests shapes for overlap in the x-y plane, and turns
 * screen positions into rays and plane volumes. The Model methods move their spheres and boxes by
 * a world matrix before testing them, so rays and planes stay in world space. Ray parameters count
 * in lengths of the direction vector, which need not be normalised. The screen functions read
 * viewport, projection and view from the device, so the camera's transforms must be set there
 * first.
 */
#include "engine/render/ray_tests.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/clip_plane_set.h"
#include "engine/render/model.h"
#include "platform/d3dx/d3dx_math.h"

// Each axis's change of length moves into its extent and the axis returns to unit length: extent 3
// under a scale of 2 becomes 6. The result is built in a local box, so out may be the same object
// as in.
OrientedBox* OrientedBox::Transform(OrientedBox* out, const OrientedBox* in, const D3DXMATRIX* m) {
    OrientedBox box;
    D3DXVec3TransformCoord(&box.centre, &in->centre, m);
    const float extents[3] = {in->extents.x, in->extents.y, in->extents.z};
    float scaled[3];
    for (int i = 0; i < 3; ++i) {
        D3DXVec3TransformNormal(&box.axis[i], &in->axis[i], m);
        const float length = D3DXVec3Length(&box.axis[i]);
        scaled[i] = extents[i] * length;
        if (length > 0.0f) {
            box.axis[i] /= length;
        }
    }
    box.extents = D3DXVECTOR3(scaled[0], scaled[1], scaled[2]);
    *out = box;
    return out;
}

// Solves |m + t * direction|^2 = radius^2, with b as half the linear coefficient. For m (0, 0,
// -10), direction (0, 0, 2) and radius 2, a is 4, b is -20 and disc is 16, so the roots are 4 and
// 6 and t becomes 4. A miss leaves t unchanged.
int32_t IntersectRaySphere(float radius, const D3DXVECTOR3* centre, const D3DXVECTOR3* origin,
                           const D3DXVECTOR3* direction, float* t) {
    const D3DXVECTOR3 m = *origin - *centre;
    const float a = D3DXVec3Dot(direction, direction);
    const float b = D3DXVec3Dot(&m, direction);
    const float disc = b * b - (D3DXVec3Dot(&m, &m) - radius * radius) * a;
    // A zero direction makes disc 0 as well, so a needs its own test before the divisions.
    if (disc < 0.0f || a == 0.0f) {
        return 0;
    }
    if (disc == 0.0f) {
        const float grazing = -b / a;
        if (grazing < 0.0f) {
            return 0;
        }
        *t = grazing;
        return 1;
    }
    const float s = std::sqrt(disc);
    *t = std::min((-b - s) / a, (s - b) / a);
    return 1;
}

// The scale is read from the transformed x axis alone, so the matrix is expected to scale evenly
// in all directions.
void TransformSphere(const D3DXVECTOR3* centre, float radius, const D3DXMATRIX* m,
                     D3DXVECTOR3* outCentre, float* outRadius) {
    D3DXVec3TransformCoord(outCentre, centre, m);
    const D3DXVECTOR3 xAxis(1.0f, 0.0f, 0.0f);
    D3DXVECTOR3 scaled;
    D3DXVec3TransformNormal(&scaled, &xAxis, m);
    *outRadius = radius * D3DXVec3Length(&scaled);
}

int32_t IntersectRayTransformedSphere(float radius, const D3DXVECTOR3* centre, const D3DXMATRIX* m,
                                      const D3DXVECTOR3* origin, const D3DXVECTOR3* direction,
                                      float* t) {
    D3DXVECTOR3 c;
    float r = 0.0f;
    TransformSphere(centre, radius, m, &c, &r);
    return IntersectRaySphere(r, &c, origin, direction, t);
}

// Narrows [t0, t1] to the values with d * t >= n and returns 0 when none is left. A positive d can
// raise t0, a negative d can lower t1, and with d 0 the condition no longer depends on t.
int32_t ClipRaySlab(float d, float n, float* t0, float* t1) {
    if (d > 0.0f) {
        if (d * *t1 < n) {
            return 0;
        }
        if (d * *t0 < n) {
            *t0 = n / d;
        }
        return 1;
    }
    if (d < 0.0f) {
        if (d * *t0 < n) {
            return 0;
        }
        if (d * *t1 < n) {
            *t1 = n / d;
        }
        return 1;
    }
    return n > 0.0f ? 0 : 1;
}

int32_t IntersectRayBox(const OrientedBox* box, const D3DXVECTOR3* origin,
                        const D3DXVECTOR3* direction, float* t) {
    float t0 = 0.0f;
    float t1 = FLT_MAX;
    const D3DXVECTOR3 offset = *origin - box->centre;
    const float extents[3] = {box->extents.x, box->extents.y, box->extents.z};
    for (int i = 0; i < 3; ++i) {
        const float p = D3DXVec3Dot(&offset, &box->axis[i]);
        const float q = D3DXVec3Dot(direction, &box->axis[i]);
        // The two calls demand p + q * t >= -extent and p + q * t <= extent. With p -5, q 1 and
        // extent 1, the first raises t0 to 4 and the second lowers t1 to 6.
        if (!ClipRaySlab(q, -p - extents[i], &t0, &t1) ||
            !ClipRaySlab(-q, p - extents[i], &t0, &t1)) {
            return 0;
        }
    }
    // No slab limited the ray, as with a zero direction from inside the box, so there is no
    // surface point to report.
    if (t0 == 0.0f && t1 == FLT_MAX) {
        return 0;
    }
    // From inside the box t0 is still 0, and t becomes the exit distance instead of the entry.
    if (t0 > 0.0f) {
        *t = t0;
    } else if (t1 < FLT_MAX) {
        *t = t1;
    }
    return 1;
}

int32_t IntersectRayTransformedBox(const OrientedBox* box, const D3DXMATRIX* m,
                                   const D3DXVECTOR3* origin, const D3DXVECTOR3* direction,
                                   float* t) {
    OrientedBox moved;
    OrientedBox::Transform(&moved, box, m);
    return IntersectRayBox(&moved, origin, direction, t);
}

namespace {

// How far p lies outside [lo, hi]; 0 inside.
float OutsideBy(float p, float lo, float hi) {
    if (p < lo) {
        return p - lo;
    }
    if (p > hi) {
        return p - hi;
    }
    return 0.0f;
}

// The z products drop out as long as the box axes lie in the x-y plane.
float AbsDot2(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z);
}

// The reach of a box's rectangle along a direction of the plane.
float ReachAlong(const OrientedBox& box, const D3DXVECTOR3& direction) {
    return box.extents.x * AbsDot2(box.axis[0], direction) +
           box.extents.y * AbsDot2(box.axis[1], direction);
}

}  // namespace

int32_t OverlapSphereBoxXY(const OrientedBox* box, float radius, const D3DXVECTOR3* centre) {
    // Turn the centre into the box's frame about Z; the acos argument is kept in its domain so
    // that rounding (or a zero axis) cannot give NaN.
    const D3DXVECTOR3& axis1 = box->axis[1];
    const float length = D3DXVec3Length(&axis1);
    const float cosine = length > 0.0f ? std::clamp(axis1.y / length, -1.0f, 1.0f) : 1.0f;
    float angle = std::acos(cosine);
    // acos gives only the size of the turn, and the sign of x picks its sense: an axis along +x
    // needs +90 degrees to reach +y.
    if (!(axis1.x > 0.0f)) {
        angle = -angle;
    }
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, angle);
    const D3DXVECTOR3 relative = *centre - box->centre;
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &relative, &turn);
    p += box->centre;
    // The box now counts as axis-aligned. With extents 2 and 1 and a centre 5 right and 5 up of
    // the box's, dx is 3 and dy is 4, so a radius of 5 just overlaps.
    const float dx = OutsideBy(p.x, box->centre.x - box->extents.x, box->centre.x + box->extents.x);
    const float dy = OutsideBy(p.y, box->centre.y - box->extents.y, box->centre.y + box->extents.y);
    return dx * dx + dy * dy <= radius * radius ? 1 : 0;
}

// Two rectangles are apart exactly when a gap shows along one of their four edge directions. With
// extents of 1 and centres 3 apart along x, 3 > 1 + 1 separates them; contact counts as overlap.
int32_t OverlapBoxBoxXY(const OrientedBox* a, const OrientedBox* b) {
    const D3DXVECTOR3 between = b->centre - a->centre;
    const D3DXVECTOR3* axes[4] = {&a->axis[0], &a->axis[1], &b->axis[0], &b->axis[1]};
    for (const D3DXVECTOR3* axis : axes) {
        if (AbsDot2(between, *axis) > ReachAlong(*a, *axis) + ReachAlong(*b, *axis)) {
            return 0;
        }
    }
    return 1;
}

// ---- model shape tests ----

int32_t Model::Pick(const D3DXMATRIX* world, const D3DXVECTOR3* origin,
                    const D3DXVECTOR3* direction, float* distance) const {
    *distance = FLT_MAX;
    // The distance stays FLT_MAX when nothing is hit. Values of t from different shapes compare
    // directly because every test uses the same world-space ray.
    int32_t hit = 0;
    float t = 0.0f;
    for (uint32_t i = 0; i < m_nSpheres; ++i) {
        if (IntersectRayTransformedSphere(m_pSpheres[i].radius, &m_pSpheres[i].centre, world,
                                          origin, direction, &t)) {
            hit = 1;
            *distance = std::min(*distance, t);
        }
    }
    for (uint32_t i = 0; i < m_nBoxes; ++i) {
        if (IntersectRayTransformedBox(&m_pBoxes[i], world, origin, direction, &t)) {
            hit = 1;
            *distance = std::min(*distance, t);
        }
    }
    return hit;
}

namespace {

// The comparison is strict, so circles that merely touch do not overlap, whereas
// OverlapSphereBoxXY counts contact.
bool CirclesOverlap(const D3DXVECTOR3& ca, float ra, const D3DXVECTOR3& cb, float rb) {
    const float dx = ca.x - cb.x;
    const float dy = ca.y - cb.y;
    return dx * dx + dy * dy < (ra + rb) * (ra + rb);
}

}  // namespace

// Tries every pairing of the two models' shapes and stops at the first overlap. A model without
// shapes overlaps nothing.
int32_t Model::Overlaps(const D3DXMATRIX* worldA, const Model* other,
                        const D3DXMATRIX* worldB) const {
    if (other == nullptr) {
        return 0;
    }
    for (uint32_t i = 0; i < m_nSpheres; ++i) {
        D3DXVECTOR3 ca;
        float ra = 0.0f;
        TransformSphere(&m_pSpheres[i].centre, m_pSpheres[i].radius, worldA, &ca, &ra);
        for (uint32_t j = 0; j < other->m_nSpheres; ++j) {
            D3DXVECTOR3 cb;
            float rb = 0.0f;
            TransformSphere(&other->m_pSpheres[j].centre, other->m_pSpheres[j].radius, worldB, &cb,
                            &rb);
            if (CirclesOverlap(ca, ra, cb, rb)) {
                return 1;
            }
        }
        for (uint32_t j = 0; j < other->m_nBoxes; ++j) {
            OrientedBox box;
            OrientedBox::Transform(&box, &other->m_pBoxes[j], worldB);
            if (OverlapSphereBoxXY(&box, ra, &ca)) {
                return 1;
            }
        }
    }
    for (uint32_t i = 0; i < m_nBoxes; ++i) {
        OrientedBox boxA;
        OrientedBox::Transform(&boxA, &m_pBoxes[i], worldA);
        for (uint32_t j = 0; j < other->m_nSpheres; ++j) {
            D3DXVECTOR3 cb;
            float rb = 0.0f;
            TransformSphere(&other->m_pSpheres[j].centre, other->m_pSpheres[j].radius, worldB, &cb,
                            &rb);
            if (OverlapSphereBoxXY(&boxA, rb, &cb)) {
                return 1;
            }
        }
        for (uint32_t j = 0; j < other->m_nBoxes; ++j) {
            OrientedBox boxB;
            OrientedBox::Transform(&boxB, &other->m_pBoxes[j], worldB);
            if (OverlapBoxBoxXY(&boxA, &boxB)) {
                return 1;
            }
        }
    }
    return 0;
}

// One visible shape is enough, and a model without shapes is not visible. Only the exact result 1
// from the plane set counts.
int32_t Model::IsVisible(const D3DXMATRIX* world, const ClipPlaneSet* planes) const {
    if (planes == nullptr) {
        return 0;
    }
    for (uint32_t i = 0; i < m_nSpheres; ++i) {
        D3DXVECTOR3 c;
        float r = 0.0f;
        TransformSphere(&m_pSpheres[i].centre, m_pSpheres[i].radius, world, &c, &r);
        if (planes->IsSphereVisible(c, r) == 1) {
            return 1;
        }
    }
    for (uint32_t i = 0; i < m_nBoxes; ++i) {
        OrientedBox box;
        OrientedBox::Transform(&box, &m_pBoxes[i], world);
        if (planes->IsBoxVisible(box) == 1) {
            return 1;
        }
    }
    return 0;
}

// ---- screen rays and selection volumes ----

namespace {

struct ScreenSpace {
    D3DVIEWPORT8 viewport;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    D3DXMATRIX world;
};

ScreenSpace ReadScreenSpace(IDirect3DDevice8* device) {
    ScreenSpace s{};
    device->GetViewport(&s.viewport);
    device->GetTransform(D3DTS_PROJECTION, &s.projection);
    device->GetTransform(D3DTS_VIEW, &s.view);
    // An identity world matrix makes unprojected points come out in world space.
    D3DXMatrixIdentity(&s.world);
    return s;
}

D3DXVECTOR3 Unproject(const ScreenSpace& s, float x, float y, float z) {
    const D3DXVECTOR3 screen(x, y, z);
    D3DXVECTOR3 out;
    D3DXVec3Unproject(&out, &screen, &s.viewport, &s.projection, &s.view, &s.world);
    return out;
}

// The fourth coefficient makes the plane equation 0 at point; with the unit normal it gives signed
// distances elsewhere.
D3DXPLANE PlaneThrough(const D3DXVECTOR3& normal, const D3DXVECTOR3& point) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &normal);
    return D3DXPLANE(n.x, n.y, n.z, -D3DXVec3Dot(&n, &point));
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

}  // namespace

// In perspective the ray runs from the eye through the pixel's point at depth 0.5; another depth
// would change only the direction's length. In an orthographic view the origin is the point at
// depth 0, and direction keeps the caller's value.
void ScreenToRay(IDirect3DDevice8* device, const Camera* camera, int32_t x, int32_t y,
                 D3DXVECTOR3* origin, D3DXVECTOR3* direction) {
    if (device == nullptr || camera == nullptr) {
        return;
    }
    const ScreenSpace s = ReadScreenSpace(device);
    const bool orthographic = camera->IsOrthographic() != 0;
    const D3DXVECTOR3 p =
        Unproject(s, static_cast<float>(x), static_cast<float>(y), orthographic ? 0.0f : 0.5f);
    if (orthographic) {
        *origin = p;
        return;
    }
    *origin = camera->GetEye();
    *direction = p - camera->GetEye();
}

// The corners wa, wb, wc and wd go round the rectangle, and this winding decides which way the
// normals point. Exchanging only x0 with x1, or only y0 with y1, would turn them all around. A
// null argument leaves the plane set as it was.
void BuildSelectionPlanes(IDirect3DDevice8* device, const Camera* camera, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1, ClipPlaneSet* planes) {
    if (device == nullptr || camera == nullptr || planes == nullptr) {
        return;
    }
    const ScreenSpace s = ReadScreenSpace(device);
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    const D3DXVECTOR3 wa = Unproject(s, fx0, fy0, 0.0f);
    const D3DXVECTOR3 wb = Unproject(s, fx1, fy0, 0.0f);
    const D3DXVECTOR3 wc = Unproject(s, fx1, fy1, 0.0f);
    const D3DXVECTOR3 wd = Unproject(s, fx0, fy1, 0.0f);
    const D3DXVECTOR3& eye = camera->GetEye();
    const D3DXVECTOR3 da = wa - eye, db = wb - eye, dc = wc - eye, dd = wd - eye;

    planes->RemoveAll();
    const D3DXPLANE nearPlane = PlaneThrough(Cross(wd - wa, wb - wa), wa);
    const D3DXVECTOR3 farNormal(-nearPlane.a, -nearPlane.b, -nearPlane.c);
    const float depth = camera->GetFar() - camera->GetNear();
    // Both planes are positive in the space between them: with near 1 and far 101, a point 40
    // beyond the near plane measures 40 from it and 60 from the far one.
    const D3DXPLANE farPlane(farNormal.x, farNormal.y, farNormal.z,
                             depth - D3DXVec3Dot(&farNormal, &wa));
    planes->AddPlane(nearPlane);
    planes->AddPlane(farPlane);
    // Each side plane holds the eye and one edge of the rectangle, in turn wa-wb, wc-wd, wd-wa and
    // wb-wc.
    planes->AddPlane(PlaneThrough(Cross(db, da), wa));
    planes->AddPlane(PlaneThrough(Cross(dd, dc), wc));
    planes->AddPlane(PlaneThrough(Cross(da, dd), wd));
    planes->AddPlane(PlaneThrough(Cross(dc, db), wb));
}
