// The data linter passes on the tree the build made, and each of its rules fails on a copy of
// that tree with one fault of the kind the rule is there to catch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "tests/engine/core/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = ZOR_BUILD_DIR;
const std::string kTool = kBuild + "/tools/datalint";

struct LintRun {
    int status = -1;
    std::string output;
};

LintRun Lint(const std::string& arguments) {
    LintRun run;
    FILE* pipe = popen(("'" + kTool + "' " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Replaces the first occurrence of from in the file; false when it is not there.
bool Edit(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadBytes(path);
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        return false;
    }
    text.replace(at, from.size(), to);
    WriteBytes(path, text);
    return true;
}

bool ReplaceAll(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadBytes(path);
    bool any = false;
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
        any = true;
    }
    WriteBytes(path, text);
    return any;
}

TEST(DataLint, PassesOnTheBuiltTree) {
    const LintRun run = Lint("'" + kBuild + "'");
    EXPECT_EQ(run.status, 0) << run.output;
}

// One fault per rule, made in a copy of the built tree.
struct Fault {
    const char* rule;
    const char* file;  // relative to the tree
    const char* from;
    const char* to;
    bool all;  // every occurrence, not only the first
};

const Fault kFaults[] = {
    // A value script without its header reads as scrambled and fails.
    {"headers", "scripts/config/labs.vsc", "# MIRN Software Value Script", "# Labs", false},
    // LF-only lines: the object-script tokenizer then joins words across lines.
    {"line-ends", "scripts/elements/Lamp.msc", "\r\n", "\n", true},
    // A texture file that is no image ends the start-up.
    {"script-files", "scripts/gfx/gui.vsc", "data/textures/gui/pointer.png",
     "data/textures/gui/no_pointer.png", false},
    // An unknown model name is silently ignored by the reader.
    {"model-names", "scripts/elements/menu_pipes.msc", "MODEL menu_sponge", "MODEL menu_spunge",
     false},
    // So is an unknown shader name.
    {"shader-names", "scripts/elements/menu_pipes.msc", "SHADER sponge", "SHADER spunge", false},
    // The game controller looks mo_certificate up unchecked.
    {"scene-nodes", "scripts/elements/elements.msc", "mo_certificate\r\n", "mo_certificat\r\n",
     false},
    // The machine group must be of kind 3.
    {"node-kinds", "scripts/elements/elements.msc", "\t\tlevel_elements\r\n\t\t{\r\n\t\t\tBKS 3",
     "\t\tlevel_elements\r\n\t\t{\r\n\t\t\tBKS 0", false},
    // Without a VALUE the bulb becomes a second body of the lamp.
    {"bodies", "scripts/elements/Lamp.msc", "SHADER lamp_bulb\r\n\t\tVALUE 3\r\n",
     "SHADER lamp_bulb\r\n", false},
    // A lamp model without its Rope tag cannot be hung.
    {"tags", "scripts/elements/Lamp.msc", "MODEL lamp_shade", "MODEL lamp_bulb", false},
    // The seesaw's rules find its lever by name.
    {"template-parts", "scripts/elements/elements.msc", "tmo_rope_seesaw_lever",
     "tmo_rope_seesaw_lover", false},
    // A pipe end turned inward would link with nothing.
    {"template-parts", "scripts/elements/elements.msc",
     "MODEL pipe_end_left\r\n\t\t\tSHADER brass\r\n\t\t\tPOSREL -0.333",
     "MODEL pipe_end_left\r\n\t\t\tSHADER brass\r\n\t\t\tPOSREL 0.333", false},
    // Under ROTREL the tree sets the lever's angle back every step: a toggle would not hold.
    {"template-parts", "scripts/elements/elements.msc", "POSREL 0, 0, -0.03\r\n\t\t\tROT xyz 1",
     "POSREL 0, 0, -0.03\r\n\t\t\tROTREL xyz 1", false},
    // A rope tag on a ball would let a rope be tied to it.
    {"template-tags", "scripts/elements/elements.msc", "MODEL ball_steel", "MODEL rope_hook",
     false},
    // A template without its own tooltip shows the key, or another element's text.
    {"template-entries", "scripts/strings/main.txt", "tmo_trunk\r\n{", "tmo_trunx\r\n{", false},
    // A short key first: every longer key containing it would show its text.
    {"string-order", "scripts/strings/main.txt", "", "on2\r\n{\r\nx\r\n}\r\n", false},
    // A fixed key without its entry shows as the key.
    {"string-keys", "scripts/strings/main.txt", "fixed_rope\r\n{\r\nA fixed rope\r\n}\r\n", "",
     false},
    // "Well done!" holds the key "on": the praise line would read "On".
    {"string-texts", "scripts/strings/main.txt", "Splendid work!", "Well done!", false},
    // The options dialog expects the tooltip choice.
    {"layouts", "scripts/gui/optionmenu.vsc", "ID = 71", "ID = 72", false},
};

TEST(DataLint, EachRuleFailsOnItsFault) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.rule);
        TempFolder copy;
        ASSERT_TRUE(copy.Ok());
        for (const char* part : {"scripts", "data"}) {
            fs::copy(fs::path(kBuild) / part, fs::path(copy.Root()) / part,
                     fs::copy_options::recursive);
        }
        const std::string rule = std::string("--rule ") + fault.rule + " '" + copy.Root() + "'";
        ASSERT_EQ(Lint(rule).status, 0) << Lint(rule).output;
        const std::string path = copy.Path(fault.file);
        ASSERT_TRUE(fault.all ? ReplaceAll(path, fault.from, fault.to)
                              : Edit(path, fault.from, fault.to));
        const LintRun run = Lint(rule);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(std::string("datalint: ") + fault.rule + ": "), std::string::npos)
            << run.output;
    }
    // Every rule has a fault above.
    const LintRun list = Lint("--list");
    std::set<std::string> faulted;
    for (const Fault& fault : kFaults) {
        faulted.insert(fault.rule);
    }
    size_t rules = 0;
    for (size_t at = 0; (at = list.output.find('\n', at)) != std::string::npos; ++at) {
        ++rules;
    }
    EXPECT_EQ(rules, faulted.size());
}

TEST(DataLint, RefusesBadCommandLines) {
    EXPECT_EQ(Lint("").status, 2);
    EXPECT_EQ(Lint("--rule no-such-rule '" + kBuild + "'").status, 2);
    EXPECT_EQ(Lint("--bogus").status, 2);
    EXPECT_EQ(Lint("/no/such/folder").status, 1);
}

}  // namespace
