#include "engine/render/shader_library.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/c_number.h"
#include "engine/core/file_io.h"
#include "engine/core/proto.h"
#include "engine/core/script_reader.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"

namespace {

// Blanks, tabs and the CR LF pair, and the brackets and commas around a wave's numbers.
constexpr ScriptSeparator kShaderSeparators[] = {{"\r\n"}, {" "}, {"\t"}, {"("}, {")"}, {","}};
constexpr uint32_t kShaderSeparatorCount = 6;

// One more than the longest token kept, so a longer one shows as cut.
constexpr size_t kReadBufferSize = kShaderTokenMax + 2;

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) {
            return false;
        }
    }
    return *a == *b;
}

struct NamedValue {
    const char* name;
    uint32_t value;
};

template <size_t N>
bool LookUp(const NamedValue (&table)[N], const char* word, uint32_t* value) {
    for (const NamedValue& entry : table) {
        if (EqualsNoCase(entry.name, word)) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

constexpr NamedValue kBlendFactors[] = {
    {"zero", D3DBLEND_ZERO},
    {"one", D3DBLEND_ONE},
    {"srccolor", D3DBLEND_SRCCOLOR},
    {"invsrccolor", D3DBLEND_INVSRCCOLOR},
    {"srcalpha", D3DBLEND_SRCALPHA},
    {"invsrcalpha", D3DBLEND_INVSRCALPHA},
    {"dstalpha", D3DBLEND_DESTALPHA},
    {"invdstalpha", D3DBLEND_INVDESTALPHA},
    {"dstcolor", D3DBLEND_DESTCOLOR},
    {"invdstcolor", D3DBLEND_INVDESTCOLOR},
    {"srcalphasat", D3DBLEND_SRCALPHASAT},
};

constexpr NamedValue kFillModes[] = {
    {"point", D3DFILL_POINT}, {"wireframe", D3DFILL_WIREFRAME}, {"solid", D3DFILL_SOLID}};

constexpr NamedValue kShadeModes[] = {{"flat", D3DSHADE_FLAT}, {"gouraud", D3DSHADE_GOURAUD}};

constexpr NamedValue kSwitches[] = {{"on", 1}, {"off", 0}};

constexpr NamedValue kAddressModes[] = {{"wrap", D3DTADDRESS_WRAP},
                                        {"mirror", D3DTADDRESS_MIRROR},
                                        {"clamp", D3DTADDRESS_CLAMP},
                                        {"border", D3DTADDRESS_BORDER}};

constexpr NamedValue kCoordinateSources[] = {
    {"normal", D3DTSS_TCI_CAMERASPACENORMAL},
    {"position", D3DTSS_TCI_CAMERASPACEPOSITION},
    {"reflection", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
};

constexpr NamedValue kTextureOps[] = {
    {"disable", D3DTOP_DISABLE},
    {"selectarg1", D3DTOP_SELECTARG1},
    {"selectarg2", D3DTOP_SELECTARG2},
    {"modulate", D3DTOP_MODULATE},
    {"modulate2x", D3DTOP_MODULATE2X},
    {"modulate4x", D3DTOP_MODULATE4X},
    {"add", D3DTOP_ADD},
    {"addsigned", D3DTOP_ADDSIGNED},
    {"addsigned2x", D3DTOP_ADDSIGNED2X},
    {"subtract", D3DTOP_SUBTRACT},
    {"addsmooth", D3DTOP_ADDSMOOTH},
    {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA},
    {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA},
    {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA},
    {"blendtexturealphapm", D3DTOP_BLENDTEXTUREALPHAPM},
    {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA},
    {"premodulate", D3DTOP_PREMODULATE},
    {"modulatealphaaddcolor", D3DTOP_MODULATEALPHA_ADDCOLOR},
    {"modulatecoloraddalpha", D3DTOP_MODULATECOLOR_ADDALPHA},
    {"modulateinvalphaaddcolor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
    {"modulateinvcoloraddalpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
    {"bumpenvmap", D3DTOP_BUMPENVMAP},
    {"bumpenvmapluminance", D3DTOP_BUMPENVMAPLUMINANCE},
    {"dotproduct3", D3DTOP_DOTPRODUCT3},
    {"multiplyadd", D3DTOP_MULTIPLYADD},
    {"lerp", D3DTOP_LERP},
};

constexpr NamedValue kArguments[] = {{"diffuse", D3DTA_DIFFUSE},   {"current", D3DTA_CURRENT},
                                     {"texture", D3DTA_TEXTURE},   {"tfactor", D3DTA_TFACTOR},
                                     {"specular", D3DTA_SPECULAR}, {"temp", D3DTA_TEMP}};

struct NamedWave {
    const char* name;
    WaveFunction wave;
};

constexpr NamedWave kWaves[] = {{"sin", WaveSin},
                                {"sawtooth", WaveSawtooth},
                                {"invsawtooth", WaveInvSawtooth},
                                {"rectangle", WaveRectangle},
                                {"triangle", WaveTriangle}};

// The highest texture-coordinate set a stage can name.
constexpr long kMaxCoordinateSet = 7;

// Reads the token stream of a shader script into the library. Errors in the text are skipped
// silently; only cut tokens are logged.
class ShaderScriptReader {
public:
    ShaderScriptReader(const char* text, size_t length, CProto* log,
                       const ShaderTextureSource& textures)
        : m_pCursor(text), m_pEnd(text + length), m_pLog(log), m_textures(textures) {}

    // The next token cut to limit characters; false at the end of the text.
    bool Next(char* token, size_t limit);
    bool NextWord(char* token) { return Next(token, kShaderTokenMax); }
    // The next token when it is "{"; any other token is dropped.
    bool OpenBlock();

    void ReadShader(Shader* shader);

private:
    void ReadPass(ShaderPass* pass);
    void ReadStage(TextureStage* stage);
    // One pass keyword; false when the word is none.
    bool ReadPassItem(const char* word, ShaderPass* pass);
    bool ReadStageItem(const char* word, TextureStage* stage);
    // The next argument looked up in the table; the field stays when the word is not there.
    template <size_t N>
    void ReadChoice(const NamedValue (&table)[N], uint32_t* field);
    bool ReadWave(AnimatedValue* value);
    // Four waves into a colour.
    void ReadColour(AnimatedValue (&colour)[4]);
    bool ReadNumber(float* number);
    void ReadTexture(TextureStage* stage);
    void ReadCoordinateSource(TextureStage* stage);
    void ReadTextureTransform(TextureStage* stage);
    void LogCut(const char* token, size_t limit) const;

    const char* m_pCursor;
    const char* m_pEnd;
    CProto* m_pLog;
    const ShaderTextureSource& m_textures;
};

bool ShaderScriptReader::Next(char* token, size_t limit) {
    char buffer[kReadBufferSize];
    const char* start = ScriptReader::NextToken(buffer, sizeof(buffer), m_pCursor, m_pEnd,
                                                kShaderSeparators, kShaderSeparatorCount);
    // A token running into the end of the text ends there.
    if (start == nullptr && buffer[0] == '\0') {
        return false;
    }
    const size_t length = std::strlen(buffer);
    if (length > limit) {
        buffer[limit] = '\0';
        LogCut(buffer, limit);
    }
    std::memcpy(token, buffer, std::strlen(buffer) + 1);
    return true;
}

void ShaderScriptReader::LogCut(const char* token, size_t limit) const {
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogError, "Shader script: token longer than %u characters cut: %.40s...",
                    static_cast<unsigned>(limit), token);
    }
}

bool ShaderScriptReader::OpenBlock() {
    char token[kShaderTokenMax + 1];
    return NextWord(token) && std::strcmp(token, "{") == 0;
}

void ShaderScriptReader::ReadShader(Shader* shader) {
    if (!OpenBlock()) {
        return;
    }
    char word[kShaderTokenMax + 1];
    while (NextWord(word) && std::strcmp(word, "}") != 0) {
        if (!EqualsNoCase(word, "pass")) {
            continue;
        }
        ShaderPass* pass = shader->AddPass();
        if (OpenBlock() && pass != nullptr) {
            ReadPass(pass);
        }
    }
}

void ShaderScriptReader::ReadPass(ShaderPass* pass) {
    char word[kShaderTokenMax + 1];
    while (NextWord(word) && std::strcmp(word, "}") != 0) {
        if (ReadPassItem(word, pass) || !EqualsNoCase(word, "stage")) {
            continue;
        }
        TextureStage* stage = pass->AddStage();
        if (OpenBlock() && stage != nullptr) {
            ReadStage(stage);
        }
    }
}

bool ShaderScriptReader::ReadPassItem(const char* word, ShaderPass* pass) {
    if (EqualsNoCase(word, "blend")) {
        pass->blendEnable = 1;
        ReadChoice(kBlendFactors, &pass->srcBlend);
        ReadChoice(kBlendFactors, &pass->destBlend);
    } else if (EqualsNoCase(word, "fill")) {
        ReadChoice(kFillModes, &pass->fillMode);
    } else if (EqualsNoCase(word, "shade")) {
        ReadChoice(kShadeModes, &pass->shadeMode);
    } else if (EqualsNoCase(word, "lighting")) {
        ReadChoice(kSwitches, &pass->lighting);
    } else if (EqualsNoCase(word, "diffuse")) {
        ReadColour(pass->diffuse);
    } else if (EqualsNoCase(word, "specular")) {
        ReadColour(pass->specular);
    } else if (EqualsNoCase(word, "ambient")) {
        ReadColour(pass->ambient);
    } else if (EqualsNoCase(word, "emissive")) {
        ReadColour(pass->emissive);
    } else if (EqualsNoCase(word, "power")) {
        ReadWave(&pass->power);
    } else {
        return false;
    }
    return true;
}

void ShaderScriptReader::ReadStage(TextureStage* stage) {
    char word[kShaderTokenMax + 1];
    while (NextWord(word) && std::strcmp(word, "}") != 0) {
        ReadStageItem(word, stage);
    }
}

bool ShaderScriptReader::ReadStageItem(const char* word, TextureStage* stage) {
    if (EqualsNoCase(word, "texture")) {
        ReadTexture(stage);
    } else if (EqualsNoCase(word, "address")) {
        ReadChoice(kAddressModes, &stage->addressU);
        ReadChoice(kAddressModes, &stage->addressV);
    } else if (EqualsNoCase(word, "tcgen")) {
        ReadCoordinateSource(stage);
    } else if (EqualsNoCase(word, "tcmod")) {
        ReadTextureTransform(stage);
    } else if (EqualsNoCase(word, "colorop")) {
        ReadChoice(kTextureOps, &stage->colorOp);
        ReadChoice(kArguments, &stage->colorArg1);
        ReadChoice(kArguments, &stage->colorArg2);
    } else if (EqualsNoCase(word, "alphaop")) {
        ReadChoice(kTextureOps, &stage->alphaOp);
        ReadChoice(kArguments, &stage->alphaArg1);
        ReadChoice(kArguments, &stage->alphaArg2);
    } else {
        return false;
    }
    return true;
}

template <size_t N>
void ShaderScriptReader::ReadChoice(const NamedValue (&table)[N], uint32_t* field) {
    char word[kShaderArgumentMax + 1];
    uint32_t value = 0;
    if (Next(word, kShaderArgumentMax) && LookUp(table, word, &value)) {
        *field = value;
    }
}

bool ShaderScriptReader::ReadNumber(float* number) {
    char word[kShaderArgumentMax + 1];
    if (!Next(word, kShaderArgumentMax)) {
        return false;
    }
    *number = CParseFloat(word);
    return true;
}

bool ShaderScriptReader::ReadWave(AnimatedValue* value) {
    char word[kShaderArgumentMax + 1];
    if (!Next(word, kShaderArgumentMax)) {
        return false;
    }
    for (const NamedWave& wave : kWaves) {
        if (EqualsNoCase(wave.name, word)) {
            value->evaluate = wave.wave;
            return ReadNumber(&value->amplitude) && ReadNumber(&value->period) &&
                   ReadNumber(&value->phase) && ReadNumber(&value->base);
        }
    }
    *value = AnimatedValue::Constant(CParseFloat(word));
    return true;
}

void ShaderScriptReader::ReadColour(AnimatedValue (&colour)[4]) {
    for (AnimatedValue& channel : colour) {
        if (!ReadWave(&channel)) {
            return;
        }
    }
}

void ShaderScriptReader::ReadTexture(TextureStage* stage) {
    char file[kShaderFileMax + 1];
    if (!Next(file, kShaderFileMax)) {
        return;
    }
    stage->texture = m_textures ? m_textures(file) : nullptr;
}

void ShaderScriptReader::ReadCoordinateSource(TextureStage* stage) {
    char word[kShaderArgumentMax + 1];
    if (!Next(word, kShaderArgumentMax)) {
        return;
    }
    if (LookUp(kCoordinateSources, word, &stage->texCoordIndex)) {
        return;
    }
    // A coordinate set the device can have; anything else falls back to the first.
    const long set = std::strtol(word, nullptr, 10);
    stage->texCoordIndex = set >= 0 && set <= kMaxCoordinateSet ? static_cast<uint32_t>(set) : 0;
}

void ShaderScriptReader::ReadTextureTransform(TextureStage* stage) {
    AnimatedValue* const parts[] = {&stage->scaleU, &stage->scaleV, &stage->rotation,
                                    &stage->translateU, &stage->translateV};
    for (AnimatedValue* part : parts) {
        if (!ReadWave(part)) {
            return;
        }
    }
    stage->transformOn = 1;
}

}  // namespace

ShaderTextureSource TexturesOf(GfxHandler* handler) {
    if (handler == nullptr) {
        return nullptr;
    }
    return [handler](const char* file) -> IDirect3DTexture8* {
        const GfxEntry* entry = handler->GetOrLoad(file, kGfxTexture);
        const Texture* texture = entry != nullptr ? entry->GetTexture() : nullptr;
        return texture != nullptr ? texture->GetTexture() : nullptr;
    };
}

ShaderLibrary::~ShaderLibrary() {
    Clear();
}

void ShaderLibrary::Init() {
    Clear();
    m_pDevice = nullptr;
}

void ShaderLibrary::Clear() {
    for (PtrListPos pos = m_records.GetHeadPosition(); pos != nullptr;) {
        delete m_records.GetNextAs<ShaderRecord>(pos);
    }
    m_records.RemoveAll();
}

CProto* ShaderLibrary::Log() const {
    return m_pDevice != nullptr ? m_pDevice->GetLog() : nullptr;
}

HRESULT ShaderLibrary::Load(const char* file, GfxHandler* textures) {
    return Load(file, TexturesOf(textures));
}

HRESULT ShaderLibrary::Load(const char* file, const ShaderTextureSource& textures) {
    CProto* log = Log();
    if (log != nullptr) {
        log->Log(kLogInfo, "Loading shader script %s...", file);
    }
    FileBytes bytes;
    if (file == nullptr || FAILED(ReadWholeFile(file, bytes))) {
        if (log != nullptr) {
            log->Log(kLogError, "...failed.");
        }
        return E_FAIL;
    }
    Parse(bytes.data.get(), bytes.size, textures);
    if (log != nullptr) {
        log->Log(kLogInfo, "...ok.");
    }
    return S_OK;
}

void ShaderLibrary::Parse(const char* text, size_t length, const ShaderTextureSource& textures) {
    if (text == nullptr) {
        return;
    }
    ShaderScriptReader reader(text, length, Log(), textures);
    char name[kShaderNameMax + 1];
    while (reader.Next(name, kShaderNameMax)) {
        Shader* shader = Define(name);
        if (shader == nullptr) {
            return;  // out of memory: what was read so far stays
        }
        reader.ReadShader(shader);
    }
}

Shader* ShaderLibrary::Define(const char* name) {
    PtrListPos position = nullptr;
    if (ShaderRecord* old = FindRecord(name, &position)) {
        m_records.RemoveAt(position);
        delete old;
    }
    ShaderRecord* record = new (std::nothrow) ShaderRecord(m_pDevice);
    if (record == nullptr) {
        return nullptr;
    }
    std::strncpy(record->name, name, kShaderNameMax);
    record->name[kShaderNameMax] = '\0';
    if (m_records.AddTail(record) == nullptr) {
        delete record;
        return nullptr;
    }
    return &record->shader;
}

const ShaderRecord* ShaderLibrary::GetRecord(uint32_t i) const {
    const PtrListPos pos = m_records.FindIndex(static_cast<int32_t>(i));
    return pos != nullptr ? PtrList::GetAtAs<ShaderRecord>(pos) : nullptr;
}

Shader* ShaderLibrary::Find(const char* name) const {
    ShaderRecord* record = FindRecord(name, nullptr);
    return record != nullptr ? &record->shader : nullptr;
}

ShaderRecord* ShaderLibrary::FindRecord(const char* name, PtrListPos* position) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_records.GetHeadPosition(); pos != nullptr;) {
        const PtrListPos at = pos;
        ShaderRecord* record = m_records.GetNextAs<ShaderRecord>(pos);
        if (EqualsNoCase(record->name, name)) {
            if (position != nullptr) {
                *position = at;
            }
            return record;
        }
    }
    return nullptr;
}
