#pragma once

// The game UI test kit, part five: the game's side of the UiHost, faked. It keeps the game's
// fields the desktop and the boxes use, records every game action they call, in order, and
// answers the naming steps as the test sets it; the boxes open through the real opening
// functions with the host as owner.
//
//     host.GameMode = 0; host.m_nInputKind = 0; host.nameTaken = true;
//     host.desktop = &desktop;          // the receiver of the overwrite question
//     ... accept in the input box ...
//     EXPECT_EQ(host.calls, (std::vector<std::string>{"AcceptSaveAs(Bridge)"}));

#include <string>
#include <vector>

#include "engine/core/mirn_string.h"
#include "game/ui/dlg_file_open.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/ui_host.h"
#include "game/ui/wnd_desktop.h"

class UiGameSideHost : public UiHost {
public:
    int32_t GetMode() const override { return nMode; }
    void SetMode(int32_t mode) override { nMode = mode; }
    int32_t GetGameMode() const override { return GameMode; }
    int32_t GetInputKind() const override { return m_nInputKind; }
    void SetInputKind(int32_t kind) override { m_nInputKind = kind; }
    PtrListPos GetRenameItem() const override { return m_pRenameItem; }

    void OnQuestionResult(bool yes) override {
        calls.push_back(yes ? "OnQuestionResult(yes)" : "OnQuestionResult(no)");
    }
    void ShowStartScreen() override { calls.push_back("ShowStartScreen"); }
    void InitNextLevel() override { calls.push_back("InitNextLevel"); }
    // A taken name opens the overwrite question on the desktop (when there is one) as the game
    // does; the fake runs no pending action itself.
    bool AcceptSaveAs(const CMirnString& name) override {
        calls.push_back(std::string("AcceptSaveAs(") + name.GetText() + ")");
        if (!nameTaken) {
            m_nInputKind = 0;
            return true;
        }
        m_nInputKind = 1;
        if (desktop != nullptr) {
            desktop->SetPendingQuestion(
                MessageBox("Overwrite?", "Name taken", desktop, kUiAnswerYes | kUiAnswerNo));
        }
        return false;
    }
    bool AcceptRename(const CMirnString& name, PtrListPos item) override {
        calls.push_back(std::string("AcceptRename(") + name.GetText() + ")");
        renamedItem = item;
        if (renameTaken) {
            return false;
        }
        m_nInputKind = 0;
        return true;
    }
    void AcceptOverwrite() override {
        calls.push_back("AcceptOverwrite");
        m_nInputKind = 0;
    }

    int32_t MessageBox(const char* text, const char* caption, CMirnWnd* receiver,
                       uint32_t buttons) override {
        return OpenMessageBox(this, text, caption, receiver, buttons);
    }
    int32_t InputBox(const char* caption, const char* text, CMirnString* target, int32_t maxLength,
                     CMirnWnd* receiver, uint32_t buttons, const char* initialText,
                     const char* allowedChars) override {
        return OpenInputBox(this, caption, text, target, maxLength, receiver, buttons, initialText,
                            allowedChars);
    }
    CWndDesktop* GetDesktop() override { return desktop; }
    int32_t GetImport() const override { return m_bImport; }
    void SetImport(int32_t import) override { m_bImport = import; }
    CDlgFileOpen* GetDlgFileOpen() override { return fileDialog; }
    const char* GetLabKey() override { return labKey.c_str(); }
    const char* GetIEPath() const override { return IEPath.c_str(); }
    void SetIEPath(const char* folder) override { IEPath = folder; }
    void ImportExperiment(const char* path, const char* key) override {
        calls.push_back(std::string("ImportExperiment(") + path + ", " + key + ")");
    }
    void ExportExperiment(const char* path, const char* key) override {
        calls.push_back(std::string("ExportExperiment(") + path + ", " + key + ")");
    }
    void OnHover(const char* key) override { hovers.push_back(key != nullptr ? key : kNoHover); }
    int32_t AllowWindowDrag() override {
        ++dragAsks;
        return allowDrag;
    }

    // The game's fields.
    int32_t nMode = 0;
    int32_t GameMode = 0;
    int32_t m_nInputKind = 0;
    PtrListPos m_pRenameItem = nullptr;
    CWndDesktop* desktop = nullptr;
    int32_t m_bImport = 0;
    CDlgFileOpen* fileDialog = nullptr;
    std::string labKey = "lab key";
    std::string IEPath = "c:";

    // The answers of the naming steps: another experiment bears the name given.
    bool nameTaken = false;
    bool renameTaken = false;

    // What AllowWindowDrag answers, and how often it was asked.
    int32_t allowDrag = 1;
    int dragAsks = 0;

    // The hover keys reported, kNoHover for null.
    static constexpr const char* kNoHover = "<null>";
    std::vector<std::string> hovers;

    // The game actions called, in order, and the item the last rename step was given.
    std::vector<std::string> calls;
    PtrListPos renamedItem = nullptr;
};
