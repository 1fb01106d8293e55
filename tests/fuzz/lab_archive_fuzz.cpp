#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/lab_archive.h"
#include "tests/fuzz/fuzz_support.h"

// Any file must load or be refused cleanly, as a laboratory and as an exported experiment.
// The key is short so that mutated blocks still carry it and the fuzzer reaches the records;
// the seeds in the corpus folder are laboratories made with it.
namespace {

constexpr char kKey[] = "AB";
constexpr uint32_t kCallerBlockLength = 64;

const std::string& Stem() {
    static const std::string stem = "zor_lab_fuzz_" + std::to_string(getpid());
    return stem;
}

using fuzz::Check;
using fuzz::WriteInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = "/tmp/" + Stem() + ".pwl";
    if (!WriteInput(path, data, size)) {
        return 0;
    }
    uint8_t caller[kCallerBlockLength];
    for (const uint32_t length : {kCallerBlockLength, 0u}) {
        LabArchive archive;
        archive.SetDirectory("/tmp/");
        archive.NewRecord("kept")->Append("x", 1);
        if (archive.Load(Stem().c_str(), caller, length, kKey) == 0) {
            Check(archive.GetRecordCount() == 1);  // a failed load changes nothing
        }
        ExperimentRecord* imported = nullptr;
        const uint32_t before = archive.GetRecordCount();
        if (archive.ImportRecord(path.c_str(), imported, caller, length, kKey, true) == 0) {
            Check(imported == nullptr && archive.GetRecordCount() == before);
        }
    }
    std::remove(path.c_str());
    return 0;
}
