#pragma once

#include <optional>
#include <string_view>

class Parameter;

// Reads a value typed by a user (a host's automation lane or parameter field, the editor's
// value entry) into the parameter's interface value, in the units the parameter shows:
// "125ms" or "8Hz" for a rate shown as a period, "1.0s" for a time, "-6dB", "50%", "6000Hz",
// a list entry or sync rate by its text ("Osc 1", "1/16", "On"); a bare number counts in the
// unit shown (milliseconds for times and periods). The result is clamped into the range and
// rounded for integer, on/off and list parameters. Empty when the text is no finite value
// of the parameter ("nan", "inf", junk, a unit the parameter does not show): the caller
// then keeps the value it had.
std::optional<float> valueFromDisplayText(const Parameter& parameter, std::string_view text);

// Reads a number typed on a scale of the caller's own (no conversion between units): a finite
// number, bare or followed by `unit` (any case, spaces allowed around it). Empty for anything
// else ("12abc", another unit, junk, "nan"), so the caller keeps the value it had.
std::optional<float> numberInUnit(std::string_view text, std::string_view unit);
