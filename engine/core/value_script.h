#pragma once

#include <cstdint>

#include "engine/core/mirn_string.h"
#include "engine/core/ptr_list.h"
#include "platform/result.h"

// Value scripts: the configuration and layout files (".vsc"). A file is plain text made of
// "[name]" sections holding "key = value" lines, and starts with the header line below. A file
// without that header text is kept scrambled with the script key and is written back that way.
inline constexpr char kValueScriptHeader[] = "# MIRN Software Value Script";

// Sets the process-wide script key. Keys must have an even length of 2 to 16 characters; any
// other key is refused (logged), and the key in force stays. The built-in default of the script
// key setting is in force until a key is set.
bool SetScriptKey(const char* key);
const char* GetScriptKey();
uint32_t GetScriptKeyLength();

// One key of a section.
struct ValueEntry {
    float fValue = 0.0f;   // the value text read as a number (0 for text that is none)
    CMirnString strValue;  // the value as read or as set
    CMirnString strKey;
    uint8_t bQuoted = 0;  // 1: the value is written in double quotes
};

// One section of a value script, as a list of entries in file order. Lookups that miss add the
// key with its default, so that a save writes every key the program asked for.
class ValueScript {
public:
    ValueScript();
    virtual ~ValueScript();
    ValueScript(const ValueScript&) = delete;
    ValueScript& operator=(const ValueScript&) = delete;

    // Names the section and appends its entries from the file (nothing is cleared first). A
    // missing file is created with the header line. S_OK; E_FAIL when the file can be neither
    // read nor created or does not unscramble with the script key.
    HRESULT Load(const char* path, const char* section);
    // One new ValueScript per section of the file, appended to list in file order; the caller
    // owns them. Failures as Load; E_OUTOFMEMORY when an object could not be made.
    static HRESULT LoadAll(const char* path, PtrList& list);
    // Writes this section into the file: replaces its block when the file has the section, else
    // appends it; every other byte of the text stays. The file is replaced only when the whole
    // write succeeded. S_OK or E_FAIL (logged; the old file is then untouched).
    HRESULT Save(const char* path);

    // Position of the first entry with exactly that key, or null.
    PtrListPos Find(const char* key) const;
    ValueEntry* FindEntry(const char* key) const;

    // Keys must be words without "[", "=", quotes or line breaks, and text values hold no quote
    // or line break: anything else could not be read back from the file, and is refused with a
    // log line (the entry is not added or changed). Text with blanks is written in quotes.
    float GetFloat(const char* key, float defaultValue);
    const CMirnString& GetString(const char* key, const char* defaultText);
    void SetFloat(const char* key, float value);
    void SetString(const char* key, const char* text);
    // Deletes every entry.
    void Clear();

    // The file's text, unscrambled when needed (a missing file is created first). Text that
    // holds NUL bytes ends at the first of them. S_OK or E_FAIL.
    static HRESULT ReadFileText(const char* path, CMirnString& text);

    const CMirnString& GetName() const { return m_strName; }
    void SetName(const char* name) { m_strName = name; }
    // Length of the section's body found by the last parse or written by the last save.
    uint32_t GetSectionLength() const { return m_nSectionLength; }
    PtrList& GetEntries() { return m_entries; }
    const PtrList& GetEntries() const { return m_entries; }

    // Appends the entries of this object's section found in text (length bytes).
    void Parse(const char* text, uint32_t length);
    // LoadAll on a text already read: one new, parsed object per section start, appended.
    static HRESULT ParseAll(const char* text, uint32_t length, PtrList& list);

    // Longer "[...]" runs, and names holding a line break or a NUL byte, are no section of ours
    // and are passed over by ParseAll.
    static constexpr uint32_t kMaxSectionName = 256;

private:
    // Appends the entries of the body text[bodyBegin, bodyEnd).
    void ParseBody(const char* text, uint32_t bodyBegin, uint32_t bodyEnd);
    ValueEntry* AddEntry(const char* key, const char* valueText, float value, uint8_t quoted);
    // AddEntry for keys and values from the program: refuses (logged, null) a key or a value
    // that the file could not give back as it is.
    ValueEntry* AddCheckedEntry(const char* key, const char* valueText, float value,
                                uint8_t quoted);

    PtrList m_entries;
    CMirnString m_strName;
    uint32_t m_nSectionLength = 0;
    CMirnString m_strFallback;  // what GetString returns when no entry could be added
};
