// Writes the forms that the table of settings makes, for the build:
//   ondelis-setting-forms form OUT.xml
//   ondelis-setting-forms man TEMPLATE OUT

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/common/term_list.h"
#include "settings/setting_forms.h"

namespace {

bool writeFile(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (file) return true;
    std::fprintf(stderr, "ondelis-setting-forms: cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "form") == 0)
        return writeFile(argv[2], ondelis::hackSettingsForm()) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "man") == 0) {
        std::ifstream file(argv[2], std::ios::binary);
        std::ostringstream page;
        page << file.rdbuf();
        if (!file) {
            std::fprintf(stderr, "ondelis-setting-forms: cannot read %s\n", argv[2]);
            return 1;
        }
        // The term table's rows stand at their own marker, as the help lists
        // them.
        std::string text = ondelis::manPageWithSettings(page.str());
        const std::string marker = ".\\\" terms\n";
        const std::size_t at = text.find(marker);
        if (at == std::string::npos) {
            std::fprintf(stderr, "ondelis-setting-forms: no terms marker in %s\n", argv[2]);
            return 1;
        }
        text.replace(at, marker.size(), ondelis::termTableText(""));
        return writeFile(argv[3], text) ? 0 : 1;
    }
    std::fputs("usage: ondelis-setting-forms form OUT.xml | man TEMPLATE OUT\n", stderr);
    return 2;
}
