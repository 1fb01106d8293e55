#pragma once

// The lamp that swings over the start screen. It is read from its scene script below the menu
// group, gets a light physics body, is pushed gently at the turning points of a slow sine so that
// it never comes to rest, follows its body every frame and draws its light (object 2, inactive
// except while DrawLight draws it). The controller owns one lamp from its start-up to its
// destruction; the lamp node exists only while the start screen is shown, and its rope is the
// controller's.

class CZORGame;
class ObjectTreeNode;
struct D3DXVECTOR3;

class StartScreenLamp {
public:
    explicit StartScreenLamp(CZORGame* game) : m_pGame(game) {}
    ~StartScreenLamp() = default;
    StartScreenLamp(const StartScreenLamp&) = delete;
    StartScreenLamp& operator=(const StartScreenLamp&) = delete;

    // Reads "scripts/elements/Lamp.msc" below the group, places "mo_startscreen_lamp" at the
    // absolute position, settles the live tree and gives the lamp its bodies (density 0.1,
    // angular drag 0.01). The lamp node; null, with one log line, when the script holds no lamp
    // node (the start screen goes on without it). The third argument is not used.
    ObjectTreeNode* Create(ObjectTreeNode* group, const D3DXVECTOR3& position, int unused);
    // Removes the lamp node with its subtree and clears the controller's physics world (bodies
    // and force fields); nothing without a lamp.
    void Remove();
    // One fixed-step push at the game time (seconds): s = sin(time / 3); while |s| > 0.99 the
    // planar force (s / 100, 0, 0) on the lamp's body. Nothing without a lamp or a body.
    void Swing(double gameTime);
    // POS x, y and ROT z of the lamp node from its body (POS z stays).
    void SyncFromPhysics();
    // The lamp node, or null while there is no lamp.
    ObjectTreeNode* GetLamp() const { return m_pLampNode; }
    // Draws the light (object 2) once with the lamp node's clock, then makes it inactive again.
    void DrawLight();

private:
    CZORGame* m_pGame;
    ObjectTreeNode* m_pGroup = nullptr;     // the group the lamp was read below ("mo_menu")
    ObjectTreeNode* m_pLampNode = nullptr;  // "mo_startscreen_lamp"
};
