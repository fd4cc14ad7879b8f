#pragma once

#include <string>

// Versions as three numbers separated by single characters ("1.4.0").
namespace VersionHelper
{
// Reads up to three integers into numbers[0..2]; a number the text does not hold stays 0.
void parse(int* numbers, const std::string& text);
// True when a is an older version than b; equal versions give false.
bool lessThanVersion(const std::string& a, const std::string& b);
} // namespace VersionHelper
