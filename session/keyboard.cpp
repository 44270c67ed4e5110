// The matrix as a table, one line a half-row, with the address line that selects it.
#include "keyboard.h"

const key keyboard[keycount] = {
    {"caps", 0, 0},  {"z", 0, 1},   {"x", 0, 2}, {"c", 0, 3}, {"v", 0, 4}, // A8
    {"a", 1, 0},     {"s", 1, 1},   {"d", 1, 2}, {"f", 1, 3}, {"g", 1, 4}, // A9
    {"q", 2, 0},     {"w", 2, 1},   {"e", 2, 2}, {"r", 2, 3}, {"t", 2, 4}, // A10
    {"1", 3, 0},     {"2", 3, 1},   {"3", 3, 2}, {"4", 3, 3}, {"5", 3, 4}, // A11
    {"0", 4, 0},     {"9", 4, 1},   {"8", 4, 2}, {"7", 4, 3}, {"6", 4, 4}, // A12
    {"p", 5, 0},     {"o", 5, 1},   {"i", 5, 2}, {"u", 5, 3}, {"y", 5, 4}, // A13
    {"enter", 6, 0}, {"l", 6, 1},   {"k", 6, 2}, {"j", 6, 3}, {"h", 6, 4}, // A14
    {"space", 7, 0}, {"sym", 7, 1}, {"m", 7, 2}, {"n", 7, 3}, {"b", 7, 4}, // A15
};

const key *findkey(std::string_view name)
{
    for (const key &k : keyboard)
        if (name == k.name)
            return &k;
    return nullptr;
}

void press(spectrum &zx, const key &k)
{
    zx.keys[k.row] = static_cast<unsigned char>(zx.keys[k.row] | 1u << k.bit);
}
