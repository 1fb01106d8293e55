// Writing the experiment into a record: object numbers, plug and target indices, the scene
// text, the link block, the task text and the time value.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/lzw_codec.h"
#include "engine/core/proto.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/level_record_format.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_record::AppendI32;
using level_record::AppendU32;

void AppendBytes(std::vector<uint8_t>* out, const void* bytes, size_t n) {
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    out->insert(out->end(), begin, begin + n);
}

bool HasLinkedTag(const Object3D* object) {
    for (int32_t i = 0; i < object->GetTagCount(); ++i) {
        if (object->GetTag(i)->partner != nullptr) {
            return true;
        }
    }
    return false;
}

// The unlocked flag of the connection at the tag, as the link block carries it; heat, light and
// wind tags hold effects and cones in that slot, which count as no connection.
float LinkValueOf(const Tag* tag) {
    const Connection* connection = tag->first.As<Connection>(TagAttachmentKind::kConnection);
    return connection != nullptr && connection->unlocked != 0 ? 1.0f : 0.0f;
}

// Whether node lies in the subtree of root (root included).
bool IsInSubtree(const ObjectTreeNode* node, const ObjectTreeNode* root) {
    for (; node != nullptr; node = node->GetParent()) {
        if (node == root) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CZORLevel::DetachBarBoard(ObjectTreeNode* entry) {
    if (entry == nullptr || entry->GetObjectCount() == 0) {
        return;
    }
    Object3D* last = entry->GetO(static_cast<int32_t>(entry->GetObjectCount()) - 1);
    if (last != nullptr && std::strcmp(last->GetName(), "to_level_bar_board") == 0) {
        entry->DeleteO(last);
    }
}

void CZORLevel::NumberLinkedObjects(ObjectTreeNode* node, int32_t* counter) {
    if (node == nullptr || counter == nullptr) {
        return;
    }
    for (PtrListPos pos = node->GetObjects()->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = node->GetObjects()->GetNextAs<Object3D>(pos);
        if (HasLinkedTag(object)) {
            object->id = (*counter)++;
        }
    }
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        NumberLinkedObjects(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos), counter);
    }
}

uint32_t CZORLevel::WriteLinks(std::vector<uint8_t>* out) const {
    out->clear();
    const PtrList* objects = m_pGame->m_pWorld->GetLiveTree()->GetObjectManager()->GetList();
    for (PtrListPos pos = objects->GetHeadPosition(); pos != nullptr;) {
        const Object3D* object = objects->GetNextAs<Object3D>(pos);
        if (object->id == -1) {
            continue;
        }
        for (int32_t i = 0; i < object->GetTagCount(); ++i) {
            const Tag* partner = object->GetTag(i)->partner;
            // A partner outside the numbered objects has no number that a restore could find.
            if (partner == nullptr || partner->owner == nullptr || partner->owner->id == -1 ||
                partner->owner->GetTag(partner->index) != partner) {
                continue;
            }
            AppendI32(out, object->id);
            AppendI32(out, i);
            AppendI32(out, partner->owner->id);
            AppendI32(out, partner->index);
            level_record::AppendF32(out, LinkValueOf(partner));
        }
    }
    return static_cast<uint32_t>(out->size());
}

std::vector<Tag*> CZORLevel::PowerTags() const {
    std::vector<Tag*> tags;
    if (m_pElements != nullptr) {
        m_pElements->ForEachTag([&](Tag& tag) {
            if (tag.category != nullptr && tag.category->type == kTagTypePower) {
                tags.push_back(&tag);
            }
            return false;
        });
    }
    return tags;
}

void CZORLevel::NumberPlugs() {
    const std::vector<Tag*> tags = PowerTags();
    for (size_t i = 0; i < tags.size(); ++i) {
        if (ObjectTreeNode* plug =
                tags[i]->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode)) {
            plug->valF = static_cast<float>(i);
        }
    }
}

void CZORLevel::NumberLinkedMOs() {
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        // An element without a target forgets an index it kept from an earlier restore, which
        // would otherwise bring the old target back.
        element->connectedTo =
            element->linkedMO != nullptr ? m_pElements->IndexOfChild(element->linkedMO) : -1;
    }
}

uint32_t CZORLevel::Save(ExperimentRecord* record) {
    if (record == nullptr || m_pLevelGroup == nullptr || m_pElements == nullptr ||
        m_pBar == nullptr) {
        LogRecord("CZORLevel::Save - no record or level groups\tFAILED");
        return 0;
    }
    for (PtrListPos pos = m_pBar->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        DetachBarBoard(m_pBar->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
    }
    m_pGame->m_pWorld->GetLiveTree()->GetObjectManager()->ResetIds();
    int32_t counter = 0;
    NumberLinkedObjects(m_pElements, &counter);
    NumberPlugs();
    NumberLinkedMOs();

    char* rawText = nullptr;
    const bool written = M3DOMScripter::WriteMOs(m_pLevelGroup, rawText, 0, true);
    const std::unique_ptr<char, level_record::FreeDeleter> text(rawText);
    if (!written || text == nullptr) {
        LogRecord("CZORLevel::Save - scene text not written\tFAILED");
        return 0;
    }
    const size_t textLength = std::strlen(text.get()) + 1;
    if (textLength > LzwCodec::kSaneOutputLength) {
        LogRecord("CZORLevel::Save - scene text of %zu bytes too long\tFAILED", textLength);
        return 0;
    }
    LzwCodec codec;
    uint8_t* rawPacked = nullptr;
    const uint32_t packedLength = codec.Compress(rawPacked, reinterpret_cast<uint8_t*>(text.get()),
                                                 static_cast<uint32_t>(textLength));
    const std::unique_ptr<uint8_t, level_record::FreeDeleter> packed(rawPacked);
    if (packedLength == 0 || packed == nullptr) {
        LogRecord("CZORLevel::Save - scene not packed\tFAILED");
        return 0;
    }

    // The whole data is built aside, so that a failure leaves the stored experiment alone.
    std::vector<uint8_t> data;
    AppendU32(&data, packedLength);
    AppendBytes(&data, packed.get(), packedLength);
    std::vector<uint8_t> links;
    const uint32_t linkLength = WriteLinks(&links);
    AppendU32(&data, linkLength);
    AppendBytes(&data, links.data(), links.size());
    const char* task = m_strTask.GetText() != nullptr ? m_strTask.GetText() : "";
    const size_t taskLength = std::strlen(task) + 1;
    AppendU32(&data, static_cast<uint32_t>(taskLength));
    AppendBytes(&data, task, taskLength);
    AppendI32(&data, m_nTimeValue);

    const uint32_t size = static_cast<uint32_t>(data.size());
    record->Clear();
    if (record->Append(data.data(), size) != size) {
        LogRecord("CZORLevel::Save - no memory for %u bytes\tFAILED", size);
        return 0;
    }
    return size;
}

void CZORLevel::LogRecord(const char* format, ...) const {
    CProto* log = m_pGame->m_pWorld->GetLiveTree()->GetLog();
    if (log == nullptr) {
        return;
    }
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    log->Log(kLogError, "%s", line);
}

int32_t CZORLevel::ReadLinks(const uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr) {
        return 0;
    }
    const Object3DManager* objects = m_pGame->m_pWorld->GetLiveTree()->GetObjectManager();
    std::vector<Tag*> linked;  // every tag A a record linked
    int32_t skipped = 0;
    for (uint32_t at = 0; at + level_record::kLinkRecordSize <= length;
         at += level_record::kLinkRecordSize) {
        const uint8_t* p = buffer + at;
        const int32_t numbers[2] = {level_record::ReadI32(p), level_record::ReadI32(p + 8)};
        const int32_t indices[2] = {level_record::ReadI32(p + 4), level_record::ReadI32(p + 12)};
        Tag* tags[2] = {};
        for (int side = 0; side < 2; ++side) {
            // Unnumbered objects all carry -1: such a number names none of them.
            const Object3D* object =
                numbers[side] >= 0 ? objects->FindById(numbers[side]) : nullptr;
            tags[side] = object != nullptr ? object->GetTag(indices[side]) : nullptr;
        }
        // Links join two tags of one category; anything else would give connections of no kind.
        if (tags[0] == nullptr || tags[1] == nullptr || tags[0] == tags[1] ||
            tags[0]->category == nullptr || tags[0]->category != tags[1]->category) {
            ++skipped;
            continue;
        }
        tags[0]->partner = tags[1];
        // Only a flag: anything but 1.0 or more is taken as locked.
        const float value = level_record::ReadF32(p + 16);
        tags[1]->linkValue = value >= 1.0f ? 1.0f : 0.0f;
        linked.push_back(tags[0]);
    }
    // Every link must be known from both sides, so that deleting either end clears the other.
    std::vector<Tag*> oneSided;
    for (Tag* tag : linked) {
        if (tag->partner != nullptr && tag->partner->partner != tag) {
            oneSided.push_back(tag);
        }
    }
    for (Tag* tag : oneSided) {
        tag->partner = nullptr;
    }
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    int32_t count = 0;
    for (const Tag* tag : linked) {
        count += tag->partner != nullptr ? 1 : 0;
    }
    const int32_t records = static_cast<int32_t>(length / level_record::kLinkRecordSize);
    if (skipped != 0 || count != records) {
        LogRecord("CZORLevel::ReadLinks - %d of %d link records skipped", records - count, records);
    }
    return count;
}

void CZORLevel::RelinkPlugs(ObjectTreeNode* node) {
    if (node != nullptr) {
        RelinkPlugsBelow(node, PowerTags());
    }
}

void CZORLevel::RelinkPlugsBelow(ObjectTreeNode* node, const std::vector<Tag*>& tags) {
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* child = node->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (std::strcmp(child->GetName(), "tmo_power_plug") != 0) {
            RelinkPlugsBelow(child, tags);
            continue;
        }
        // A plug inside a plug is not walked: deleting the outer one would take it along.
        const float index = child->valF;
        Tag* tag = index >= 0.0f && index < static_cast<float>(tags.size())
                       ? tags[static_cast<size_t>(index)]
                       : nullptr;
        // Not a tag of the plug's own subtree: taking that link apart would delete the plug
        // while it is being deleted.
        if (tag == nullptr || !tag->second.IsEmpty() || tag->owner == nullptr ||
            IsInSubtree(tag->owner->GetOwner(), child)) {
            LogRecord("CZORLevel::RelinkPlugs - plug with VALF %g names no free power tag",
                      static_cast<double>(index));
            continue;
        }
        tag->second.Set(TagAttachmentKind::kPlugNode, child);
    }
}
