#pragma once

// The checks of the Windows host's tests, which run under Wine without a test
// framework: a failed check prints what it saw and counts, and the run ends
// nonzero (see host_tests.cpp).

#include <cstdio>
#include <string>

namespace ondelis {
namespace host_tests {

inline int failures = 0;

inline void expect(bool ok, const char* what, long long actual, long long expected, int line) {
    if (ok) return;
    ++failures;
    std::printf("  line %d: %s: got %lld, want %lld\n", line, what, actual, expected);
}

inline void expectText(const std::string& actual, const std::string& expected, const char* what, int line) {
    if (actual == expected) return;
    ++failures;
    std::printf("  line %d: %s: got \"%s\", want \"%s\"\n", line, what, actual.c_str(), expected.c_str());
}

// Each side is evaluated once: some checks have side effects.
template <typename Actual, typename Expected>
void expectEq(const Actual& actual, const Expected& expected, const char* what, int line) {
    expect((long long)actual == (long long)expected, what, (long long)actual, (long long)expected, line);
}

// The groups, one function each, by the file that holds them.

// entry_test.cpp
void windowHandlesAreLeadingDecimalDigits();
void tickDifferenceSurvivesTheWrap();
void faultGuardReturnsTheFaultCode();
// gdi_surface_test.cpp
void gdiSurfaceFollowsTheDeviceRules();
void gdiPixelLineSetsWhatSetPixelSets();
void gdiSurfaceDrawsGreekText();
void gdiSurfaceLeavesALongTextWhole();
// settings_store_test.cpp
void profileStoreUsesThePrivateProfile();
void settingsStoreReadsEachKeyFromTheUserFileFirst();
void settingsStoreWritesWhereTheNextReaderLooks();
void settingsNamesComeFromTheResources();
// config_dialog_test.cpp
void dialogChecksTheTypedValuesOnOk();
void dialogShowsTheFileAndSavesOnlyOnOk();
void dialogKeepsTextsOfFullLength();
// input_rules_test.cpp
void inputRulesPostCloseRequests();
void mouseTravelIsCountedFromTheStart();
void windowProcFiltersByItsTable();
void previewPassesHelpToItsParent();
void outsideTheNineXFamilyNothingOfThePasswordRuns();

}  // namespace host_tests
}  // namespace ondelis

#define EXPECT_EQ(actual, expected) ::ondelis::host_tests::expectEq((actual), (expected), #actual, __LINE__)
#define EXPECT_TEXT(actual, expected) \
    ::ondelis::host_tests::expectText((actual), (expected), #actual, __LINE__)
