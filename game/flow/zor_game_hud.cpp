// The on-screen display: everything drawn over the laboratory's layered scene after the stencil
// shadows, in a fixed order. This file holds the order itself and its first steps: the start
// screen's lamp light and logo, the element in hand, the cloth flags, the parts-bar counts, the
// message ticker and the particle effects.

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "engine/render/particles.h"
#include "engine/render/shader_library.h"
#include "game/flow/flow_owned.h"
#include "game/flow/game.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/scene/scene_world.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/message_list.h"
#include "platform/d3dx/d3dx_matrix_stack.h"

namespace {

// The parts bar's window: entries whose POS y lies outside it are scrolled away.
constexpr float kBarWindowBottom = -2.5f;
constexpr float kBarWindowTop = 3.0f;
// The two count digits of an entry: tens at x 3.43, units 0.11 further right; the first entry's
// digits 0.25 above the bar group, each next entry 0.9 lower; in front of the bar at z 0.5.
constexpr float kTensX = 3.43f;
constexpr float kDigitStep = 0.11f;
constexpr float kEntryStep = 0.9f;
constexpr float kDigitRaise = 0.25f;
constexpr float kDigitZ = 0.5f;
constexpr int32_t kDigits = 2;

// The ticker's first line and the step between lines, in design units.
constexpr float kTickerX = 0.0f;
constexpr float kTickerY = 16.0f;
constexpr float kTickerStep = 16.0f;

// Additive effects over the parts bar (x beyond 3.15) show only inside its window.
constexpr float kBarLeftX = 3.15f;
constexpr float kEffectWindowBottom = -2.0f;
constexpr float kEffectWindowTop = 3.0f;
constexpr float kParticleScale = 1.0f;

void SetState(IDirect3DDevice8* d3d, D3DRENDERSTATETYPE state, uint32_t value) {
    d3d->SetRenderState(state, value);
}

IDirect3DBaseTexture8* TextureOf(const GfxEntry* entry) {
    const Texture* texture = entry != nullptr ? entry->GetTexture() : nullptr;
    return texture != nullptr ? texture->GetTexture() : nullptr;
}

// An additive effect draws unless it stands over the parts bar outside the bar's window.
bool AdditiveEffectShown(const D3DXVECTOR3& p) {
    return p.x <= kBarLeftX || (p.y >= kEffectWindowBottom && p.y <= kEffectWindowTop);
}

// The states of an effect pass: the depth state (writes or test) off, blending with the two
// factors, no lighting.
void BeginEffectPass(IDirect3DDevice8* d3d, D3DRENDERSTATETYPE depth, uint32_t source,
                     uint32_t destination) {
    SetState(d3d, depth, 0);
    SetState(d3d, D3DRS_ALPHABLENDENABLE, 1);
    SetState(d3d, D3DRS_SRCBLEND, source);
    SetState(d3d, D3DRS_DESTBLEND, destination);
    SetState(d3d, D3DRS_LIGHTING, 0);
}

// One pass over the effect list: the stage-0 texture changes only when an entry's differs from
// the one set last in this pass.
void DrawEffectPass(const EffectList& effects, uint8_t blend, Mirn3D* device) {
    IDirect3DDevice8* d3d = device->GetDevice();
    const Camera* camera = device->GetCamera();
    const GfxEntry* bound = nullptr;
    effects.ForEachDrawn(blend, [&](const EffectEntry& entry, const ParticleEmitter& emitter) {
        if (blend == EffectEntry::kAdditive && !AdditiveEffectShown(emitter.GetPosition())) {
            return;
        }
        if (entry.texture != bound) {
            d3d->SetTexture(0, TextureOf(entry.texture));
            bound = entry.texture;
        }
        emitter.Render(device, kParticleScale, kParticleScale, camera);
    });
}

}  // namespace

void CZORGame::DrawHUD() {
    Game* app = Game::Instance();
    if (app == nullptr || m_pDevice == nullptr || m_pDevice->GetDevice() == nullptr) {
        return;
    }
    IDirect3DDevice8* d3d = m_pDevice->GetDevice();
    const bool lamp = m_pLamp != nullptr && m_pLamp->GetLamp() != nullptr;
    if (m_bStartScreen != 0) {
        if (lamp) {
            m_pLamp->DrawLight();
        }
        DrawStartScreenLogo();
    }
    DrawHeldAndContext();
    if (m_pFlags != nullptr) {
        m_pFlags->Draw(m_pDevice, app->GetMainTime());
    }
    DrawBarCounts();
    ID3DXMatrixStack* stack = m_pDevice->GetMatrixStack();
    if (stack != nullptr) {
        d3d->SetTransform(D3DTS_WORLD, stack->GetTop());
    }
    DrawTicker();
    DrawEffects();
    DrawGoalLines();
    DrawLightningArcs();
    DrawHudTexts();
    DrawRubberBand();
    DrawSymbols();
    DrawHandles();
    SetState(d3d, D3DRS_ZENABLE, 1);
    if (CertificateShown()) {
        DrawCertificate(m_szCertificate);
    }
    if (m_bStartScreen != 0 && lamp) {
        Shader* cable = m_pShaders != nullptr ? m_pShaders->Find("power_cable") : nullptr;
        if (cable != nullptr) {
            if (stack != nullptr) {
                d3d->SetTransform(D3DTS_WORLD, stack->GetTop());
            }
            DrawLampRope(cable);
        }
    }
}

void CZORGame::DrawStartScreenLogo() {
    const ObjectTreeNode* logo =
        m_pMenuGroup != nullptr ? m_pMenuGroup->FindChild("mo_logo", 0) : nullptr;
    Object3D* object = logo != nullptr ? logo->GetO(0) : nullptr;
    if (object != nullptr) {
        object->RenderFull(level_nodes::NowOf(m_pMenuGroup));
    }
}

void CZORGame::DrawHeldAndContext() {
    if (m_pLevel != nullptr && m_pLevel->m_bRunning != 0) {
        return;
    }
    // The look of a fuze being laid judges its path as it ends now: at the cursor.
    if (m_pFuzeDrawn != nullptr && m_pFuzeDrawn->fuse != nullptr && m_pLevel != nullptr) {
        PtrList laid(1);
        if (laid.AddTail(m_pFuzeDrawn) != nullptr) {
            m_pLevel->RefreshFuzePaths(&laid);
        }
    }
    DrawHeldParts();
    if (m_pPendingConnection != nullptr) {
        m_pContextElement = nullptr;
        return;
    }
    const ObjectTreeNode* parent =
        m_pContextElement != nullptr ? m_pContextElement->GetParent() : nullptr;
    const bool placed =
        parent != nullptr &&
        ((m_pLevel != nullptr && parent == m_pLevel->m_pElements) || parent == m_pSelection);
    if (placed && m_pSelectionShader != m_pSelectionInvalidShader) {
        DrawSubtreeWithShader(m_pContextElement, m_pSelectedElementShader);
    }
}

bool CZORGame::BarEntryShown(const ObjectTreeNode* entry) const {
    const bool plankResting =
        m_pLevelBarPlank == nullptr || m_pLevelBarPlank->angularVelocity.y == 0.0f;
    return plankResting && entry->pos.y >= kBarWindowBottom && entry->pos.y <= kBarWindowTop;
}

void CZORGame::DrawBarCounts() {
    const ObjectTreeNode* bar = m_pLevel != nullptr ? m_pLevel->m_pBar : nullptr;
    if (bar == nullptr) {
        return;
    }
    const ObjectTreeNode* number =
        m_pGameGroup != nullptr ? m_pGameGroup->FindChild("mo_number_small", 0) : nullptr;
    Object3D* digit[kDigits] = {number != nullptr ? number->GetO(0) : nullptr,
                                number != nullptr ? number->GetO(1) : nullptr};
    const bool drawn = digit[0] != nullptr && digit[1] != nullptr;
    if (drawn) {
        digit[0]->active = digit[1]->active = 1;
    }
    const double time = m_pHost != nullptr ? m_pHost->GetGameTime() : 0.0;
    int32_t i = 0;
    for (PtrListPos pos = bar->GetChildren()->GetHeadPosition(); pos != nullptr; ++i) {
        ObjectTreeNode* entry = bar->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (!BarEntryShown(entry)) {
            if (entry->visible != 0) {
                entry->SetVisible(0);
            }
            continue;
        }
        if (entry->visible == 0) {
            entry->SetVisible(1);
        }
        if (!drawn) {
            continue;
        }
        // A count below 0 has no digits of its own: it shows as 0.
        int32_t count = entry->count > 0 ? entry->count : 0;
        const float y = bar->pos.y - static_cast<float>(i) * kEntryStep + kDigitRaise;
        for (int32_t k = 0; k < kDigits; ++k) {
            const int32_t d = count % 10;
            const D3DXVECTOR3 at(static_cast<float>(1 - k) * kDigitStep + kTensX, y, kDigitZ);
            for (Object3D* object : digit) {
                object->absolutePosition = at;
                object->UpdateWorldMatrix();
            }
            digit[0]->SetFrame(d);
            digit[1]->SetFrame((d + 9) % 10);
            digit[0]->RenderFull(time);
            digit[1]->RenderFull(time);
            count /= 10;
        }
    }
    if (drawn) {
        digit[0]->active = digit[1]->active = 0;
    }
}

void CZORGame::DrawTicker() {
    // The ticker is a view only when the game flow made it so.
    if (m_pMessages == nullptr ||
        m_pMessages.get_deleter() != &DeleteFlowObject<MessageList, MessageListView>) {
        return;
    }
    Game* app = Game::Instance();
    float scale[4] = {};
    app->GetGuiScale(scale);
    static_cast<const MessageListView*>(m_pMessages.get())
        ->Draw(kTickerX, kTickerY, kTickerStep, scale);
}

void CZORGame::DrawEffects() {
    const EffectList* effects = m_pWorld != nullptr ? m_pWorld->GetEffectList() : nullptr;
    if (effects == nullptr) {
        return;
    }
    IDirect3DDevice8* d3d = m_pDevice->GetDevice();
    BeginEffectPass(d3d, D3DRS_ZWRITEENABLE, D3DBLEND_ONE, D3DBLEND_ONE);
    DrawEffectPass(*effects, EffectEntry::kAdditive, m_pDevice);

    d3d->SetTexture(0, nullptr);
    SetState(d3d, D3DRS_LIGHTING, 1);
    SetState(d3d, D3DRS_ALPHABLENDENABLE, 0);
    SetState(d3d, D3DRS_ZENABLE, 1);
    SetState(d3d, D3DRS_ZWRITEENABLE, 1);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    BeginEffectPass(d3d, D3DRS_ZENABLE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawEffectPass(*effects, EffectEntry::kAlphaBlended, m_pDevice);

    SetState(d3d, D3DRS_ALPHABLENDENABLE, 0);
    SetState(d3d, D3DRS_ZENABLE, 1);
    SetState(d3d, D3DRS_LIGHTING, 1);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // The lines that follow are drawn over everything.
    SetState(d3d, D3DRS_ZENABLE, 0);
}

bool CZORGame::CertificateShown() const {
    const ObjectTree* live = m_pWorld != nullptr ? m_pWorld->GetLiveTree() : nullptr;
    const ObjectTreeNode* sheet = live != nullptr ? live->Find("mo_certificate") : nullptr;
    return sheet != nullptr && sheet->visible != 0;
}
