/*
 * Implements row-vector, left-handed vector, matrix and quaternion arithmetic, with no state kept
 * between calls. Projecting and unprojecting a point share one combined matrix and one homogeneous
 * transform, the way back using the inverse of that matrix. The matrix builders put translation in
 * the fourth row and agree in sign with the quaternion conversions, so a rotation can pass from
 * one form to the other. A changed sign or multiplication order in one function therefore breaks
 * the others that build on it.
 */
#include "platform/d3dx/d3dx_math.h"

#include <cmath>

// Every function computes into locals before writing out, so out may alias any input.

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return out;
}

// The operand order sets the sign: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1), and swapping a and b
// negates it. D3DXMatrixLookAtLH depends on this.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                       a->x * b->y - a->y * b->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float length = D3DXVec3Length(v);
    // Without this test a zero vector would give 0 / 0, which is NaN. A vector so short that its
    // squared length underflows to 0 also ends up here.
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return out;
    }
    *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    return out;
}

namespace {

// (x, y, z, w) * M as four floats.
D3DXVECTOR4 RowTimesMatrix(const D3DXVECTOR3& v, float w, const D3DXMATRIX& m) {
    // w scales the fourth row, where translation lives: 1 adds it to the result and 0 drops it.
    return D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31 + w * m._41,
                       v.x * m._12 + v.y * m._22 + v.z * m._32 + w * m._42,
                       v.x * m._13 + v.y * m._23 + v.z * m._33 + w * m._43,
                       v.x * m._14 + v.y * m._24 + v.z * m._34 + w * m._44);
}

}  // namespace

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = RowTimesMatrix(*v, 1.0f, *m);
    // With an affine matrix r.w is 1 and the division changes nothing. With a matrix from
    // D3DXMatrixPerspectiveFovLH r.w is the view-space depth, so this is the perspective divide,
    // and it needs a point whose r.w is not 0.
    const float invW = 1.0f / r.w;
    *out = D3DXVECTOR3(r.x * invW, r.y * invW, r.z * invW);
    return out;
}

// The result is not renormalized, so scaling in m changes its length. To keep a surface normal
// perpendicular under non-uniform scaling, the caller has to pass the inverse transpose as m.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = RowTimesMatrix(*v, 0.0f, *m);
    *out = D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* t1,
                             const D3DXVECTOR3* p2, const D3DXVECTOR3* t2, float s) {
    // The four weights blend points and tangents. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125;
    // h1 + h3 is 1 for any s, so moving both points by an offset moves the curve by the same
    // offset. s is not clamped, and values outside 0 to 1 extrapolate.
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h2 = s3 - 2.0f * s2 + s;
    const float h3 = -2.0f * s3 + 3.0f * s2;
    const float h4 = s3 - s2;
    *out = D3DXVECTOR3(h1 * p1->x + h2 * t1->x + h3 * p2->x + h4 * t2->x,
                       h1 * p1->y + h2 * t1->y + h3 * p2->y + h4 * t2->y,
                       h1 * p1->z + h2 * t1->z + h3 * p2->z + h4 * t2->z);
    return out;
}

namespace {

// world * view * projection, a null matrix counting as the identity.
D3DXMATRIX CombinedTransform(const D3DXMATRIX* projection, const D3DXMATRIX* view,
                             const D3DXMATRIX* world) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (world != nullptr) {
        m = *world;
    }
    if (view != nullptr) {
        // Each further matrix multiplies on the right because row vectors meet the leftmost matrix
        // first. m is both input and output here, which D3DXMatrixMultiply allows.
        D3DXMatrixMultiply(&m, &m, view);
    }
    if (projection != nullptr) {
        D3DXMatrixMultiply(&m, &m, projection);
    }
    return m;
}

}  // namespace

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view,
                             const D3DXMATRIX* world) {
    // Clip-space x and y from -1 to 1 map to the viewport rectangle, with y flipped because pixel
    // rows count downwards. In a 640 x 480 viewport at (0, 0), ndc (0.5, 0.5) lands on x = 1.5 *
    // 640 * 0.5 = 480 and y = 0.5 * 480 * 0.5 = 120.
    const D3DXMATRIX m = CombinedTransform(projection, view, world);
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, v, &m);
    const float width = static_cast<float>(viewport->Width);
    const float height = static_cast<float>(viewport->Height);
    *out = D3DXVECTOR3(static_cast<float>(viewport->X) + (1.0f + ndc.x) * width * 0.5f,
                       static_cast<float>(viewport->Y) + (1.0f - ndc.y) * height * 0.5f,
                       viewport->MinZ + ndc.z * (viewport->MaxZ - viewport->MinZ));
    return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT8* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view,
                               const D3DXMATRIX* world) {
    const D3DXMATRIX m = CombinedTransform(projection, view, world);
    D3DXMATRIX inverse;
    // Equal MinZ and MaxZ also make the call fail, since depth could not be mapped back. The three
    // divisors are tested before the inverse is computed, and inverse is read only when
    // D3DXMatrixInverse succeeded.
    const float depthRange = viewport->MaxZ - viewport->MinZ;
    if (viewport->Width == 0 || viewport->Height == 0 || depthRange == 0.0f ||
        D3DXMatrixInverse(&inverse, nullptr, &m) == nullptr) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return nullptr;
    }
    const float width = static_cast<float>(viewport->Width);
    const float height = static_cast<float>(viewport->Height);
    // Undoes the viewport mapping of D3DXVec3Project: in a 640 x 480 viewport at (0, 0), pixel
    // (480, 120) gives 960 / 640 - 1 = 0.5 and 1 - 240 / 480 = 0.5. The transform that follows
    // also divides by w, which is what undoes a perspective projection.
    const D3DXVECTOR3 ndc(2.0f * (v->x - static_cast<float>(viewport->X)) / width - 1.0f,
                          1.0f - 2.0f * (v->y - static_cast<float>(viewport->Y)) / height,
                          (v->z - viewport->MinZ) / depthRange);
    return D3DXVec3TransformCoord(out, &ndc, &inverse);
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // The product is gathered in r because out is often a or b. Writing straight to out would
    // overwrite elements that later sums still read.
    D3DXMATRIX r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r.m[row][col] = a->m[row][0] * b->m[0][col] + a->m[row][1] * b->m[1][col] +
                            a->m[row][2] * b->m[2][col] + a->m[row][3] * b->m[3][col];
        }
    }
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    // Cofactors from the 2x2 minors of the upper and lower row pairs (Laplace expansion).
    const float* a = &m->m[0][0];
    // With a[4 * row + column], s0 to s5 are minors of rows 0 and 1, and c0 to c5 are minors of
    // rows 2 and 3. s0 uses columns 0 and 1 and c5 uses columns 2 and 3; every product in det
    // pairs such complementary columns.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant != nullptr) {
        *determinant = det;
    }
    // Only an exact 0 counts as singular, so a nearly singular matrix still gets an inverse with
    // large entries. A uniform scale of 1e-20 is refused because its determinant underflows to 0.
    // The isfinite test catches overflow and NaN, which do not compare equal to 0.
    if (det == 0.0f || !std::isfinite(det)) {
        return nullptr;
    }
    const float inv = 1.0f / det;
    D3DXMATRIX r;
    float* b = &r.m[0][0];
    // These are the cofactors already transposed, each divided by the determinant. For a
    // translation by x = 5, c1 is -5 and b[12] becomes -5, the opposite move.
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    *out = r;
    return out;
}

// The offsets go in the fourth row, which RowTimesMatrix multiplies by w.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    D3DXMatrixIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// A positive angle turns +y towards +z: at 90 degrees (0, 1, 0) becomes the second row, (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// A positive angle turns +z towards +x, so the minus sign sits in the first row, unlike in the X
// and Z rotations.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// q must have unit length, as nothing normalizes it here and another length would distort the
// matrix. For (0, 0, sin(a/2), cos(a/2)) _11 becomes cos(a) and _12 sin(a), as in
// D3DXMatrixRotationZ. q and -q give the same matrix.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMatrixIdentity(out);
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 zAxis, xAxis, yAxis;
    // The order matters: the look direction comes first, then the right axis from up and that
    // direction. up must not be parallel to the look direction and eye must differ from at, or an
    // axis stays zero and the matrix is singular.
    D3DXVec3Subtract(&zAxis, at, eye);
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    // Needs no normalizing, being the cross product of two perpendicular unit vectors. The axes
    // become columns, which inverts the camera's rotation, and the last row moves eye to the
    // origin. With eye (0, 0, -5) looking at the origin, that row's z is 5.
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f,  //
                      xAxis.y, yAxis.y, zAxis.y, 0.0f,  //
                      xAxis.z, yAxis.z, zAxis.z, 0.0f,  //
                      -D3DXVec3Dot(&xAxis, eye), -D3DXVec3Dot(&yAxis, eye),
                      -D3DXVec3Dot(&zAxis, eye), 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar) {
    // A 90 degree fovY gives yScale 1, and aspect is width over height. The 1 in the third row
    // copies view depth into w. With zNear 1 and zFar 101 zScale is 1.01, so depth 101 gives
    // (102.01 - 1.01) / 101 = 1. zNear must be above 0, as 0 would turn every depth into 1.
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    const float zScale = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f,  //
                      0.0f, yScale, 0.0f, 0.0f,  //
                      0.0f, 0.0f, zScale, 1.0f,  //
                      0.0f, 0.0f, -zNear * zScale, 0.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
    // w stays 1, so size does not depend on depth and depth is linear: with zNear 1 and zFar 101,
    // z = 51 gives 0.51 - 0.01 = 0.5. The view volume is centred, x = width / 2 mapping to 1.
    const float zScale = 1.0f / (zFar - zNear);
    *out = D3DXMATRIX(2.0f / width, 0.0f, 0.0f, 0.0f,   //
                      0.0f, 2.0f / height, 0.0f, 0.0f,  //
                      0.0f, 0.0f, zScale, 0.0f,         //
                      0.0f, 0.0f, -zNear * zScale, 1.0f);
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
    // The Hamilton product q2 q1: rotating by the result rotates by q1 first.
    const D3DXQUATERNION p = *q2;
    // p holds q2 and q holds q1, so the terms below read as the product p * q. Exchanging the two
    // would reverse the order of the rotations.
    const D3DXQUATERNION q = *q1;
    *out = D3DXQUATERNION(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                          p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                          p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                          p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float lengthSq = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
    if (lengthSq == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
        return out;
    }
    // For a unit quaternion this is 1 and only the vector part changes sign. (0, 0, 0, 2) gives
    // 0.25 and so w = 0.5.
    const float inv = 1.0f / lengthSq;
    *out = D3DXQUATERNION(-q->x * inv, -q->y * inv, -q->z * inv, q->w * inv);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // Take the square root of the largest of the four diagonal combinations, so the divisor
    // stays far from zero.
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        // For a rotation the trace is 4w² - 1, so s equals 4|w| and is above 2 here. The
        // differences of mirrored elements are 4xw, 4yw and 4zw, which s reduces to x, y and z.
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s,
                           0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // x is the largest of the vector components here, and s is 4|x|. A half turn about x has
        // the diagonal (1, -1, -1), so s = 4 and q = (1, 0, 0, 0).
        const float s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s,
                           (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        const float s = 2.0f * std::sqrt(1.0f + m->_22 - m->_11 - m->_33);
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s,
                           (m->_31 - m->_13) / s);
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m->_33 - m->_11 - m->_22);
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s,
                           (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll) {
    // Half angles, because a quaternion turns by twice the angle it stores. The result is the
    // expanded product of the three single-axis quaternions; with yaw and roll 0 it reduces to
    // (sp, 0, 0, cp).
    const float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
    const float cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
    const float cr = std::cos(roll * 0.5f), sr = std::sin(roll * 0.5f);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr,
                          cy * cp * sr - sy * sp * cr, cy * cp * cr + sy * sp * sr);
    return out;
}
