/*
 * Checks the bytes that Save writes and how ReadLinks and RelinkPlugs rebuild links and plugs from
 * stored numbers. The fixture from the record kit supplies the machine, with a linked pair of
 * pipes, and the record; Unpack splits saved data into scene, links, task and time. Save also
 * numbers the objects, so tests that feed hand-made link blocks to ReadLinks save first. A link is
 * stored from both of its sides, which is why link counts come in twos.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/simulation/record_kit.h"

namespace {

using lab_kit::Lab;
using record_kit::AllFieldsText;
using record_kit::Block;
using record_kit::LinkRecord;
using record_kit::Records;
using record_kit::RecordTest;
using record_kit::Unpack;
using record_kit::Unpacked;

TEST_F(RecordTest, DataHoldsThePackedSceneTheLinksTheTaskAndTheTime) {
    Cable(true);
    Level().m_strTask = "Light the lamp";
    Level().m_nTimeValue = 75;
    const uint32_t size = Level().Save(&record);
    ASSERT_EQ(size, record.GetSize());
    const Unpacked u = Unpack(record);
    ASSERT_TRUE(u.ok);
    // The 16 bytes are four 4-byte numbers: the three lengths and the time value.
    EXPECT_EQ(size, 16 + u.parts.packedLength + u.parts.linkLength + u.parts.taskLength);
    // The stream unpacks to the all-fields text of the level group with its zero.
    EXPECT_EQ(u.scene, AllFieldsText(Level().m_pLevelGroup) + std::string(1, '\0'));
    EXPECT_NE(u.scene.find("CONNECTED_TO 4"), std::string::npos);
    // The task length includes the closing zero, so these 14 characters take 15 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(u.parts.task), u.parts.taskLength),
              std::string("Light the lamp") + '\0');
    EXPECT_EQ(u.parts.timeValue, 75);
}

// Param: the cable is the player's.
class CableRecordTest : public RecordTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CableRecordTest, EachLinkedPairIsWrittenFromBothSidesWithTheConnectionsFlag) {
    const bool unlocked = GetParam();
    Cable(unlocked);
    ASSERT_NE(Level().Save(&record), 0u);
    const Unpacked u = Unpack(record);
    ASSERT_TRUE(u.ok);
    const std::vector<LinkRecord> links = Records(u.parts.links, u.parts.linkLength);
    // A record is five 4-byte fields: object and tag of one side, object and tag of the other, and
    // the value. Four records make 80 bytes.
    ASSERT_EQ(u.parts.linkLength, 20u * links.size());
    ASSERT_EQ(links.size(), 4u);  // the cable and the pipe, each twice
    // Read after the save, because the save gives the objects their numbers.
    const int32_t genId = generator->GetO(0)->id;
    const int32_t motorId = motor->GetO(0)->id;
    const int32_t third = Lab::TagOf(generator, "Power03")->index;
    for (const LinkRecord& r : links) {
        // True for both records of the cable. The pipe records must carry 0 whoever owns the
        // cable.
        const bool cable = r.objectA == genId || r.objectA == motorId;
        EXPECT_EQ(r.value, cable && unlocked ? 1.0f : 0.0f);
        if (r.objectA == genId) {
            EXPECT_EQ(r.tagA, third);
            EXPECT_EQ(r.objectB, motorId);
        }
    }
    // The plug in the generator's third power tag (the third of the machine) is numbered 2.
    EXPECT_EQ(PlugAt("Power03")->valF, 2.0f);
    // Plug numbers count the machine's power tags from 0: the generator has 0 to 2, so the motor's
    // tag is 3.
    EXPECT_EQ(PlugAt("Power01")->valF, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Owners, CableRecordTest, ::testing::Bool());

// Link blocks over the two pipes, numbered 0 and 1 by a save: the pair, then one bad record.
struct BadLink {
    const char* what;
    LinkRecord record;
};

TEST_F(RecordTest, ReadLinksSkipsBadRecordsAndKeepsTheRest) {
    ASSERT_NE(Level().Save(&record), 0u);
    Tag* a = Lab::TagOf(pipeA, "Pipe01");
    Tag* b = Lab::TagOf(pipeB, "Pipe01");
    // The rows below write the numbers 0 and 1 out, so they hold only if the save numbered the
    // pipes this way.
    ASSERT_EQ(pipeA->GetO(0)->id, 0);
    ASSERT_EQ(pipeB->GetO(0)->id, 1);
    const BadLink rows[] = {
        {"object number -1, which every unnumbered object has", {-1, 0, 1, b->index, 0}},
        {"a number no object has", {7, 0, 1, b->index, 0}},
        {"a tag index beyond the object's tags", {0, 9, 1, b->index, 0}},
        {"a negative tag index", {0, -1, 1, b->index, 0}},
        {"a tag linked to itself", {0, a->index, 0, a->index, 0}},
    };
    for (const BadLink& row : rows) {
        SCOPED_TRACE(row.what);
        // The link made by the previous row is undone, so the partners found below come from this
        // row's block.
        a->partner = b->partner = nullptr;
        // The bad record stands between the two good ones, so a reader that stopped at it would
        // lose the second half of the pair.
        const std::vector<uint8_t> block =
            Block({{0, a->index, 1, b->index, 0}, row.record, {1, b->index, 0, a->index, 1}});
        EXPECT_EQ(Level().ReadLinks(block.data(), static_cast<uint32_t>(block.size())), 2);
        EXPECT_EQ(a->partner, b);
        EXPECT_EQ(b->partner, a);
        EXPECT_EQ(a->linkValue, 1.0f);  // B's value of the second record, tag A's as B
    }
}

TEST_F(RecordTest, ALinkKnownFromOneSideOnlyIsNotMade) {
    ASSERT_NE(Level().Save(&record), 0u);
    Tag* a = Lab::TagOf(pipeA, "Pipe01");
    Tag* b = Lab::TagOf(pipeB, "Pipe01");
    a->partner = b->partner = nullptr;
    // Holds A's side alone. Neither tag may get a partner, and the count is 0 instead of 1.
    const std::vector<uint8_t> block = Block({{0, a->index, 1, b->index, 0}});
    EXPECT_EQ(Level().ReadLinks(block.data(), static_cast<uint32_t>(block.size())), 0);
    EXPECT_EQ(a->partner, nullptr);
    EXPECT_EQ(b->partner, nullptr);
}

TEST_F(RecordTest, APartnerOutsideTheMachineIsNotWritten) {
    // The bar entry's tag has no number: -1 would match every unnumbered object on restore.
    ObjectTreeNode* entry = lab.AddToBar(lab.Live().Find("tmo_pipe"), 1);
    ASSERT_NE(entry, nullptr);
    Tag* outside = Lab::TagOf(entry, "Pipe01");
    Tag* inside = Lab::TagOf(pipeA, "Pipe01");
    Tag* old = inside->partner;
    // The former partner must let go too, or it would still name the inside tag and could be
    // written from its own side.
    old->partner = nullptr;
    LinkTags(*inside, *outside);
    ASSERT_NE(Level().Save(&record), 0u);
    const Unpacked u = Unpack(record);
    EXPECT_EQ(u.parts.linkLength, 0u);
}

TEST_F(RecordTest, ASaveWithoutTheLevelGroupKeepsTheEarlierData) {
    ASSERT_NE(Level().Save(&record), 0u);
    // A copy, since the record's own buffer is what the second save might change.
    const std::vector<uint8_t> before(record.GetData(), record.GetData() + record.GetSize());
    Level().m_pLevelGroup = nullptr;
    EXPECT_EQ(Level().Save(&record), 0u);
    EXPECT_EQ(std::vector<uint8_t>(record.GetData(), record.GetData() + record.GetSize()), before);
    EXPECT_NE(lab.LogText().find("CZORLevel::Save"), std::string::npos);
}

TEST_F(RecordTest, RelinkPlugsSkipsAPlugThatNamesNoFreePowerTag) {
    Cable(false);
    ASSERT_NE(Level().Save(&record), 0u);
    ObjectTreeNode* inThird = PlugAt("Power03");
    ObjectTreeNode* inMotor = PlugAt("Power01");
    // With both attachments emptied, the number in valF is all that RelinkPlugs has to find the
    // tags by. The first plug still has its valid 2, while 40 lies beyond the last power tag.
    Lab::TagOf(generator, "Power03")->second.Clear();
    Lab::TagOf(motor, "Power01")->second.Clear();
    inMotor->valF = 40.0f;
    Level().RelinkPlugs(lab.Elements());
    EXPECT_EQ(PlugAt("Power03"), inThird);
    EXPECT_EQ(PlugAt("Power01"), nullptr);
    // A plug naming its own tag (the sixth power tag: the machine's four, then the plugs') is
    // refused too.
    inMotor->valF = 5.0f;
    Level().RelinkPlugs(lab.Elements());
    EXPECT_TRUE(Lab::TagOf(inMotor, "Power01")->second.IsEmpty());
    EXPECT_EQ(PlugAt("Power01"), nullptr);
}

}  // namespace
