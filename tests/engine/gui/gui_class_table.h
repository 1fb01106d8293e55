#pragma once

// The 33 classes of the registry with their bases. RegisterEngineGuiClasses registers the rows
// marked base; the game's skinned controls and dialogs join when they are built, through the
// game's own registration call. The engine's test lists those as missing; the game's test of
// this table expects every row.
struct GuiClassRow {
    const char* name;
    const char* base;  // null for the root
    bool toolkitBase;  // registered by RegisterEngineGuiClasses
};

inline constexpr GuiClassRow kGuiClassTable[] = {
    {"CMirnObject", nullptr, true},
    {"CMirnClass", "CMirnObject", true},
    {"CMirnWnd", "CMirnObject", true},
    {"CMirnButton", "CMirnWnd", true},
    {"CMirnListBox", "CMirnWnd", true},
    {"CMirnSlider", "CMirnWnd", true},
    {"CMirnDlg", "CMirnWnd", true},
    {"CMirnEdit", "CMirnWnd", true},
    {"CMirnMemoField", "CMirnWnd", true},
    {"CStaticText", "CMirnWnd", false},
    {"CWndDesktop", "CMirnWnd", false},
    {"CBtnChoose", "CMirnButton", false},
    {"CBtnChooseScroll", "CMirnButton", false},
    {"CBtnMessageBox", "CMirnButton", false},
    {"CBtnScroll", "CMirnButton", false},
    {"CListBoxLevelChoose", "CMirnListBox", false},
    {"CSlider", "CMirnSlider", false},
    {"CMemo", "CMirnMemoField", false},
    {"CEditSkinWood", "CMirnEdit", false},
    {"CEditNumber", "CEditSkinWood", false},
    {"CEditString", "CEditSkinWood", false},
    {"CDlgSkinWood", "CMirnDlg", false},
    {"CDlgChooseLevel", "CDlgSkinWood", false},
    {"CDlgCreditsMenu", "CDlgSkinWood", false},
    {"CDlgFileOpen", "CDlgSkinWood", false},
    {"CDlgInputBox", "CDlgSkinWood", false},
    {"CDlgLabChoose", "CDlgSkinWood", false},
    {"CDlgLevelDone", "CDlgSkinWood", false},
    {"CDlgLevelProperty", "CDlgSkinWood", false},
    {"CDlgMemoBox", "CDlgSkinWood", false},
    {"CDlgMessageBox", "CDlgSkinWood", false},
    {"CDlgOptionMenu", "CDlgSkinWood", false},
    {"CDlgStartLevel", "CDlgSkinWood", false},
};

static_assert(sizeof(kGuiClassTable) / sizeof(kGuiClassTable[0]) == 33);
