/*
 * Checks the run-time class records: lookup by name, creation of objects from a record, the stored
 * form of a record, and the inheritance links against a table of expected names and bases. Tests
 * that look classes up call RegisterEngineGuiClasses first, so each can run alone. The records
 * form one linked list for the whole process, so repeated registration in one run must not add a
 * second record for a name, and the table test counts for that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/mirn_object.h"
#include "engine/gui/gui_classes.h"
#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_wnd.h"
#include "tests/engine/gui/gui_class_table.h"

namespace {

// Keeps the bytes in the order of the Write calls, so a test can compare the whole stored form at
// once.
class CollectingStream : public CMirnStoreStream {
public:
    bool Write(const void* data, uint32_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        written.insert(written.end(), bytes, bytes + size);
        return true;
    }
    std::vector<uint8_t> written;
};

TEST(ClassRegistry, FindsByExactName) {
    RegisterEngineGuiClasses();
    EXPECT_EQ(CMirnClass::FindClass("CMirnWnd"), CMirnWnd::GetThisClass());
    EXPECT_EQ(CMirnClass::FindClass("cmirnwnd"), nullptr);
    EXPECT_EQ(CMirnClass::FindClass("CMirnWn"), nullptr);
    EXPECT_EQ(CMirnClass::FindClass(""), nullptr);
    EXPECT_EQ(CMirnClass::FindClass(CMirnString()), nullptr);
    // The record of records is a record of itself.
    CMirnClass* records = CMirnClass::FindClass("CMirnClass");
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->GetClass(), records);
    EXPECT_EQ(CMirnWnd::GetThisClass()->GetClass(), records);
    EXPECT_EQ(CMirnObject::GetThisClass()->GetClass(), records);
}

TEST(ClassRegistry, CreatedObjectsKnowTheirRecord) {
    RegisterEngineGuiClasses();
    CMirnClass* record = CMirnClass::FindClass("CMirnButton");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetObjectSize(), sizeof(CMirnButton));
    // CreateObject hands over a heap object, which the test deletes through its CMirnObject base.
    // The object carries the record that made it, and IsKindOf follows the base links from there.
    CMirnObject* object = record->CreateObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClass(), record);
    EXPECT_TRUE(object->IsKindOf(CMirnWnd::GetThisClass()));
    EXPECT_TRUE(object->IsKindOf(CMirnObject::GetThisClass()));
    EXPECT_FALSE(object->IsKindOf(CMirnClass::GetThisClass()));
    delete object;

    // Built by its constructor: no record.
    CMirnButton plain;
    EXPECT_EQ(plain.GetClass(), nullptr);
    // A record is no object to make by name.
    EXPECT_EQ(CMirnClass::GetThisClass()->CreateObject(), nullptr);
}

TEST(ClassRegistry, StoreWritesLengthThenName) {
    CollectingStream stream;
    CMirnWnd::GetThisClass()->Store(stream);
    // The length 8 comes first as four bytes, lowest first, then the eight letters without a
    // closing zero.
    const std::vector<uint8_t> expected = {8, 0, 0, 0, 'C', 'M', 'i', 'r', 'n', 'W', 'n', 'd'};
    EXPECT_EQ(stream.written, expected);
}

TEST(ClassRegistry, TableOfThirtyThree) {
    RegisterEngineGuiClasses();
    std::string missing;
    for (const GuiClassRow& row : kGuiClassTable) {
        SCOPED_TRACE(row.name);
        const CMirnClass* record = CMirnClass::FindClass(row.name);
        if (record == nullptr) {
            // A missing class fails the test only when its row is marked toolkitBase; other
            // missing names are collected and printed at the end.
            EXPECT_FALSE(row.toolkitBase) << "not registered";
            missing += std::string(" ") + row.name;
            continue;
        }
        if (row.base == nullptr) {
            EXPECT_EQ(record->GetBase(), nullptr);
        } else {
            // The assertion guards the GetName call on the next line, and a failure ends the whole
            // test, not just this row.
            ASSERT_NE(record->GetBase(), nullptr);
            EXPECT_STREQ(record->GetBase()->GetName(), row.base);
        }
        // Exactly one record per name.
        int32_t count = 0;
        // FindClass returns a single record, so a duplicate can only be seen by walking the list.
        for (const CMirnClass* r = CMirnClass::GetFirstClass(); r != nullptr;
             r = r->GetNextClass()) {
            count += std::strcmp(r->GetName(), row.name) == 0 ? 1 : 0;
        }
        EXPECT_EQ(count, 1);
    }
    if (!missing.empty()) {
        std::cout << "[ registry ] registered later by their own parts:" << missing << "\n";
    }
}

}  // namespace
