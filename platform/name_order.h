// The one order in which the folder service lists names.
//
// By name ignoring letter case, with runs of ASCII digits compared as numbers ("IMG_2.jpg"
// before "IMG_10.jpg"), and ties broken by the raw bytes, so that distinct names never
// compare equal and the same folder always gives the same list. Case is folded per
// character: ASCII directly, other valid UTF-8 characters by Unicode simple case folding;
// bytes that are not valid UTF-8 compare by their value, after every character. A number
// sorts after the characters below "0" and before those above "9". Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace picresize {

// Negative, zero or positive as `a` comes before, equals or comes after `b`. Zero only for
// byte-equal names.
int CompareNames(std::string_view a, std::string_view b);

inline bool NameLess(std::string_view a, std::string_view b) { return CompareNames(a, b) < 0; }

void SortNames(std::vector<std::string>& names);

}  // namespace picresize
