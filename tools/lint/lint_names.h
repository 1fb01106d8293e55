#pragma once

// The names the program looks up in the data tree, as the linter checks them.

#include <functional>
#include <string>
#include <vector>

class DataLint;
class Object3D;
class ObjectTreeNode;

// Visits the node and every node below it, depth first.
void WalkNodes(const ObjectTreeNode* node, const std::function<void(const ObjectTreeNode*)>& visit);

// Every string-table key the code asks for by name.
extern const char* const kFixedStringKeys[];
// The keys whose texts the code puts into a window name, which is looked up once more when
// drawn: such a text must not hold another key.
extern const char* const kRelookedKeys[];

// A layout and the child ids its dialog expects (ending in 0).
struct LayoutExpectation {
    const char* file;
    const int* ids;
    float minWidth, minHeight;
};
extern const std::vector<LayoutExpectation> kLayouts;

// Whether a layout class draws itself (the plain base classes draw nothing).
bool IsDrawingClass(const std::string& name);

// The shaders the code asks for by name.
extern const char* const kCodeShaders[];

// The names of the nodes the player can click (their tooltips are looked up by name): the
// start-screen nodes, the laboratory's buttons, switches and tabs, and the element templates.
std::vector<std::string> PickableNames(DataLint& lint);

// The words that put a tag into a category (ending in null).
extern const char* const kCategoryWords[];

// Whether the object's model has collision shapes.
bool HasShapes(const Object3D* object);
// Whether the object becomes a body when its element is set up (its VALUE below 2, or 4).
bool Bodied(const Object3D* object);
// Whether an object of the node has a tag named part (exact) or holding it.
bool HasTag(const ObjectTreeNode* node, const char* part, bool exact);
