// The README's table of the terms against the term table itself.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "optics/terms.h"

namespace ondelis {
namespace {

namespace fs = std::filesystem;

// The cells of a Markdown table row, trimmed, or none for another line.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> result;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') return result;
    std::istringstream row(line.substr(1, line.size() - 2));
    for (std::string cell; std::getline(row, cell, '|');) {
        const std::size_t first = cell.find_first_not_of(' ');
        const std::size_t last = cell.find_last_not_of(' ');
        result.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return result;
}

// Wherever the documentation moves among README.md and docs/*.md, one table
// headed "index | term | n | m | name" lists every row in the table's order.
TEST(TermTable, TheDocumentationListsEveryRowAsTheTableHoldsIt) {
    std::vector<fs::path> files = {fs::path(ONDELIS_SOURCE_DIR) / "README.md"};
    const fs::path docs = fs::path(ONDELIS_SOURCE_DIR) / "docs";
    for (const fs::directory_entry& entry : fs::directory_iterator(docs))
        if (entry.path().extension() == ".md") files.push_back(entry.path());

    const std::vector<std::string> heading = {"index", "term", "n", "m", "name"};
    std::vector<std::vector<std::string>> rows;
    int tables = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        bool inTable = false;
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> row = cells(line);
            if (row == heading) {
                ++tables;
                inTable = true;
                std::getline(in, line);  // the alignment row
                continue;
            }
            if (inTable && row.empty()) inTable = false;
            if (inTable) rows.push_back(row);
        }
    }
    ASSERT_EQ(tables, 1);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(aberrationTermCount));
    for (int index = 0; index < aberrationTermCount; ++index) {
        const AberrationTerm& term = aberrationTerms[index];
        const std::vector<std::string> expected = {
            std::to_string(index), "Z" + std::to_string(termZNumber(index)), std::to_string(term.n),
            std::to_string(term.m), std::strstr(term.name, "  ") + 2};
        EXPECT_EQ(rows[static_cast<std::size_t>(index)], expected) << "row " << index;
    }
}

}  // namespace
}  // namespace ondelis
