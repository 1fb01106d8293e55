// Light: lamps and pocket lamps on solar cells, flowers and magnifiers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/shader.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;

Tag* Light(const ObjectTreeNode* element) {
    return element->GetTagOfType(kTagTypeLight, 0);
}

Tag* Power(const ObjectTreeNode* element) {
    return element->GetTagOfType(kTagTypePower, 0);
}

struct HotPoint {
    D3DXVECTOR3 point;
    float strength;
};

struct LightLab {
    // The watcher keeps a pointer to this object, so a LightLab must stay where it was built; a
    // copy's level would still report into the first one's list.
    LightLab() {
        lab.Level().m_nGoalCount = 1000;  // never solved here
        lab.Level().m_HeatPointWatcher = [this](ObjectTreeNode*, const D3DXVECTOR3& p, float s) {
            hot.push_back({p, s});
        };
    }
    ObjectTreeNode* Add(const char* name, D3DXVECTOR3 at) {
        ObjectTreeNode* element = lab.PlaceTemplate(name, at);
        element->goal = 1;
        return element;
    }
    // A lamp whose light tag stands at the point, shining with the power.
    ObjectTreeNode* Lamp(D3DXVECTOR3 light, float power) {
        // The element goes 0.1 below the wanted point because its light tag sits that far above
        // its origin; distances in the tests are then measured from tag to tag.
        ObjectTreeNode* lamp = Add("tmo_power_lamp", {light.x, light.y - 0.1f, light.z});
        Power(lamp)->value = power;
        return lamp;
    }
    void Shine(ObjectTreeNode* receiver) { lab.Level().RuleLight(receiver, nullptr); }

    Lab lab{lab_kit::CatalogueOptions()};
    std::vector<HotPoint> hot;
};

TEST(Light, LampOfPowerTenAtHalfAUnitGivesASolarCellFour) {
    LightLab l;
    ObjectTreeNode* cell = l.Add("tmo_power_solarcell", {0, 0, 0});
    const D3DXVECTOR3 at = Light(cell)->worldPosition;
    // A lamp of power 10 gives 1 / (5 * distance): at 0.5 that is 1 / 2.5 = 0.4, and the cell
    // turns light into power times ten, giving 4.
    l.Lamp({at.x, at.y + 0.5f, at.z}, 10.0f);
    l.lab.InitPlaced();
    l.Shine(cell);
    EXPECT_NEAR(Power(cell)->value, 4.0f, 1e-4f);
    EXPECT_EQ(cell->goalReached, 1);
}

TEST(Light, SolarCellPowersAMotor) {
    LightLab l;
    ObjectTreeNode* cell = l.Add("tmo_power_solarcell", {0, 0, 0});
    ObjectTreeNode* motor = l.Add("tmo_power_motor", {1, 0, 0});
    const D3DXVECTOR3 at = Light(cell)->worldPosition;
    l.Lamp({at.x, at.y + 0.5f, at.z}, 10.0f);
    // The cell's rule itself passes its power along the cable, so the link must exist before
    // Shine; the motor then holds 4 before its own rule has run.
    l.lab.Link(Power(cell), Power(motor));
    l.lab.InitPlaced();
    l.Shine(cell);
    EXPECT_EQ(cell->ruleState, 2);
    EXPECT_NEAR(Power(motor)->value, 4.0f, 1e-4f);
    l.lab.Level().RuleMotor(motor, Power(motor));
    EXPECT_NEAR(motor->GetChild(0)->angularVelocity.z, -4.0f, 1e-4f);
}

TEST(Light, SolarCellLightIsCappedAtOne) {
    LightLab l;
    ObjectTreeNode* cell = l.Add("tmo_power_solarcell", {0, 0, 0});
    const D3DXVECTOR3 at = Light(cell)->worldPosition;
    // At 0.1 a lamp alone would give 1 / (0.1 * 5) = 2, so the pair is far above the cap. The
    // capped light is exactly 1, which allows an exact comparison with 10.
    l.Lamp({at.x + 0.1f, at.y, at.z}, 10.0f);
    l.Lamp({at.x - 0.1f, at.y, at.z}, 10.0f);
    l.lab.InitPlaced();
    l.Shine(cell);
    EXPECT_EQ(Power(cell)->value, 10.0f);
}

TEST(Light, LampStandingOnTheLightTagGivesNoNaN) {
    LightLab l;
    ObjectTreeNode* cell = l.Add("tmo_power_solarcell", {0, 0, 0});
    // Distance zero would make the falloff divide by zero; the cell must come out at the cap
    // instead.
    l.Lamp(Light(cell)->worldPosition, 10.0f);
    l.lab.InitPlaced();
    l.Shine(cell);
    EXPECT_TRUE(std::isfinite(Power(cell)->value));
    EXPECT_EQ(Power(cell)->value, 10.0f);
    // A dark lamp on the tag gives nothing.
    Power(l.lab.Elements()->GetChild(1))->value = 0.0f;
    // Power and distance are now both zero, where a plain 0 / 0 would be NaN; the exact comparison
    // with 0 would fail on one.
    l.Shine(cell);
    EXPECT_EQ(Power(cell)->value, 0.0f);
}

TEST(Light, PocketLampShinesOnlyWhileOnAndInsideItsCone) {
    LightLab l;
    ObjectTreeNode* cell = l.Add("tmo_power_solarcell", {0, 0, 0});
    // Its light tag 0.3 left of the cell's, pointing right at it.
    const D3DXVECTOR3 at = Light(cell)->worldPosition;
    ObjectTreeNode* lamp = l.Add("tmo_light_pocketlamp", {at.x - 0.4f, at.y, 0});
    l.lab.InitPlaced();
    const EmitterCone* cone = Light(lamp)->second.As<EmitterCone>(TagAttachmentKind::kCone);
    ASSERT_NE(cone, nullptr);
    float i = 0.0f;
    D3DXVECTOR3 direction;
    // The cell has to be inside the cone with some light there, or the lamp switched on and
    // switched off would both give 0 and prove nothing.
    ASSERT_TRUE(cone->IntensityAtXY(at.x, at.y, &i, &direction));
    ASSERT_GT(i, 0.0f);
    lamp->valF = 1.0f;
    l.Shine(cell);
    // Here the cone's intensity is the light itself, with no division by distance, capped at 1 and
    // then multiplied by ten. An intensity of 0.6 would give 6, one of 1.5 would give 10.
    EXPECT_FLOAT_EQ(Power(cell)->value, std::fmin(i, 1.0f) * 10.0f);
    lamp->valF = 0.0f;
    l.Shine(cell);
    EXPECT_EQ(Power(cell)->value, 0.0f);
}

// A magnifier at the origin: its side A cone (second attachment) looks right, its side B cone
// (first attachment) left.
struct MagnifierLab : LightLab {
    MagnifierLab() { magnifier = Add("tmo_light_magnifier", {0, 0, 0}); }
    const EmitterCone* Side(bool b) const {
        const Tag* light = Light(magnifier);
        return (b ? light->first : light->second).As<EmitterCone>(TagAttachmentKind::kCone);
    }
    float IntensityAt(bool b, const D3DXVECTOR3& p) const {
        float i = 0.0f;
        D3DXVECTOR3 direction;
        Side(b)->IntensityAtXY(p.x, p.y, &i, &direction);
        return i;
    }
    ObjectTreeNode* magnifier;
};

TEST(Light, MagnifierLitFromBothSidesHeatsTwoFociAndSideBIsNotCapped) {
    MagnifierLab m;
    const D3DXVECTOR3 lens = Light(m.magnifier)->worldPosition;
    const D3DXVECTOR3 right(lens.x + 0.3f, lens.y, 0);
    const D3DXVECTOR3 left1(lens.x - 0.2f, lens.y, 0);
    const D3DXVECTOR3 left2(lens.x - 0.25f, lens.y, 0);
    m.Lamp(right, 10.0f);
    m.Lamp(left1, 10.0f);
    m.Lamp(left2, 10.0f);
    m.lab.InitPlaced();
    // Expected light per side is the cone's intensity at a lamp over five times its distance,
    // summed over the lamps. With an intensity of 1 everywhere, a would be 1 / 1.5 = 0.67 and b
    // would be 1 / 1 + 1 / 1.25 = 1.8.
    const float a = m.IntensityAt(false, right) / (0.3f * 5.0f);
    const float b =
        m.IntensityAt(true, left1) / (0.2f * 5.0f) + m.IntensityAt(true, left2) / (0.25f * 5.0f);
    // Side A needs at least half for its focus to get hot, and side B must exceed 1 or a cap on it
    // would go unnoticed.
    ASSERT_GE(a, 0.5f);
    ASSERT_GT(b, 1.0f);
    m.Shine(m.magnifier);
    EXPECT_NEAR(Light(m.magnifier)->value, a, 1e-4f);
    ASSERT_EQ(m.hot.size(), 2u);
    EXPECT_NEAR(m.hot[0].strength, a, 1e-4f);
    EXPECT_NEAR(m.hot[1].strength, b, 1e-4f);
    // Each focus lies from the lens along x by its beam's offset less the beam's half width.
    for (int k = 0; k < 2; ++k) {
        const Object3D* beam = m.magnifier->GetO(2 + k);
        EXPECT_FLOAT_EQ(m.hot[k].point.x, lens.x + beam->posRel.x - beam->billboardWidth);
        EXPECT_EQ(m.hot[k].point.y, lens.y);
    }
    // The beams' second colours.
    const float value[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        const Object3D* beam = m.magnifier->GetO(2 + k);
        // The amplitudes are written into the shader, so a magnifier needs its own; otherwise
        // elements sharing it would change colour too.
        ASSERT_TRUE(beam->HasPrivateShader());
        const ShaderPass* pass = beam->GetShader()->GetPass(0);
        EXPECT_NEAR(pass->ambient[0].amplitude, value[k], 1e-4f);
        EXPECT_NEAR(pass->ambient[1].amplitude, value[k], 1e-4f);
        EXPECT_NEAR(pass->ambient[2].amplitude, 0.8f * value[k], 1e-4f);
    }
}

TEST(Light, MagnifierOffersItsHotFocusToFuzesOnlyInTheFirstSuchPass) {
    for (bool offeredBefore : {false, true}) {
        MagnifierLab m;
        const D3DXVECTOR3 lens = Light(m.magnifier)->worldPosition;
        m.Lamp({lens.x + 0.3f, lens.y, 0}, 10.0f);
        m.lab.InitPlaced();
        const Object3D* beam = m.magnifier->GetO(2);
        const D3DXVECTOR3 focus(lens.x + beam->posRel.x - beam->billboardWidth, lens.y, 0);
        // A fuze whose path crosses the focus.
        ObjectTreeNode* fuze =
            m.lab.AddFuze({{focus.x - 0.3f, focus.y, 0}, {focus.x + 0.3f, focus.y, 0}});
        ASSERT_NE(fuze, nullptr);
        // The fuze was added after InitPlaced, so its path has to be refreshed before the rules
        // can find it at the focus.
        m.lab.Level().RefreshFuzePaths(m.lab.Elements()->GetChildren());
        // valN is the mark that the focus has already been offered. Set to 1 beforehand, the point
        // is still reported as hot but the fuze must not catch fire.
        m.magnifier->valN = offeredBefore ? 1 : 0;
        m.lab.Level().m_bRunning = 1;
        m.lab.Level().ApplyRules();
        ASSERT_FALSE(m.hot.empty());
        EXPECT_EQ(m.magnifier->valN, 1) << offeredBefore;
        EXPECT_EQ(fuze->fuse->GetFlameCount() > 0, !offeredBefore) << offeredBefore;
        for (int i = 0; i < 5; ++i) {
            m.lab.Level().ApplyRules();
        }
        EXPECT_EQ(m.magnifier->valN, 1);
        if (offeredBefore) {
            EXPECT_EQ(fuze->fuse->GetFlameCount(), 0u);
        }
    }
}

TEST(Light, MagnifierFocusStaysColdBelowHalf) {
    MagnifierLab m;
    const D3DXVECTOR3 lens = Light(m.magnifier)->worldPosition;
    m.Lamp({lens.x + 1.2f, lens.y, 0}, 10.0f);
    m.lab.InitPlaced();
    // The divisor is 1.2 * 5 = 6, so an intensity of 1 would give about 0.17: some light on the
    // tag, but under the 0.5 that a focus needs.
    m.Shine(m.magnifier);
    EXPECT_TRUE(m.hot.empty());
    EXPECT_GT(Light(m.magnifier)->value, 0.0f);
    EXPECT_LT(Light(m.magnifier)->value, 0.5f);
}

TEST(Light, PocketLampLightsTheMagnifiersSideByItsDirection) {
    for (bool pointsRight : {true, false}) {
        MagnifierLab m;
        const D3DXVECTOR3 lens = Light(m.magnifier)->worldPosition;
        ObjectTreeNode* lamp =
            m.Add("tmo_light_pocketlamp", {lens.x + (pointsRight ? -0.3f : 0.3f), lens.y, 0});
        if (!pointsRight) {
            // The mirrored scale turns the lamp's cone to the left; the transforms must be updated
            // afterwards for the world direction to follow.
            lamp->scal.x = -1.0f;
            m.lab.Live().UpdateTransforms(nullptr);
        }
        m.lab.InitPlaced();
        lamp->valF = 1.0f;
        ASSERT_EQ(Light(lamp)->worldDirection.x > 0.0f, pointsRight);
        m.Shine(m.magnifier);
        // Pointing right it lights side B (the fourth object's beam), else side A.
        const Object3D* lit = m.magnifier->GetO(pointsRight ? 3 : 2);
        const Object3D* dark = m.magnifier->GetO(pointsRight ? 2 : 3);
        EXPECT_GT(lit->GetShader()->GetPass(0)->ambient[0].amplitude, 0.0f) << pointsRight;
        EXPECT_EQ(dark->GetShader()->GetPass(0)->ambient[0].amplitude, 0.0f) << pointsRight;
    }
}

TEST(Light, FlowerOpensInTheLightAndClosesWhenItFallsAway) {
    LightLab l;
    ObjectTreeNode* flower = l.Add("tmo_light_flower", {0, 0, 0});
    const D3DXVECTOR3 at = Light(flower)->worldPosition;
    ObjectTreeNode* lamp = l.Lamp({at.x, at.y + 0.1f, at.z}, 10.0f);
    l.lab.InitPlaced();
    Object3D* look = flower->GetO(0);
    ASSERT_EQ(look->frameBlend, 1.0f);  // closed
    int passes = 0;
    // The blend runs from 1 (closed) towards 0. The goal must stay unreached for as long as it is
    // above 0.5, and the pass limit ends the loop if the flower never opens.
    while (look->frameBlend > 0.5f && passes < 1000) {
        EXPECT_EQ(flower->goalReached, 0);
        l.Shine(flower);
        ++passes;
    }
    EXPECT_LT(passes, 1000);
    EXPECT_EQ(flower->goalReached, 1);
    Power(lamp)->value = 0.0f;
    const float open = look->frameBlend;
    for (int i = 0; i < 300; ++i) {
        const float before = look->frameBlend;
        l.Shine(flower);
        // At the full 0.005 a pass, 300 passes would add 1.5, so the closing has to slow down as
        // it nears 1; it must still be growing in the last pass.
        EXPECT_GT(look->frameBlend, before);
        // Never faster than 0.5 per second.
        EXPECT_LE(look->frameBlend - before, 0.5f * 0.01f + 1e-6f);
    }
    EXPECT_GT(look->frameBlend, open + 0.3f);
    EXPECT_LT(look->frameBlend, 1.0f);
}

}  // namespace
