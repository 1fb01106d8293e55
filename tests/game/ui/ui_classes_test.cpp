/*
 * Checks the window classes registered at run time against the shared class table, row by row:
 * each must be found by name, have the right base and stand in the class list once. The game's own
 * classes are also created through their records. The second test runs the other way, from the
 * list of built classes to the table, and needs no registration.
 */
#include "game/ui/ui_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/core/mirn_object.h"
#include "engine/gui/gui_classes.h"
#include "engine/gui/mirn_wnd.h"
#include "tests/engine/gui/gui_class_table.h"

namespace {

// The game's classes built so far; each GUI issue adds its own, until every row of the table is
// here and the list can go.
const std::set<std::string> kGameClassesBuilt = {
    "CStaticText",       "CBtnMessageBox",      "CBtnScroll",      "CDlgSkinWood",
    "CBtnChoose",        "CBtnChooseScroll",    "CEditSkinWood",   "CEditNumber",
    "CEditString",       "CListBoxLevelChoose", "CSlider",         "CMemo",
    "CDlgMessageBox",    "CDlgInputBox",        "CWndDesktop",     "CDlgFileOpen",
    "CDlgChooseLevel",   "CDlgLabChoose",       "CDlgStartLevel",  "CDlgLevelDone",
    "CDlgLevelProperty", "CDlgMemoBox",         "CDlgCreditsMenu",
};

TEST(GameUiClasses, TableRowsBuiltSoFarAreRegisteredWithTheirBases) {
    RegisterEngineGuiClasses();
    RegisterGameUiClasses();
    RegisterGameUiClasses();  // a second call changes nothing
    for (const GuiClassRow& row : kGuiClassTable) {
        // Toolkit rows are checked whatever the list says; a game class not listed there is passed
        // over without a failure.
        if (!row.toolkitBase && kGameClassesBuilt.count(row.name) == 0) {
            continue;
        }
        SCOPED_TRACE(row.name);
        const CMirnClass* record = CMirnClass::FindClass(row.name);
        ASSERT_NE(record, nullptr);
        if (row.base != nullptr) {
            ASSERT_NE(record->GetBase(), nullptr);
            EXPECT_STREQ(record->GetBase()->GetName(), row.base);
        }
        // FindClass gives one record even if two share a name, so the whole list is walked to show
        // that the second registration added no duplicate.
        int count = 0;
        for (const CMirnClass* r = CMirnClass::GetFirstClass(); r != nullptr;
             r = r->GetNextClass()) {
            count += std::strcmp(r->GetName(), row.name) == 0 ? 1 : 0;
        }
        EXPECT_EQ(count, 1);
        if (row.toolkitBase) {
            continue;
        }
        // The game's windows are made by name and know their record.
        std::unique_ptr<CMirnObject> object(record->CreateObject());
        ASSERT_NE(object, nullptr);
        // An object made through its record points back to it; one built by its constructor may
        // have none, as the slider test shows.
        EXPECT_EQ(object->GetClass(), record);
        EXPECT_TRUE(object->IsKindOf(CMirnWnd::GetThisClass()));
    }
}

TEST(GameUiClasses, EveryBuiltClassIsARowOfTheTable) {
    for (const std::string& name : kGameClassesBuilt) {
        // A misspelt name in the list would match no row and so be skipped silently by the test
        // above; here it fails.
        bool found = false;
        for (const GuiClassRow& row : kGuiClassTable) {
            found = found || name == row.name;
        }
        EXPECT_TRUE(found) << name;
    }
}

}  // namespace
