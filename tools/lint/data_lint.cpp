/*
 * Loads a data tree once and then runs named checks over what was loaded. Load enters the folder
 * and builds the string table, device, models, shaders and scene in that order, because the later
 * objects are handed pointers to the earlier ones. Run walks the rule table and passes this object
 * to each chosen check, which reads the loaded state or the raw files and adds its findings
 * through Report. The current rule name is shared state that labels those findings, so checks run
 * one after another.
 */
#include "tools/lint/data_lint.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/file_io.h"
#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "engine/core/value_script.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "engine/render/shader_library.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "platform/gfx/recording_device.h"

namespace fs = std::filesystem;

namespace {

// The game's tag categories, in the order the game controller registers them.
void RegisterCategories(NamedEntryList& list) {
    // Fire and Rope share type 253, so a type does not identify a category; the name does.
    static const struct {
        const char* name;
        uint8_t type;
    } kCategories[] = {{"Pipe", 1},   {"Gear", 5},    {"Mechanic", 10}, {"Magnetic", 11},
                       {"Fire", 253}, {"Power", 254}, {"Rope", 253},    {"Wheel", 255},
                       {"Light", 2},  {"Heat", 3},    {"Wind", 4}};
    for (const auto& c : kCategories) {
        list.Add(c.name, c.type, 0);
    }
}

// The string table's entries as its reader sees them: key, "{", text, "}" on a line of its own.
std::vector<LintString> ParseStringTable(const std::string& text) {
    std::vector<LintString> entries;
    size_t at = 0;
    while (at < text.size()) {
        // Parsing stops at the first entry that breaks the form and returns the ones before it,
        // without a report.
        const size_t keyEnd = text.find("\r\n", at);
        if (keyEnd == std::string::npos) {
            break;
        }
        const std::string key = text.substr(at, keyEnd - at);
        const size_t open = keyEnd + 2;
        if (text.compare(open, 3, "{\r\n") != 0) {
            break;
        }
        // In "a\r\n{\r\nHi\r\n}\r\n" the key ends at 1, the brace is at 3 and the text starts at
        // 6. The closing mark is found at 8, so the text is 8 - 3 - 3 = 2 characters long, and the
        // next entry starts at 8 + 5 = 13.
        const size_t close = text.find("\r\n}\r\n", open + 3);
        if (close == std::string::npos) {
            break;
        }
        entries.push_back({key, text.substr(open + 3, close - open - 3)});
        at = close + 5;
    }
    return entries;
}

}  // namespace

// Searches in file order, so the first of two equal keys wins. The pointer leads into entries and
// is valid only while that vector is unchanged.
const std::string* LintSection::Find(const std::string& key) const {
    for (const auto& entry : entries) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

DataLint::DataLint() = default;

// Tears down against the order of building. The scene goes first because it was given pointers to
// the models, shaders and device; the shaders are cleared before the models they were loaded with,
// and the device outlives both. The null tests cover a Load that stopped early or was never
// called.
DataLint::~DataLint() {
    world_.reset();
    if (shaders_ != nullptr) {
        shaders_->Clear();
    }
    if (models_ != nullptr) {
        models_->FreeAll();
    }
}

const std::vector<LintRule>& DataLint::Rules() {
    // Built on first use and kept, so references to it stay valid. The order here is the order in
    // which a full run reports.
    static const std::vector<LintRule> kRules = {
        {"headers", "value scripts carry their header line, object scripts their first line",
         &lint_rules::Headers},
        {"line-ends", "text files use CR LF only and end with CR LF", &lint_rules::LineEnds},
        {"script-files",
         "every file a graphics, sound or shader script names exists and reads as its kind",
         &lint_rules::ScriptFiles},
        {"model-names", "every MODEL of an object script is a model of the graphics script",
         &lint_rules::ModelNames},
        {"shader-names", "every SHADER of an object script and every shader the code names exists",
         &lint_rules::ShaderNames},
        {"scene-nodes", "every node the code looks up exists in its file and at its place",
         &lint_rules::SceneNodes},
        {"node-kinds", "element roots, bars, the machine group and the buttons have their kinds",
         &lint_rules::NodeKinds},
        {"bodies", "every model object states its VALUE, and a node has at most one body",
         &lint_rules::Bodies},
        {"tags",
         "tag names fit and name their category, tag axes are orthonormal, and the "
         "tags the code looks up exist",
         &lint_rules::Tags},
        {"template-parts",
         "each element template has the children, tags, objects and bodies its rules read, "
         "every body has collision shapes, connection nodes a VALF, snap points z 0",
         &lint_rules::TemplateParts},
        {"template-tags", "an element template's tags name only the categories its rules use",
         &lint_rules::TemplateTags},
        {"template-entries", "every element template has a catalogue entry and its own tooltip",
         &lint_rules::TemplateEntries},
        {"string-order", "the string table is sorted by descending key length",
         &lint_rules::StringOrder},
        {"string-keys", "every key the code, a layout or a pickable node asks for has an entry",
         &lint_rules::StringKeys},
        {"string-texts", "texts the code looks up again hold no other key",
         &lint_rules::StringTexts},
        {"layouts", "the nine layouts hold every child the dialogs expect, inside the frame",
         &lint_rules::Layouts},
    };
    return kRules;
}

bool DataLint::Load(const std::string& folder) {
    // From here on relative paths start at the folder, for the whole process; a second Load with a
    // relative folder would be resolved from there.
    if (chdir(folder.c_str()) != 0) {
        Report("cannot enter the folder " + folder);
        return false;
    }
    folder_ = folder;
    std::string table;
    // A table that cannot be read leaves strings_ empty, and loading goes on.
    if (Read("scripts/strings/main.txt", &table)) {
        strings_ = ParseStringTable(table);
    }
    setup_ = std::make_shared<RecordingSetup>();
    device_ = std::make_unique<Mirn3D>();
    std::shared_ptr<RecordingSetup> setup = setup_;
    // Set before Create, so that Create gets the recording interface. The lambda holds its own
    // shared pointer, which keeps the setup alive as long as the device can call it.
    device_->SetDirect3DCreator([setup](uint32_t) { return CreateRecordingDirect3D(setup); });
    models_ = std::make_unique<GfxHandler>();
    if (FAILED(device_->Create(nullptr, 640, 480, 32, 0, 0, 0, 64, 64, 64, nullptr, 0, 0)) ||
        FAILED(models_->Init(device_.get()))) {
        Report("no device to load the tree's resources on");
        return false;
    }
    // The entries before a failing one stay; script-files names the failure.
    models_->LoadScript("scripts/gfx/gfx.vsc", nullptr);
    shaders_ = std::make_unique<ShaderLibrary>();
    shaders_->Init();
    shaders_->SetDevice(device_.get());
    shaders_->Load("scripts/shaders/shaders.shd", models_.get());
    // Set before the scene is read: a scene that fails still lets Load return true, so the text
    // rules can run, and sceneRead_ tells the scene rules to hold back.
    loaded_ = true;
    sceneRead_ = LoadScene();
    return true;
}

bool DataLint::LoadScene() {
    // The world receives the addresses of step_ and clock_, so it must not outlive this object.
    world_ = std::make_unique<SceneWorld>(models_.get(), shaders_.get(), device_.get(), nullptr,
                                          &step_, &clock_);
    if (!world_->IsValid()) {
        return false;
    }
    RegisterCategories(*world_->GetTagCategories());
    M3DOMScripter& scripter = *world_->GetScripter();
    const KeySetting key = LabKeySetting();
    if (scripter.LoadMOs(nullptr, "scripts/elements/elements.msc", key.text, key.length) == 0) {
        return false;
    }
    // Has to come before the menu and digit scripts, which add nodes to the same live tree.
    RecordNames(world_->GetLiveTree()->GetRoot());
    ObjectTreeNode* menu = world_->GetLiveTree()->Find("mo_menu");
    if (menu == nullptr) {
        return false;
    }
    bool ok = scripter.LoadMOs(menu, "scripts/elements/menu_pipes.msc", nullptr, 0) > 0;
    // The call stands before "&& ok" so that the script is read even after an earlier one failed;
    // the other order would skip it.
    ok = scripter.LoadMOs(menu, "scripts/elements/Lamp.msc", nullptr, 0) > 0 && ok;
    // Each digit script is read below a holder of its own, as a counter reads it below its group.
    for (const char* digits :
         {"FlipCounterNumber_small.msc", "FlipCounterNumber_r.msc", "FlipCounterNumber.msc"}) {
        ObjectTree* tree = world_->GetLiveTree();
        ObjectTreeNode* holder = tree->NewNode(digits);
        // Until AddChild succeeds the holder belongs to this function and must be deleted here;
        // deleting null is harmless.
        if (holder == nullptr || !tree->GetRoot()->AddChild(holder)) {
            delete holder;
            return false;
        }
        // A bare pointer to a node of the live tree, usable only while world_ exists.
        digitHolders_[digits] = holder;
        const std::string path = std::string("scripts/elements/") + digits;
        ok = scripter.LoadMOs(holder, path.c_str(), nullptr, 0) > 0 && ok;
    }
    return ok;
}

// Records the node itself and then everything below it; names used twice collapse in the set.
void DataLint::RecordNames(const ObjectTreeNode* node) {
    elementsNames_.insert(node->GetName());
    const PtrList* children = node->GetChildren();
    for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
        RecordNames(children->GetNextAs<ObjectTreeNode>(pos));
    }
}

ObjectTreeNode* DataLint::DigitHolder(const std::string& script) const {
    const auto found = digitHolders_.find(script);
    return found != digitHolders_.end() ? found->second : nullptr;
}

bool DataLint::Run(const char* rule) {
    bool known = false;
    for (const LintRule& r : Rules()) {
        // Assigning to rule_ first makes this a comparison of contents, not of two char pointers.
        // For a null rule the assignment is skipped and the body sets the name.
        if (rule == nullptr || rule_.assign(r.name) == rule) {
            rule_ = r.name;
            known = true;
            // A known name gives true even before a successful Load, but its check does not run,
            // since the objects it would use may be null.
            if (loaded_) {
                r.check(*this);
            }
        }
    }
    return known;
}

void DataLint::Report(const std::string& message) {
    // No rule has been set before the first Run, so messages from Load are filed under "load".
    findings_.push_back({rule_.empty() ? "load" : rule_, message});
}

std::vector<std::string> DataLint::FilesBelow(const std::string& folder,
                                              const std::string& ext) const {
    std::vector<std::string> files;
    std::error_code ec;
    // The error code replaces exceptions in opening and advancing the walk: a missing folder gives
    // an empty list, and an error midway ends it with the files found so far. The extension is
    // compared with its dot and in exact case.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ext) {
            files.push_back(it->path().generic_string());
        }
    }
    // Directory order is unspecified; sorting keeps findings in the same order from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

bool DataLint::Read(const std::string& path, std::string* bytes) const {
    FileBytes file;
    if (FAILED(ReadWholeFile(path.c_str(), file))) {
        return false;
    }
    // Copies by length, so zero bytes inside the file survive.
    bytes->assign(file.data.get(), file.size);
    return true;
}

bool DataLint::Sections(const std::string& path, std::vector<LintSection>* sections) {
    // Cleared first, so a caller never sees sections of an earlier file after a failure.
    sections->clear();
    std::string bytes;
    if (!Read(path, &bytes)) {
        Report(path + " cannot be read");
        return false;
    }
    PtrList list(8);
    if (FAILED(ValueScript::ParseAll(bytes.data(), static_cast<uint32_t>(bytes.size()), list))) {
        Report(path + " does not read as a value script");
        return false;
    }
    for (PtrListPos pos = list.GetHeadPosition(); pos != nullptr;) {
        // GetNextAs moves pos on before the script is deleted below, so the walk does not depend
        // on the deleted object.
        ValueScript* script = list.GetNextAs<ValueScript>(pos);
        LintSection section{script->GetName().GetBuffer(), {}};
        const PtrList& entries = script->GetEntries();
        for (PtrListPos e = entries.GetHeadPosition(); e != nullptr;) {
            const ValueEntry* entry = entries.GetNextAs<ValueEntry>(e);
            section.entries.emplace_back(entry->strKey.GetBuffer(), entry->strValue.GetBuffer());
        }
        sections->push_back(section);
        // The list holds bare pointers, so each script is freed here, after its texts have been
        // copied into the section.
        delete script;
    }
    return true;
}
