#pragma once

// A mechanical flip counter of the laboratory (high score, score, time left, bonus, parts left).
// Each digit is a node read from a digit object script below the counter's group, with three
// objects showing frames of the digit model:
//   object 0  upper card: the digit the flap uncovers
//   object 1  lower card
//   object 2  flap: VALUE 1.0 while it turns, 0.0 at rest; its rotation x turns from -0.01 down
//             past -pi; it is drawn (active) only while turning
// The digit's VALN is the value it shows (0 to 9) and its VALF its own flap speed. Frames are
// (digit x direction + 10) mod 10, so that a counting-down script ("_r") holds its frames in the
// reverse order of a counting-up one. The digit nodes belong to the scene; the counter only
// points at them, and the group must hold no other children (digit i is child i, the last child
// the least significant digit).

#include <cstdint>

class ObjectTreeNode;
class SceneWorld;

class DigitCounter {
public:
    // Sets the group's uses-POSREL flag and loads the digit script below the group once per
    // digit: digit i at POSREL x + i x spacing (kept as its glide target, so that it stays),
    // with a flap speed between 7/8 of speed and speed from the engine's generator; then Reset.
    // A script that adds no digit stops the construction there: IsComplete gives false (the
    // scripter has logged why the file did not read).
    DigitCounter(SceneWorld* world, ObjectTreeNode* group, int32_t digitCount, float spacing,
                 float speed, uint8_t countsUp, const char* digitScript);
    // Leaves the digit nodes in the scene.
    ~DigitCounter() = default;
    DigitCounter(const DigitCounter&) = delete;
    DigitCounter& operator=(const DigitCounter&) = delete;

    // Shows or hides the group with its whole subtree (every object of every digit, flaps
    // included, becomes active or inactive); only a shown counter animates.
    void Show(uint8_t on);
    uint8_t IsShown() const { return m_bShown; }
    // Every digit to 0 at once: the cards at frames 0 and 9, the flap at frame 0 and inactive,
    // VALN 0. A flap that is turning keeps its VALUE and rotation and finishes its turn.
    void Reset();
    // One animation step of dt seconds toward showing value (as unsigned; a value with more
    // digits than the counter shows its lowest digits). Every digit flips one step at a time in
    // the counter's direction until it shows its own digit of the value.
    void Update(double dt, uint32_t value);

    // Whether every digit was made (false when the digit script added none); the steps skip
    // the digits that are missing.
    bool IsComplete() const;
    ObjectTreeNode* GetGroup() const { return m_pGroup; }
    int32_t GetDigitCount() const { return m_nDigits; }

private:
    // The frame that shows the digit in this counter's script.
    int32_t Frame(int32_t digit) const;
    // The digit one step on in the counter's direction, wrapped to 0..9.
    int32_t Next(int32_t digit) const;
    void StartFlip(ObjectTreeNode* digit);
    void TurnFlap(ObjectTreeNode* digit, double dt);

    ObjectTreeNode* m_pGroup;
    int32_t m_nDigits;
    float m_fSpeed;
    int32_t m_nDirection;  // +1 counts up, -1 down
    uint8_t m_bShown = 1;
};
