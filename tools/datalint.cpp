// datalint: checks a runtime data tree against what the program needs of it.
//
//   datalint [--rule NAME] [--list] TREE_FOLDER
//
// Reads the tree as the program does (the folder is the program's working folder) and prints
// one line "datalint: RULE: message" per finding. --rule runs one rule only; --list prints the
// rules with what each checks.
//
// Exit status: 0 when the tree passes, 1 when there are findings, 2 for a wrong command line.
#include <cstdio>
#include <cstring>

#include "tools/lint/data_lint.h"

int main(int argc, char** argv) {
    const char* rule = nullptr;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0) {
            for (const LintRule& r : DataLint::Rules()) {
                std::printf("%-14s %s\n", r.name, r.what);
            }
            return 0;
        }
        if (std::strcmp(argv[i], "--rule") == 0 && i + 1 < argc) {
            rule = argv[++i];
        } else if (argv[i][0] != '-' && folder == nullptr) {
            folder = argv[i];
        } else {
            folder = nullptr;
            break;
        }
    }
    if (folder == nullptr) {
        std::fprintf(stderr, "usage: datalint [--rule NAME] [--list] TREE_FOLDER\n");
        return 2;
    }
    DataLint lint;
    const bool loaded = lint.Load(folder);
    if (loaded && !lint.Run(rule)) {
        std::fprintf(stderr, "datalint: there is no rule %s\n", rule);
        return 2;
    }
    for (const LintFinding& f : lint.GetFindings()) {
        std::printf("datalint: %s: %s\n", f.rule.c_str(), f.message.c_str());
    }
    return lint.GetFindings().empty() ? 0 : 1;
}
