#pragma once

// A flip counter of the laboratory: a row of digit nodes below its counter group, each read from
// the counter's digit script. For now the counter only builds its row; turning the digits toward
// a value joins it with the counters' own work.

#include <cstdint>

class ObjectTreeNode;
class SceneWorld;

// How the digits roll toward a new value.
enum class CounterDirection : int32_t { kUp, kDown };

struct DigitCounterLayout {
    int32_t digits;
    float spacing;  // between two digits, along x from the group
    float speed;
    CounterDirection direction;
    const char* script;  // the digit's object script
};

class DigitCounter {
public:
    // Loads the digit script below the group once per digit; digit i (from the right) at
    // relative x = -i x spacing. A script that reads nothing leaves the counter with fewer
    // digits (the scripter has logged why).
    DigitCounter(SceneWorld* world, ObjectTreeNode* group, const DigitCounterLayout& layout);
    DigitCounter(const DigitCounter&) = delete;
    DigitCounter& operator=(const DigitCounter&) = delete;

    ObjectTreeNode* GetGroup() const { return m_pGroup; }
    const DigitCounterLayout& GetLayout() const { return m_Layout; }
    // The digit nodes made.
    int32_t GetDigitCount() const { return m_nDigits; }

private:
    ObjectTreeNode* m_pGroup;
    DigitCounterLayout m_Layout;
    int32_t m_nDigits = 0;
};
