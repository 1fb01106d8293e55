/*
 * Checks named sections of key and value lines: how they are parsed, changed in memory and saved
 * back into a file that other sections share. A section is loaded or named, its entries are read
 * or set, and Save then replaces that section's block or appends one. Files with the header line
 * are plain text; other non-empty files must unscramble with the script key, which is state of the
 * whole process. Most tests work on a temporary copy of one fixture and compare its bytes after a
 * save, also when the save has to fail.
 */
#include "engine/core/value_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "engine/core/scrambler.h"
#include "tests/engine/core/temp_folder.h"

namespace {

const std::string kFixture = std::string(ZOR_TEST_DATA) + "/fixtures/values/system.vsc";
const std::string kHeader = "# MIRN Software Value Script\r\n\r\n";

// The output needs room for the text plus the key's length, even for empty text.
std::string ScrambledWith(const std::string& key, const std::string& text) {
    std::string out(text.size() + key.size(), '\0');
    Scrambler().Transform(Scrambler::kScramble, text.data(), static_cast<uint32_t>(text.size()),
                          out.data(), key.data(), static_cast<uint32_t>(key.size()));
    return out;
}

// Uses the key in force at the time of the call, so a test that changes the key changes this
// result too.
std::string Scrambled(const std::string& text) {
    return ScrambledWith(GetScriptKey(), text);
}

// A negative result means the key does not fit. The marker text then makes a later search fail
// with a readable cause.
std::string Unscrambled(const std::string& block) {
    const std::string key = GetScriptKey();
    std::string out(block.size(), '\0');
    const int32_t n = Scrambler().Transform(Scrambler::kUnscramble, block.data(),
                                            static_cast<uint32_t>(block.size()), out.data(),
                                            key.data(), static_cast<uint32_t>(key.size()));
    return n < 0 ? "<wrong key>" : out.substr(0, static_cast<size_t>(n));
}

class ValueScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        // Other tests change the process-wide key, so each test here starts by putting the default
        // back.
        ASSERT_TRUE(SetScriptKey(kDefaultScriptKey));
        path_ = dir_.Path("system.vsc");
        WriteBytes(path_, ReadBytes(kFixture));
        // ReadBytes gives an empty string for a file it cannot open, so this catches a missing
        // fixture before the tests run on nothing.
        ASSERT_FALSE(ReadBytes(path_).empty());
    }
    const char* Path() const { return path_.c_str(); }

    TempFolder dir_;
    std::string path_;
};

}  // namespace

TEST_F(ValueScriptTest, ReadsEntriesByTheLineRules) {
    ValueScript vs;
    ASSERT_EQ(vs.Load(Path(), "System"), S_OK);
    struct Case {
        const char* key;
        const char* text;
        float value;
        uint8_t quoted;
    };
    const Case cases[] = {
        {"Width", "640", 640.0f, 0},      // the first of two entries of one key
        {"Height", "480", 480.0f, 0},     // no blanks around "="
        {"AppName", "Zor Lab", 0.0f, 1},  // quoted values keep their blanks
        {"Padded", "  two  blanks  ", 0.0f, 1},
        {"Two", "words", 0.0f, 0},   // a second word is ignored
        {"Path", "c:[x]", 0.0f, 0},  // "[" after "=" does not end the section
        {"Tabbed", "7.5", 7.5f, 0},
    };
    for (const Case& c : cases) {
        // FindEntry is used because GetFloat and GetString would add a missing key and so hide the
        // fault. A text that is no number has the value 0.
        const ValueEntry* entry = vs.FindEntry(c.key);
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_STREQ(entry->strValue.GetText(), c.text) << c.key;
        EXPECT_EQ(entry->fValue, c.value) << c.key;
        EXPECT_EQ(entry->bQuoted, c.quoted) << c.key;
    }
    // Alpha and Label stand in [Other]; finding them here would mean that the section ran past its
    // end.
    for (const char* skipped : {"Lonely", "Broken", "Alpha", "Label"}) {
        EXPECT_EQ(vs.Find(skipped), nullptr) << skipped;
    }
    // Both Width lines are entries; the section body runs up to "[Other]".
    EXPECT_EQ(vs.GetEntries().GetCount(), 8u);
    // The length is counted from behind the closing bracket of the header, hence the 8 characters
    // of "[System]" taken off the distance between the two headers.
    EXPECT_EQ(vs.GetSectionLength(),
              ReadBytes(path_).find("[Other]") - ReadBytes(path_).find("[System]") - 8);

    ValueScript other;
    ASSERT_EQ(other.Load(Path(), "Other"), S_OK);
    EXPECT_STREQ(other.GetString("Label", "x").GetText(), "a [b] c");
    EXPECT_EQ(other.GetFloat("Alpha", 0.0f), 1.0f);
}

TEST_F(ValueScriptTest, LookupsAddMissingKeysWithTheirDefaults) {
    ValueScript vs;
    ASSERT_EQ(vs.Load(Path(), "System"), S_OK);
    EXPECT_EQ(vs.GetFloat("Width", 1.0f), 640.0f);
    // A lookup of a missing key returns the default and also stores it as an entry, which a later
    // save writes out. GetFloat stores its default unquoted with six decimals, GetString stores it
    // quoted.
    EXPECT_EQ(vs.GetFloat("Depth", 640.0f), 640.0f);
    EXPECT_STREQ(vs.GetString("Height", "1").GetText(), "480");  // unquoted read as text
    EXPECT_STREQ(vs.GetString("Title", "Zor 2").GetText(), "Zor 2");
    EXPECT_EQ(vs.GetFloat("Title", 0.0f), 0.0f);

    const ValueEntry* depth = vs.FindEntry("Depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->strValue.GetText(), "640.000000");
    EXPECT_EQ(depth->bQuoted, 0);
    EXPECT_EQ(vs.FindEntry("Title")->bQuoted, 1);

    vs.SetFloat("AppName", 2.5f);  // keeps its quotes
    EXPECT_STREQ(vs.FindEntry("AppName")->strValue.GetText(), "2.500000");
    EXPECT_EQ(vs.FindEntry("AppName")->bQuoted, 1);
    // Setting a value updates both its text and its number, so "1024" reads as 1024. An existing
    // entry keeps its quoting here; a new one is quoted by SetString, even when the text is a
    // number, and unquoted by SetFloat.
    vs.SetString("Width", "1024");  // stays unquoted
    EXPECT_EQ(vs.FindEntry("Width")->fValue, 1024.0f);
    EXPECT_EQ(vs.FindEntry("Width")->bQuoted, 0);
    vs.SetString("NewText", "3.25");
    EXPECT_EQ(vs.FindEntry("NewText")->bQuoted, 1);
    EXPECT_EQ(vs.FindEntry("NewText")->fValue, 3.25f);
    vs.SetFloat("NewNumber", -1.0f);
    EXPECT_EQ(vs.FindEntry("NewNumber")->bQuoted, 0);

    // Loading again appends; lookups still find the first entry.
    const uint32_t count = vs.GetEntries().GetCount();
    ASSERT_EQ(vs.Load(Path(), "System"), S_OK);
    // The file's eight entries go behind the present ones, so its Width of 640 is hidden by the
    // first Width, which was set to 1024.
    EXPECT_EQ(vs.GetEntries().GetCount(), count + 8);
    EXPECT_EQ(vs.GetFloat("Width", 0.0f), 1024.0f);
    vs.Clear();
    EXPECT_EQ(vs.GetEntries().GetCount(), 0u);
}

TEST_F(ValueScriptTest, SaveReplacesExactlyItsOwnBlock) {
    const std::string before = ReadBytes(path_);
    ValueScript vs;
    ASSERT_EQ(vs.Load(Path(), "System"), S_OK);
    vs.GetFloat("Depth", 640.0f);
    ASSERT_EQ(vs.Save(Path()), S_OK);

    // The block is rebuilt from the entries in their order. Loaded values keep their text, so 640
    // stays 640, while the added Depth shows six decimals. Both Width lines are written, although
    // lookups see just the first.
    const std::string block =
        "[System]\r\nWidth = 640\r\nHeight = 480\r\nAppName = \"Zor Lab\"\r\n"
        "Padded = \"  two  blanks  \"\r\nTwo = words\r\nPath = c:[x]\r\nTabbed = 7.5\r\n"
        "Width = 800\r\nDepth = 640.000000\r\n\r\n";
    const size_t start = before.find("[System]");
    const size_t end = before.find("[Other]");
    const std::string expected = before.substr(0, start) + block + before.substr(end);
    EXPECT_EQ(ReadBytes(path_), expected);
    EXPECT_EQ(vs.GetSectionLength(), block.size() - 8);

    // Saving again gives the same bytes.
    ASSERT_EQ(vs.Save(Path()), S_OK);
    EXPECT_EQ(ReadBytes(path_), expected);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(ValueScriptTest, TwoObjectsOnOneFileEachReplaceOnlyTheirBlock) {
    ValueScript system;
    ValueScript other;
    ASSERT_EQ(system.Load(Path(), "System"), S_OK);
    ASSERT_EQ(other.Load(Path(), "Other"), S_OK);
    // Clear drops the entries but keeps the name, so the save below still finds [System].
    system.Clear();
    system.SetFloat("Width", 1.0f);
    other.SetString("Label", "changed");
    ASSERT_EQ(other.Save(Path()), S_OK);
    // This object loaded the file before the other one saved. Its save must start from the file as
    // it is now; writing back what it once loaded would undo the changed Label.
    ASSERT_EQ(system.Save(Path()), S_OK);
    EXPECT_EQ(ReadBytes(path_), kHeader +
                                    "[System]\r\nWidth = 1.000000\r\n\r\n"
                                    "[Other]\r\nAlpha = 1\r\nLabel = \"changed\"\r\n\r\n");
}

TEST_F(ValueScriptTest, SectionOfAnotherFileStillReplacesItsWholeBlock) {
    // Loaded from nowhere, saved into a file that has the section.
    ValueScript vs;
    // No load has told this object what the file holds, so Save has to find the old block itself.
    // It replaces the block and does not merge: Alpha is gone afterwards.
    vs.SetName("Other");
    vs.SetFloat("Beta", 2.0f);
    ASSERT_EQ(vs.Save(Path()), S_OK);
    const std::string text = ReadBytes(path_);
    EXPECT_EQ(text.find("Alpha"), std::string::npos);
    EXPECT_NE(text.find("[Other]\r\nBeta = 2.000000\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("Width = 800"), std::string::npos);
}

TEST_F(ValueScriptTest, MissingFileIsCreatedAndSectionsAppended) {
    const std::string path = dir_.Path("new.vsc");
    ValueScript a;
    // Loading a missing file succeeds and creates it with just the header.
    ASSERT_EQ(a.Load(path.c_str(), "Config"), S_OK);
    EXPECT_EQ(ReadBytes(path), kHeader);
    EXPECT_EQ(a.GetFloat("Volume", 0.5f), 0.5f);
    ASSERT_EQ(a.Save(path.c_str()), S_OK);
    ValueScript b;
    b.SetName("Labs");
    // Called for its side effect: the missing key is added with its default, which gives the save
    // something to write.
    b.GetString("LabNameGame", "mirn");
    ASSERT_EQ(b.Save(path.c_str()), S_OK);
    EXPECT_EQ(ReadBytes(path), kHeader +
                                   "[Config]\r\nVolume = 0.500000\r\n\r\n"
                                   "[Labs]\r\nLabNameGame = \"mirn\"\r\n\r\n");

    CMirnString text;
    ASSERT_EQ(ValueScript::ReadFileText(path.c_str(), text), S_OK);
    EXPECT_EQ(text.GetLength(), ReadBytes(path).size());
}

TEST_F(ValueScriptTest, LoadAllGivesEverySectionInFileOrder) {
    PtrList list(1);
    ASSERT_EQ(ValueScript::LoadAll(Path(), list), S_OK);
    ASSERT_EQ(list.GetCount(), 2u);
    std::unique_ptr<ValueScript> first(static_cast<ValueScript*>(*list.GetHead()));
    std::unique_ptr<ValueScript> second(static_cast<ValueScript*>(*list.GetTail()));
    // The objects belong to the caller and are held by the two unique_ptrs now. RemoveAll empties
    // the list without deleting them, and the count check below relies on an empty list.
    list.RemoveAll();
    EXPECT_STREQ(first->GetName().GetText(), "System");
    EXPECT_EQ(first->GetEntries().GetCount(), 8u);
    EXPECT_STREQ(second->GetName().GetText(), "Other");
    EXPECT_STREQ(second->GetString("Label", "").GetText(), "a [b] c");

    EXPECT_EQ(ValueScript::LoadAll(dir_.Root().c_str(), list), E_FAIL);  // a folder
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(ValueScriptTest, HeaderlessFilesAreScrambled) {
    const std::string text = "[System]\r\nWidth = 320\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        HRESULT load;
        HRESULT save;
    };
    // Without the header a file is taken as scrambled, so readable text fails like a wrong key
    // does. Scrambled empty text is valid: it is as long as the key and holds no section yet. Five
    // bytes are too few to hold even that.
    const Case cases[] = {
        {"readable text without the header", text, E_FAIL, E_FAIL},
        {"scrambled text", Scrambled(text), S_OK, S_OK},
        {"scrambled empty text", Scrambled(""), S_OK, S_OK},
        {"shorter than the key", Scrambled("").substr(0, 5), E_FAIL, E_FAIL},
        {"scrambled with another key", ScrambledWith("Zz9yXw8v", text), E_FAIL, E_FAIL},
    };
    for (const Case& c : cases) {
        WriteBytes(path_, c.bytes);
        ValueScript vs;
        EXPECT_EQ(vs.Load(Path(), "System"), c.load) << c.what;
        // The object can still be filled after a failed load. Save must refuse all the same, since
        // it cannot read the other sections it would have to keep.
        vs.SetFloat("Height", 200.0f);
        EXPECT_EQ(vs.Save(Path()), c.save) << c.what;
        const std::string after = ReadBytes(path_);
        if (FAILED(c.save)) {
            EXPECT_EQ(after, c.bytes) << c.what << ": the file must stay as it was";
            continue;
        }
        // Written back scrambled, with the section in place.
        EXPECT_EQ(after.find("Height"), std::string::npos) << c.what;
        const std::string plain = Unscrambled(after);
        EXPECT_NE(plain.find("Height = 200.000000\r\n"), std::string::npos) << c.what;
        ValueScript again;
        ASSERT_EQ(again.Load(Path(), "System"), S_OK) << c.what;
        EXPECT_EQ(again.GetFloat("Height", 0.0f), 200.0f) << c.what;
    }
}

TEST_F(ValueScriptTest, ScriptKeySetterRefusesBadKeys) {
    ASSERT_TRUE(SetScriptKey("abcd"));
    // Lengths 4 and 16 are accepted, while 0, 3, 17 and 18 are refused. A refused key leaves the
    // one before it in force.
    for (const char* bad : {"", "abc", "0123456789abcdefgh", "0123456789abcdefg"}) {
        EXPECT_FALSE(SetScriptKey(bad)) << bad;
        EXPECT_STREQ(GetScriptKey(), "abcd") << bad;
    }
    EXPECT_FALSE(SetScriptKey(nullptr));
    EXPECT_TRUE(SetScriptKey("0123456789abcdef"));
    EXPECT_EQ(GetScriptKeyLength(), 16u);
}

TEST_F(ValueScriptTest, FailedSaveKeepsTheOldFile) {
    const std::string before = ReadBytes(path_);
    ValueScript vs;
    ASSERT_EQ(vs.Load(Path(), "System"), S_OK);
    vs.SetFloat("Width", 1.0f);

    // The disk is full.
    {
        // The scope ends before the next save, so that one fails because of its missing folder and
        // not because of this limit.
        const WritesFail full;
        EXPECT_EQ(vs.Save(Path()), E_FAIL);
    }
    EXPECT_EQ(ReadBytes(path_), before);

    EXPECT_EQ(vs.Save(dir_.Path("no/such/folder.vsc").c_str()), E_FAIL);
}

// Makes its input in its own folder: it also runs as an unprivileged user, who may not be able
// to read the source tree.
TEST(ValueScriptReadOnly, SaveIntoReadOnlyFolderFails) {
    if (RunningAsSuperuser()) {
        GTEST_SKIP() << "permission bits do not bind the superuser";
    }
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path("system.vsc");
    const std::string before = kHeader + "[System]\r\nWidth = 640\r\n\r\n";
    WriteBytes(path, before);
    ValueScript vs;
    ASSERT_EQ(vs.Load(path.c_str(), "System"), S_OK);
    vs.SetFloat("Width", 1.0f);
    // The file itself stays writable; what is taken away is the right to create or rename files in
    // its folder. The save must therefore fail without falling back to overwriting the file in
    // place. The TempFolder destructor restores the permissions before it removes the folder.
    std::filesystem::permissions(
        dir.Root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(vs.Save(path.c_str()), E_FAIL);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(ValueScriptTest, DamagedFilesAndRefusedKeysAreLogged) {
    const std::string logPath = dir_.Path("values.log");
    ASSERT_EQ(EngineLog().Open(logPath.c_str(), nullptr), 1);
    // Three bytes are shorter than any key the setter accepts, so this takes the damaged-file path
    // whatever key is set.
    WriteBytes(path_, Scrambled("").substr(0, 3));
    ValueScript vs;
    EXPECT_EQ(vs.Load(Path(), "System"), E_FAIL);
    WriteBytes(path_, ScrambledWith("Zz9yXw8v", "[System]\r\n"));
    EXPECT_EQ(vs.Load(Path(), "System"), E_FAIL);
    EXPECT_FALSE(SetScriptKey("odd"));
    EngineLog().Close();

    const std::string log = ReadBytes(logPath);
    EXPECT_NE(
        log.find("ValueScript - ERROR: \"" + path_ + "\" is damaged (shorter than the script key)"),
        std::string::npos)
        << log;
    EXPECT_NE(
        log.find("ValueScript - ERROR: \"" + path_ + "\" does not unscramble with the script key"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("SetScriptKey - ERROR: key refused"), std::string::npos) << log;
}

// What a save writes reads back as it was set; what the file cannot hold is refused.
TEST_F(ValueScriptTest, SavedValuesReadBackAsTheyWereSet) {
    struct Case {
        const char* what;
        std::string fileBefore;  // the file's text before the save
        const char* key;
        const char* value;
        bool accepted;  // false: refused at SetString, the entry keeps its old value
    };
    const std::string plain = kHeader + "[Player]\r\nName = Bob\r\nLab = Red\r\n\r\n";
    // An unquoted value ends at its first blank, so "Red Lab" reads back whole only if the save
    // adds quotes. A value with a quote or a line break would end early or start a new section,
    // hence the refusal. The last two cases cover a block appended where no line break precedes
    // it, and a header that does not stand at the start of the file.
    const Case cases[] = {
        {"blank over an unquoted entry", plain, "Lab", "Red Lab", true},
        {"tab and equals sign", plain, "Name", "a\tb=c", true},
        {"empty text", plain, "Name", "", true},
        {"quote character", plain, "Name", "Bob \"the\" Builder", false},
        {"line break", plain, "Name", "Bob\r\n[Evil]", false},
        {"key holding [", plain, "Evil[Key", "x", false},
        {"key holding a blank", plain, "Two words", "x", false},
        {"0-byte file", "", "Name", "New Name", true},
        {"added behind a last line without its line break", kHeader + "[Other]\r\nx = \"open",
         "Name", "Ann", true},
        {"header inside the section", "[Player]\r\n" + kHeader + "Name = Bob\r\n", "Name",
         "Ann Lee", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path_, c.fileBefore);
        ValueScript vs;
        ASSERT_EQ(vs.Load(Path(), "Player"), S_OK);
        // A missing key is added with "default" here, so a refused value has a known old value to
        // fall back to. A refused key gets no entry, which the check below also accepts.
        const std::string before = vs.GetString(c.key, "default").GetText();
        vs.SetString(c.key, c.value);
        // Stands behind the tested entry, so it is lost or changed if that entry is written in a
        // form that swallows the next line.
        vs.SetString("Other", "kept after");
        ASSERT_EQ(vs.Save(Path()), S_OK);

        ValueScript back;
        ASSERT_EQ(back.Load(Path(), "Player"), S_OK);
        const ValueEntry* entry = back.FindEntry(c.key);
        if (c.accepted) {
            ASSERT_NE(entry, nullptr);
            EXPECT_STREQ(entry->strValue.GetText(), c.value);
        } else if (entry != nullptr) {
            EXPECT_STREQ(entry->strValue.GetText(), before.c_str());
        }
        ASSERT_NE(back.FindEntry("Other"), nullptr) << ReadBytes(path_);
        EXPECT_STREQ(back.FindEntry("Other")->strValue.GetText(), "kept after");
        // And the file still loads after a second save, as a whole.
        ASSERT_EQ(back.Save(Path()), S_OK);
        PtrList all(1);
        ASSERT_EQ(ValueScript::LoadAll(Path(), all), S_OK);
        EXPECT_GE(all.GetCount(), 1u);
        // Taking an object off the list does not delete it; the caller has to.
        while (!all.IsEmpty()) {
            delete static_cast<ValueScript*>(all.RemoveTail());
        }
    }
}

TEST_F(ValueScriptTest, SectionScanIsLinearOnRunsOfBrackets) {
    // One line of brackets, closed at its end: every "[" starts a section, but only names of a
    // sane length become sections.
    std::string text = kHeader + std::string(80000, '[') + "]\r\n[Real]\r\nKey = 1\r\n";
    PtrList all(1);
    ASSERT_EQ(ValueScript::ParseAll(text.data(), static_cast<uint32_t>(text.size()), all), S_OK);
    // The name that starts at a bracket is the run of brackets behind it, up to "]". The last
    // bracket gives length 0, the one before it length 1, and so on. Lengths 0 to kMaxSectionName
    // make kMaxSectionName + 1 sections, and [Real] is one more. Without the length limit,
    // scanning from each of the 80000 brackets to the "]" would take about 3.2 billion steps.
    EXPECT_EQ(all.GetCount(), ValueScript::kMaxSectionName + 2);
    const ValueScript* real = PtrList::GetAtAs<ValueScript>(all.GetTailPosition());
    EXPECT_STREQ(real->GetName().GetText(), "Real");
    EXPECT_NE(real->FindEntry("Key"), nullptr);
    while (!all.IsEmpty()) {
        delete static_cast<ValueScript*>(all.RemoveTail());
    }
}

TEST_F(ValueScriptTest, ABracketInAValueIsNoSectionHeader) {
    // The fixture's [Other] holds Label = "a [b] c": no section "b" stands there.
    ValueScript vs;
    // A section that the file lacks is no error: the load succeeds with no entries and a length of
    // 0.
    ASSERT_EQ(vs.Load(Path(), "b"), S_OK);
    EXPECT_EQ(vs.GetEntries().GetCount(), 0u);
    EXPECT_EQ(vs.GetSectionLength(), 0u);
}

// What a save could not give back is not read: a key holding "[" (behind an "=" in its section's
// header line), a key of NUL bytes, a section name holding a line break or a NUL byte.
TEST(ValueScriptParse, EntriesAndSectionsThatCouldNotBeWrittenBackAreNotRead) {
    // The pieces with a NUL byte are built with explicit lengths, because a string made from a
    // bare literal ends at its first NUL. [N] stands in the header line of "A=b", so it would be
    // read as a key holding "[" and is dropped.
    const std::string text = kHeader + "[A=b] [N] = 1\r\nK = 2\r\n" +
                             std::string("\0x = 3\r\n", 8) + "[two\r\nlines]\r\nL = 4\r\n" +
                             std::string("[n\0l]\r\nM = 5\r\n", 13);
    PtrList all(1);
    ASSERT_EQ(ValueScript::ParseAll(text.data(), static_cast<uint32_t>(text.size()), all), S_OK);
    ASSERT_EQ(all.GetCount(), 1u);
    ValueScript* section = PtrList::GetAtAs<ValueScript>(all.GetHeadPosition());
    EXPECT_STREQ(section->GetName().GetText(), "A=b");
    std::vector<std::string> keys;
    // GetNextAs moves e to the next position itself, so the loop has no step of its own.
    for (PtrListPos e = section->GetEntries().GetHeadPosition(); e != nullptr;) {
        keys.push_back(section->GetEntries().GetNextAs<ValueEntry>(e)->strKey.GetText());
    }
    // The passed-over headers still end the section before them.
    EXPECT_EQ(keys, std::vector<std::string>{"K"});
    delete section;
}
