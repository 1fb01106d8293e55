#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/script_reader.h"

class GrowingText;
class Object3D;
class ObjectTree;
class ObjectTreeNode;
class SceneWorld;

// Called while a script is read, so that a loading screen can redraw.
using ScriptProgressCallback = void (*)(void* argument);
// Asked to end the program with the exit code; by default a quit message is posted.
using QuitRequestHook = void (*)(void* context, int32_t exitCode);

// Nodes one reading may make at most, counting every node of the templates it clones: templates
// that hold copies of templates can otherwise double the scene with every line of text.
inline constexpr uint32_t kMaxNodesPerRead = 16384;

// Blocks one text may nest at most; no real scene comes near it, and deeper text is refused at
// the line of its first block too many (it would otherwise make reading slow with its depth,
// and the recursive reading and writing could run out of stack).
inline constexpr uint32_t kMaxScriptDepth = 256;

// The exit code a script that cannot be read at its top level ends the program with.
inline constexpr int32_t kScriptQuitCode = 666;

// Reads object scripts (nested blocks of nodes with their 3D objects) into the live tree or the
// template tree of a scene world, and writes nodes back as such text.
class M3DOMScripter : public ScriptReader {
public:
    explicit M3DOMScripter(SceneWorld* world);
    ~M3DOMScripter() override = default;
    M3DOMScripter(const M3DOMScripter&) = delete;
    M3DOMScripter& operator=(const M3DOMScripter&) = delete;

    // The callback runs on the first read call, the sixth, the eleventh and so on, when both it
    // and its argument are set; (null, null) switches it off.
    void SetProgressCallback(ScriptProgressCallback callback, void* argument);
    // Replaces the quit request; a null hook restores the posted quit message.
    void SetQuitHook(QuitRequestHook hook, void* context);

    // Loads the file (deciphered with the key unless it is plain) and reads it in create mode
    // below node (at the top of the trees when null). The number of characters loaded, 0 when
    // the file cannot be loaded.
    uint32_t LoadMOs(ObjectTreeNode* node, const char* path, const char* key, uint32_t keyLength);
    // Reads length characters of text below node; create 1 makes nodes and objects, 0 modifies
    // the existing ones of the same names.
    void AddScriptText(ObjectTreeNode* node, const char* text, uint32_t length, int32_t create);
    // Reads the items of [begin, end). False when the reading ended on a top-level token that
    // opens no block (the quit was then requested), or on a block nested deeper than
    // kMaxScriptDepth (logged with its line; the reading stops there).
    bool AddScriptMOs(ObjectTreeNode* current, const char* begin, const char* end, int32_t create);
    // Makes (create mode) or takes (modify mode) the object and reads its block, if one follows
    // at cursor. Returns where the reading of the enclosing block goes on.
    const char* AddScriptOs(ObjectTreeNode* current, const char* name, const char* cursor,
                            const char* end, int32_t objectIndex, int32_t modify);

    // Appends the node's block and its whole subtree, indented by depth tabs. False when memory
    // runs out or the subtree nests blocks deeper than kMaxScriptDepth (counting depth), which
    // could not be read back (text then holds what was written so far). The ordinary text leaves
    // out every field at its default; allFields writes them all, for text that is read back in
    // modify mode over clones of templates, where an omitted field would take the template's
    // value (the experiment record).
    static bool WriteMOs(const ObjectTreeNode* node, char*& text, uint32_t depth,
                         bool allFields = false);

    uint32_t GetCallCount() const { return m_nCalls; }
    bool InTemplates() const { return m_bTemplates != 0; }

private:
    // A token of [cursor, end) into token; the separator behind a range's last token may lie
    // beyond end. Null, cursor unchanged, when none is left.
    const char* ReadToken(char* token, size_t size, const char*& cursor, const char* end) const;
    bool ReadInt(int32_t& value, const char*& cursor, const char* end) const;
    // A number into value; false when no token is left. One that is not finite ("inf", "nan",
    // or beyond the float range) is refused with a log line naming its line: the token is
    // used up and value kept. A vector with a refused number is kept whole; one cut short keeps
    // the numbers it read.
    bool ReadFloat(float& value, const char*& cursor, const char* end) const;
    bool ReadVector3(D3DXVECTOR3& v, const char*& cursor, const char* end) const;
    // The line of the text being read that at lies on, counted from 1; 0 outside a reading.
    uint32_t LineOf(const char* at) const;

    // WriteMOs's work, into one growing text.
    static bool WriteNode(const ObjectTreeNode* node, GrowingText& text, uint32_t depth,
                          bool allFields);
    bool ReadItems(ObjectTreeNode* current, const char* begin, const char* end, int32_t create);
    ObjectTreeNode* FindOrMakeNode(ObjectTreeNode* current, const char* name, int32_t create,
                                   int32_t blockIndex);
    // The brace block that starts at brace, kept inside end.
    void FindBlock(const char* brace, const char* end, ScriptRange& range) const;
    void ReadStatement(ObjectTreeNode* node, const char* keyword, const char*& cursor,
                       const char* end);
    void ReadPosRel(ObjectTreeNode* node, const char*& cursor, const char* end);
    void ConnectPosRel(ObjectTreeNode* node, const char*& cursor, const char* end);
    void ReadBits(ObjectTreeNode* node, const char*& cursor, const char* end);
    Object3D* MakeObject(ObjectTreeNode* current, const char* name);
    // False when the statement ends the object block.
    bool ReadObjectStatement(Object3D* object, const char* keyword, const char*& cursor,
                             const char* end);
    void SetModel(Object3D* object, const char* name) const;

    ObjectTree* LiveTree() const;
    ObjectTree* TemplateTree() const;
    // The tree new nodes and objects go into: the current node's own, so that a subtree never
    // spans two trees; without a current node the templates flag chooses.
    ObjectTree* TargetTree(const ObjectTreeNode* current) const;
    // The line of the first node block of [begin, end) nested deeper than kMaxScriptDepth, or 0:
    // one pass over the text before anything is read, so deep text costs no more than its size.
    uint32_t FirstTooDeepLine(const char* begin, const char* end) const;
    void Note(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    ScriptProgressCallback m_pCallback = nullptr;
    void* m_pCallbackArgument = nullptr;
    uint32_t m_nCalls = 0;
    SceneWorld* m_pWorld;
    uint8_t m_bTemplates = 0;
    QuitRequestHook m_pQuit = nullptr;
    void* m_pQuitContext = nullptr;
    uint32_t m_nNodesLeft = 0;
    // End of the whole text being read: a range's last token is told by the separator behind it.
    const char* m_pTextEnd = nullptr;
    // Start of the whole text being read, for the line numbers of log lines.
    const char* m_pTextBegin = nullptr;
    mutable uint32_t m_nRefusedNumbers = 0;
    uint32_t m_nDepth = 0;  // blocks open around the items being read
};
