#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/scene/m3dom_scripter.h"
#include "game/scene/scene_world.h"

namespace {

void IgnoreQuit(void* /*context*/, int32_t /*exitCode*/) {}

// Writes every top-level node of the tree, so the writer walks whatever the reader built.
void WriteTree(const ObjectTree* tree) {
    char* text = nullptr;
    const PtrList* top = tree->GetRoot()->GetChildren();
    for (PtrListPos pos = top->GetHeadPosition(); pos != nullptr;) {
        if (!M3DOMScripter::WriteMOs(top->GetNextAs<ObjectTreeNode>(pos), text, 0)) {
            break;
        }
    }
    std::free(text);
}

}  // namespace

// Any object script, read in create and then in modify mode into a fresh world, stays within
// its text and leaves trees that can be stepped, written and torn down.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    double step = 0.01;
    double clock = 0.0;
    SceneWorld world(nullptr, nullptr, nullptr, nullptr, &step, &clock);
    if (!world.IsValid()) {
        return 0;
    }
    world.GetTagCategories()->Add("Pipe", 1, 0);
    M3DOMScripter* scripter = world.GetScripter();
    scripter->SetQuitHook(&IgnoreQuit, nullptr);
    const char* text = reinterpret_cast<const char*>(data);
    scripter->AddScriptText(nullptr, text, static_cast<uint32_t>(size), 1);
    ObjectTreeNode* first = world.GetLiveTree()->GetRoot()->GetChild(0);
    if (first != nullptr) {
        scripter->AddScriptText(first, text, static_cast<uint32_t>(size), 0);
    }
    world.GetLiveTree()->Update();
    // Writing grows its text line by line; huge trees say nothing more about the writer.
    for (const ObjectTree* tree : {world.GetLiveTree(), world.GetTemplateTree()}) {
        if (tree->GetRoot()->CountDescendants() < 2000) {
            WriteTree(tree);
        }
    }
    return 0;
}
