#pragma once

// The tiny experiment of the record tests, and the helpers that take record data apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/lzw_codec.h"
#include "game/scene/m3dom_scripter.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/level_record_format.h"
#include "tests/game/simulation/lab_kit.h"

namespace record_kit {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

inline ObjectSpec Body() {
    return ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f});
}

// One link record as the block holds it.
struct LinkRecord {
    int32_t objectA;
    int32_t tagA;
    int32_t objectB;
    int32_t tagB;
    float value;
};

inline std::vector<uint8_t> Block(const std::vector<LinkRecord>& records) {
    std::vector<uint8_t> out;
    for (const LinkRecord& r : records) {
        level_record::AppendI32(&out, r.objectA);
        level_record::AppendI32(&out, r.tagA);
        level_record::AppendI32(&out, r.objectB);
        level_record::AppendI32(&out, r.tagB);
        level_record::AppendF32(&out, r.value);
    }
    return out;
}

inline std::vector<LinkRecord> Records(const uint8_t* p, uint32_t length) {
    std::vector<LinkRecord> out;
    for (uint32_t at = 0; at + 20 <= length; at += 20) {
        out.push_back({level_record::ReadI32(p + at), level_record::ReadI32(p + at + 4),
                       level_record::ReadI32(p + at + 8), level_record::ReadI32(p + at + 12),
                       level_record::ReadF32(p + at + 16)});
    }
    return out;
}

// The parts of a record's data, with the scene text unpacked.
struct Unpacked {
    bool ok = false;
    level_record::RecordParts parts;
    std::string scene;  // with its zero
};

inline Unpacked Unpack(const ExperimentRecord& record) {
    Unpacked u;
    const char* why = nullptr;
    u.ok = level_record::SplitRecord(record.GetData(), record.GetSize(), &u.parts, &why);
    if (!u.ok) {
        return u;
    }
    LzwCodec codec;
    uint8_t* out = nullptr;
    const uint32_t n =
        codec.Decompress(out, u.parts.packed, u.parts.packedLength, LzwCodec::kSaneOutputLength);
    u.scene.assign(reinterpret_cast<const char*>(out), n);
    std::free(out);
    return u;
}

inline std::string AllFieldsText(const ObjectTreeNode* node) {
    char* text = nullptr;
    EXPECT_TRUE(M3DOMScripter::WriteMOs(node, text, 0, true));
    std::string s = text != nullptr ? text : "";
    std::free(text);
    return s;
}

// The tiny experiment: a ball, a generator with three power tags whose third is cabled to the
// motor's, and two pipes linked; the ball is to be brought to the second pipe (the fifth
// element). The plugs of the cable's ends follow as the last elements.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ball = lab.Place(
            lab.AddTemplate(TemplateSpec("tmo_ball").Object(ObjectSpec().Sphere({0, 0, 0}, 0.1f))),
            {-1, 0, 0});
        generator = lab.Place(lab.AddTemplate(TemplateSpec("tmo_generator")
                                                  .Object(Body()
                                                              .Tag("Power01", {0.1f, 0, 0})
                                                              .Tag("Power02", {0, 0.1f, 0})
                                                              .Tag("Power03", {-0.1f, 0, 0}))),
                              {0, 0, 0});
        motor = lab.Place(
            lab.AddTemplate(TemplateSpec("tmo_motor").Object(Body().Tag("Power01", {0, 0, 0}))),
            {1, 0, 0});
        const ObjectTreeNode* pipe = lab.AddTemplate(
            TemplateSpec("tmo_pipe").Object(Body().Tag("Pipe01", {0.1f, 0, 0}, {1, 0, 0})));
        pipeA = lab.Place(pipe, {0, 1, 0});
        pipeB = lab.Place(pipe, {0.2f, 1, 0});
        lab.Link(Lab::TagOf(pipeA, "Pipe01"), Lab::TagOf(pipeB, "Pipe01"));
        ball->linkedMO = pipeB;
    }

    // The cable from the generator's third power tag to the motor's, the player's when
    // unlocked, with a plug in each end.
    Connection* Cable(bool unlocked) {
        Tag* from = Lab::TagOf(generator, "Power03");
        Tag* to = Lab::TagOf(motor, "Power01");
        lab.Link(from, to);
        to->linkValue = unlocked ? 1.0f : 0.0f;
        Connection* c = lab.Level().ConnectTags(from, to, nullptr);
        for (Tag* end : {from, to}) {
            ObjectTreeNode* plug = lab.Place(lab.game->m_pPlugTemplate, end->worldPosition);
            end->second.Set(TagAttachmentKind::kPlugNode, plug);
        }
        return c;
    }
    ObjectTreeNode* PlugAt(const char* tag) const {
        const ObjectTreeNode* owner = std::strcmp(tag, "Power03") == 0 ? generator : motor;
        return Lab::TagOf(owner, tag)->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
    }
    CZORLevel& Level() { return lab.Level(); }

    Lab lab;
    ExperimentRecord record{&lab.game->m_Scrambler};
    ObjectTreeNode* ball = nullptr;
    ObjectTreeNode* generator = nullptr;
    ObjectTreeNode* motor = nullptr;
    ObjectTreeNode* pipeA = nullptr;
    ObjectTreeNode* pipeB = nullptr;
};

}  // namespace record_kit
