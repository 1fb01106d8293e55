#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/render/mirn3d.h"
#include "engine/render/shader_library.h"
#include "platform/gfx/recording_device.h"

// Any shader script must read without reading outside the text; every shader it gives must be
// found under its own name, copy, and apply and restore each pass on a device.
namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

Mirn3D* Device() {
    static std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    static Mirn3D* device = [] {
        Mirn3D* d = new Mirn3D();
        d->SetDirect3DCreator([](uint32_t) { return CreateRecordingDirect3D(setup); });
        Check(d->Create(nullptr, 64, 64, 32, 0, 0, 0, 4, 4, 4, nullptr, 0, 0) == S_OK);
        return d;
    }();
    setup->journal->Clear();
    return device;
}

void Exercise(Shader* shader) {
    Shader copy;
    Check(copy.Copy(shader) == S_OK);
    Check(copy.GetPassCount() == shader->GetPassCount());
    const double time = 1.25;
    for (PtrListPos pos = copy.GetFirstPassPosition(); pos != nullptr;) {
        const ShaderPass* pass = copy.GetNextPass(pos);
        copy.ApplyPass(pass, &time);
        copy.RestorePass(pass);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte past the text is caught.
    std::unique_ptr<char[]> text(new char[size]);
    if (size != 0) {
        std::memcpy(text.get(), data, size);
    }
    ShaderLibrary library;
    library.Init();
    library.SetDevice(Device());
    library.Parse(text.get(), size, [](const char* file) -> IDirect3DTexture8* {
        Check(std::strlen(file) <= kShaderFileMax);
        return nullptr;
    });
    for (uint32_t i = 0; i < library.GetCount(); ++i) {
        const ShaderRecord* record = library.GetRecord(i);
        Check(record != nullptr && std::strlen(record->name) <= kShaderNameMax);
        Shader* shader = library.Find(record->name);
        Check(shader == &record->shader);
        Exercise(shader);
    }
    return 0;
}
