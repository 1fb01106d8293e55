/*
 * Runs whole game ticks in a lab and checks what they change in the scene, the camera and the
 * counters sent to the host. One set of tests uses a laboratory with a ball and a cable, the other
 * the start screen with its lever, steam, gears and notes. Ticks are fixed steps of 0.01 s, so a
 * number of ticks stands for a time. Several speeds and swings close a fixed share of the gap to
 * their goal each tick, which is why the expected values have the form goal * (1 - share kept ^
 * ticks).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/simulation/record_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;
using record_kit::AllFieldsText;

// DirectInput's code for the Y key; while it is held the camera goes to the cursor.
constexpr uint8_t kDikY = 0x15;

// A laboratory (not the start screen) with a ball above the table and a cable between two
// elements.
struct TickLab {
    TickLab() {
        // Set before anything is placed or ticked: the start screen runs other machinery and
        // reports other counters.
        lab.game->m_bStartScreen = 0;
        lab.UseCamera();
        const ObjectTreeNode* ball = lab.AddTemplate(
            TemplateSpec("tmo_ball_tennis").Object(ObjectSpec().Sphere({0, 0, 0}, 0.04f).Value(1)));
        const ObjectTreeNode* box =
            lab.AddTemplate(TemplateSpec("tmo_power_battery")
                                .Object(ObjectSpec()
                                            .Box({0, 0, 0}, {0.1f, 0.1f, 0.1f})
                                            .Value(0.5f)
                                            .Tag("Power01", {0, -0.1f, 0})));
        // The ball has to be placed first, because Ball() takes element 0.
        lab.Place(ball, {2, 1, 0});
        // C++ leaves open which of the two batteries is placed first, so a test should not rely on
        // their element numbers.
        lab.Cable(lab.Place(box, {-2, 0, 0}), lab.Place(box, {-1, 0, 0}));
    }
    ObjectTreeNode* Ball() const { return lab.Elements()->GetChild(0); }
    ObjectTreeNode* SignalLamp() const { return lab.game->m_pBarSignal->GetChild(0); }
    Camera* DeviceCamera() { return lab.gpu.Object().GetCamera(); }

    Lab lab;
};

// Joins the points of the connections in list order into one row. GetNextAs moves pos on, so the
// loop has no step of its own.
std::vector<D3DXVECTOR3> CablePoints(const Lab& lab) {
    std::vector<D3DXVECTOR3> out;
    const PtrList* list = lab.game->m_pConnections->GetConnections();
    for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
        const Connection* c = list->GetNextAs<Connection>(pos);
        for (uint32_t i = 0; i < c->points.GetCount(); ++i) {
            out.push_back(c->points.GetPoint(i));
        }
    }
    return out;
}

// Compares exactly, without tolerance: the pause test wants cables that were not touched, not
// cables that came out nearly the same. The sizes are compared first, which keeps the index within
// both rows.
bool SamePoints(const std::vector<D3DXVECTOR3>& a, const std::vector<D3DXVECTOR3>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) {
            return false;
        }
    }
    return true;
}

TEST(GameTick, WhilePausedTheTickChangesNothing) {
    TickLab t;
    t.lab.Level().ToggleSimulation();
    ASSERT_EQ(t.lab.Level().m_bRunning, 1);
    // Run, play mode, time left and, further down, the held key are all set up, so that the pause
    // alone can be what keeps things still.
    t.lab.game->m_bPlayMode = 1;
    t.lab.Level().m_dTimeLeft = 10.0;
    t.lab.Tick(5);
    t.lab.host.paused = true;
    // Pressed after the pause is on; without the pause the next tick would start the camera.
    t.lab.host.keysDown.insert(kDikY);
    const std::string scene = AllFieldsText(t.lab.Level().m_pLevelGroup);
    const std::vector<D3DXVECTOR3> cables = CablePoints(t.lab);
    // The host's list keeps growing from tick to tick, so an equal size means that nothing was
    // reported during the pause.
    const size_t counters = t.lab.host.counters.size();
    const double clock = t.lab.clock;
    const double timeLeft = t.lab.Level().m_dTimeLeft;
    D3DXVECTOR3 body;
    t.Ball()->body->GetPosition(&body);
    const float lampSpeed = t.SignalLamp()->angularVelocity.y;
    for (int i = 0; i < 10; ++i) {
        t.lab.game->Tick();
    }
    D3DXVECTOR3 after;
    t.Ball()->body->GetPosition(&after);
    EXPECT_EQ(after.y, body.y);
    EXPECT_EQ(AllFieldsText(t.lab.Level().m_pLevelGroup), scene);
    EXPECT_TRUE(SamePoints(CablePoints(t.lab), cables));
    EXPECT_EQ(t.lab.host.counters.size(), counters);
    EXPECT_EQ(t.lab.clock, clock);
    EXPECT_EQ(t.lab.Level().m_dTimeLeft, timeLeft);
    EXPECT_EQ(t.SignalLamp()->angularVelocity.y, lampSpeed);
    EXPECT_EQ(t.lab.game->m_nCameraState, kCameraIdle);
}

TEST(GameTick, TheSignalLampSpinsUpDuringARunAndDownAfterIt) {
    TickLab t;
    t.lab.Level().ToggleSimulation();
    t.lab.Tick(100);
    const float spun = t.SignalLamp()->angularVelocity.y;
    // The lamp closes 1 per cent of the gap to 5 each tick: after 100 ticks 0.366 of the gap is
    // left and the speed is about 3.17.
    EXPECT_NEAR(spun, 5.0 * (1.0 - std::pow(0.99, 100)), 0.01);
    // The glow of object 2's last pass follows the lamp's turn and speed.
    const Shader* shader = t.lab.game->m_pBarSignal->GetO(2)->GetShader();
    const ShaderPass* last = shader->GetPass(shader->GetPassCount() - 1);
    // The twelfth power turns the sine into short flashes: 0.9 gives just 0.28. The peak grows
    // with the speed, to 0.5 at full speed 5 and about 0.32 at 3.17.
    const float expected =
        std::pow(std::fabs(std::sin(t.SignalLamp()->rot.y)), 12.0f) * spun / 5.0f * 0.5f;
    EXPECT_NEAR(last->emissive[0].amplitude, expected, 1e-5f);
    t.lab.Level().ToggleSimulation();
    t.lab.Tick(50);
    // Losing 1 per cent a tick would leave 0.605 of the speed after 50 ticks, below the 0.7
    // allowed.
    EXPECT_LT(t.SignalLamp()->angularVelocity.y, spun * 0.7f);
}

TEST(GameTick, TheRunStepsThePhysicsAndSyncsTheBall) {
    TickLab t;
    t.lab.Tick(10);
    EXPECT_EQ(t.Ball()->pos.y, 1.0f);  // stopped: no physics
    t.lab.Level().ToggleSimulation();
    t.lab.Tick(10);
    D3DXVECTOR3 body;
    t.Ball()->body->GetPosition(&body);
    EXPECT_LT(t.Ball()->pos.y, 1.0f);
    // Exactly equal, because the element takes its place from the body after the physics step; a
    // difference would mean the sync was missed or ran too early.
    EXPECT_EQ(t.Ball()->pos.y, body.y);
}

TEST(GameTick, TheCountersFollowTheModeAndTheLevel) {
    TickLab t;
    // 12.7 must be reported as 12: the fraction is cut off, not rounded.
    t.lab.Level().m_dTimeLeft = 12.7;
    t.lab.Level().m_nPartBonus = 150;
    t.lab.game->m_nScoreTotal = 4000;
    t.lab.game->m_nPartsPlaced = 9;
    t.lab.game->Tick();
    ASSERT_EQ(t.lab.host.counters.size(), 2u);
    EXPECT_EQ(t.lab.host.counters[0].counter, GameCounter::kLevelScore);
    EXPECT_EQ(t.lab.host.counters[0].value, 12u);
    EXPECT_EQ(t.lab.host.counters[0].dt, lab_kit::kStep);
    EXPECT_EQ(t.lab.host.counters[1].counter, GameCounter::kElementCount);
    // Nine parts placed are reported as 90, ten for each.
    EXPECT_EQ(t.lab.host.counters[1].value, 90u);
    // Emptied so that the indices below count from the reports of the next tick. In play mode
    // bonus and score follow the first report, and the part count is no longer second.
    t.lab.host.counters.clear();
    t.lab.game->m_bPlayMode = 1;
    t.lab.game->Tick();
    ASSERT_EQ(t.lab.host.counters.size(), 3u);
    EXPECT_EQ(t.lab.host.counters[1].counter, GameCounter::kLevelBonus);
    EXPECT_EQ(t.lab.host.counters[1].value, 150u);
    EXPECT_EQ(t.lab.host.counters[2].counter, GameCounter::kScore);
    EXPECT_EQ(t.lab.host.counters[2].value, 4000u);
}

TEST(GameTick, TheCableBeingDrawnSwaysAndRefillsItsPath) {
    TickLab t;
    // A third battery, because the power tags of the other two are already taken by the cable
    // between them.
    ObjectTreeNode* battery = t.lab.Place(t.lab.Template("tmo_power_battery"), {-2, 1, 0});
    Tag* power = battery->GetTagOfType(kTagTypePower, 0);
    // One end sits on the battery's tag and the other is open, as while the player is still
    // pulling the cable.
    Connection* drawn = t.lab.game->m_pConnections->Create(power, nullptr, nullptr);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(drawn->cable, nullptr);
    t.lab.Tick();
    EXPECT_EQ(drawn->points.GetCount(), 0u);  // not the pending one: left alone
    t.lab.game->m_pPendingConnection = drawn;
    t.lab.Tick();
    EXPECT_GT(drawn->points.GetCount(), 1u);
    // Cleared before the removal, so that the game does not go on pointing at a connection that is
    // gone.
    t.lab.game->m_pPendingConnection = nullptr;
    t.lab.game->m_pConnections->Remove(drawn);
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// The tick that sees the key starts the way. After 24 more the look-at point is still short of its
// target, and the 25th, at 0.25 s, brings it there.
TEST(GameTick, TheCameraFollowsTheCursorInAQuarterSecondAndComesBack) {
    TickLab t;
    ObjectTreeNode* lookAt = t.lab.game->m_pCameraLookAt;
    t.lab.game->m_pCursor->pos = {4, -3, 0};
    t.lab.host.keysDown.insert(kDikY);
    t.lab.Tick();
    EXPECT_EQ(t.lab.game->m_nCameraState, kCameraToCursor);
    // The cursor is at (4, -3), but the look-at point stops at (2.5, -1.9).
    const D3DXVECTOR3 target(2.5f, -1.9f, 0);
    t.lab.Tick(24);
    EXPECT_GT(Distance(lookAt->pos, target), 1e-4f);
    t.lab.Tick();
    EXPECT_LT(Distance(lookAt->pos, target), 1e-4f);
    // The eye comes closer as well, from z -12.8 at rest to -5.8, and stays level in x with the
    // point it looks at.
    EXPECT_NEAR(t.DeviceCamera()->GetEye().z, -5.8f, 1e-3f);
    EXPECT_EQ(t.DeviceCamera()->GetEye().x, lookAt->pos.x);
    // Released: back to the centre once the way there has arrived.
    t.lab.host.keysDown.clear();
    int steps = 0;
    // The state may change a tick or two after the arrival. The limit of 3 makes a camera that is
    // stuck fail the test instead of hanging it.
    while (t.lab.game->m_nCameraState != kCameraToCentre && steps < 3) {
        t.lab.Tick();
        ++steps;
    }
    ASSERT_EQ(t.lab.game->m_nCameraState, kCameraToCentre);
    t.lab.Tick(25);
    EXPECT_LT(Distance(lookAt->pos, D3DXVECTOR3(0, 0, 0)), 1e-4f);
    steps = 0;
    while (t.lab.game->m_nCameraState != kCameraIdle && steps < 3) {
        t.lab.Tick();
        ++steps;
    }
    EXPECT_EQ(t.lab.game->m_nCameraState, kCameraIdle);
    EXPECT_FLOAT_EQ(t.DeviceCamera()->GetEye().z, -12.8f);
    EXPECT_EQ(t.DeviceCamera()->GetTarget().x, lookAt->pos.x);
}

TEST(GameTick, WithoutFocusTheCameraDoesNotFollow) {
    TickLab t;
    t.lab.game->m_pCursor->pos = {1, 1, 0};
    t.lab.host.focus = false;
    // Asks for the follow by the flag, with no key down. The request outlasts the ticks without
    // focus: the first tick with the focus back acts on it.
    t.lab.game->m_bCameraFollow = 1;
    t.lab.Tick(10);
    EXPECT_EQ(t.lab.game->m_nCameraState, kCameraIdle);
    t.lab.host.focus = true;
    t.lab.Tick();
    EXPECT_EQ(t.lab.game->m_nCameraState, kCameraToCursor);
}

// The start screen's machine of the kit: the lever, the steam, the gears and the notes.
struct StartScreen {
    StartScreen() {
        lab.game->m_bStartScreen = 1;
        lever = lab.Node("mo_pipe_ventil_lever_menu");
        steamNode = lab.Node("mo_pipe_distributor_steam");
        gears = lab.Node("mo_startmenu_gears");
        notes = lab.Node("tmo_startscreen_menu_main");
        // The steam effect is made by hand and its emitter kept, so that tests can switch it and
        // read its state.
        steam = lab.game->CreateSteamEffect(steamNode, {0, 0, 0}, {1, 0, 0}, 2)->Emitter();
    }
    Lab lab;
    ObjectTreeNode* lever = nullptr;
    ObjectTreeNode* steamNode = nullptr;
    ObjectTreeNode* gears = nullptr;
    ObjectTreeNode* notes = nullptr;
    ParticleEmitter* steam = nullptr;
};

// The controller's contact handler is in force from its construction: on the start screen,
// before any run, a ball dropped on the desk lands on it instead of falling through.
TEST(GameTick, TheStartScreensWorldCollidesThroughTheControllersHandler) {
    StartScreen s;
    const ObjectTreeNode* ball = s.lab.AddTemplate(
        TemplateSpec("tmo_ball_tennis").Object(ObjectSpec().Sphere({0, 0, 0}, 0.04f).Value(1)));
    // Above the desk, a box of half size 0.5 at the origin.
    ObjectTreeNode* placed = s.lab.Place(ball, {0, 0.8f, 0});
    s.lab.InitPlaced();
    // The bodies are made here, after the ball is placed and initialised; a run is not started,
    // since the start screen's ticks step the world without one.
    s.lab.game->BuildPhysics();
    ASSERT_NE(placed->body, nullptr);
    s.lab.Tick(200);
    D3DXVECTOR3 at(0, 0, 0);
    placed->body->GetPosition(&at);
    // At rest the ball's centre is its radius above the desk's top: 0.5 + 0.04 = 0.54.
    EXPECT_NEAR(at.y, 0.54f, 0.01f);
}

// The lever turns between pi, where valN is 1 and the steam is on, and one and a half pi, where
// both are off. That quarter turn of 1.57 at speed 10 takes about 16 ticks, so 30 bring it to the
// stop.
TEST(GameTick, TheMenuLeverStopsAtItsTwoTurnsAndSwitchesTheSteam) {
    StartScreen s;
    s.lever->rot.z = 4.71239f;
    s.lever->angularVelocity.z = -10.0f;
    // Switched off first, so that finding it on later proves the lever did it.
    s.steam->SetEmitting(0);
    s.lab.Tick(30);
    EXPECT_FLOAT_EQ(s.lever->rot.z, 3.1415927f);
    EXPECT_EQ(s.lever->angularVelocity.z, 0.0f);
    EXPECT_EQ(s.lever->valN, 1);
    EXPECT_EQ(s.steam->IsEmitting(), 1u);
    EXPECT_GT(s.lab.host.lampSwings, 0);
    EXPECT_EQ(s.lab.host.counters.back().counter, GameCounter::kHighScore);
    s.lever->angularVelocity.z = 10.0f;
    s.lab.Tick(30);
    EXPECT_FLOAT_EQ(s.lever->rot.z, 4.71239f);
    EXPECT_EQ(s.lever->valN, 0);
    EXPECT_EQ(s.steam->IsEmitting(), 0u);
}

TEST(GameTick, TheMenuGearsRunWithTheSteamAndComeToRest) {
    StartScreen s;
    // Sets the lever's state directly, without turning it; the gears go by this value.
    s.lever->valN = 1;
    s.lab.Tick(100);
    const float w = s.gears->GetChild(0)->angularVelocity.z;
    // The gears gain 1 per cent of the gap to 2 each tick, about 1.27 after 100 ticks, and the
    // second turns at the same speed the other way.
    EXPECT_NEAR(w, 2.0 * (1.0 - std::pow(0.99, 100)), 1e-3);
    EXPECT_FLOAT_EQ(s.gears->GetChild(1)->angularVelocity.z, -w);
    s.lab.Tick(400);
    EXPECT_NEAR(s.gears->GetChild(0)->angularVelocity.z, 2.0f, 0.05f);
    s.lever->valN = 0;
    s.lab.Tick(300);
    // Stopping is quicker than starting: at 1 per cent a tick about 0.1 would still be left after
    // 300 ticks, ten times the tolerance.
    EXPECT_NEAR(s.gears->GetChild(0)->angularVelocity.z, 0.0f, 0.01f);
}

TEST(GameTick, TheNoteUnderTheMouseSwingsOnlyWithTheFocus) {
    StartScreen s;
    ObjectTreeNode* hovered = s.notes->GetChild(1);
    s.lab.game->m_pHoverNode = hovered;
    hovered->rotRel.z = 0.1f;
    s.lab.host.focus = false;
    s.lab.Tick(50);
    EXPECT_EQ(hovered->valF, 0.0f);
    s.lab.host.focus = true;
    s.lab.Tick(200);
    // The swing grows by 3 per cent of the gap to 0.3 each tick and is at about 0.299 after 200
    // ticks.
    EXPECT_NEAR(hovered->valF, 0.3f * (1.0 - std::pow(0.97, 200)), 1e-3);
    EXPECT_EQ(s.notes->GetChild(0)->valF, 0.0f);
    // The note swings around its own rest angle of 0.1, with the clock as phase and valF as width,
    // so a valF of 0 leaves it hanging at that angle.
    EXPECT_NEAR(hovered->rot.z, std::sin(5.0 * s.lab.clock) * hovered->valF + 0.1f, 1e-5);
    s.lab.host.focus = false;
    const float swing = hovered->valF;
    s.lab.Tick(50);
    // The mouse is still on the note, but without focus the swing dies down; losing 3 per cent a
    // tick would leave about 0.22 of it after 50 ticks.
    EXPECT_LT(hovered->valF, swing * 0.5f);
}

}  // namespace
