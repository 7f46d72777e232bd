#pragma once

// The shape of CP932's double-byte characters: which bytes lead and trail, and where a pair
// sits in the table of them that cp932gen writes when the program is built.

namespace data::cp932 {

inline constexpr int kLeads = 60;
inline constexpr int kTrails = 188;

[[nodiscard]] constexpr bool isCp932Lead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
[[nodiscard]] constexpr bool isCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
[[nodiscard]] constexpr int leadIndex(unsigned char b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + 31; }
[[nodiscard]] constexpr int trailIndex(unsigned char b) { return b < 0x7F ? b - 0x40 : b - 0x41; }

} // namespace data::cp932
