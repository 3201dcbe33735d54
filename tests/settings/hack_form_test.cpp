// The settings form of the X screen saver's hack offers what the hack
// accepts: its ranges and defaults are the settings' own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "settings/settings.h"

namespace ondelis {
namespace {

using Attributes = std::map<std::string, std::string>;

// The attributes of each element of the given tag, by its id.
std::map<std::string, Attributes> elements(const std::string& form, const std::string& tag) {
    std::map<std::string, Attributes> found;
    const std::string opening = "<" + tag + " ";
    for (std::size_t at = form.find(opening); at != std::string::npos; at = form.find(opening, at + 1)) {
        const std::string text = form.substr(at + opening.size(), form.find('>', at) - at - opening.size());
        Attributes attributes;
        // name="value" pairs, separated by blanks and line breaks.
        for (std::size_t equals = text.find("=\""); equals != std::string::npos;
             equals = text.find("=\"", equals + 1)) {
            const std::size_t nameStart = text.find_last_of(" \n", equals) + 1;
            const std::size_t valueEnd = text.find('"', equals + 2);
            attributes[text.substr(nameStart, equals - nameStart)] =
                text.substr(equals + 2, valueEnd - equals - 2);
            equals = valueEnd;
        }
        found[attributes["id"]] = attributes;
    }
    return found;
}

class HackForm : public testing::Test {
protected:
    void SetUp() override {
        std::ifstream file(ONDELIS_HACK_FORM);
        ASSERT_TRUE(file) << ONDELIS_HACK_FORM;
        std::ostringstream text;
        text << file.rdbuf();
        form = text.str();
        numbers = elements(form, "number");
        booleans = elements(form, "boolean");
    }

    std::string form;
    std::map<std::string, Attributes> numbers;
    std::map<std::string, Attributes> booleans;
};

TEST_F(HackForm, EnlargeFactorSpansEveryAcceptedValue) {
    const Attributes& enlarge = numbers.at("enlarge");
    EXPECT_EQ(enlarge.at("arg"), "--enlarge %");
    EXPECT_EQ(std::stol(enlarge.at("low")), enlargeFactorMinimum);
    EXPECT_EQ(std::stol(enlarge.at("high")), enlargeFactorMaximum);
    EXPECT_EQ(std::stol(enlarge.at("default")), defaultSettings.enlargeFactor);
}

// A slider cannot leave out its lower end, so it starts just above 0; its
// whole span must be accepted, up to the very maximum.
TEST_F(HackForm, TextSettingsSpanTheirRanges) {
    struct {
        const char* id;
        double maximum;
        bool (*accepted)(const char*);
        const char* defaultText;
    } cases[] = {
        {"defocus", defocusMaximum, defocusAccepted, defaultSettings.defocusText},
        {"aberration", aberrationMaximum, aberrationAccepted, defaultSettings.aberrationText},
    };
    for (const auto& c : cases) {
        const Attributes& number = numbers.at(c.id);
        EXPECT_EQ(number.at("arg"), std::string("--") + c.id + " %");
        EXPECT_TRUE(c.accepted(number.at("low").c_str())) << c.id;
        EXPECT_LE(std::atof(number.at("low").c_str()), 0.01) << c.id;
        EXPECT_EQ(std::atof(number.at("high").c_str()), c.maximum) << c.id;
        EXPECT_EQ(number.at("default"), c.defaultText) << c.id;
    }
}

TEST_F(HackForm, ChoicesStartFromTheDefaults) {
    // The form sends only what differs from its defaults.
    ASSERT_EQ(defaultSettings.linear, 0);
    EXPECT_NE(form.find("<option id=\"log\" _label=\"Logarithmic brightness\"/>"), std::string::npos);
    EXPECT_NE(form.find("arg-set=\"--scale linear\""), std::string::npos);
    ASSERT_EQ(defaultSettings.displayIllustration, 1);
    EXPECT_EQ(booleans.at("captions").at("arg-unset"), "--no-captions");
    EXPECT_EQ(booleans.at("showfps").at("arg-set"), "--fps");
    EXPECT_EQ(booleans.at("showfps").at("_label"), "Show frame rate");
}

}  // namespace
}  // namespace ondelis
