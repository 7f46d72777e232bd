#pragma once

namespace form {

// Positions and sizes in twips; 15 twips are one logical pixel.
[[nodiscard]] constexpr int px(int twips) { return (twips + (twips >= 0 ? 7 : -7)) / 15; }

} // namespace form
