// The automatic stepper's view of a step (islands and their constraint rows), the solver it
// picks for the benchmark scenes, and reruns of those scenes.
#include <gtest/gtest.h>

#include <functional>

#include "game/scene/rope_chain.h"
#include "tests/game/scene/physics_scene.h"

using namespace physics_scene;

namespace {

// A static board with n free balls resting apart on it.
void AddBallsOnABoard(PhysicsWorld* world, int n) {
    AddBox(world, 1, 0, 0, 3.0f, 0.05f);
    for (int i = 0; i < n; ++i) {
        AddBall(world, -2.0f + 0.5f * static_cast<float>(i), 0.15f, 0.1f);
    }
}

struct Scene {
    const char* name;
    std::function<void(PhysicsWorld*)> build;
};

const Scene kScenes[] = {
    {"loaded rope", [](PhysicsWorld* w) { AddLoadedRope(w, D3DXVECTOR3(0, 1, 0), 0.9f); }},
    {"stack of 20", [](PhysicsWorld* w) { AddStack(w, 20); }},
    {"axle chain of 100", [](PhysicsWorld* w) { AddAxleChain(w, 100); }},
    {"pile of 200 with 20 axles", [](PhysicsWorld* w) { AddPile(w, 200, 20); }},
};

}  // namespace

TEST(PhysicsIslands, BodiesJoinedByJointsFormOneIslandWithTheirRows) {
    const struct {
        const char* what;
        std::function<void(PhysicsWorld*)> build;
        uint32_t islands;
        uint32_t rows;  // of all islands
        uint32_t firstBodies;
    } cases[] = {
        // Five links and the weight on six ball joints; the links are no objects of the world.
        {"rope", [](PhysicsWorld* w) { AddLoadedRope(w, D3DXVECTOR3(0, 1, 0), 0.2f); }, 1,
         6 * PhysicsIslands::kBallRows, 6},
        {"two ropes",
         [](PhysicsWorld* w) {
             AddLoadedRope(w, D3DXVECTOR3(0, 1, 0), 0.2f);
             AddLoadedRope(w, D3DXVECTOR3(1, 1, 0), 0.2f);
         },
         2, 12 * PhysicsIslands::kBallRows, 6},
        // A rope chain between two fixed points joins no object: found from its own links.
        {"rope chain between fixed points",
         [](PhysicsWorld* w) {
             static RopeChain chain;  // emptied by the world as it ends
             chain.Build(w, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), nullptr, nullptr, 5);
         },
         1, 7 * PhysicsIslands::kBallRows, 6},
        {"axle chain", [](PhysicsWorld* w) { AddAxleChain(w, 3); }, 1,
         3 * PhysicsIslands::kOtherRows, 3},
        // Each ball touches only the static board: islands of their own, none joined.
        {"balls on a board, no contacts yet", [](PhysicsWorld* w) { AddBallsOnABoard(w, 3); }, 3, 0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld world;
        c.build(&world);
        PhysicsIslands islands;
        islands.Build(world.GetObjects(), world.GetChains());
        ASSERT_EQ(islands.GetCount(), c.islands);
        EXPECT_EQ(islands.GetTotalRows(), c.rows);
        EXPECT_EQ(islands.GetBodyCount(0), c.firstBodies);
        uint64_t cube = 0;
        for (uint32_t i = 0; i < islands.GetCount(); ++i) {
            const uint64_t rows = islands.GetRows(i);
            cube += rows * rows * rows;
        }
        EXPECT_EQ(islands.GetExactCost(), cube);
    }
}

TEST(PhysicsWorldStepper, AutoSolvesRopesAndStacksDirectlyAndChainsAndPilesIteratively) {
    const struct {
        const Scene& scene;
        uint32_t minIterations;  // 0: solved directly
        uint32_t maxIterations;
    } cases[] = {
        {kScenes[0], 0, 0},
        {kScenes[1], 0, 0},
        // 100 axles of 6 rows: the row budget leaves 33 iterations.
        {kScenes[2], 33, 33},
        // The pile's 800 to 1000 rows (one contact point for each side two slabs share) leave
        // 20 to 25 iterations.
        {kScenes[3], PhysicsWorld::kAutoMinIterations, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene.name);
        PhysicsWorld world;
        world.SetContactHandler(AcceptAll);
        c.scene.build(&world);
        RunSeconds(&world, 0.5);
        EXPECT_GE(world.GetLastIterations(), c.minIterations);
        EXPECT_LE(world.GetLastIterations(), c.maxIterations);
        EXPECT_GT(world.GetLastRows(), 0u);
    }
}

TEST(PhysicsWorldStepper, BenchmarkScenesRerunBitIdentical) {
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        uint64_t hashes[2] = {0, 0};
        for (uint64_t& hash : hashes) {
            PhysicsWorld world;
            world.SetContactHandler(AcceptAll);
            scene.build(&world);
            RunSeconds(&world, 0.5);
            hash = StateHash(world);
        }
        EXPECT_EQ(hashes[0], hashes[1]);
    }
}
