#pragma once

// The laboratory of the simulation kit (tests/game/simulation/lab_kit.h) with the runtime data
// tree's graphics, shaders and element templates, for the tests of the laboratory furniture
// (counters, lamp, backgrounds, board). The working folder is the build folder while the lab
// lives, since the game reads its scripts by their relative paths.
//
//     FurnitureLab lab;
//     ASSERT_TRUE(lab.loaded);
//     ObjectTreeNode* group = lab.Group("mo_score");

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/game/simulation/lab_kit.h"

// Enters the folder for its lifetime.
class InFolder {
public:
    explicit InFolder(const char* folder) : here_(getcwd(nullptr, 0)) {
        entered_ = here_ != nullptr && chdir(folder) == 0;
    }
    ~InFolder() {
        if (here_ != nullptr) {
            EXPECT_EQ(chdir(here_), 0);
            std::free(here_);
        }
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool Entered() const { return entered_; }

private:
    char* here_;
    bool entered_ = false;
};

class FurnitureLab {
public:
    // The lab reads the data tree's shaders before the controller or any object holds one.
    FurnitureLab() : loaded(folder.Entered() && lab.dataTreeLoaded) {}

    // A new empty group of that name below the live root.
    ObjectTreeNode* Group(const char* name) {
        ObjectTreeNode* group = lab.Live().NewNode(name);
        if (group != nullptr && !lab.Live().GetRoot()->AddChild(group)) {
            return nullptr;
        }
        return group;
    }
    // A new empty group below the parent.
    ObjectTreeNode* Group(ObjectTreeNode* parent, const char* name) {
        ObjectTreeNode* group = lab.Live().NewNode(name);
        if (group != nullptr && !parent->AddChild(group)) {
            return nullptr;
        }
        return group;
    }

    InFolder folder{ZOR_BUILD_DIR};
    lab_kit::Lab lab{lab_kit::DataTreeOptions()};
    bool loaded = false;
};
