// Tests of the Windows host's own code, run under Wine on a private display
// and prefix (see run_under_wine.sh). Each group is a function; a failed
// check prints what it saw and the run ends nonzero.

#include <cstdio>

#include "host_check.h"

int main() {
    using namespace ondelis::host_tests;
    struct Group {
        const char* name;
        void (*run)();
    };
    const Group groups[] = {
        {"window handles", windowHandlesAreLeadingDecimalDigits},
        {"tick difference", tickDifferenceSurvivesTheWrap},
        {"fault guard", faultGuardReturnsTheFaultCode},
        {"GDI rules", gdiSurfaceFollowsTheDeviceRules},
        {"GDI pixel lines", gdiPixelLineSetsWhatSetPixelSets},
        {"GDI Greek text", gdiSurfaceDrawsGreekText},
        {"GDI long text", gdiSurfaceLeavesALongTextWhole},
        {"profile store", profileStoreUsesThePrivateProfile},
        {"settings layers", settingsStoreReadsEachKeyFromTheUserFileFirst},
        {"settings writes", settingsStoreWritesWhereTheNextReaderLooks},
        {"settings names", settingsNamesComeFromTheResources},
        {"dialog checks", dialogChecksTheTypedValuesOnOk},
        {"dialog file", dialogShowsTheFileAndSavesOnlyOnOk},
        {"dialog full-length texts", dialogKeepsTextsOfFullLength},
        {"input rules", inputRulesPostCloseRequests},
        {"mouse travel", mouseTravelIsCountedFromTheStart},
        {"window proc", windowProcFiltersByItsTable},
        {"preview help", previewPassesHelpToItsParent},
        {"password on NT", outsideTheNineXFamilyNothingOfThePasswordRuns},
    };
    for (const Group& group : groups) {
        const int before = failures;
        group.run();
        std::printf("%s %s\n", failures == before ? "ok  " : "FAIL", group.name);
    }
    std::printf("%d failed checks\n", failures);
    return failures == 0 ? 0 : 1;
}
