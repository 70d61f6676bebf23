#pragma once

// The GUI size s enlarges every base length v to v + v·s. It is computed in single precision
// and truncated toward zero, so that widgets and the editor's layout land on the same pixels.
namespace GuiScale
{
inline int scaled (int base, float guiSize)
{
    return (int) ((float) base * guiSize + (float) base);
}
}   // namespace GuiScale
