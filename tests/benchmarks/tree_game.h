#pragma once

// The benchmarks' game on the runtime data tree the build made (the game's own templates,
// models, textures, sounds and layouts): the tree copied once per process into a fresh folder,
// which becomes the working folder, so that what the game writes back stays there. The game runs
// on SDL's offscreen video driver (software OpenGL) with the dummy audio driver, at the tree's
// 1024 x 768.
//
//     TreeGame& tree = SharedTreeGame();    // started on first use, for the whole run
//     Game* game = tree.Start();            // null when the tree or the start failed
//     tree.PlaceMachine(200);               // the editor's laboratory with a running machine

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/core/proto.h"
#include "engine/gui/mirn_game.h"
#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/win/backend.h"
#include "tests/engine/core/temp_folder.h"

// Copies "scripts" and "data" of the build folder's tree into the folder. False when the build
// has made no tree or a copy failed.
inline bool CopyDataTree(const std::string& to) {
    namespace fs = std::filesystem;
    const fs::path from(ZOR_BUILD_DIR);
    if (!fs::exists(from / "scripts/elements/elements.msc")) {
        return false;
    }
    std::error_code error;
    for (const char* part : {"scripts", "data"}) {
        fs::copy(from / part, fs::path(to) / part,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error) {
            return false;
        }
    }
    return true;
}

// The offscreen video and dummy audio drivers, unless the caller chose others.
inline void UseHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ZOR_FILE_SYNC", "0", 0);
}

class TreeGame {
public:
    TreeGame() {
        UseHeadlessDrivers();
        treeReady_ =
            folder_.Ok() && CopyDataTree(folder_.Root()) && chdir(folder_.Root().c_str()) == 0;
    }
    ~TreeGame() { Stop(); }
    TreeGame(const TreeGame&) = delete;
    TreeGame& operator=(const TreeGame&) = delete;

    bool TreeReady() const { return treeReady_; }
    const TempFolder& Folder() const { return folder_; }

    // The game started on the tree (once), on its start screen; null when it failed.
    Game* Start() {
        if (game_ == nullptr && treeReady_) {
            PlatformSetBackend(PlatformBackend::Sdl);
            EngineLog().SetThreshold(kLogFatal);
            game_ = std::make_unique<Game>();
            started_ = SUCCEEDED(game_->Init(kAppIconId)) && SUCCEEDED(game_->OnInit());
        }
        return started_ ? game_.get() : nullptr;
    }
    // The game's exit (slot 5 and the configuration save), then the game destroyed.
    void Stop() {
        if (game_ != nullptr) {
            if (started_) {
                game_->OnExit();
                game_->SaveConfig();
            }
            game_.reset();
            EngineLog().Close();
        }
        started_ = false;
    }

    // The editor's laboratory with a machine of about `elements` elements of the tree's
    // templates, started: per column two candles, a boiler over a candle with a pipe, two
    // batteries with a motor and a lamp, a windmill, a solar cell and a lamp; the rest balls,
    // crates and dominoes ten to a board. The count placed, 0 when the game is not started.
    int PlaceMachine(int elements) {
        Game* game = Start();
        if (game == nullptr) {
            return 0;
        }
        CZORGame* zor = game->GetZorGame();
        zor->EnterEditorLab();
        CZORLevel* level = zor->m_pLevel.get();
        for (int c = 0; c < 4 && Count() < elements; ++c) {
            const float x = -3.6f + 1.8f * static_cast<float>(c);
            Place("tmo_candle", x, -1.9f);
            Place("tmo_candle", x + 0.5f, -1.9f);
            Place("tmo_boiler", x, -0.9f);
            Place("tmo_candle", x, -1.25f);
            Place("tmo_pipe", x + 0.4f, -0.8f);
            Place("tmo_power_battery", x, -0.2f);
            Place("tmo_power_motor", x + 0.4f, -0.2f);
            Place("tmo_power_battery", x, 0.2f);
            Place("tmo_power_lamp", x + 0.4f, 0.2f);
            Place("tmo_windmill", x + 0.9f, -0.5f);
            Place("tmo_power_solarcell", x, 0.6f);
            Place("tmo_power_lamp", x + 0.4f, 0.6f);
        }
        static const char* const kBodies[] = {"tmo_ball_tennis", "tmo_crate", "tmo_domino",
                                              "tmo_ball_steel"};
        for (int shelf = 0; Count() < elements; ++shelf) {
            const int before = Count();
            const float x = -3.6f + 1.2f * static_cast<float>(shelf % 6);
            const float y = 1.0f + 0.45f * static_cast<float>(shelf / 6);
            Place("tmo_board", x, y);
            for (int i = 0; i < 10 && Count() < elements; ++i) {
                Place(kBodies[(shelf * 10 + i) % 4], x - 0.45f + 0.1f * static_cast<float>(i),
                      y + 0.15f);
            }
            if (Count() == before) {
                break;  // the tree lacks these templates
            }
        }
        game->GetSceneWorld()->GetLiveTree()->UpdateTransforms(nullptr);
        level->InitElements(level->m_pElements->GetChildren());
        level->ToggleSimulation();
        return Count();
    }

    // Elements in the laboratory.
    int Count() const {
        const CZORLevel* level = game_ != nullptr ? game_->GetZorGame()->m_pLevel.get() : nullptr;
        return level != nullptr && level->m_pElements != nullptr
                   ? static_cast<int>(level->m_pElements->GetChildCount())
                   : 0;
    }

    // A clone of the named template placed at (x, y) in the laboratory; null when missing.
    ObjectTreeNode* Place(const char* name, float x, float y) {
        SceneWorld* world = game_->GetSceneWorld();
        const ObjectTreeNode* templateNode = world->GetTemplateTree()->Find(name);
        CZORLevel* level = game_->GetZorGame()->m_pLevel.get();
        if (templateNode == nullptr || level == nullptr || level->m_pElements == nullptr) {
            return nullptr;
        }
        ObjectTreeNode* element = world->CloneNode(templateNode, world->GetLiveTree());
        if (element == nullptr) {
            return nullptr;
        }
        if (!level->m_pElements->AddChild(element)) {
            return nullptr;
        }
        element->usesPosRel = 0;
        element->pos = D3DXVECTOR3(x, y, 0.0f);
        element->StorePosition();
        return element;
    }

private:
    TempFolder folder_;
    bool treeReady_ = false;
    std::unique_ptr<Game> game_;
    bool started_ = false;
};

// One tree game per benchmark process. Each benchmark stops it at its end (the next starts it
// again): a game left to the process's exit would be destroyed after statics it uses.
inline TreeGame& SharedTreeGame() {
    static TreeGame tree;
    return tree;
}
