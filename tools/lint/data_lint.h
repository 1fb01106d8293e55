#pragma once

// The checks of the runtime data tree. A tree that passes them starts the program: every file the
// start-up reads is there, in the form its reader needs, every name the code or a script looks up
// resolves, and the scene has the shape the game controller takes for granted (it checks none of
// it, so a slip here shows up as a crash or a wrong label, far from its cause).
//
//     DataLint lint;
//     if (lint.Load("build")) { lint.Run(nullptr); }   // every rule
//     for (const LintFinding& f : lint.GetFindings()) { ... }
//
// The rules are a table (Rules()); each has a name, a line saying what it checks, and a check
// that adds findings. The tree is read with the engine's own readers, on the recording device.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DataLint;
class GfxHandler;
class Mirn3D;
class ObjectTreeNode;
class SceneWorld;
class ShaderLibrary;
struct RecordingSetup;

struct LintFinding {
    std::string rule;
    std::string message;
};

struct LintRule {
    const char* name;
    const char* what;
    void (*check)(DataLint& lint);
};

// A value-script section as the linter needs it: its name and its keys in file order.
struct LintSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    // The value of key, or null.
    const std::string* Find(const std::string& key) const;
};

// The string table as written: keys and texts in file order.
struct LintString {
    std::string key;
    std::string text;
};

class DataLint {
public:
    DataLint();
    ~DataLint();
    DataLint(const DataLint&) = delete;
    DataLint& operator=(const DataLint&) = delete;

    // Reads the tree below folder (the program's working folder); the process's working folder
    // becomes that folder, since the tree's files name each other relative to it. False when the
    // folder cannot be entered or no device can be made.
    bool Load(const std::string& folder);
    // Runs the rule of that name, or every rule for null; false for an unknown name.
    bool Run(const char* rule);

    static const std::vector<LintRule>& Rules();
    const std::vector<LintFinding>& GetFindings() const { return findings_; }

    // For the rules.
    void Report(const std::string& message);
    // Every file of the tree below folder with the extension, sorted.
    std::vector<std::string> FilesBelow(const std::string& folder, const std::string& ext) const;
    // The bytes of a file of the tree; false when it cannot be read.
    bool Read(const std::string& path, std::string* bytes) const;
    // The sections of a value script; false (reported) when it does not read.
    bool Sections(const std::string& path, std::vector<LintSection>* sections);
    const std::vector<LintString>& Strings() const { return strings_; }
    Mirn3D* Device() const { return device_.get(); }
    GfxHandler* Models() const { return models_.get(); }
    ShaderLibrary* Shaders() const { return shaders_.get(); }
    SceneWorld* World() const { return world_.get(); }
    // Nodes the scene scripts read below "mo_menu" and the digit holders, by script file.
    ObjectTreeNode* DigitHolder(const std::string& script) const;
    // Whether the scene scripts all read (the scene rules are skipped when not).
    bool SceneRead() const { return sceneRead_; }
    // Whether a node of that name was in the live tree right after elements.msc was read.
    bool FromElements(const std::string& name) const { return elementsNames_.count(name) > 0; }

private:
    bool LoadScene();
    void RecordNames(const ObjectTreeNode* node);

    std::string folder_;
    std::string rule_;
    std::vector<LintFinding> findings_;
    std::vector<LintString> strings_;
    std::shared_ptr<RecordingSetup> setup_;
    std::unique_ptr<Mirn3D> device_;
    std::unique_ptr<GfxHandler> models_;
    std::unique_ptr<ShaderLibrary> shaders_;
    std::unique_ptr<SceneWorld> world_;
    std::map<std::string, ObjectTreeNode*> digitHolders_;
    std::set<std::string> elementsNames_;
    double step_ = 0.01;
    double clock_ = 0.0;
    bool sceneRead_ = false;
    bool loaded_ = false;
};

// The rules, by concern (lint_text_rules.cpp, lint_scene_rules.cpp, lint_template_rules.cpp).
namespace lint_rules {
void Headers(DataLint& lint);
void LineEnds(DataLint& lint);
void StringOrder(DataLint& lint);
void StringKeys(DataLint& lint);
void StringTexts(DataLint& lint);
void Layouts(DataLint& lint);
void ScriptFiles(DataLint& lint);
void ModelNames(DataLint& lint);
void ShaderNames(DataLint& lint);
void SceneNodes(DataLint& lint);
void NodeKinds(DataLint& lint);
void Bodies(DataLint& lint);
void Tags(DataLint& lint);
void TemplateParts(DataLint& lint);
void TemplateTags(DataLint& lint);
void TemplateEntries(DataLint& lint);
// Whether the scene scripts read; reports it when not.
bool SceneReadOrReport(DataLint& lint);
}  // namespace lint_rules
