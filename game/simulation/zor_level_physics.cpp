// The physical set-up of the machine: bodies, surface values, force fields, pins and the axles
// of the moving parts, by a fixed table keyed by template name.
#include <cstring>

#include "engine/core/proto.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/element_body.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// What a row does beyond the bodies and its surface values.
enum class Extra {
    kNone,
    kStateWord,  // the element's state word becomes -1
    kMagnet,     // force fields of the first two magnetic tags' cones
    kPipe,       // the valve's and the whistle's levers
    kSeeSaw,
    kScissors,
    kCrossbow,
    kWindField,  // a force field of the first wind tag's cone
    kCandle,     // the variants' single body from object 2
    kCannon,     // the ball waits, static and without shapes
    kRocket,     // the rocket waits, pinned, lending its body
    kCatapult,   // the sling waits, static and heavy
    kBall,       // surface values by exact name
};

// One line of the set-up table: how an element is recognised and what Run does with it. The
// surface goes to the element as a whole; surfaces for single parts such as a bolt, a cannon ball
// or a sling come later, from the extra.
struct SetupRow {
    const char* name;
    // Where false, the whole name must be equal, so "tmo_catapult" does not match a node called
    // "tmo_catapult_sling".
    bool contains;  // the name only has to occur in the element's
    BodySurface surface;
    Extra extra;
};

// The first matching row applies; an element that matches none gets no body.
const SetupRow kSetupRows[] = {
    {"tmo_board", false, {}, Extra::kNone},
    {"tmo_rope_cage",
     false,
     {.bounce = 0.1f, .friction = 0.2f, .density = 0.4f, .mask = 3},
     Extra::kNone},
    {"tmo_magnetic_permanent", false, {}, Extra::kMagnet},
    {"tmo_nail",
     false,
     {.bounce = 0.1f, .friction = 0.2f, .density = 0.25f, .mask = 3},
     Extra::kNone},
    {"tmo_trunk", false, {}, Extra::kNone},
    {"tmo_weight",
     false,
     {.bounce = 0.1f, .friction = 0.3f, .density = 1.0f, .mask = 2},
     Extra::kNone},
    {"tmo_pipe", true, {}, Extra::kPipe},
    {"tmo_steam_machine", false, {}, Extra::kNone},
    {"tmo_boiler", false, {}, Extra::kNone},
    {"tmo_hammer", false, {}, Extra::kNone},
    {"tmo_belt_gear", false, {}, Extra::kNone},
    {"tmo_power_bell", false, {}, Extra::kStateWord},
    {"tmo_power_amperemeter", false, {}, Extra::kNone},
    {"tmo_power_solarcell", false, {}, Extra::kNone},
    {"tmo_power_lightning", false, {}, Extra::kNone},
    {"tmo_power_disrupter", false, {}, Extra::kNone},
    {"tmo_power_lamp", false, {}, Extra::kNone},
    {"tmo_rope_hook", false, {}, Extra::kNone},
    {"tmo_rope_pulley", false, {}, Extra::kNone},
    {"tmo_rope_seesaw", false, {}, Extra::kSeeSaw},
    {"tmo_rope_scissors", false, {}, Extra::kScissors},
    {"tmo_rope_crossbow", false, {}, Extra::kCrossbow},
    {"tmo_windmill", false, {}, Extra::kWindField},
    {"tmo_belt_flag", false, {}, Extra::kNone},
    {"tmo_light_magnifier", false, {}, Extra::kNone},
    {"tmo_light_flower", false, {}, Extra::kNone},
    {"tmo_candle", true, {}, Extra::kCandle},
    {"tmo_heat_grill", false, {}, Extra::kNone},
    {"tmo_belt_centr", false, {}, Extra::kNone},
    {"tmo_heat_cannon", false, {}, Extra::kCannon},
    {"tmo_heat_rocket", false, {}, Extra::kRocket},
    {"tmo_heat_blowtorch", false, {}, Extra::kNone},
    {"tmo_power_switch", false, {}, Extra::kNone},
    {"tmo_power_distributor", false, {}, Extra::kNone},
    {"tmo_power_motor", false, {}, Extra::kStateWord},
    {"tmo_power_generator", false, {}, Extra::kNone},
    {"tmo_power_c4", false, {}, Extra::kNone},
    {"tmo_wind_bellows", false, {}, Extra::kWindField},
    {"tmo_power_battery", false, {}, Extra::kNone},
    {"tmo_spring", false, {}, Extra::kNone},
    {"tmo_belt_conveyer", false, {}, Extra::kNone},
    {"tmo_light_pocketlamp", false, {}, Extra::kNone},
    {"tmo_catapult", false, {}, Extra::kCatapult},
    {"tmo_flask", false, {}, Extra::kStateWord},
    {"tmo_wall", false, {}, Extra::kNone},
    {"tmo_balloon",
     false,
     {.bounce = 0.2f, .friction = 0.5f, .density = 0.5f, .linearDrag = 0.3f, .angularDrag = 0.1f},
     Extra::kNone},
    {"tmo_crate", false, {.bounce = 0.2f, .friction = 0.3f, .density = 0.2f}, Extra::kNone},
    {"tmo_bucket",
     false,
     {.bounce = 0.1f, .friction = 0.2f, .density = 0.7f, .mask = 3},
     Extra::kNone},
    {"tmo_domino", false, {.bounce = 0.1f, .friction = 0.3f, .density = 0.3f}, Extra::kNone},
    {"tmo_heat_dynamite", false, {.bounce = 0.1f, .friction = 0.3f, .density = 0.2f}, Extra::kNone},
    {"tmo_ball_", true, {}, Extra::kBall},
};

// The balls by exact name; any other ball keeps the defaults.
const struct {
    // Compared as a whole name in Ball(), although the row that leads there asks only for the
    // fragment "tmo_ball_". "tmo_ball_tt" passes that row by its first nine characters and then
    // finds its own entry here.
    const char* name;
    BodySurface surface;
} kBalls[] = {
    {"tmo_ball_billard", {.bounce = 0.2f, .friction = 0.2f, .density = 0.7f}},
    {"tmo_ball_basket", {.bounce = 0.7f, .friction = 0.3f, .density = 0.3f}},
    {"tmo_ball_tt", {.bounce = 0.9f, .friction = 0.01f, .density = 0.1f, .linearDrag = 0.00002f}},
    {"tmo_ball_steel", {.bounce = 0.2f, .friction = 0.2f, .density = 0.7f, .mask = 3}},
    {"tmo_ball_tennis", {.bounce = 0.7f, .friction = 0.2f, .density = 0.5f}},
    {"tmo_ball_beach",
     {.bounce = 0.5f,
      .friction = 0.2f,
      .density = 0.1f,
      .linearDrag = 0.007f,
      .angularDrag = 0.004f,
      .mask = 1}},
};

// Candle() lays this on after it has added the variants' single body.
constexpr BodySurface kCandleBody = {.bounce = 0.2f, .friction = 0.4f, .density = 0.6f, .mask = 1};
constexpr BodySurface kCannonBall = {.bounce = 0.2f, .friction = 0.2f, .density = 5.0f};
// Extra::kRocket does not clash with this name because Extra is a scoped enum; the unqualified
// name means the surface.
constexpr BodySurface kRocket = {
    .bounce = 0.25f, .friction = 0.0f, .density = 2.0f, .linearDrag = 0.001f, .angularDrag = 0.01f};
// Only the density is named, so the other values stay at the defaults of BodySurface. At 100 it is
// far above the rest of the tables, where the next highest is the cannon ball's 5.
constexpr BodySurface kSling = {.density = 100.0f};
constexpr BodySurface kBolt = {.bounce = 0.1f, .friction = 0.0f, .density = 1.0f};

// Field strengths and masks: wind blows on mask 1 once the rules set its strength, magnets pull
// mask 2.
constexpr float kWindStrength = 0.0f;
// The surface masks in the tables are made of the same two values: 1 for the beach ball, 2 for the
// weight, and 3, which is both bits together, for the nail, the bucket, the rope cage and the
// steel ball.
constexpr uint32_t kWindMask = 1;
constexpr float kMagnetStrength = -0.05f;
constexpr uint32_t kMagnetMask = 2;
// MagnetFields asks for the magnetic tags 0 and 1, and reports each one it can't use.
constexpr int32_t kMagnetPoles = 2;

// Axles: friction torque and stops (radians; a quarter and an eighth turn).
constexpr float kQuarterTurn = 1.5708f;
constexpr float kEighthTurn = 0.785398f;
constexpr float kLeverFriction = 0.025f;
constexpr float kSeeSawFriction = 0.01f;
constexpr float kScissorsFriction = 0.01f;
constexpr float kBowFriction = 0.1f;
// A blade opens this far and closes a little past the other.
constexpr float kBladeOpen = 0.8f;
// This is added on the closing side of the stops: one blade runs from -0.01 to 0.8 and the other
// from -0.8 to 0.01, so their ranges share 0.02 radians around the closed position.
constexpr float kBladeOverlap = 0.01f;
// The scissors' VALF as a run starts.
constexpr float kScissorsStartValue = 2.0f;
// The candle variants' body comes from this object.
constexpr int32_t kCandleBodyObject = 2;

// A fragment may stand anywhere in the element's name, not only at its start: "tmo_pipe" matches
// "tmo_pipe_ventil" and "tmo_pipe_whistle" alike.
bool Matches(const SetupRow& row, const char* name) {
    return row.contains ? std::strstr(name, row.name) != nullptr : std::strcmp(name, row.name) == 0;
}

// The order of the table matters as soon as a fragment row is involved. An exact row for one
// special ball would have to stand above "tmo_ball_", or the fragment would take the element
// first. The result points into the constant table, so it stays valid and must not be freed.
const SetupRow* RowFor(const ObjectTreeNode* element) {
    for (const SetupRow& row : kSetupRows) {
        if (Matches(row, element->GetName())) {
            return &row;
        }
    }
    return nullptr;
}

// What the moving parts and the other extras work with.
class ElementSetup {
public:
    // Keeps plain pointers and owns nothing. The physics pointer is taken out of the game once,
    // here; SetupPhysics has already checked that it is there, so the methods use it without a
    // test.
    ElementSetup(CZORGame* game, ObjectTreeNode* element)
        : game_(game), physics_(game->m_pPhysics.get()), element_(element) {}

    // The order is bodies, then the row's surface, then the extra. Extras come last because they
    // attach axles to bodies that must already exist, and because some of them lay a more exact
    // surface over the row's.
    void Run(const SetupRow& row) {
        // Candles decide for themselves: the plain one takes the usual bodies, while a variant
        // gets one body from a single object. Creating bodies here as well would give the variants
        // a second set.
        if (row.extra != Extra::kCandle) {
            game_->CreateBodies(element_);
        }
        ApplySurface(element_, row.surface);
        switch (row.extra) {
            case Extra::kNone:
                break;
            case Extra::kStateWord:
                element_->stateWord = -1;
                break;
            case Extra::kMagnet:
                MagnetFields();
                break;
            case Extra::kPipe:
                Pipe();
                break;
            case Extra::kSeeSaw:
                SeeSaw();
                break;
            case Extra::kScissors:
                Scissors();
                break;
            case Extra::kCrossbow:
                Crossbow();
                break;
            case Extra::kWindField:
                WindField();
                break;
            case Extra::kCandle:
                Candle();
                break;
            case Extra::kCannon:
                Cannon();
                break;
            case Extra::kRocket:
                Rocket();
                break;
            case Extra::kCatapult:
                Catapult();
                break;
            case Extra::kBall:
                Ball();
                break;
        }
    }

private:
    // One log line naming the element and the part it lacks.
    void Missing(const char* part) const {
        CProto* log = game_->m_pWorld->GetLiveTree()->GetLog();
        if (log != nullptr) {
            // A missing part costs only the step that needed it; the caller goes on or returns,
            // and the other elements are still set up. A see-saw without its tag gives
            // "CZORLevel::SetupPhysics - tmo_rope_seesaw: MountBar missing, skipped".
            log->Log(kLogError, "CZORLevel::SetupPhysics - %s: %s missing, skipped\tFAILED",
                     element_->GetName(), part);
        }
    }
    // The named child of the element's subtree, or null with a log line.
    ObjectTreeNode* NamedPart(const char* name) const {
        ObjectTreeNode* part = element_->FindChild(name, 0);
        if (part == nullptr) {
            Missing(name);
        }
        return part;
    }
    // Child i of the element, or null with a log line naming what it was for.
    ObjectTreeNode* ChildPart(int32_t i, const char* what) const {
        ObjectTreeNode* part = element_->GetChild(i);
        if (part == nullptr) {
            Missing(what);
        }
        return part;
    }
    // The part's tag, or null with a log line.
    Tag* PartTag(const ObjectTreeNode* part, const char* name) const {
        Tag* tag = part->FindTag(name);
        if (tag == nullptr) {
            Missing(name);
        }
        return tag;
    }

    // An axle about z from the part's body to the world at the tag.
    void Axle(const ObjectTreeNode* part, const Tag* at, float friction, int32_t stops, float low,
              float high) const {
        // A part can be in the tree and still have no body, for example when none was created for
        // it. There is nothing to hang on an axle then, so it is logged like a missing part.
        if (BodyOf(part) == nullptr) {
            Missing("body of a moving part");
            return;
        }
        // The tag's world position is usable here because SetupPhysics brings the transforms up to
        // date before the first element. The null second body stands for the world.
        physics_->AddAxle(part->body, nullptr, at->worldPosition, friction, stops, low, high);
    }

    // The free lever (child 0) on its axle at "Mechanic01".
    void Lever(float low, float high) {
        // The valve and the whistle share this; they differ only in the stops they pass in.
        ObjectTreeNode* lever = ChildPart(0, "lever");
        if (lever == nullptr) {
            return;
        }
        FreePart(lever);
        if (const Tag* axle = PartTag(lever, "Mechanic01")) {
            Axle(lever, axle, kLeverFriction, 1, low, high);
        }
    }

    // The row matches by fragment, so plain pipe pieces arrive here too. They match neither exact
    // name and keep just the bodies and the surface that Run gave them.
    void Pipe() {
        if (std::strcmp(element_->GetName(), "tmo_pipe_ventil") == 0) {
            Lever(-kQuarterTurn, kQuarterTurn);
        } else if (std::strcmp(element_->GetName(), "tmo_pipe_whistle") == 0) {
            const ObjectTreeNode* lever = element_->GetChild(0);
            // Mirroring turns the lever's free side round, so the range is negated and its ends
            // change places: -0.785 to 0 becomes 0 to 0.785. With the wrong one of the two, the
            // lever could only move away from its working side.
            if (IsMirrored(lever)) {
                Lever(0.0f, kEighthTurn);
            } else {
                Lever(-kEighthTurn, 0.0f);
            }
            element_->stateWord = -1;
        }
    }

    void SeeSaw() {
        ObjectTreeNode* board = ChildPart(0, "board");
        if (board == nullptr) {
            return;
        }
        FreePart(board);
        if (const Tag* axle = PartTag(board, "MountBar")) {
            // The one axle here that passes 0 for the stops; the two zero limits are fillers, not
            // a range. The other axles pass 1 and real limits.
            Axle(board, axle, kSeeSawFriction, 0, 0.0f, 0.0f);
        }
    }

    void Scissors() {
        ObjectTreeNode* first = ChildPart(0, "blade 0");
        ObjectTreeNode* second = ChildPart(1, "blade 1");
        FreePart(first);
        FreePart(second);
        // Both blades turn about this one tag of blade 0. Without blade 0 or its tag neither blade
        // gets an axle, whereas a missing blade 1 still leaves blade 0 with its own.
        const Tag* axle = first != nullptr ? PartTag(first, "Mechanic01") : nullptr;
        if (axle != nullptr) {
            // Blade 1 turns the other way round from blade 0; a mirrored pair swaps them.
            const bool mirrored = IsMirrored(first);
            // These are blade 1's limits: -0.01 to 0.8 as built, -0.8 to 0.01 when mirrored.
            const float low = mirrored ? -kBladeOpen : -kBladeOverlap;
            const float high = mirrored ? kBladeOverlap : kBladeOpen;
            if (second != nullptr) {
                Axle(second, axle, kScissorsFriction, 1, low, high);
            }
            // Blade 0 gets the mirror image of blade 1's range, so the limits are negated and
            // swapped to keep the lower one first: from -0.01 and 0.8 come -0.8 and 0.01.
            Axle(first, axle, kScissorsFriction, 1, -high, -low);
        }
        const double* clock = element_->GetClock();
        // The start time is the clock's present value, or 0 for an element without a clock. This
        // and the value below are set even when no axle could be made.
        element_->eventTime = clock != nullptr ? *clock : 0.0;
        element_->valF = kScissorsStartValue;
    }

    void Crossbow() {
        // A missing bolt doesn't end the set-up: the bow below is looked up and hung on its axle
        // all the same.
        if (ObjectTreeNode* bolt = ChildPart(0, "bolt")) {
            ApplySurface(bolt, kBolt);
            // The bolt is made static after its surface is set, so it already has its flight
            // values while it waits.
            SetBodyStatic(bolt, 1);
            bolt->usesPosRel = 0;
            bolt->usesRotRel = 0;
            bolt->velocity = 0.0f;
        }
        element_->valN = 0;
        ObjectTreeNode* bow = ChildPart(1, "bow");
        if (bow == nullptr) {
            return;
        }
        FreePart(bow);
        if (const Tag* axle = PartTag(bow, "Mechanic01")) {
            const bool mirrored = IsMirrored(bow);
            // The bow may turn an eighth of a turn to one side only: -0.785 to 0 as built, 0 to
            // 0.785 when mirrored.
            Axle(bow, axle, kBowFriction, 1, mirrored ? 0.0f : -kEighthTurn,
                 mirrored ? kEighthTurn : 0.0f);
        }
    }

    void MagnetFields() {
        for (int32_t n = 0; n < kMagnetPoles; ++n) {
            const Tag* pole = element_->GetTagOfType(kTagTypeMagnet, n);
            // The cone is asked for by its attachment kind, so a tag that holds something else in
            // this slot counts as having no cone.
            EmitterCone* cone =
                pole != nullptr ? pole->second.As<EmitterCone>(TagAttachmentKind::kCone) : nullptr;
            if (cone == nullptr) {
                Missing(pole == nullptr ? "magnetic tag" : "magnetic cone");
                // Goes on to the next pole, so that a magnet with one faulty end still gets the
                // field of the other.
                continue;
            }
            physics_->AddForceField(cone, kMagnetStrength, kMagnetMask);
        }
    }

    void WindField() {
        const Tag* wind = element_->GetTagOfType(kTagTypeWind, 0);
        // A wind tag holds a pair, not a bare cone as a magnetic tag does, so another attachment
        // kind is asked for and the field is built from the cone inside the pair.
        WindPair* pair =
            wind != nullptr ? wind->second.As<WindPair>(TagAttachmentKind::kWindPair) : nullptr;
        if (pair == nullptr) {
            Missing(wind == nullptr ? "wind tag" : "wind cone");
            return;
        }
        physics_->AddForceField(&pair->cone, kWindStrength, kWindMask);
    }

    void Candle() {
        // The row matches by fragment, so the plain candle has to be told from its variants by its
        // exact name. It takes the usual bodies and leaves before object 2 is looked at.
        if (std::strcmp(element_->GetName(), "tmo_candle") == 0) {
            game_->CreateBodies(element_);
            return;
        }
        const Object3D* wax = element_->GetO(kCandleBodyObject);
        if (wax == nullptr) {
            Missing("object 2");
            return;
        }
        PhysicsObject* body =
            physics_->AddObject(wax->GetModel(), element_, 0, &wax->GetWorldMatrix(), -1, 0);
        // Only a body that was really made is stored, so a failed call leaves the element's body
        // pointer as it was.
        if (body != nullptr) {
            element_->body = body;
        }
        ApplySurface(element_, kCandleBody);
    }

    void Cannon() {
        if (const ObjectTreeNode* ball = NamedPart("tmo_heat_cannon_ball")) {
            ApplySurface(ball, kCannonBall);
            SetBodyStatic(ball, 1);
            if (PhysicsObject* body = BodyOf(ball)) {
                // With its shapes switched off the waiting ball can't collide with the cannon
                // around it.
                body->EnableGeoms(0);
            }
        }
    }

    void Rocket() {
        ObjectTreeNode* rocket = NamedPart("tmo_heat_rocket_rocket");
        if (rocket == nullptr) {
            return;
        }
        ApplySurface(rocket, kRocket);
        SetBodyStatic(rocket, 1);
        if (PhysicsObject* body = BodyOf(rocket)) {
            // The pin gets the position of the whole element, not that of the rocket part.
            body->Pin(1, &element_->pos);
            body->SetLendsBody(1);
        }
        rocket->usesPosRel = 0;
        rocket->usesRotRel = 0;
    }

    void Catapult() {
        if (ObjectTreeNode* sling = NamedPart("tmo_catapult_sling")) {
            ApplySurface(sling, kSling);
            SetBodyStatic(sling, 1);
            sling->usesPosRel = 0;
            sling->usesRotRel = 0;
        }
    }

    void Ball() {
        for (const auto& ball : kBalls) {
            if (std::strcmp(element_->GetName(), ball.name) == 0) {
                // Replaces the default surface that Run has applied from the row; it must
                // therefore run after it.
                ApplySurface(element_, ball.surface);
                return;
            }
        }
    }

    CZORGame* game_;
    PhysicsWorld* physics_;
    ObjectTreeNode* element_;
};

}  // namespace

// Walks only the direct children of the experiment's group. Parts such as a sling or a cannon ball
// have no row of their own and are reached through their parent's extra; elements in the bar are
// not touched.
void CZORLevel::SetupPhysics() {
    if (m_pElements == nullptr || m_pGame->m_pPhysics == nullptr) {
        return;
    }
    // Must come before the loop: axles are placed at the tags' world positions and a candle
    // variant's body at its object's world matrix, and both would be stale otherwise.
    m_pGame->m_pWorld->GetLiveTree()->UpdateTransforms(nullptr);
    const PtrList* elements = m_pElements->GetChildren();
    for (PtrListPos pos = elements->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = elements->GetNextAs<ObjectTreeNode>(pos);
        if (const SetupRow* row = RowFor(element)) {
            ElementSetup(m_pGame, element).Run(*row);
        }
    }
}
