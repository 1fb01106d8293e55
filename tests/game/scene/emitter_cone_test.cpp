#include "game/scene/emitter_cone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/d3dx_math.h"

namespace {
// The pocket lamp's cone, moved so that its apex sits at the origin, pointing along +x.
EmitterCone LampAtOrigin() {
    EmitterCone cone;
    cone.SetScale(0.3f);
    cone.SetSpreadDegrees(30.0f);
    cone.SetLength(0.3f);
    cone.SetRange(1.5f);
    const float k = cone.GetApex().x;  // apex = nominal (0) + direction (1, 0, 0) * k
    cone.SetOrigin(D3DXVECTOR3(-k, 0.0f, 0.0f));
    return cone;
}
}  // namespace

TEST(EmitterCone, DefaultsAndPocketLampGeometry) {
    const EmitterCone fresh;
    EXPECT_EQ(fresh.GetDirection(), D3DXVECTOR3(1, 0, 0));
    EXPECT_FLOAT_EQ(fresh.GetLength(), 0.5f);
    EXPECT_FLOAT_EQ(fresh.GetFar(), 1.0f);
    EXPECT_FLOAT_EQ(fresh.GetScale(), 1.0f);

    const EmitterCone lamp = LampAtOrigin();
    EXPECT_NEAR(lamp.GetNear(), 0.1977f, 0.00005f);
    EXPECT_FLOAT_EQ(lamp.GetFar(), lamp.GetNear() + 1.5f);
    EXPECT_EQ(lamp.GetApex(), D3DXVECTOR3(0, 0, 0));
    // The apex lies behind the emitting point.
    EXPECT_GT(lamp.GetNominal().x, lamp.GetApex().x);
    EXPECT_FLOAT_EQ(lamp.GetScale(), 0.3f);
}

TEST(EmitterCone, ApexDistanceForTheSpreadsInUse) {
    struct Case {
        float degrees;
        float tangent;
    };
    for (const Case c : {Case{15.0f, -1.1255f}, Case{25.0f, -0.7920f}, Case{30.0f, -0.6589f}}) {
        EmitterCone cone;
        cone.SetLength(1.0f);
        cone.SetSpreadDegrees(c.degrees);
        EXPECT_NEAR(cone.GetApex().x, c.tangent, 0.00005f) << c.degrees;
        EXPECT_NEAR(cone.GetNear(), -c.tangent, 0.00005f) << c.degrees;
        // The reach beyond the near distance is kept: the default range of 1.
        EXPECT_NEAR(cone.GetFar() - cone.GetNear(), 1.0f, 1e-6f) << c.degrees;
    }
}

TEST(EmitterCone, IntensityCases) {
    const EmitterCone lamp = LampAtOrigin();
    const float nearD = lamp.GetNear();
    const float farD = lamp.GetFar();
    const float limit = lamp.GetLimit();
    struct Case {
        const char* name;
        D3DXVECTOR3 point;
        int inside;
        float intensity;
    };
    const Case cases[] = {
        {"on the axis at the near distance", {nearD, 0, 0}, 1, 1.0f},
        {"on the axis at the far distance", {farD, 0, 0}, 1, 0.0f},
        {"just beyond the far distance", {farD * 1.001f, 0, 0}, 0, 0.0f},
        {"closer than the near distance", {nearD * 0.5f, 0, 0}, 0, 0.0f},
        {"behind the apex", {-1.0f, 0, 0}, 0, 0.0f},
        {"half the range on the axis",
         {std::sqrt((nearD * nearD + farD * farD) * 0.5f), 0, 0},
         1,
         0.5f},
        {"half the opening at the near side",
         {nearD * 1.01f * std::cos(limit * 0.5f), nearD * 1.01f * std::sin(limit * 0.5f), 0},
         1,
         0.75f},
        {"outside the opening", {std::cos(limit * 1.1f), std::sin(limit * 1.1f), 0}, 0, 0.0f},
        {"a coordinate that is no number", {std::nanf(""), 0, 0}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        float intensity = -1.0f;
        D3DXVECTOR3 direction(9, 9, 9);
        EXPECT_EQ(lamp.IntensityAt(c.point, &intensity, &direction), c.inside) << c.name;
        EXPECT_NEAR(intensity, c.intensity, 0.01f) << c.name;
        EXPECT_GE(intensity, 0.0f) << c.name;
        EXPECT_LE(intensity, 1.0f) << c.name;
        if (c.inside) {
            const float len = std::sqrt(D3DXVec3LengthSq(&c.point));
            EXPECT_NEAR(direction.x, c.point.x / len, 1e-5f) << c.name;
            EXPECT_NEAR(direction.y, c.point.y / len, 1e-5f) << c.name;
        } else {
            EXPECT_EQ(direction, lamp.GetDirection()) << c.name;
        }
    }
}

TEST(EmitterCone, ExactlyAtTheLimitIsInside) {
    // A quarter-turn opening: a point straight off the axis makes exactly the limit angle.
    EmitterCone cone;
    cone.SetSpreadDegrees(90.0f);
    const D3DXVECTOR3 apex = cone.GetApex();
    const float r = (cone.GetNear() + cone.GetFar()) * 0.5f;
    float intensity = -1.0f;
    D3DXVECTOR3 direction;
    EXPECT_EQ(cone.IntensityAt(apex + D3DXVECTOR3(0, r, 0), &intensity, &direction), 1);
    EXPECT_NEAR(intensity, 0.0f, 1e-5f);

    // Without opening only the axis is reached, at the limit angle 0.
    EmitterCone narrow;
    EXPECT_EQ(narrow.IntensityAt(D3DXVECTOR3(0.5f, 0, 0), &intensity, &direction), 1);
    EXPECT_NEAR(intensity, 0.75f, 1e-6f);
    EXPECT_EQ(narrow.IntensityAt(D3DXVECTOR3(0.5f, 0.01f, 0), &intensity, &direction), 0);
}

TEST(EmitterCone, PointAtTheApexKeepsTheConeDirection) {
    const EmitterCone cone;  // near 0: the apex itself is in the field
    float intensity = -1.0f;
    D3DXVECTOR3 direction(0, 0, 0);
    EXPECT_EQ(cone.IntensityAt(D3DXVECTOR3(0, 0, 0), &intensity, &direction), 1);
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    EXPECT_EQ(direction, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(cone.IntensityAtXY(0.0f, 0.0f, &intensity, &direction), 1);
    EXPECT_EQ(direction, D3DXVECTOR3(1, 0, 0));
}

TEST(EmitterCone, FlatTestIgnoresDepth) {
    const EmitterCone lamp = LampAtOrigin();
    const float x = (lamp.GetNear() + lamp.GetFar()) * 0.5f;
    float flat = 0.0f, deep = 0.0f;
    D3DXVECTOR3 d1, d2;
    EXPECT_EQ(lamp.IntensityAtXY(x, 0.0f, &flat, &d1), 1);
    EXPECT_EQ(lamp.IntensityAt(D3DXVECTOR3(x, 0.0f, 0.0f), &deep, &d2), 1);
    EXPECT_FLOAT_EQ(flat, deep);
    // Far off the table the full test misses while the flat one still reaches.
    EXPECT_EQ(lamp.IntensityAt(D3DXVECTOR3(x, 0.0f, 5.0f), &deep, &d2), 0);
    EXPECT_EQ(d1.z, 0.0f);
}

TEST(EmitterCone, DirectionAndOrigin) {
    EmitterCone cone;
    cone.SetSpreadDegrees(15.0f);
    cone.SetDirection(D3DXVECTOR3(0, -2, 0));
    EXPECT_NEAR(cone.GetAngle(), -1.5707963f, 1e-6f);
    EXPECT_NEAR(cone.GetDirection().x, 0.0f, 1e-6f);
    EXPECT_NEAR(cone.GetDirection().y, -1.0f, 1e-6f);

    // A zero vector leaves the axis as it was (no NaN from 0 / 0).
    cone.SetDirection(D3DXVECTOR3(0, 0, 0));
    EXPECT_NEAR(cone.GetDirection().y, -1.0f, 1e-6f);
    EXPECT_FALSE(std::isnan(cone.GetAngle()));

    // A vector slightly longer in x than its length through rounding still gives angle 0.
    cone.SetDirection(D3DXVECTOR3(1e-20f, 0, 0));
    EXPECT_EQ(cone.GetAngle(), 0.0f);

    const D3DXVECTOR3 target(2, 3, 0);
    cone.SetOrigin(target);
    const D3DXVECTOR3 apex = cone.GetApex();
    cone.SetOrigin(target);
    EXPECT_EQ(cone.GetApex(), apex);
    EXPECT_EQ(cone.GetNominal(), target);
}

TEST(EmitterCone, RangeZeroHasNoDistanceFallOff) {
    // Windmill and bellows cones are set up with range 0 before the rules widen them.
    EmitterCone cone;
    cone.SetSpreadDegrees(15.0f);
    cone.SetLength(1.5f);
    cone.SetRange(0.0f);
    const float k = cone.GetApex().x;
    cone.SetOrigin(D3DXVECTOR3(-k, 0, 0));
    float intensity = -1.0f;
    D3DXVECTOR3 direction;
    EXPECT_EQ(cone.IntensityAt(D3DXVECTOR3(cone.GetNear(), 0, 0), &intensity, &direction), 1);
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    cone.SetRange(2.0f);
    EXPECT_FLOAT_EQ(cone.GetFar(), cone.GetNear() + 2.0f);
}
