#pragma once

// The laboratory test kit: a started Game (recording device, golden start) with fixture
// laboratories and exported experiments written in the test with LabArchive and the key in
// force, and small readers of the ticker and of files.
//
//     class MyLabs : public LabFlowTest {};
//     TEST_F(MyLabs, Something) {
//         WriteLab("My Lab", LabSpec{});              // owner "PlayerA", three records
//         Ticker();                                    // the ticker emptied
//         EXPECT_EQ(Zor().LoadEditorLab(), 1);
//         EXPECT_EQ(TickerLines(), Lines{});
//     }

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/core/scrambler.h"
#include "engine/gui/mirn_list_box.h"
#include "game/simulation/zor_game.h"
#include "game/ui/message_list.h"
#include "tests/game/flow/flow_runner.h"

using Lines = std::vector<std::string>;
// File and record contents (ReadBytes and WriteBytes of tests/engine/core/temp_folder.h).
using Bytes = std::string;

// The laboratories of the flow tree's "scripts/config/labs.vsc" and its player.
inline constexpr char kCampaignLab[] = "campaign";
inline constexpr char kPlayerLab[] = "My Lab";

// What a fixture laboratory holds: its header fields (copied into their 40, 10 and 14 bytes,
// without a terminating zero when they fill them) and its records.
struct LabSpec {
    std::string owner = "PlayerA";
    std::string version = "V1.01";
    std::string format = "0.01";
    Lines names = {"First", "Second", "Third"};
    std::string key = LabKeySetting().text;
};

// The 64-byte laboratory header, as the game writes it.
inline Bytes HeaderOf(const LabSpec& spec) {
    Bytes block(kLabHeaderSize, '\0');
    auto put = [&block](size_t offset, size_t size, const std::string& text) {
        block.replace(offset, std::min(size, text.size()), text, 0, std::min(size, text.size()));
    };
    put(0, PlayerLabHeader::kUserNameSize, spec.owner);
    put(40, PlayerLabHeader::kVersionSize, spec.version);
    put(50, PlayerLabHeader::kLabFormatSize, spec.format);
    return block;
}

// The data of a fixture record: bytes that depend on its name.
inline Bytes DataOf(const std::string& name) {
    Bytes data(32 + name.size(), '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(name[i % name.size()] + i);
    }
    return data;
}

inline std::string LabPath(const std::string& name) {
    return "data/labs/" + name + ".pwl";
}

inline Bytes RecordBytes(const ExperimentRecord* record) {
    if (record == nullptr || record->GetSize() == 0) {
        return {};
    }
    return Bytes(reinterpret_cast<const char*>(record->GetData()), record->GetSize());
}

class LabFlowTest : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        recording = true;
        ASSERT_EQ(Start(), S_OK);
    }
    void TearDown() override {
        Finish();
        ExpectGoldenStart();
        GameFlowTest::TearDown();
    }

    CZORGame& Zor() { return *game().GetZorGame(); }
    LabArchive& Lab() { return *Zor().m_pLab; }

    // Writes data/labs/<name>.pwl with LabArchive; its bytes.
    Bytes WriteLab(const std::string& name, const LabSpec& spec) {
        LabArchive archive;
        for (const std::string& recordName : spec.names) {
            ExperimentRecord* record = archive.NewRecord(recordName.c_str());
            const Bytes data = DataOf(recordName);
            EXPECT_EQ(record->Append(data.data(), static_cast<uint32_t>(data.size())), data.size());
        }
        const Bytes header = HeaderOf(spec);
        EXPECT_GT(archive.Save(name.c_str(), header.data(), kLabHeaderSize, spec.key.c_str()), 0u)
            << name;
        return ReadBytes(LabPath(name));
    }

    // A laboratory whose one record's name fills its 80 bytes without a zero, written block by
    // block as the archive lays it out; its bytes.
    Bytes WriteLabWithFullName(const std::string& name, const LabSpec& spec) {
        const std::string key = spec.key;
        const uint32_t keyLength = static_cast<uint32_t>(key.size());
        const std::string path = LabPath(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file == nullptr) {
            return {};
        }
        Scrambler s;
        auto block = [&](const void* data, uint32_t size) {
            EXPECT_GE(s.WriteBlock(data, size, key.c_str(), keyLength, file), 0);
        };
        const uint8_t one[4] = {1, 0, 0, 0};
        const uint8_t zero[4] = {};
        const char text[LabArchive::kHeaderTextSize] = {};
        const Bytes header = HeaderOf(spec);
        block(one, 4);
        block(text, sizeof text);
        block(zero, 4);
        block(header.data(), kLabHeaderSize);
        block(zero, 4);
        const Bytes data = DataOf("N");
        const uint8_t type = 1;
        uint8_t size[4] = {static_cast<uint8_t>(data.size()), 0, 0, 0};
        char recordName[ExperimentRecord::kNameSize];
        std::memset(recordName, 'N', sizeof recordName);
        block(&type, 1);
        block(size, 4);
        block(recordName, sizeof recordName);
        block(data.data(), static_cast<uint32_t>(data.size()));
        std::fclose(file);
        return ReadBytes(path);
    }

    // Writes an exported experiment (the laboratory header, one record) to path; its bytes.
    Bytes WriteExport(const std::string& path, const LabSpec& spec, const std::string& name,
                      const Bytes& data) {
        LabArchive archive;
        ExperimentRecord* record = archive.NewRecord(name.c_str());
        record->Append(data.data(), static_cast<uint32_t>(data.size()));
        const Bytes header = HeaderOf(spec);
        EXPECT_GT(archive.ExportRecord(path.c_str(), record, header.data(), kLabHeaderSize,
                                       spec.key.c_str()),
                  0u);
        return ReadBytes(path);
    }

    // The ticker emptied, so that a step's lines can be read alone.
    void Ticker() { Zor().m_pMessages->Clear(); }
    Lines TickerLines() {
        Lines lines;
        const MessageList* ticker = Zor().m_pMessages.get();
        for (uint32_t i = 0; i < ticker->GetCount(); ++i) {
            lines.push_back(ticker->GetEntry(i)->text);
        }
        return lines;
    }
    // "'name' text of key", as the laboratories post their notices.
    std::string Notice(const std::string& name, const char* key) {
        return "'" + name + "' " + Zor().Text(key);
    }

    // The laboratory's record names, in order.
    Lines RecordNames() {
        Lines names;
        for (uint32_t i = 0; i < Lab().GetRecordCount(); ++i) {
            names.push_back(Lab().GetRecord(static_cast<int32_t>(i))->GetName());
        }
        return names;
    }
    // The texts of a list box's items.
    static Lines ItemTexts(const CMirnListBox* list) {
        Lines texts;
        for (uint32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i) {
            texts.push_back(list->GetItemText(list->GetItemAt(static_cast<int32_t>(i))).GetText());
        }
        return texts;
    }
};
