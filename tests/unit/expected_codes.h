#pragma once
// What the tests expect the mouse to be told for every button function code: one table, kept with
// the function table's other per-code tables in function_table_test.cpp, and read by the tests of
// what config.ini's button keys may hold.
#include <span>

namespace rivelo::test {

// A code no SetButton report carries.
inline constexpr int kNoDeviceCode = -1;

// The device code of each code 0..size - 1 (kNoDeviceCode: none); codes outside have none.
std::span<const int> expectedDeviceCodes();

} // namespace rivelo::test
