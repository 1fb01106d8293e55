/*
 * Turns a text of nested blocks into a tree of scene nodes with their 3D objects, and writes a
 * tree back as such text. AddScriptMOs and ReadItems call each other for each nested block: a name
 * before a brace opens a node, "3DO" starts an object, and other words inside a node are
 * statements that set its fields. The outermost call sets up the text bounds, depth and node
 * budget that the nested calls share, so one reader works on one text at a time. A templates flag
 * decides whether top-level nodes go to the template tree or the live one, and names found among
 * the templates are cloned instead of made empty. Problems go to the log, and most leave the rest
 * of the text to be read.
 */
#include "game/scene/m3dom_scripter.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/c_number.h"
#include "engine/core/growing_text.h"
#include "engine/core/proto.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/shader_library.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "platform/win/messages.h"

namespace {

// Longest token a statement keeps (with its NUL); longer ones are cut.
constexpr size_t kTokenSize = kBlockTokenSize;

// The comparison is exact and case-sensitive, so a keyword in lower case counts as an unknown
// word.
bool Is(const char* token, const char* word) {
    return std::strcmp(token, word) == 0;
}

// atol's reading, held to the 32-bit range instead of overflowing.
int32_t ParseInt(const char* token) {
    // A token that does not start with a number reads as 0, and "12abc" as 12. Where long has 32
    // bits strtol itself stops at the limits; where it has 64 the two checks below do, so
    // 3000000000 gives 2147483647.
    const long value = std::strtol(token, nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Has the shape of a quit hook, context included, but is called directly when no hook is set.
void PostQuit(void* /*context*/, int32_t exitCode) {
    PlatformPostQuitMessage(exitCode);
}

// The integer statements of a node block.
struct IntStatement {
    const char* keyword;
    // A pointer to member lets one loop in ReadStatement store into whichever field the keyword
    // names.
    int32_t ObjectTreeNode::*field;
    const char* error;
};

// A keyword listed here takes exactly one integer. VALB is handled apart because its field is a
// single byte and cannot be reached through an int32_t member pointer.
const IntStatement kIntStatements[] = {
    {"BKS", &ObjectTreeNode::bks, "M3DOMScripter::AddScriptMOs - ERROR: while getting 3D Value!"},
    {"VALN", &ObjectTreeNode::valN,
     "M3DOMScripter::AddScriptMOs - ERROR: while getting int Value!"},
    {"GOAL", &ObjectTreeNode::goal,
     "M3DOMScripter::AddScriptMOs - ERROR: while getting a Goal value"},
    {"COUNT", &ObjectTreeNode::count,
     "M3DOMScripter::AddScriptMOs - ERROR: while getting a count value"},
    {"TAGSNAP", &ObjectTreeNode::tagSnap,
     "M3DOMScripter::AddScriptMOs - ERROR: while getting a snap value"},
    {"CONNECTED_TO", &ObjectTreeNode::connectedTo,
     "M3DOMScripter::AddScriptMOs - ERROR: while getting a connected ID value"},
    {"FIXED", &ObjectTreeNode::fixed,
     "M3DOMScripter::AddScriptMOs - ERROR: while getting a FIXED value"},
    {"UNLOCKED", &ObjectTreeNode::unlocked,
     "M3DOMScripter::AddScriptMOs - ERROR: while getting a UNLOCKED value"},
};

constexpr char kVectorError[] = "M3DOMScripter::AddScriptMOs - ERROR: while getting 3D Value!";
constexpr char kValueError[] = "M3DOMScripter::AddScriptMOs - ERROR: while getting VALUE!";

// The integer and flag statements of an object block.
struct ObjectIntStatement {
    const char* keyword;
    int32_t Object3D::*field;
    const char* error;
};

// ReadObjectStatement searches this table first. The flags are stored as the integer read, without
// being reduced to 0 or 1.
const ObjectIntStatement kObjectIntStatements[] = {
    {"ID", &Object3D::id, "M3DOMScripter::AddScriptOs - ERROR: ID value expecetd!"},
    {"VISIBLE", &Object3D::active,
     "M3DOMScripter::AddScriptOs - ERROR: visible bool value expecetd!"},
    {"HIT", &Object3D::pickable, "M3DOMScripter::AddScriptOs - ERROR: hit bool value expecetd!"},
    {"ZENABLE", &Object3D::depthTest, "M3DOMScripter::AddScriptOs - ERROR: BOOL value expecetd!"},
};

// The 64 bytes must hold the keyword, a space and up to 11 characters of number; snprintf would
// cut a longer line without an error.
bool AppendIntLine(GrowingText& text, const char* keyword, int32_t value, uint32_t indent) {
    char line[64];
    std::snprintf(line, sizeof(line), "%s %d", keyword, value);
    return text.AppendLine(line, indent);
}

bool AppendFloatLine(GrowingText& text, const char* keyword, float value, uint32_t indent) {
    char number[kCFixedBufferSize];
    // The number is formatted into a buffer of its own first; the 32 extra bytes of the line are
    // for the keyword and the space, so a longer keyword needs more room.
    CFormatFixed(number, sizeof(number), value);
    char line[kCFixedBufferSize + 32];
    std::snprintf(line, sizeof(line), "%s %s", keyword, number);
    return text.AppendLine(line, indent);
}

// The line printf(format, keyword, the vector's text) at the indent; format holds two "%s".
bool WriteVectorLine(GrowingText& text, const char* format, const char* keyword,
                     const D3DXVECTOR3& v, uint32_t indent) {
    // Both formats in use, "%s %s" and "%s xyz %s", end with the vector's text. The second puts in
    // the axis word that the reader expects after ROT and ROTREL and then drops.
    char vector[kVectorTextSize];
    ScriptReader::FormatVector(vector, sizeof(vector), v);
    char line[kVectorTextSize + 64];
    std::snprintf(line, sizeof(line), format, keyword, vector);
    return text.AppendLine(line, indent);
}

// An object's block, written by the object into a text of its own (a few lines) and added.
bool AppendObject(GrowingText& text, const Object3D& object, uint32_t depth, bool allFields) {
    // The block starts as null and is freed on either outcome, which is harmless if nothing was
    // allocated. A failed Write keeps Append from running.
    char* block = nullptr;
    const bool ok = object.Write(block, depth, allFields) && text.Append(block);
    std::free(block);
    return ok;
}

}  // namespace

// The log is picked up once, here. Without a world or a live tree there is none, and Note then
// stays silent.
M3DOMScripter::M3DOMScripter(SceneWorld* world) : m_pWorld(world) {
    ObjectTree* live = LiveTree();
    SetLog(live != nullptr ? live->GetLog() : nullptr);
}

// The callback runs only when the argument is non-null too, so a callback that needs no argument
// must still be given one.
void M3DOMScripter::SetProgressCallback(ScriptProgressCallback callback, void* argument) {
    m_pCallback = callback;
    m_pCallbackArgument = argument;
}

// With a hook set, a statement outside a block calls the hook instead of posting the platform's
// quit message.
void M3DOMScripter::SetQuitHook(QuitRequestHook hook, void* context) {
    m_pQuit = hook;
    m_pQuitContext = context;
}

// The return value speaks of loading only: 0 when nothing was loaded, else the text's length, even
// if the reading stopped early. Nodes are always created here, never matched with existing ones.
uint32_t M3DOMScripter::LoadMOs(ObjectTreeNode* node, const char* path, const char* key,
                                uint32_t keyLength) {
    const uint32_t length = LoadScript(path, key, keyLength);
    if (length == 0) {
        return 0;
    }
    AddScriptMOs(node, GetText(), GetText() + length, 1);
    return length;
}

void M3DOMScripter::AddScriptText(ObjectTreeNode* node, const char* text, uint32_t length,
                                  int32_t create) {
    if (text != nullptr) {
        AddScriptMOs(node, text, text + length, create);
    }
}

// Returns false when the text is nested too deep or a statement stands outside a block, and that
// result passes up through the nested calls. A null begin or end counts as an empty text and gives
// true.
bool M3DOMScripter::AddScriptMOs(ObjectTreeNode* current, const char* begin, const char* end,
                                 int32_t create) {
    // Nested blocks count as calls too, so a long text reports progress at every fifth block, not
    // just once per text.
    if (m_nCalls % 5 == 0 && m_pCallback != nullptr && m_pCallbackArgument != nullptr) {
        m_pCallback(m_pCallbackArgument);
    }
    ++m_nCalls;
    if (begin == nullptr || end == nullptr) {
        return true;
    }
    // The outermost call knows where the text ends; nested calls read inside it.
    const char* const outerEnd = m_pTextEnd;
    // A null m_pTextEnd marks the outermost call. The depth is checked over the whole text before
    // anything is built, so a text refused here leaves the tree as it was.
    if (outerEnd == nullptr) {
        const uint32_t tooDeep = FirstTooDeepLine(begin, end);
        if (tooDeep != 0) {
            Note("M3DOMScripter::AddScriptMOs - ERROR: blocks nested deeper than %u at line %u!",
                 kMaxScriptDepth, tooDeep);
            return false;
        }
        // Set only after the check has passed, because the early return above does not undo them.
        // From here on the nested calls see a non-null end and leave the budget and depth alone.
        m_pTextEnd = end;
        m_pTextBegin = begin;
        m_nNodesLeft = kMaxNodesPerRead;
        m_nDepth = 0;
    }
    const bool finished = ReadItems(current, begin, end, create);
    // A nested call puts back the value it found; the outermost puts back null, so that the next
    // text is set up afresh.
    m_pTextEnd = outerEnd;
    if (outerEnd == nullptr) {
        m_pTextBegin = nullptr;
        // A templates block left open (or cut short by the quit) ends with its text.
        m_bTemplates = 0;
    }
    return finished;
}

bool M3DOMScripter::ReadItems(ObjectTreeNode* current, const char* begin, const char* end,
                              int32_t create) {
    // These count the blocks and objects met at this level. When an existing tree is modified they
    // tell which child or object an entry refers to, so both advance even if the entry is skipped.
    int32_t blockIndex = 0;
    int32_t objectIndex = 0;
    char first[kTokenSize];
    char second[kTokenSize];
    const char* cursor = begin;
    while (cursor < end) {
        if (ReadToken(first, sizeof(first), cursor, end) == nullptr) {
            break;
        }
        // The second token is read ahead just to see whether a brace or an object name follows. A
        // plain statement goes back to this mark, or it would lose its first value.
        const char* const afterFirst = cursor;
        const char* const secondStart = ReadToken(second, sizeof(second), cursor, end);
        if (secondStart != nullptr && Is(second, "{")) {
            // m_nDepth goes up around each nested call below, so this limit also bounds the
            // recursion and with it the stack, where each level holds two token buffers.
            if (m_nDepth >= kMaxScriptDepth) {
                Note(
                    "M3DOMScripter::AddScriptMOs - ERROR: blocks nested deeper than %u at line %u!",
                    kMaxScriptDepth, LineOf(secondStart));
                return false;
            }
            ScriptRange range;
            FindBlock(secondStart, end, range);
            ObjectTreeNode* blockNode = nullptr;
            bool read = true;
            if (Is(first, "TEMPLATES")) {
                // TEMPLATES makes no node: blockNode stays null, so the contents are read as
                // top-level blocks, which TargetTree now sends to the template tree. The block
                // does not use up a blockIndex either.
                m_bTemplates = 1;
            } else {
                blockNode = FindOrMakeNode(current, first, create, blockIndex);
                ++blockIndex;
                read = blockNode != nullptr;
            }
            ++m_nDepth;
            // A block whose node could not be made is skipped and the reading goes on behind it.
            // The nested call must not run then: with a null node it would take the block's
            // contents for top-level nodes. Only a false from a nested call ends the read.
            read = !read || AddScriptMOs(blockNode, range.begin, range.end, create);
            --m_nDepth;
            if (!read) {
                return false;
            }
            cursor = range.end;
            continue;
        }
        if (Is(first, "3DO")) {
            if (secondStart == nullptr) {
                break;
            }
            // Objects are matched by position when create is 0 and made new otherwise. AddScriptOs
            // returns the place to go on from, behind the object's block if it has one.
            cursor = AddScriptOs(current, second, cursor, end, objectIndex, create == 0);
            ++objectIndex;
            continue;
        }
        cursor = afterFirst;
        // A closing brace met with no current node ends the template mode; within a node it is
        // simply passed over.
        if (Is(first, "}")) {
            if (current == nullptr) {
                m_bTemplates = 0;
            }
            continue;
        }
        // Outside a node a lone opening brace is tolerated, but any other word means the text is
        // not a valid script. That is treated as fatal: the program is asked to quit and the false
        // return unwinds the nested reads.
        if (current == nullptr) {
            if (Is(first, "{")) {
                continue;
            }
            Note("M3DOMScripter::AddScriptMOs - ERROR: \"%s\" in block expected!", first);
            if (m_pQuit != nullptr) {
                m_pQuit(m_pQuitContext, kScriptQuitCode);
            } else {
                PostQuit(nullptr, kScriptQuitCode);
            }
            return false;
        }
        ReadStatement(current, first, cursor, end);
    }
    return true;
}

ObjectTreeNode* M3DOMScripter::FindOrMakeNode(ObjectTreeNode* current, const char* name,
                                              int32_t create, int32_t blockIndex) {
    // Only children of an existing node are looked up. A top-level block makes a new node even
    // when create is 0, and so does a child that is not found.
    if (create == 0 && current != nullptr) {
        ObjectTreeNode* found = current->FindChild(name, blockIndex);
        if (found != nullptr) {
            return found;
        }
    }
    ObjectTree* const target = TargetTree(current);
    if (target == nullptr) {
        return nullptr;
    }
    const ObjectTree* const templates = TemplateTree();
    const ObjectTreeNode* const source = templates != nullptr ? templates->Find(name) : nullptr;
    // A clone costs its whole subtree, so a template with 4 descendants takes 5 from the budget.
    // This bounds texts whose few lines name large templates, including templates built from other
    // templates.
    const uint32_t cost =
        source != nullptr ? static_cast<uint32_t>(source->CountDescendants()) + 1 : 1;
    // Comparing before subtracting keeps the unsigned budget from wrapping round to a huge value.
    if (cost > m_nNodesLeft) {
        Note("M3DOMScripter::AddScriptMOs - ERROR: too many nodes, %s skipped", name);
        return nullptr;
    }
    m_nNodesLeft -= cost;
    // The pointer owns the node until AddChild has taken it, so a refused node is freed on the way
    // out; release at the end leaves it to the tree.
    std::unique_ptr<ObjectTreeNode> node(source != nullptr ? source->Clone(target, current)
                                                           : target->NewNode(name));
    ObjectTreeNode* const owner = current != nullptr ? current : target->GetRoot();
    if (node == nullptr || !owner->AddChild(node.get())) {
        Note("M3DOMScripter::AddScriptMOs - ERROR: out of memory for %s", name);
        return nullptr;
    }
    if (current == nullptr) {
        // Top-level nodes sit in the root's list without a parent.
        node->parent = nullptr;
    }
    return node.release();
}

void M3DOMScripter::FindBlock(const char* brace, const char* end, ScriptRange& range) const {
    // Both ends start at the limit, and the checks below bring them back to it if they come out
    // null or beyond. Callers can therefore use the range unchecked, and a nested block never
    // reaches past its parent's end.
    range.begin = range.end = end;
    // An unbalanced block is logged by the block reader and read as far as it goes.
    GetNextBlock(range, brace, m_pTextEnd != nullptr && m_pTextEnd > end ? m_pTextEnd : end);
    if (range.begin == nullptr || range.begin > end) {
        range.begin = end;
    }
    if (range.end == nullptr || range.end > end) {
        range.end = end;
    }
}

const char* M3DOMScripter::ReadToken(char* token, size_t size, const char*& cursor,
                                     const char* end) const {
    const char* at = cursor;
    // The scan may look as far as the end of the whole text, but a token counts only if it starts
    // before this block's end. On failure the token is emptied and the cursor stays put, so
    // callers can try a read without saving their place.
    const char* const textEnd = m_pTextEnd != nullptr && m_pTextEnd > end ? m_pTextEnd : end;
    const char* const start = NextToken(token, size, at, textEnd, nullptr, 0);
    if (start == nullptr || start >= end) {
        token[0] = '\0';
        return nullptr;
    }
    cursor = at;
    return start;
}

// False means only that no token was left. A word that is no number is consumed and stored as 0.
bool M3DOMScripter::ReadInt(int32_t& value, const char*& cursor, const char* end) const {
    char token[kTokenSize];
    if (ReadToken(token, sizeof(token), cursor, end) == nullptr) {
        return false;
    }
    value = ParseInt(token);
    return true;
}

bool M3DOMScripter::ReadFloat(float& value, const char*& cursor, const char* end) const {
    char token[kTokenSize];
    const char* const start = ReadToken(token, sizeof(token), cursor, end);
    if (start == nullptr) {
        return false;
    }
    const float read = CParseFloat(token);
    // A refused number still returns true, since its token has been consumed and the values after
    // it must stay in step. The target keeps its old value, and the counter tells ReadVector3 what
    // happened.
    if (!std::isfinite(read)) {
        // Such a number would reach the physics world as a position or a force.
        ++m_nRefusedNumbers;
        Note("M3DOMScripter - ERROR: line %u: number \"%s\" is not finite, refused", LineOf(start),
             token);
        return true;
    }
    value = read;
    return true;
}

bool M3DOMScripter::ReadVector3(D3DXVECTOR3& v, const char*& cursor, const char* end) const {
    // The components go into a copy so that one refused number rejects the whole vector: with y
    // refused, x and z are dropped too, though the result is true. With only "1 2" left, x and y
    // are stored, z keeps its old value and the result is false.
    const uint32_t refused = m_nRefusedNumbers;
    D3DXVECTOR3 read = v;
    // A vector cut short keeps what it read.
    const bool complete = ReadFloat(read.x, cursor, end) && ReadFloat(read.y, cursor, end) &&
                          ReadFloat(read.z, cursor, end);
    if (m_nRefusedNumbers == refused) {
        v = read;
    }
    return complete;
}

// Lines count from 1; 0 means that no read is running or the place lies before the text. Each call
// counts from the start of the text, which is acceptable for error messages but not for every
// token.
uint32_t M3DOMScripter::LineOf(const char* at) const {
    if (m_pTextBegin == nullptr || at < m_pTextBegin) {
        return 0;
    }
    uint32_t line = 1;
    for (const char* c = m_pTextBegin; c < at; ++c) {
        line += *c == '\n' ? 1u : 0u;
    }
    return line;
}

// The cursor stands just behind the keyword and is moved past the values used. An unknown keyword
// consumes nothing else, so its values come back to ReadItems as further unknown words and are
// dropped one by one.
void M3DOMScripter::ReadStatement(ObjectTreeNode* node, const char* keyword, const char*& cursor,
                                  const char* end) {
    for (const IntStatement& statement : kIntStatements) {
        if (Is(keyword, statement.keyword)) {
            if (!ReadInt(node->*statement.field, cursor, end)) {
                Note("%s", statement.error);
            }
            return;
        }
    }
    char word[kTokenSize];
    if (Is(keyword, "VALF")) {
        if (!ReadFloat(node->valF, cursor, end)) {
            Note("M3DOMScripter::AddScriptMOs - ERROR: while getting float Value!");
        }
    } else if (Is(keyword, "VELOCITY")) {
        if (!ReadFloat(node->velocity, cursor, end)) {
            Note("M3DOMScripter::AddScriptMOs - ERROR: while getting VELOCITY Value!");
        }
    } else if (Is(keyword, "POS")) {
        // POS and POSREL exclude each other: the one read last decides the flag, and WriteNode
        // writes only the chosen one. The stored copy is renewed only by a complete vector.
        node->usesPosRel = 0;
        if (ReadVector3(node->pos, cursor, end)) {
            node->storedPos = node->pos;
        } else {
            Note("%s", kVectorError);
        }
    } else if (Is(keyword, "POSREL")) {
        ReadPosRel(node, cursor, end);
    } else if (Is(keyword, "ROT") || Is(keyword, "ROTREL")) {
        // The axis word only says the order the angles are written in, which is always the same.
        if (ReadToken(word, sizeof(word), cursor, end) == nullptr) {
            return;
        }
        D3DXVECTOR3* target = &node->rot;
        if (Is(keyword, "ROTREL")) {
            node->usesRotRel = 1;
            target = &node->rotRel;
        }
        if (!ReadVector3(*target, cursor, end)) {
            Note("%s", kVectorError);
        }
    } else if (Is(keyword, "SCAL")) {
        if (!ReadVector3(node->scal, cursor, end)) {
            Note("%s", kVectorError);
        }
    } else if (Is(keyword, "NAME")) {
        if (ReadToken(word, sizeof(word), cursor, end) != nullptr) {
            node->SetName(word);
        } else {
            Note("M3DOMScripter::AddScriptMOs - ERROR: while getting a Name");
        }
    } else if (Is(keyword, "BITS")) {
        ReadBits(node, cursor, end);
    } else if (Is(keyword, "VALB")) {
        int32_t value = 0;
        if (ReadInt(value, cursor, end)) {
            // Only the low 8 bits are kept, so 300 becomes 44 and -1 becomes 255.
            node->valB = static_cast<uint8_t>(value & 0xFF);
        } else {
            Note("M3DOMScripter::AddScriptMOs - ERROR: while getting a BYTE value");
        }
    }
    // Any other token is skipped on its own.
}

// Takes "ADD x y z", "CONNECT own path target", a plain vector, or nothing at all. The last keeps
// the present offset and just switches the node to relative placing.
void M3DOMScripter::ReadPosRel(ObjectTreeNode* node, const char*& cursor, const char* end) {
    node->usesPosRel = 1;
    // Needed by ADD, because ReadVector3 overwrites posRel. With an offset of (1, 0, 0), "ADD 2 0
    // 5" reads (2, 0, 5) and ends at (3, 0, 5).
    const D3DXVECTOR3 remembered = node->posRel;
    const char* const mark = cursor;
    char word[kTokenSize];
    if (ReadToken(word, sizeof(word), cursor, end) == nullptr) {
        node->storedPosRel = node->posRel;
        return;
    }
    if (Is(word, "ADD")) {
        if (!ReadVector3(node->posRel, cursor, end)) {
            Note("%s", kValueError);
        }
        node->posRel += remembered;
        node->storedPosRel = node->posRel;
        return;
    }
    if (Is(word, "CONNECT")) {
        ConnectPosRel(node, cursor, end);
        return;
    }
    // The word was neither ADD nor CONNECT, so it is taken as the x value and must be read again
    // as a number.
    cursor = mark;
    if (!ReadVector3(node->posRel, cursor, end)) {
        Note("%s", kValueError);
    }
    node->storedPosRel = node->posRel;
}

// Moves the node so that its own tag lands on a tag of another node. With the target tag at (5, 2,
// 0) and the own tag at (1, 2, 0), posRel becomes (4, 0, 0). If a word is missing, the offset
// stays as it is.
void M3DOMScripter::ConnectPosRel(ObjectTreeNode* node, const char*& cursor, const char* end) {
    char own[kTokenSize];
    if (ReadToken(own, sizeof(own), cursor, end) == nullptr) {
        return;
    }
    const Tag* ownTag = nullptr;
    if (!Is(own, "NULL")) {
        ownTag = node->FindTag(own);
        if (ownTag == nullptr) {
            Note("M3DOMScripter::AddScriptMOs - ERROR: Tag after CONNECT not found: %s", own);
        }
    }
    char path[kTokenSize];
    if (ReadToken(path, sizeof(path), cursor, end) == nullptr) {
        return;
    }
    ObjectTreeNode* first = nullptr;
    const ObjectTreeNode* const last = node->ResolvePath(&first, path);
    // The refresh has to come before the world positions are used below, since statements read
    // earlier may have moved nodes.
    if (first != nullptr && first->GetTree() != nullptr) {
        first->GetTree()->UpdateTransforms(nullptr);
    }
    char targetName[kTokenSize];
    if (ReadToken(targetName, sizeof(targetName), cursor, end) == nullptr) {
        return;
    }
    const Tag* const target = last != nullptr ? last->FindTag(targetName) : nullptr;
    if (target == nullptr) {
        // The node keeps its place; the scene is still usable.
        Note("M3DOMScripter::AddScriptMOs - ERROR: CONNECT target not found: %s %s", path,
             targetName);
        return;
    }
    // With NULL, or an own tag that was not found, the target's world position itself becomes the
    // offset.
    const D3DXVECTOR3 from = ownTag != nullptr ? ownTag->worldPosition : D3DXVECTOR3(0, 0, 0);
    node->posRel = target->worldPosition - from;
    node->StorePosition();
    // Brings the tree up to date with the move, so that a later CONNECT to this node measures from
    // its new place.
    if (node->GetTree() != nullptr) {
        node->GetTree()->UpdateTransforms(nullptr);
    }
}

void M3DOMScripter::ReadBits(ObjectTreeNode* node, const char*& cursor, const char* end) {
    char word[kTokenSize];
    if (ReadToken(word, sizeof(word), cursor, end) == nullptr) {
        Note("M3DOMScripter::AddScriptMOs - ERROR: no bit field");
        return;
    }
    // The length is checked before valB is cleared, so a field of the wrong length leaves the old
    // value.
    if (std::strlen(word) != 8) {
        Note("M3DOMScripter::AddScriptMOs - ERROR: while getting a 8 bit field");
        return;
    }
    node->valB = 0;
    for (int i = 0; i < 8; ++i) {
        const uint8_t digit = static_cast<uint8_t>(word[i] - '0');
        if (digit == 1) {
            // The leftmost character is the highest bit: "10000010" sets bits 7 and 1 and gives
            // 130. A character other than 0 or 1 is logged and leaves its bit at 0.
            node->valB = static_cast<uint8_t>(node->valB | (1u << (7 - i)));
        } else if (digit != 0) {
            Note("M3DOMScripter::AddScriptMOs - ERROR: %d is not a bit", digit);
        }
    }
}

const char* M3DOMScripter::AddScriptOs(ObjectTreeNode* current, const char* name,
                                       const char* cursor, const char* end, int32_t objectIndex,
                                       int32_t modify) {
    Object3D* object = nullptr;
    if (current == nullptr) {
        // An object needs a node to own it.
        Note("M3DOMScripter::AddScriptOs - ERROR: 3DO %s outside a block, skipped", name);
    } else if (modify == 0) {
        object = MakeObject(current, name);
    } else {
        object = current->GetO(objectIndex);
        if (object == nullptr) {
            Note("M3DOMScripter::AddScriptOs - ERROR: %s has no object %d for %s, skipped",
                 current->GetName(), static_cast<int>(objectIndex), name);
        }
    }
    char token[kTokenSize];
    // Peeking with a copy lets an object without a block hand back the cursor untouched, so the
    // word behind its name is read as the next item.
    const char* peek = cursor;
    const char* const brace = ReadToken(token, sizeof(token), peek, end);
    if (brace == nullptr || !Is(token, "{")) {
        return cursor;
    }
    ScriptRange range;
    FindBlock(brace, end, range);
    // The block of an object that could not be made or found is jumped over whole; otherwise
    // ReadItems would apply its statements, such as ROT or SCAL, to the node.
    if (object == nullptr) {
        return range.end;
    }
    const char* at = range.begin;
    while (at < range.end) {
        if (ReadToken(token, sizeof(token), at, range.end) == nullptr) {
            break;
        }
        // A false here means that a statement ran out of values. The object keeps what was set so
        // far, and ReadItems goes on from that place.
        if (!ReadObjectStatement(object, token, at, range.end)) {
            return at;
        }
    }
    return range.end;
}

Object3D* M3DOMScripter::MakeObject(ObjectTreeNode* current, const char* name) {
    ObjectTree* const target = TargetTree(current);
    const ObjectTree* const templates = TemplateTree();
    if (target == nullptr) {
        return nullptr;
    }
    // The new object belongs to the target tree's manager, which supplies the tag categories and
    // the device, while the pattern to clone is looked up in the template tree's manager.
    Object3DManager* const manager = target->GetObjectManager();
    const Object3D* const source =
        templates != nullptr ? templates->GetObjectManager()->FindByName(name) : nullptr;
    std::unique_ptr<Object3D> object(
        source != nullptr ? source->Clone(current, manager->GetTagCategories())
                          : new (std::nothrow) Object3D(manager->GetDevice(), current));
    // Until AddO accepts the object the unique_ptr owns it and frees it on failure; afterwards the
    // node does.
    if (object == nullptr || !current->AddO(object.get())) {
        Note("M3DOMScripter::AddScriptOs - ERROR: out of memory for %s", name);
        return nullptr;
    }
    object->SetName(name);
    Object3D* const added = object.release();
    // What the manager cannot take the node deletes with itself.
    manager->Add(added);
    return added;
}

// Returns false only when POSREL, MODEL or SHADER lacks its values. The other statements log the
// lack or ignore it and return true, as do unknown keywords.
bool M3DOMScripter::ReadObjectStatement(Object3D* object, const char* keyword, const char*& cursor,
                                        const char* end) {
    for (const ObjectIntStatement& statement : kObjectIntStatements) {
        if (Is(keyword, statement.keyword)) {
            if (!ReadInt(object->*statement.field, cursor, end)) {
                Note("%s", statement.error);
            }
            return true;
        }
    }
    char word[kTokenSize];
    if (Is(keyword, "POSREL")) {
        return ReadVector3(object->posRel, cursor, end);
    }
    if (Is(keyword, "MODEL")) {
        if (ReadToken(word, sizeof(word), cursor, end) == nullptr) {
            return false;
        }
        // BILLBOARD is a reserved model name followed by a width and a height. A refused number
        // leaves its 0 in place, and the billboard is still made.
        if (!Is(word, "BILLBOARD")) {
            SetModel(object, word);
            return true;
        }
        float width = 0.0f;
        float height = 0.0f;
        if (!ReadFloat(width, cursor, end) || !ReadFloat(height, cursor, end)) {
            return false;
        }
        object->MakeBillboard(width, height);
        return true;
    }
    if (Is(keyword, "SHADER")) {
        if (ReadToken(word, sizeof(word), cursor, end) == nullptr) {
            return false;
        }
        ObjectTree* const tree = TargetTree(object->GetOwner());
        ShaderLibrary* const library =
            tree != nullptr ? tree->GetObjectManager()->GetShaderLibrary() : nullptr;
        Shader* const shader = library != nullptr ? library->Find(word) : nullptr;
        // An unknown shader name is passed over without a log entry, and the object keeps the
        // shader it had, for instance the one from its template.
        if (shader != nullptr) {
            object->SetShader(shader);
        }
        return true;
    }
    if (Is(keyword, "ROT")) {
        if (ReadToken(word, sizeof(word), cursor, end) != nullptr &&
            !ReadVector3(object->rot, cursor, end)) {
            Note("M3DOMScripter::AddScriptOs - ERROR: while getting 3D Value!");
        }
    } else if (Is(keyword, "SCAL")) {
        ReadVector3(object->scal, cursor, end);
    } else if (Is(keyword, "DYN_SHADOW")) {
        object->dynamicShadow = 1;
    } else if (Is(keyword, "NO_SHADOW")) {
        object->castsShadow = 0;
    } else if (Is(keyword, "SV_LEN")) {
        if (!ReadFloat(object->shadowLength, cursor, end)) {
            Note("M3DOMScripter::AddScriptOs - ERROR: SVLen float value expecetd!");
        }
    } else if (Is(keyword, "FRAME")) {
        if (!ReadFloat(object->frameBlend, cursor, end)) {
            Note("M3DOMScripter::AddScriptOs - ERROR: Frame float value expecetd!");
        } else if (ReadInt(object->frameA, cursor, end)) {
            ReadInt(object->frameB, cursor, end);
        }
    } else if (Is(keyword, "RENDER_PASS_ID")) {
        int32_t layer = 0;
        if (ReadInt(layer, cursor, end)) {
            // The value is read as a signed number first, so -1 becomes 4294967295, while anything
            // above 2147483647 is held to that limit.
            object->renderLayer = static_cast<uint32_t>(layer);
        } else {
            Note("M3DOMScripter::AddScriptOs - ERROR: RenderID DWORD value expecetd!");
        }
    } else if (Is(keyword, "VALUE")) {
        if (!ReadFloat(object->value, cursor, end)) {
            Note("M3DOMScripter::AddScriptOs - ERROR: float value expecetd!");
        }
    }
    return true;
}

void M3DOMScripter::SetModel(Object3D* object, const char* name) const {
    ObjectTree* const tree = TargetTree(object->GetOwner());
    Object3DManager* const manager = tree != nullptr ? tree->GetObjectManager() : nullptr;
    GfxHandler* const models = manager != nullptr ? manager->GetModelHandler() : nullptr;
    GfxEntry* const entry = models != nullptr ? models->Find(name) : nullptr;
    Model* const model = entry != nullptr ? entry->GetModel() : nullptr;
    // A gap anywhere in the chain ends up here as a null model, and the object keeps its present
    // model and tags. Past this point the manager is known to be non-null.
    if (model == nullptr) {
        return;
    }
    object->SetModel(entry, model);
    object->BuildTags(manager->GetTagCategories());
}

bool M3DOMScripter::WriteMOs(const ObjectTreeNode* node, char*& text, uint32_t depth,
                             bool allFields) {
    // One growing text for the whole subtree keeps the writing linear in its size.
    GrowingText out(text);
    text = nullptr;
    const bool ok = WriteNode(node, out, depth, allFields);
    // The text goes back to the caller on failure as well, so the result has to be checked before
    // the text is used: it may stop in the middle of a block.
    text = out.Release();
    return ok;
}

bool M3DOMScripter::WriteNode(const ObjectTreeNode* node, GrowingText& text, uint32_t depth,
                              bool allFields) {
    // Starting from depth 0, a node at depth d opens brace number d + 1, so the deepest node
    // written is also the deepest that FirstTooDeepLine accepts. Without this limit a saved tree
    // might not load again.
    if (node == nullptr || depth >= kMaxScriptDepth) {
        return false;
    }
    const uint32_t inner = depth + 1;
    bool ok = text.AppendLine(node->GetName(), depth) && text.AppendLine("{", depth);
    if (ok && node->usesPosRel != 0) {
        ok = WriteVectorLine(text, "%s %s", "POSREL", node->posRel, inner);
    } else if (ok && (allFields || !IsZeroVector(node->pos))) {
        ok = WriteVectorLine(text, "%s %s", "POS", node->pos, inner);
    }
    if (ok && node->usesRotRel != 0) {
        ok = WriteVectorLine(text, "%s xyz %s", "ROTREL", node->rotRel, inner);
    } else if (ok && (allFields || !IsZeroVector(node->rot))) {
        ok = WriteVectorLine(text, "%s xyz %s", "ROT", node->rot, inner);
    }
    if (ok && (allFields || !IsUnitVector(node->scal))) {
        ok = WriteVectorLine(text, "%s %s", "SCAL", node->scal, inner);
    }
    if (ok && (allFields || node->bks != 0)) {
        ok = AppendIntLine(text, "BKS", node->bks, inner);
    }
    if (ok && (allFields || node->valF != 0.0f)) {
        ok = AppendFloatLine(text, "VALF", node->valF, inner);
    }
    // The third value is the one a line is left out for. It is 1 for COUNT and -1 for
    // CONNECTED_TO, so a 0 in either is written out; leaving it out would lose it on reading.
    const struct {
        const char* keyword;
        int32_t value;
        int32_t omitted;
    } ints[] = {{"VALN", node->valN, 0},
                {"GOAL", node->goal, 0},
                {"COUNT", node->count, 1},
                {"TAGSNAP", node->tagSnap, 0},
                {"CONNECTED_TO", node->connectedTo, -1},
                {"FIXED", node->fixed, 0},
                {"UNLOCKED", node->unlocked, 0},
                {"VALB", node->valB, 0}};
    for (const auto& line : ints) {
        if (ok && (allFields || line.value != line.omitted)) {
            ok = AppendIntLine(text, line.keyword, line.value, inner);
        }
    }
    // GetNextAs moves the position on, which is why the loop has no step of its own. The first
    // failure ends this loop, and ok then keeps the children and the closing brace from being
    // written.
    for (PtrListPos pos = node->GetObjects()->GetHeadPosition(); ok && pos != nullptr;) {
        ok = AppendObject(text, *node->GetObjects()->GetNextAs<Object3D>(pos), depth, allFields);
    }
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); ok && pos != nullptr;) {
        ok = WriteNode(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos), text, inner, allFields);
    }
    return ok && text.AppendLine("}", depth);
}

// Walks the tokens without recursion and builds nothing, so even an absurdly deep text can be
// measured. The result is the line of the first brace beyond the limit, or 0 when the depth is
// fine, as lines count from 1.
uint32_t M3DOMScripter::FirstTooDeepLine(const char* begin, const char* end) const {
    char token[kTokenSize];
    std::vector<uint8_t> objectBlocks;  // per open block: 1 when it is a "3DO name" block
    uint32_t nodeDepth = 0;
    uint32_t line = 1;
    const char* counted = begin;
    bool after3DO[2] = {false, false};  // the token before, and the one before that, was "3DO"
    for (const char* cursor = begin;;) {
        const char* const start = NextToken(token, sizeof(token), cursor, end, nullptr, 0);
        if (start == nullptr || start >= end) {
            return 0;
        }
        if (Is(token, "{")) {
            // In "3DO ball {" the token before the brace is the name and the one before that is
            // "3DO", so entry 1 is the one to ask. Object blocks do not count towards the depth,
            // because AddScriptOs reads them in a loop and not by recursion.
            const bool object = after3DO[1];
            nodeDepth += object ? 0 : 1;
            if (nodeDepth > kMaxScriptDepth) {
                for (; counted < start; ++counted) {
                    line += *counted == '\n';
                }
                return line;
            }
            // Each open block leaves its kind here, so that its closing brace takes off exactly
            // the level it added. A closing brace too many finds the list empty and is ignored,
            // which keeps nodeDepth from wrapping below 0.
            objectBlocks.push_back(object ? 1 : 0);
        } else if (Is(token, "}") && !objectBlocks.empty()) {
            nodeDepth -= objectBlocks.back() != 0 ? 0 : 1;
            objectBlocks.pop_back();
        }
        // The older entry has to be moved first, or both would describe the present token.
        after3DO[1] = after3DO[0];
        after3DO[0] = Is(token, "3DO");
    }
}

ObjectTree* M3DOMScripter::LiveTree() const {
    return m_pWorld != nullptr ? m_pWorld->GetLiveTree() : nullptr;
}

// A node's own tree comes first, so children always join their parent's tree. The templates flag
// matters only where there is no node, or the node has no tree. The result may be null, and
// callers check for it.
ObjectTree* M3DOMScripter::TargetTree(const ObjectTreeNode* current) const {
    if (current != nullptr && current->GetTree() != nullptr) {
        return current->GetTree();
    }
    return m_bTemplates != 0 ? TemplateTree() : LiveTree();
}

ObjectTree* M3DOMScripter::TemplateTree() const {
    return m_pWorld != nullptr ? m_pWorld->GetTemplateTree() : nullptr;
}

// Words taken from the script must be passed as arguments, never as the format, since a percent
// sign in them would be read as a conversion.
void M3DOMScripter::Note(const char* format, ...) const {
    CProto* const log = GetLog();
    if (log == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    log->LogV(kLogInfo, format, args);
    va_end(args);
}
