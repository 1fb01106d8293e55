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
//
// For the level dialogs it keeps a real in-memory laboratory (lab) and fills the experiment
// choice's list from it as the game does (experimentList); Yes to the delete question
// (m_nQuestion 7) deletes, saves and refills.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/lab_archive.h"
#include "engine/core/mirn_string.h"
#include "engine/gui/mirn_list_box.h"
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

    // Yes to the delete question deletes the record, saves and refills the list, as the game
    // does.
    void OnQuestionResult(bool yes) override {
        calls.push_back(yes ? "OnQuestionResult(yes)" : "OnQuestionResult(no)");
        if (yes && m_nQuestion == kDeleteQuestion && m_pRecordToDelete != nullptr) {
            lab.DeleteRecord(m_pRecordToDelete);
            m_pRecordToDelete = nullptr;
            SaveLab();
            FillExperimentList();
        }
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
    bool AcceptOverwrite() override {
        calls.push_back("AcceptOverwrite");
        m_nInputKind = 0;
        return !overwriteFails;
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

    // The level dialogs' side: the fields as members, the actions recorded.
    ExperimentRecord* GetSelectedRecord() const override { return m_pSelectedRecord; }
    void SetSelectedRecord(ExperimentRecord* record) override { m_pSelectedRecord = record; }
    int32_t GetLevelID() const override { return m_nLevelID; }
    void SetLevelID(int32_t id) override { m_nLevelID = id; }
    int32_t GetQuestion() const override { return m_nQuestion; }
    void SetQuestion(int32_t question) override { m_nQuestion = question; }
    ExperimentRecord* GetRecordToDelete() const override { return m_pRecordToDelete; }
    void SetRecordToDelete(ExperimentRecord* record) override { m_pRecordToDelete = record; }
    int32_t GetSkipStartSpeech() const override { return m_bSkipStartSpeech; }
    void SetSkipStartSpeech(int32_t skip) override { m_bSkipStartSpeech = skip; }
    LabArchive* GetLab() override { return labInUse; }
    void SetLabNameGame(const char* name) override { LabNameGame = name != nullptr ? name : ""; }
    void SetMainClock(double seconds) override { mainClock = seconds; }

    bool LeaveLevel(int32_t action) override {
        calls.push_back("LeaveLevel(" + std::to_string(action) + ")");
        return false;
    }
    // Fills the experiment list from the laboratory as the game does.
    void FillExperimentList() override {
        calls.push_back("FillExperimentList");
        if (experimentList == nullptr) {
            return;
        }
        experimentList->ResetContent();
        for (uint32_t i = 0; i < lab.GetRecordCount(); ++i) {
            ExperimentRecord* record = lab.GetRecord(static_cast<int32_t>(i));
            CMirnString text;
            text.Format("%d. %s", static_cast<int32_t>(i + 1), record->GetName());
            experimentList->AddItem(text, reinterpret_cast<uintptr_t>(record));
        }
    }
    uint32_t SaveLab() override {
        calls.push_back("SaveLab");
        return 1;
    }
    void RenameExperiment(PtrListPos item) override {
        calls.push_back("RenameExperiment");
        renamedItem = item;
    }
    void LoadGameLab() override { calls.push_back("LoadGameLab(" + LabNameGame + ")"); }
    void StartCampaign(int32_t index) override {
        calls.push_back("StartCampaign(" + std::to_string(index) + ")");
    }
    void GameLevelDoneContinue() override { calls.push_back("GameLevelDoneContinue"); }
    void Quit() override { calls.push_back("Quit"); }
    void ToggleSimulation() override { calls.push_back("ToggleSimulation"); }
    void SetCompleted(int32_t completed) override { bCompleted = completed; }
    void SetChanged(int32_t changed) override { bChanged = changed; }
    void SetTaskText(const CMirnString& text) override { taskText = text.GetText(); }
    void SetLevelValue(int32_t value) override { levelValue = value; }
    void SetBackground(int32_t index) override {
        calls.push_back("SetBackground(" + std::to_string(index) + ")");
    }
    bool IsPlayMode() const override { return playMode; }

    // Appends records of these names to the laboratory.
    void AddRecords(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            lab.NewRecord(name.c_str());
        }
        lab.SetCurrentRecord(nullptr);
    }
    void OnHover(const char* key) override { hovers.push_back(key != nullptr ? key : kNoHover); }
    int32_t AllowWindowDrag() override {
        ++dragAsks;
        return allowDrag;
    }

    static constexpr int32_t kDeleteQuestion = 7;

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
    ExperimentRecord* m_pSelectedRecord = nullptr;
    int32_t m_nLevelID = -1;
    int32_t m_nQuestion = 0;
    ExperimentRecord* m_pRecordToDelete = nullptr;
    int32_t m_bSkipStartSpeech = 0;
    std::string LabNameGame;
    double mainClock = -1.0;
    // The current level's fields.
    int32_t bCompleted = 1;
    int32_t bChanged = 0;
    std::string taskText;
    int32_t levelValue = 0;
    bool playMode = false;

    // The laboratory in use (an in-memory archive; GetLab gives labInUse) and the list the
    // experiment-list fill writes (the experiment choice's child 3).
    LabArchive lab;
    LabArchive* labInUse = &lab;
    CMirnListBox* experimentList = nullptr;

    // The answers of the naming steps: another experiment bears the name given.
    bool nameTaken = false;
    bool renameTaken = false;
    bool overwriteFails = false;  // the overwrite's save fails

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
