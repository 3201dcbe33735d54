#pragma once

// The texts that the table of settings writes for the programs around the
// saver: a command line's usage and help, the X screen saver's settings form,
// the man page's options and the page's parameters.

#include <string>

#include "settings/setting_table.h"

namespace ondelis {

// Whether a row is given on the command lines: it has an option.
inline bool settingHasOption(const SettingRow& row) { return row.option != nullptr; }

// "--scale linear|log", "--captions, --no-captions", "--enlarge N".
std::string settingOptionUsage(const SettingRow& row);
// What it does, its range and its default: "the brightness gain in tenths,
// a whole number from 1 to 2147483647 (10)".
std::string settingOptionHelp(const SettingRow& row);

// The help text's entry: the usage at two blanks, the text from column
// `column` on, wrapped before column 80 (and on a line of its own when the
// usage leaves it no room).
std::string helpEntry(const std::string& usage, const std::string& text, std::size_t column);

// What follows the settings' entries in every list of them.
extern const char* const settingRangesNote;

// The X screen saver's settings form of the hack, whole.
std::string hackSettingsForm();

// The man page from its template: the line ".\" settings-synopsis" becomes the
// settings' part of the synopsis, and ".\" settings-options" their entries in
// the option list.
std::string manPageWithSettings(const std::string& page);

// The page's parameters and controls as JSON: an array of one object a row
// with an address name, in the table's order, each with its key, address,
// kind ("choice", "flag", "whole" or "text"), default, range, words and
// labels (a choice that stores its opposite too has the opposite's label as
// "offLabel"; any other choice, shown as one check box, says what it does in
// "help").
std::string pageSettingsJson();

}  // namespace ondelis
