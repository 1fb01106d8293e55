/*
 * Checks that Restore rebuilds from a record the machine Save wrote, refuses damaged data and
 * skips bad links inside good data. It also follows the commands built on the two: saving to the
 * lab, loading a record and starting a new experiment. Records are either saved from the fixture's
 * machine or put together byte by byte with Pack and Data, so one part can be wrong while the
 * others stay valid. Restore replaces the element nodes, so the tests look them up again by index
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/lab_archive.h"
#include "engine/core/lzw_codec.h"
#include "game/scene/physics_world.h"
#include "game/simulation/connection_manager.h"
#include "tests/game/simulation/record_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;
using record_kit::AllFieldsText;
using record_kit::Block;
using record_kit::Body;
using record_kit::LinkRecord;
using record_kit::RecordTest;
using record_kit::Unpack;
using record_kit::Unpacked;

// Returns a copy, so a snapshot stays comparable after the same record is saved into again.
std::vector<uint8_t> Bytes(const ExperimentRecord& record) {
    return std::vector<uint8_t>(record.GetData(), record.GetData() + record.GetSize());
}

void SetBytes(ExperimentRecord* record, const std::vector<uint8_t>& bytes) {
    record->Clear();
    // An empty vector may have a null data pointer, so nothing is appended and the record just
    // stays cleared.
    if (!bytes.empty()) {
        record->Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
}

// Adds no zero of its own: callers that need a valid scene text pass it through ZeroTerminated
// first.
std::vector<uint8_t> Pack(const std::string& text) {
    LzwCodec codec;
    uint8_t* out = nullptr;
    const uint32_t n = codec.Compress(out, reinterpret_cast<const uint8_t*>(text.data()),
                                      static_cast<uint32_t>(text.size()));
    std::vector<uint8_t> packed(out, out + n);
    // The buffer that Compress leaves in out is the caller's to release, with free and not delete.
    std::free(out);
    return packed;
}

// Record data from its parts, each length as given (it need not match its bytes).
std::vector<uint8_t> Data(uint32_t s, const std::vector<uint8_t>& packed, uint32_t k,
                          const std::vector<uint8_t>& links, uint32_t t, const std::string& task,
                          int32_t time) {
    // The order is packed length, packed scene, link length, links, task length, task and time.
    // The lengths are written as passed, which lets a test claim more or fewer bytes than follow.
    std::vector<uint8_t> out;
    level_record::AppendU32(&out, s);
    out.insert(out.end(), packed.begin(), packed.end());
    level_record::AppendU32(&out, k);
    out.insert(out.end(), links.begin(), links.end());
    level_record::AppendU32(&out, t);
    out.insert(out.end(), task.begin(), task.end());
    level_record::AppendI32(&out, time);
    return out;
}

std::string ZeroTerminated(const char* text) {
    // The zero is added as a character, because one written inside a literal would end the text
    // there.
    return std::string(text) + '\0';
}

class RestoreTest : public RecordTest {
protected:
    // The saved experiment's parts: the packed scene and the link block.
    struct Saved {
        std::vector<uint8_t> packed;
        std::vector<uint8_t> links;
    };
    // Saves the current machine and copies the two blocks out, so they outlive the local unpacked
    // data and can go into several hand-made records.
    Saved SaveParts() {
        EXPECT_NE(Level().Save(&record), 0u);
        const Unpacked u = Unpack(record);
        return {std::vector<uint8_t>(u.parts.packed, u.parts.packed + u.parts.packedLength),
                std::vector<uint8_t>(u.parts.links, u.parts.links + u.parts.linkLength)};
    }
    std::vector<std::string> ElementNames() const {
        std::vector<std::string> names;
        // GetNextAs moves pos on as it returns the element, so the loop header has no step of its
        // own.
        for (PtrListPos pos = lab.Elements()->GetChildren()->GetHeadPosition(); pos != nullptr;) {
            names.emplace_back(
                lab.Elements()->GetChildren()->GetNextAs<ObjectTreeNode>(pos)->GetName());
        }
        return names;
    }
    // Elements keep their order through a restore: 0 is the ball, 1 the generator, 2 the motor, 3
    // and 4 the pipes.
    ObjectTreeNode* Element(int32_t i) const { return lab.Elements()->GetChild(i); }
    // Supplies the texts behind the messages. An entry is a key followed by its text in braces;
    // the saved entry ends up in a message such as 'Ramp' saved.
    void Texts() {
        const std::string table =
            "loaded\r\n{\r\nloaded\r\n}\r\nsaved\r\n{\r\nsaved\r\n}\r\nlab_saved\r\n{\r\n"
            "Laboratory saved\r\n}\r\nnew_experiment\r\n{\r\nNew experiment\r\n}\r\n";
        lab.game->m_StringTable.AddFromText(table.data(), static_cast<uint32_t>(table.size()));
    }
};

TEST_F(RestoreTest, SaveRestoreSaveGivesTheSameBytesAndTheSameMachine) {
    Cable(true);
    lab.AddFuze({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}});
    Level().m_strTask = "Bring the ball to the pipe";
    Level().m_nTimeValue = 80;
    ASSERT_NE(Level().Save(&record), 0u);
    const std::vector<uint8_t> first = Bytes(record);
    const std::vector<std::string> names = ElementNames();

    ASSERT_NE(Level().Restore(&record), 0);
    ASSERT_NE(Level().Save(&record), 0u);
    // Comparing whole records covers scene, links, task and time at once; a field lost or changed
    // on the way would alter the second save.
    EXPECT_EQ(Bytes(record), first);

    EXPECT_EQ(ElementNames(), names);
    // Each element has as many children and objects as its template: none came twice.
    for (PtrListPos pos = lab.Elements()->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* e = lab.Elements()->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        const ObjectTreeNode* t = lab.Templates().Find(e->GetName());
        ASSERT_NE(t, nullptr) << e->GetName();
        EXPECT_EQ(e->GetChildCount(), t->GetChildCount()) << e->GetName();
        EXPECT_EQ(e->GetObjectCount(), t->GetObjectCount()) << e->GetName();
    }
    // The links: the pipes, and the cable as the player's with a plug in each end.
    EXPECT_EQ(Level().m_nLinkCount, 4);
    ObjectTreeNode* newGenerator = Element(1);
    ObjectTreeNode* newMotor = Element(2);
    Tag* third = Lab::TagOf(newGenerator, "Power03");
    Tag* motorTag = Lab::TagOf(newMotor, "Power01");
    EXPECT_EQ(third->partner, motorTag);
    EXPECT_EQ(Lab::TagOf(Element(3), "Pipe01")->partner, Lab::TagOf(Element(4), "Pipe01"));
    // A tag has two attachment places: the first holds the connection and the second the plug
    // node. As is asked for the kind expected there.
    const Connection* cable = third->first.As<Connection>(TagAttachmentKind::kConnection);
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->unlocked, 1);
    ObjectTreeNode* plug = third->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
    ASSERT_NE(plug, nullptr);
    // The plug's number is the position of its power tag counted from 0, so the generator's third
    // tag gives 2.
    EXPECT_EQ(plug->valF, 2.0f);
    EXPECT_NE(motorTag->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode), nullptr);
    // The ball's target, written as CONNECTED_TO 4, is the fifth element again.
    EXPECT_EQ(Element(0)->linkedMO, Element(4));
}

TEST_F(RestoreTest, ARestoredFuseHasTheRefreshedTangentsAndATwoPointFuseIsStraight) {
    const std::vector<D3DXVECTOR3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    lab.AddFuze(p);
    ASSERT_NE(Level().Save(&record), 0u);
    ASSERT_NE(Level().Restore(&record), 0);
    Fuse* fuse = lab.Elements()->FindChild("tmo_fuze", 0)->fuse;
    ASSERT_NE(fuse, nullptr);
    ASSERT_EQ(fuse->GetPath().GetPointCount(), 4u);
    for (uint32_t i = 1; i + 1 < 4; ++i) {
        // An inner point's tangent is 0.3 times the step from the point before it to the point
        // after it. For point 1 that is 0.3 * ((1,1) - (0,0)) = (0.3, 0.3), and point 2 gives the
        // same. The loop leaves out the two end points, which lack a neighbour.
        const D3DXVECTOR3 expected = 0.3f * (p[i + 1] - p[i - 1]);
        const SplinePoint* point = fuse->GetPath().GetPoint(i);
        EXPECT_NEAR(point->tangentIn.x, expected.x, 1e-6f);
        EXPECT_NEAR(point->tangentIn.y, expected.y, 1e-6f);
        EXPECT_NEAR(point->tangentOut.x, expected.x, 1e-6f);
        EXPECT_NEAR(point->tangentOut.y, expected.y, 1e-6f);
    }
    // Each fuze template of the kit is its own "tmo_fuze": the two-point one needs a lab of its
    // own.
    Lab straight;
    straight.AddFuze({{0, -1, 0}, {1, -1, 0}});
    // The record is tied to the scrambler of the lab that saves and restores it, so the fixture's
    // record is not used here.
    ExperimentRecord own(&straight.game->m_Scrambler);
    ASSERT_NE(straight.Level().Save(&own), 0u);
    ASSERT_NE(straight.Level().Restore(&own), 0);
    Fuse* two = straight.Elements()->GetChild(0)->fuse;
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetPath().GetPointCount(), 2u);
    // Both points are end points, and zero tangents on each side make the path a straight line.
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(two->GetPath().GetPoint(i)->tangentIn, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(two->GetPath().GetPoint(i)->tangentOut, D3DXVECTOR3(0, 0, 0));
    }
}

TEST_F(RestoreTest, AfterARestoreTheBarTimeAndCountsComeFromTheRecord) {
    ObjectTreeNode* spare = lab.AddToBar(lab.Templates().Find("tmo_ball"), 3);
    ASSERT_NE(spare, nullptr);
    Level().m_nTimeValue = 90;
    ASSERT_NE(Level().Save(&record), 0u);
    ASSERT_NE(Level().Restore(&record), 0);
    EXPECT_EQ(Level().m_nLinkCount, 2);  // the pipe, from both sides
    EXPECT_EQ(Level().m_pBar->posRel.x, 4.0f);
    EXPECT_EQ(Level().m_pBar->posRel.y, 2.2f);
    ASSERT_EQ(Level().m_pBar->GetChildCount(), 1u);
    const ObjectTreeNode* entry = Level().m_pBar->GetChild(0);
    // The board is the entry's last object, hence the index of object count minus one.
    EXPECT_STREQ(entry->GetO(static_cast<int32_t>(entry->GetObjectCount()) - 1)->GetName(),
                 "to_level_bar_board");
    EXPECT_EQ(entry->count, 3);
    // Each of the three spare parts in the bar is worth 50, so the bonus is 150.
    EXPECT_EQ(Level().m_nPartBonus, 50 * 3);
    // Five elements in the machine and three parts in the bar make 8.
    EXPECT_EQ(lab.game->m_nPartsPlaced, 5 + 3);
    // The time left and the allowance both start from the saved time value.
    EXPECT_EQ(Level().m_dTimeLeft, 90.0);
    EXPECT_EQ(Level().m_nTimeAllowance, 90);
}

// A record whose bar block has no place of its own (no POSREL line, as another writer may leave
// it) still puts the parts bar beside the table, where a saved one stands.
TEST_F(RestoreTest, ABarWithoutItsOwnPlaceInTheRecordStandsBesideTheTable) {
    // The smallest scene that restores: a level with both groups present and empty, and no
    // position for the bar.
    const std::vector<uint8_t> p = Pack(
        ZeroTerminated("level\r\n{\r\nlevel_elements\r\n{\r\n}\r\nlevel_bar\r\n{\r\n}\r\n}\r\n"));
    SetBytes(&record,
             Data(static_cast<uint32_t>(p.size()), p, 0, {}, 1, std::string(1, '\0'), 100));
    ASSERT_NE(Level().Restore(&record), 0);
    // The check reads absolute positions, which have to be brought up to date after the restore.
    lab.Live().UpdateTransforms(nullptr);
    // Measured from the level group, so the result does not depend on where the group itself
    // stands.
    const D3DXVECTOR3 at = Level().m_pBar->pos - Level().m_pLevelGroup->pos;
    EXPECT_EQ(at.x, 4.0f);
    EXPECT_EQ(at.y, 2.2f);
    // Saved again, it keeps that place.
    ASSERT_NE(Level().Save(&record), 0u);
    ASSERT_NE(Level().Restore(&record), 0);
    lab.Live().UpdateTransforms(nullptr);
    EXPECT_EQ(Level().m_pBar->pos.x - Level().m_pLevelGroup->pos.x, 4.0f);
}

// One element field set on the element, another on its template: the record keeps the
// element's.
struct FieldRow {
    const char* what;
    // The template is changed after the element was placed, so the two differ at the moment of
    // saving.
    void (*setTemplate)(ObjectTreeNode*);
    void (*setElement)(ObjectTreeNode*);
    bool (*kept)(const ObjectTreeNode*);
};

// Each element value is one that a writer could leave out as a default. If it did, the restored
// element would show the template's value instead, since elements are rebuilt over their
// templates.
const FieldRow kFieldRows[] = {
    {"a candle switched off whose template burns", [](ObjectTreeNode* t) { t->valF = 1.0f; },
     [](ObjectTreeNode* e) { e->valF = 0.0f; },
     [](const ObjectTreeNode* e) { return e->valF == 0.0f; }},
    {"an element at the origin whose template stands elsewhere",
     [](ObjectTreeNode* t) { t->pos = D3DXVECTOR3(1, 2, 0); },
     [](ObjectTreeNode* e) { e->pos = D3DXVECTOR3(0, 0, 0); },
     [](const ObjectTreeNode* e) { return e->pos == D3DXVECTOR3(0, 0, 0); }},
    {"COUNT 1 over a template COUNT 3", [](ObjectTreeNode* t) { t->count = 3; },
     [](ObjectTreeNode* e) { e->count = 1; },
     [](const ObjectTreeNode* e) { return e->count == 1; }},
    {"UNLOCKED 0 over a template with 1", [](ObjectTreeNode* t) { t->unlocked = 1; },
     [](ObjectTreeNode* e) { e->unlocked = 0; },
     [](const ObjectTreeNode* e) { return e->unlocked == 0; }},
};

TEST_F(RestoreTest, FieldsAtTheirDefaultSurviveOverTemplatesThatDiffer) {
    for (const FieldRow& row : kFieldRows) {
        SCOPED_TRACE(row.what);
        // The row's index makes the name unique, tmo_candle_0 to tmo_candle_3, so a row does not
        // find the template of an earlier one. The subtraction works because row is a reference
        // into the array.
        ObjectTreeNode* templateNode = lab.AddTemplate(
            TemplateSpec(std::string("tmo_candle_") + std::to_string(&row - kFieldRows))
                .Object(Body()));
        ObjectTreeNode* element = lab.Place(templateNode, {0.5f, 0.5f, 0});
        row.setTemplate(templateNode);
        row.setElement(element);
        // The restore replaces the node, so its place in the list is remembered instead of the
        // pointer.
        const int32_t index = lab.Elements()->IndexOfChild(element);
        ASSERT_NE(Level().Save(&record), 0u);
        ASSERT_NE(Level().Restore(&record), 0);
        EXPECT_TRUE(row.kept(Element(index)));
    }
}

TEST_F(RestoreTest, WithoutLinksTheBlockIsEmptyAndNoLinkIsCounted) {
    // The fixture's machine already has linked pipes, so a machine without links needs a lab of
    // its own.
    Lab plain;
    plain.Place(plain.AddTemplate(TemplateSpec("tmo_ball").Object(Body())), {0, 0, 0});
    ExperimentRecord own(&plain.game->m_Scrambler);
    ASSERT_NE(plain.Level().Save(&own), 0u);
    EXPECT_EQ(Unpack(own).parts.linkLength, 0u);
    // A stale count that the restore has to reset, even though the record has no link to read.
    plain.Level().m_nLinkCount = 7;
    ASSERT_NE(plain.Level().Restore(&own), 0);
    EXPECT_EQ(plain.Level().m_nLinkCount, 0);
}

// Records that are refused whole: Restore answers 0 and the experiment stays as it was.
struct BadRecord {
    const char* what;
    std::vector<uint8_t> (*make)(const std::vector<uint8_t>& packed,
                                 const std::vector<uint8_t>& links);
};

// Each maker starts from good parts and breaks one rule, so a row that passes shows that this rule
// is checked. The lengths that are not under test match their bytes.
const BadRecord kBadRecords[] = {
    {"S beyond the data",
     [](const std::vector<uint8_t>& p, const std::vector<uint8_t>& l) {
         // With the 80 link bytes of the test below, 93 bytes follow the packed scene: 4 + 80 + 4
         // + 1 + 4. A claim of 100 more therefore runs 7 past the end.
         return Data(static_cast<uint32_t>(p.size()) + 100, p, static_cast<uint32_t>(l.size()), l,
                     1, std::string(1, '\0'), 100);
     }},
    {"K not a multiple of 20",
     [](const std::vector<uint8_t>& p, const std::vector<uint8_t>&) {
         // All 19 bytes are present, so the length is wrong only because records are 20 bytes
         // long.
         return Data(static_cast<uint32_t>(p.size()), p, 19, std::vector<uint8_t>(19, 0), 1,
                     std::string(1, '\0'), 100);
     }},
    {"K beyond the data",
     [](const std::vector<uint8_t>& p, const std::vector<uint8_t>& l) {
         // 2000 is a multiple of 20, so it is the size of the data that must refuse it.
         return Data(static_cast<uint32_t>(p.size()), p, 2000, l, 1, std::string(1, '\0'), 100);
     }},
    {"T of 0",
     [](const std::vector<uint8_t>& p, const std::vector<uint8_t>& l) {
         // Even an empty task is stored as its closing zero, so the smallest valid length is 1.
         return Data(static_cast<uint32_t>(p.size()), p, static_cast<uint32_t>(l.size()), l, 0, "",
                     100);
     }},
    {"T beyond the data",
     [](const std::vector<uint8_t>& p, const std::vector<uint8_t>& l) {
         // After this length come just 5 bytes, the task's zero and the time, where 50 are
         // claimed.
         return Data(static_cast<uint32_t>(p.size()), p, static_cast<uint32_t>(l.size()), l, 50,
                     std::string(1, '\0'), 100);
     }},
    {"a stream without its end code",
     [](const std::vector<uint8_t>& p, const std::vector<uint8_t>& l) {
         // The stated length fits the shortened stream, so the damage shows only while unpacking.
         const std::vector<uint8_t> cut(p.begin(), p.end() - 3);
         return Data(static_cast<uint32_t>(cut.size()), cut, static_cast<uint32_t>(l.size()), l, 1,
                     std::string(1, '\0'), 100);
     }},
    {"a scene text without its zero",
     [](const std::vector<uint8_t>&, const std::vector<uint8_t>& l) {
         // The text is otherwise complete, but it is packed without ZeroTerminated.
         const std::vector<uint8_t> p = Pack("level { level_elements { } level_bar { } }");
         return Data(static_cast<uint32_t>(p.size()), p, static_cast<uint32_t>(l.size()), l, 1,
                     std::string(1, '\0'), 100);
     }},
};

TEST_F(RestoreTest, ADamagedRecordIsRefusedBeforeAnythingChanges) {
    Cable(false);
    const Saved saved = SaveParts();
    // The all-fields text stands for the whole level group, so a change made before the refusal
    // would show in the comparison.
    const std::string before = AllFieldsText(Level().m_pLevelGroup);
    for (const BadRecord& row : kBadRecords) {
        SCOPED_TRACE(row.what);
        ExperimentRecord bad(&lab.game->m_Scrambler);
        SetBytes(&bad, row.make(saved.packed, saved.links));
        EXPECT_EQ(Level().Restore(&bad), 0);
        EXPECT_EQ(AllFieldsText(Level().m_pLevelGroup), before);
        // The cable and the pipe joint are still counted, two for each.
        EXPECT_EQ(Level().m_nLinkCount, 4);
    }
    EXPECT_NE(lab.LogText().find("CZORLevel::Restore"), std::string::npos);
}

TEST_F(RestoreTest, BadLinksAndPlugsInsideAGoodRecordAreSkipped) {
    Cable(false);
    // The motor's plug leaves its tag: the save keeps the VALF it is given.
    Tag* motorTag = Lab::TagOf(motor, "Power01");
    // The number is set before the attachment is cleared, because the plug is reached through it.
    // No power tag has the number 40.
    motorTag->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode)->valF = 40.0f;
    motorTag->second.Clear();
    Saved saved = SaveParts();
    // The good records come first, four of them, and these three follow: an unnumbered object, a
    // number no object has and a tag index out of range. The block grows from 80 to 140 bytes and
    // stays a multiple of 20.
    const std::vector<uint8_t> bad = Block({{-1, 0, 0, 0, 0}, {77, 0, 0, 0, 0}, {0, 9, 1, 0, 0}});
    saved.links.insert(saved.links.end(), bad.begin(), bad.end());
    SetBytes(&record, Data(static_cast<uint32_t>(saved.packed.size()), saved.packed,
                           static_cast<uint32_t>(saved.links.size()), saved.links, 1,
                           std::string(1, '\0'), -5));
    ASSERT_NE(Level().Restore(&record), 0);
    // The three bad records add nothing to the four good ones.
    EXPECT_EQ(Level().m_nLinkCount, 4);
    // The electrical link comes from the link block and not from the plug, so it survives although
    // the motor's plug finds no tag.
    EXPECT_EQ(Lab::TagOf(Element(1), "Power03")->partner, Lab::TagOf(Element(2), "Power01"));
    EXPECT_NE(
        Lab::TagOf(Element(1), "Power03")->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode),
        nullptr);
    EXPECT_TRUE(Lab::TagOf(Element(2), "Power01")->second.IsEmpty());
    // A negative time value is taken as 0.
    EXPECT_EQ(Level().m_nTimeValue, 0);
    EXPECT_EQ(Level().m_dTimeLeft, 0.0);
    EXPECT_NE(lab.LogText().find("RelinkPlugs"), std::string::npos);
    EXPECT_NE(lab.LogText().find("ReadLinks"), std::string::npos);
}

TEST_F(RestoreTest, ATextWithoutTheMachineLeavesThreeEmptyGroupsThatStillWork) {
    const std::vector<uint8_t> p = Pack(ZeroTerminated("level { level_bar { } }"));
    SetBytes(&record,
             Data(static_cast<uint32_t>(p.size()), p, 0, {}, 1, std::string(1, '\0'), 100));
    // The lengths and the stream are valid here, so the failure appears once the text is read.
    // Unlike with a damaged record, the old machine is gone, and Restore leaves empty groups in
    // its place.
    EXPECT_EQ(Level().Restore(&record), 0);
    ASSERT_NE(Level().m_pLevelGroup, nullptr);
    ASSERT_NE(Level().m_pElements, nullptr);
    ASSERT_NE(Level().m_pBar, nullptr);
    EXPECT_EQ(Level().m_pElements->GetChildCount(), 0u);
    EXPECT_EQ(Level().m_pBar->GetChildCount(), 0u);
    EXPECT_EQ(Level().m_pElements->bks, 3);
    EXPECT_EQ(Level().m_pElements->GetParent(), Level().m_pLevelGroup);
    EXPECT_EQ(Level().m_pLevelGroup->GetParent(), lab.game->m_pGameGroup);
    // Saving, arranging and clearing work through the group pointers, so they would fail on a
    // group left null or detached.
    EXPECT_NE(Level().Save(&record), 0u);
    Level().ArrangeBar();
    Level().Clear();
}

TEST_F(RestoreTest, ARestoreDuringARunRemovesEveryBodyFirst) {
    PhysicsWorld* physics = lab.game->m_pPhysics.get();
    ASSERT_NE(physics, nullptr);
    ASSERT_NE(Level().Save(&record), 0u);
    for (ObjectTreeNode* e : {ball, generator, motor}) {
        // The body is tied to its element node. The restore replaces these nodes, so a body left
        // in the world would refer to one that is gone.
        e->body = physics->AddObject(e->GetO(0)->GetModel(), e, 0, nullptr, 1, 0xffffffffu);
        ASSERT_NE(e->body, nullptr);
    }
    Level().m_bRunning = 1;
    ASSERT_NE(Level().Restore(&record), 0);
    EXPECT_EQ(physics->GetObjects().GetCount(), 0u);
    EXPECT_EQ(Level().m_bRunning, 0);
    // Stepping afterwards would touch any body still tied to a replaced element.
    for (int i = 0; i < 10; ++i) {
        physics->Step(0.01);
        lab.Step();
    }
}

TEST_F(RestoreTest, SaveToLabReportsBothSavesAndClearsTheFlagsOnlyOnSuccess) {
    Texts();
    Level().bChanged = 1;
    Level().m_bNew = 1;
    std::snprintf(Level().m_szName, sizeof(Level().m_szName), "%s", "Ramp");
    Level().SaveToLab();
    ExperimentRecord* current = lab.game->m_pLab->GetCurrentRecord();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->GetName(), "Ramp");
    // The experiment's message comes first and the laboratory's second, in the order of the two
    // saves.
    EXPECT_EQ(lab.host.messages, (std::vector<std::string>{"'Ramp' saved", "Laboratory saved"}));
    EXPECT_EQ(Level().bChanged, 0);
    EXPECT_EQ(Level().m_bNew, 0);

    lab.host.messages.clear();
    // Now the second save fails. The experiment's message still appears, but the laboratory's does
    // not, and the changed flag stays set so that the unsaved state is not forgotten.
    lab.host.playerSaveResult = E_FAIL;
    // Set again because the successful save above cleared it.
    Level().bChanged = 1;
    Level().SaveToLab();
    EXPECT_EQ(lab.host.messages, std::vector<std::string>{"'Ramp' saved"});
    EXPECT_EQ(Level().bChanged, 1);
}

TEST_F(RestoreTest, SaveToLabInPlayModeSavesThePreparedExperiment) {
    Texts();
    // The prepared record is written before the ball is added, so the two states differ in their
    // bytes.
    ASSERT_NE(Level().Save(Level().m_pPrepared.get()), 0u);
    const std::vector<uint8_t> prepared = Bytes(*Level().m_pPrepared);
    // The player adds a part to the machine.
    lab.Place(lab.Templates().Find("tmo_ball"), {2, 2, 0});
    // In play mode the machine on the table includes the player's parts, so what goes to the lab
    // is the prepared record instead.
    lab.game->m_bPlayMode = 1;
    Level().SaveToLab();
    ASSERT_NE(lab.game->m_pLab->GetCurrentRecord(), nullptr);
    EXPECT_EQ(Bytes(*lab.game->m_pLab->GetCurrentRecord()), prepared);
}

TEST_F(RestoreTest, LoadCurrentMakesTheRecordCurrentAndNamesTheLevel) {
    Texts();
    ExperimentRecord* stored = lab.game->m_pLab->NewRecord("Seesaw");
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(Level().Save(stored), 0u);
    // With no current record beforehand, finding the stored one current afterwards is
    // LoadCurrent's doing.
    lab.game->m_pLab->SetCurrentRecord(nullptr);
    lab.clock = 12.5;
    Level().bChanged = 1;
    // A baseline, since sounds may already have been stopped during the setup.
    const int32_t sounds = lab.host.stopAllSounds;
    ASSERT_NE(Level().LoadCurrent(stored), 0);
    EXPECT_GT(lab.host.stopAllSounds, sounds);
    EXPECT_EQ(lab.game->m_pLab->GetCurrentRecord(), stored);
    EXPECT_STREQ(Level().m_szName, "Seesaw");
    EXPECT_EQ(lab.host.messages, std::vector<std::string>{"'Seesaw' loaded"});
    EXPECT_EQ(Level().bChanged, 0);
    // The level's start time is taken from the clock at loading, set to 12.5 above.
    EXPECT_EQ(lab.game->m_dLevelStartTime, 12.5);
}

TEST_F(RestoreTest, NewExperimentStartsEmptyAndUnsaved) {
    Texts();
    // The lines from here to the call leave traces of an earlier experiment, a current record,
    // bonus, changed flag, task and mode, so the checks below cannot pass on untouched defaults.
    lab.game->m_pLab->SetCurrentRecord(lab.game->m_pLab->NewRecord("Old"));
    Level().m_nPartBonus = 150;
    Level().bChanged = 1;
    Level().m_strTask = "old task";
    lab.game->nMode = 3;
    Level().NewExperiment();
    // The name comes from the new_experiment entry of the string table, so Texts has to run first.
    EXPECT_STREQ(Level().m_szName, "New experiment");
    EXPECT_EQ(lab.game->m_pLab->GetCurrentRecord(), nullptr);
    EXPECT_EQ(Level().m_nTimeValue, 100);
    EXPECT_EQ(Level().m_nPartBonus, 0);
    EXPECT_EQ(Level().m_bNew, 1);
    EXPECT_EQ(Level().bChanged, 0);
    EXPECT_TRUE(Level().m_strTask.IsEmpty());
    EXPECT_EQ(lab.game->nMode, 0);
    EXPECT_EQ(lab.Elements()->GetChildCount(), 0u);
    // Its record holds the task as a single zero and the time value 100.
    ASSERT_NE(Level().Save(&record), 0u);
    const Unpacked u = Unpack(record);
    EXPECT_EQ(u.parts.taskLength, 1u);
    EXPECT_EQ(u.parts.task[0], 0);
    EXPECT_EQ(u.parts.timeValue, 100);
}

}  // namespace
