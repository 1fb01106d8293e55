#pragma once

// The swinging lamp of the start screen. For now a holder made by the start-up; its swing, light
// and rope join it with the start screen's own work.

class SceneWorld;

class StartScreenLamp {
public:
    explicit StartScreenLamp(SceneWorld* world) : m_pWorld(world) {}
    StartScreenLamp(const StartScreenLamp&) = delete;
    StartScreenLamp& operator=(const StartScreenLamp&) = delete;

    SceneWorld* GetWorld() const { return m_pWorld; }

private:
    SceneWorld* m_pWorld;
};
