/*
 * Places scene objects in the world and answers questions about them: where their snap points lie,
 * what a ray hits, whether two models overlap. Position, rotation and scale fields are first
 * combined into a world matrix, and tag positions are then derived from that matrix, so the tags
 * are current only after both steps in this order. Models and shared shaders are borrowed, while
 * tags, the shadow volume and a private shader copy belong to the object. Tag links run between
 * objects, so tags are unlinked before they are freed. The manager owns the objects in its list
 * and runs updates, searches and deletions over it.
 */
#include "game/scene/object3d.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/script_reader.h"
#include "engine/core/vector_helpers.h"
#include "engine/render/mirn3d.h"
#include "engine/render/model.h"
#include "engine/render/shader.h"
#include "game/scene/tag_category.h"

void CopyBoundedName(char* out, size_t size, const char* text) {
    if (size == 0) {
        return;
    }
    size_t n = 0;
    if (text != nullptr) {
        // The bound is tested before the character is read, so an unterminated text is never read
        // past size - 1 characters: with size 16, a 20-character text gives 15 characters and the
        // NUL at index 15.
        while (n + 1 < size && text[n] != '\0') {
            ++n;
        }
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
}

namespace {

// Case-insensitive order of two tag names within their 16 bytes.
bool TagNameLess(const Tag& a, const Tag& b) {
    for (size_t i = 0; i < kTagNameSize; ++i) {
        // The cast keeps characters above 127 from reaching tolower as negative values, for which
        // it is undefined.
        const int ca = std::tolower(static_cast<unsigned char>(a.name[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b.name[i]));
        if (ca != cb) {
            return ca < cb;
        }
        // Both names end here and are equal; bytes behind the NUL must not influence the order.
        if (ca == 0) {
            return false;
        }
    }
    return false;
}

}  // namespace

float TagDistance(const Tag& a, const Tag& b) {
    if (a.category == nullptr || b.category == nullptr || a.partner != nullptr ||
        b.partner != nullptr || a.category != b.category) {
        return kNoTagDistance;
    }
    // Two unit directions pass when they are within about 26 degrees of exactly opposite (cos 154
    // = -0.9). The directions carry the scale of their objects, and so does this product.
    if (a.category->value == 0 && D3DXVec3Dot(&a.worldDirection, &b.worldDirection) > -0.9f) {
        return kNoTagDistance;
    }
    D3DXVECTOR3 d;
    D3DXVec3Subtract(&d, &a.worldPosition, &b.worldPosition);
    return D3DXVec3Length(&d);
}

// A former partner of either tag is not reset here, so both must be free. Pairs chosen through
// TagDistance are, since it refuses tags that have a partner.
void LinkTags(Tag& a, Tag& b) {
    a.partner = &b;
    b.partner = &a;
}

Object3D::Object3D(Mirn3D* device, ObjectTreeNode* owner) : device_(device), owner_(owner) {
    D3DXMatrixIdentity(&world_);
}

Object3D::~Object3D() {
    FreeTags();
    SetShader(nullptr);
}

void Object3D::SetShader(Shader* shader) {
    // Setting the private copy again keeps it and its flag; any other shader, null included,
    // deletes it. The destructor relies on the null case.
    if (privateShader_ != 0 && shader_ != shader) {
        delete shader_;
        privateShader_ = 0;
    }
    shader_ = shader;
}

// The new copy is complete before the old one is deleted, because the old one may be its source
// and must survive a failure. An object without a shader gets a newly constructed one.
Shader* Object3D::MakePrivateShader() {
    std::unique_ptr<Shader> copy(new (std::nothrow) Shader(device_));
    if (copy == nullptr || (shader_ != nullptr && FAILED(copy->Copy(shader_)))) {
        return nullptr;
    }
    if (privateShader_ != 0) {
        delete shader_;
    }
    shader_ = copy.release();
    privateShader_ = 1;
    return shader_;
}

void Object3D::FreeTags() {
    // Must come before the reset: partners in other objects would otherwise point into freed
    // memory.
    UnlinkTags();
    tags_.reset();
    tagCount_ = 0;
}

void Object3D::MakeBillboard(float halfWidth, float halfHeight) {
    FreeTags();
    shadowVolume_.Release();
    billboard = 1;
    billboardWidth = halfWidth;
    billboardHeight = halfHeight;
    modelEntry_ = nullptr;
    model_ = nullptr;
}

int32_t Object3D::BuildTags(const NamedEntryList* categories) {
    FreeTags();
    if (billboard == 0 && model_ != nullptr && device_ != nullptr &&
        device_->GetDevice() != nullptr) {
        // A model that cannot have a volume simply casts none.
        shadowVolume_.Create(device_->GetDevice(), model_);
    }
    // UpdateTags below multiplies by this matrix, so it has to be current first. It is also
    // refreshed for billboards and objects without a model, which leave right after.
    UpdateWorldMatrix();
    if (billboard != 0 || model_ == nullptr) {
        return 0;
    }
    const uint32_t count = model_->GetHeader()->tags;
    // The count is kept as int32_t, so a larger one is treated like a model without tags.
    if (count == 0 || count > static_cast<uint32_t>(INT32_MAX)) {
        return 0;
    }
    std::unique_ptr<Tag[]> tags(new (std::nothrow) Tag[count]);
    if (tags == nullptr) {
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Tag& tag = tags[i];
        tag.index = static_cast<int32_t>(i);
        // Sorting moves the tags, and this number still leads back to the model's record. Records
        // "b", "A", "a" sort to "A", "a", "b" with modelTagIndex 1, 2, 0, while UpdateTags
        // renumbers index to 0, 1, 2.
        tag.modelTagIndex = static_cast<int32_t>(i);
        CopyBoundedName(tag.name, sizeof(tag.name), model_->GetTagRecord(i));
        tag.owner = this;
        tag.category = categories != nullptr ? categories->Find(tag.name) : nullptr;
    }
    // Stable, so that tags of equal names keep the model's order: records refer to tags by index.
    std::stable_sort(tags.get(), tags.get() + count, TagNameLess);
    tags_ = std::move(tags);
    tagCount_ = static_cast<int32_t>(count);
    UpdateTags();
    return tagCount_;
}

// Fields are copied one by one, so a new field needs its own line here. The clone is in no
// manager's list yet; the caller has to add or delete it.
Object3D* Object3D::Clone(ObjectTreeNode* owner, const NamedEntryList* categories) const {
    std::unique_ptr<Object3D> copy(new (std::nothrow) Object3D(device_, owner));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy->name_, name_, sizeof(name_));
    copy->modelEntry_ = modelEntry_;
    copy->model_ = model_;
    // Borrowed at first, with the clone's private flag still 0, so MakePrivateShader copies from
    // the source's shader without deleting it.
    copy->shader_ = shader_;
    // The source's private copy is never shared: the clone makes its own from it.
    if (privateShader_ != 0 && copy->MakePrivateShader() == nullptr) {
        copy->shader_ = nullptr;
        return nullptr;
    }
    copy->world_ = world_;
    copy->id = id;
    copy->billboard = billboard;
    copy->renderLayer = renderLayer;
    copy->absolutePosition = absolutePosition;
    copy->posRel = posRel;
    copy->rotationUsed = rotationUsed;
    copy->rot = rot;
    copy->absoluteScale = absoluteScale;
    copy->scal = scal;
    copy->active = active;
    copy->dynamicShadow = dynamicShadow;
    copy->castsShadow = castsShadow;
    copy->shadowLength = shadowLength;
    copy->billboardWidth = billboardWidth;
    copy->billboardHeight = billboardHeight;
    copy->frameBlend = frameBlend;
    copy->frameA = frameA;
    copy->frameB = frameB;
    copy->pickable = pickable;
    copy->value = value;
    copy->depthTest = depthTest;
    // Runs after the fields are copied, since it recomputes the world matrix from them and creates
    // the clone's own shadow volume and tags.
    copy->BuildTags(categories);
    copy->shadowDirty = 1;
    return copy.release();
}

void Object3D::UpdateWorldMatrix() {
    // Whole turns are dropped and the result is stored back, so angles that keep growing do not
    // lose float precision: 7.0 becomes about 0.717.
    rotationUsed.x = mathf::fmod(rotationUsed.x, kTwoPi);
    rotationUsed.y = mathf::fmod(rotationUsed.y, kTwoPi);
    rotationUsed.z = mathf::fmod(rotationUsed.z, kTwoPi);
    D3DXMATRIX scaling;
    D3DXMATRIX rx;
    D3DXMATRIX rz;
    D3DXMATRIX ry;
    D3DXMATRIX translation;
    D3DXMatrixScaling(&scaling, absoluteScale.x * scal.x, absoluteScale.y * scal.y,
                      absoluteScale.z * scal.z);
    D3DXMatrixRotationX(&rx, rotationUsed.x);
    D3DXMatrixRotationZ(&rz, rotationUsed.z);
    D3DXMatrixRotationY(&ry, rotationUsed.y);
    D3DXMatrixTranslation(&translation, absolutePosition.x, absolutePosition.y, absolutePosition.z);
    // D3DX transforms row vectors, so the leftmost matrix acts first: scale, then turns about X, Z
    // and Y, then the move. Another order would place rotated objects differently.
    D3DXMatrixMultiply(&world_, &scaling, &rx);
    D3DXMatrixMultiply(&world_, &world_, &rz);
    D3DXMatrixMultiply(&world_, &world_, &ry);
    D3DXMatrixMultiply(&world_, &world_, &translation);
    if (dynamicShadow != 0) {
        shadowDirty = 1;
    }
}

void Object3D::UpdateTags() {
    if (model_ == nullptr) {
        return;
    }
    const D3DXVECTOR3 origin(0, 0, 0);
    const D3DXVECTOR3 zAxis(0, 0, 1);
    for (int32_t i = 0; i < tagCount_; ++i) {
        Tag& tag = tags_[i];
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, model_->GetTagMatrix(static_cast<uint32_t>(tag.modelTagIndex), 0),
                           &world_);
        // The coordinate transform includes the translation and gives a point; the normal
        // transform below leaves it out and gives a direction.
        D3DXVec3TransformCoord(&tag.worldPosition, &origin, &m);
        D3DXVec3TransformNormal(&tag.worldDirection, &zAxis, &m);
        tag.index = i;
    }
}

// The index counts in the name-sorted array, not in the model's records.
Tag* Object3D::GetTag(int32_t i) const {
    return i >= 0 && i < tagCount_ ? &tags_[i] : nullptr;
}

void Object3D::SetFrame(int32_t n) {
    frameA = n;
    frameB = n;
    frameBlend = static_cast<float>(n);
}

float Object3D::FindNearestTag(Tag** out, const Tag* reference) const {
    // Starting at the "no match" distance with a strict comparison keeps refused tags from
    // winning. The out pointer is written even without a reference, so it must not be null.
    float best = kNoTagDistance;
    *out = nullptr;
    if (reference == nullptr) {
        return best;
    }
    for (int32_t i = 0; i < tagCount_; ++i) {
        const float d = TagDistance(tags_[i], *reference);
        if (d < best) {
            best = d;
            *out = &tags_[i];
        }
    }
    return best;
}

void Object3D::UnlinkTags() {
    for (int32_t i = 0; i < tagCount_; ++i) {
        Tag& tag = tags_[i];
        if (tag.partner != nullptr) {
            // The far side is cleared first, while this tag still knows its partner.
            tag.partner->partner = nullptr;
            tag.partner = nullptr;
        }
    }
}

// Without a loaded model both vectors keep the caller's values. Only the position is added here,
// not the object's rotation or scale.
void Object3D::GetBoundingBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) const {
    if (model_ == nullptr || model_->IsLoaded() == 0) {
        return;
    }
    D3DXVECTOR3 lo = *minimum;
    D3DXVECTOR3 hi = *maximum;
    model_->GetBoundingBox(&lo, &hi, 0);
    D3DXVec3Add(minimum, &lo, &absolutePosition);
    D3DXVec3Add(maximum, &hi, &absolutePosition);
}

int32_t Object3D::RayHit(const D3DXVECTOR3* origin, const D3DXVECTOR3* direction) const {
    if (billboard != 0 || model_ == nullptr) {
        return 0;
    }
    float distance = 0.0f;
    return model_->Pick(&world_, origin, direction, &distance) != 0 ? 1 : 0;
}

int32_t Object3D::HitTestModel(const ClipPlaneSet* volume) const {
    if (billboard != 0 || model_ == nullptr || volume == nullptr) {
        return 0;
    }
    return model_->IsVisible(&world_, volume) != 0 ? 1 : 0;
}

bool Object3D::Write(char*& text, uint32_t depth, bool allFields) const {
    // Room for the longest line: "3DO " with 79 name characters and the NUL takes 84 of the 88
    // bytes.
    char line[kObjectNameSize + 8];
    std::snprintf(line, sizeof(line), "3DO %s", name_);
    bool ok = ScriptReader::AppendLine(text, line, depth + 1) &&
              ScriptReader::AppendLine(text, "{", depth + 1);
    if (ok && (allFields || !IsZeroVector(posRel))) {
        ok = ScriptReader::AppendVectorLine(text, "%s %s", "POSREL", posRel, depth + 2);
    }
    if (ok && (allFields || !IsZeroVector(rot))) {
        ok = ScriptReader::AppendVectorLine(text, "%s xyz %s", "ROT", rot, depth + 2);
    }
    if (ok && (allFields || !IsUnitVector(scal))) {
        ok = ScriptReader::AppendVectorLine(text, "%s %s", "SCAL", scal, depth + 2);
    }
    // An id of -1 means unset and is left out even when allFields is on.
    if (ok && id != -1) {
        std::snprintf(line, sizeof(line), "%s %d", "ID", id);
        ok = ScriptReader::AppendLine(text, line, depth + 2);
    }
    return ok && ScriptReader::AppendLine(text, "}", depth + 1);
}

// The four pointers are only borrowed; the destructor deletes the objects alone.
Object3DManager::Object3DManager(GfxHandler* models, ShaderLibrary* shaders, Mirn3D* device,
                                 const NamedEntryList* categories)
    : m_pModels(models), m_pShaders(shaders), m_pDevice(device), m_pCategories(categories) {}

Object3DManager::~Object3DManager() {
    DeleteAll();
}

bool Object3DManager::Add(Object3D* object) {
    return object != nullptr && m_objects->AddTail(object) != nullptr;
}

void Object3DManager::Delete(Object3D* object) {
    if (object == nullptr) {
        return;
    }
    // The list is searched by pointer value before the object is touched, so a pointer the manager
    // does not own is never dereferenced.
    const PtrListPos pos = m_objects->Find(object);
    if (pos == nullptr) {
        return;
    }
    m_objects->RemoveAt(pos);
    delete object;
}

void Object3DManager::DeleteAll() {
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        // GetNextAs moves pos on before the object is deleted. Each destructor also unlinks its
        // tags from objects still alive, so the order of deletion does not matter. RemoveAll then
        // drops the stale pointers.
        delete m_objects->GetNextAs<Object3D>(pos);
    }
    m_objects->RemoveAll();
}

bool Object3DManager::Contains(const Object3D* object) const {
    return object != nullptr && m_objects->Find(const_cast<Object3D*>(object)) != nullptr;
}

// The first match in list order wins; searching for -1 finds the first object whose id is unset.
Object3D* Object3DManager::FindById(int32_t id) const {
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = m_objects->GetNextAs<Object3D>(pos);
        if (object->id == id) {
            return object;
        }
    }
    return nullptr;
}

Object3D* Object3DManager::FindByName(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = m_objects->GetNextAs<Object3D>(pos);
        // Exact and case-sensitive, unlike the order of tag names; of equal names the first in the
        // list is found.
        if (std::strcmp(object->GetName(), name) == 0) {
            return object;
        }
    }
    return nullptr;
}

void Object3DManager::ResetIds() {
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        m_objects->GetNextAs<Object3D>(pos)->id = -1;
    }
}

void Object3DManager::UpdateAll() {
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = m_objects->GetNextAs<Object3D>(pos);
        // An inactive object keeps its last matrix and tag positions until it is updated again.
        if (object->active != 0) {
            object->UpdateWorldMatrix();
            object->UpdateTags();
        }
    }
}

void Object3DManager::InvalidateShadows(int32_t flag) {
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        m_objects->GetNextAs<Object3D>(pos)->shadowDirty = flag;
    }
}

void Object3DManager::MoveToFront(Object3D* object) {
    // Only what the manager owns is reordered; the new head goes in first, so a failing
    // insertion leaves the list as it was.
    if (!Contains(object)) {
        return;
    }
    const PtrListPos head = m_objects->AddHead(object);
    if (head == nullptr) {
        return;
    }
    // Searches behind the new head and removes every older entry; the object itself is not
    // deleted. Moving C in A, B, C gives C, A, B, C and then C, A, B. The search restarts at the
    // head because RemoveAt invalidates pos.
    for (PtrListPos pos = m_objects->Find(object, head); pos != nullptr;
         pos = m_objects->Find(object, head)) {
        m_objects->RemoveAt(pos);
    }
}

Object3D* Object3DManager::Pick(const D3DXVECTOR3* origin, const D3DXVECTOR3* direction) const {
    Object3D* best = nullptr;
    float bestZ = 9999.0f;
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = m_objects->GetNextAs<Object3D>(pos);
        if (object->active == 0 || object->billboard != 0 || object->pickable == 0) {
            continue;
        }
        // Hits are ranked by the z of the object's position, not by the distance along the ray,
        // which RayHit discards.
        if (object->RayHit(origin, direction) != 0 && object->absolutePosition.z < bestZ) {
            bestZ = object->absolutePosition.z;
            best = object;
        }
    }
    return best;
}

int32_t Object3DManager::Intersects(const Object3D* a, const Object3D* b, float excludedClass) {
    if (a == nullptr || b == nullptr || a->GetModel() == nullptr || b->GetModel() == nullptr) {
        return 0;
    }
    // Exact float comparison works because the values serve as class numbers. One object in the
    // excluded class is enough: with excludedClass 2, values 2 and 3 give 0 without testing the
    // models.
    if (a->value == excludedClass || b->value == excludedClass || a->value == kNeverOverlaps ||
        b->value == kNeverOverlaps) {
        return 0;
    }
    return a->GetModel()->Overlaps(&a->GetWorldMatrix(), b->GetModel(), &b->GetWorldMatrix()) != 0
               ? 1
               : 0;
}
