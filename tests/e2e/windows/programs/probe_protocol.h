#pragma once

// What the probe and its hook library agree on.

namespace probe {

inline constexpr wchar_t readMenuMessage[] = L"KestrelbayProbe.ReadMenu";
inline constexpr unsigned long menuItemsData = 0x4b4d454e; // 'KMEN'
// Control characters no menu title holds, between the fields and after each item.
inline constexpr wchar_t fieldEnd = L'\x1f';
inline constexpr wchar_t recordEnd = L'\x1e';

} // namespace probe
