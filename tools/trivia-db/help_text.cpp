#include "tools/trivia-db/help_text.h"

#include <sstream>
#include <vector>

#include "tools/trivia-db/formats/word_wrap.h"

namespace {

// Where the description of an option line starts ("  --replace    a row
// whose ..."): after its name and a run of at least two blanks. Else where
// the line's text starts.
size_t description_column(const std::string& line) {
    const size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) return 0;
    const size_t gap = line.find("  ", text);
    if (text == 0 || gap == std::string::npos) return text;
    const size_t description = line.find_first_not_of(' ', gap);
    return description == std::string::npos ? text : description;
}

void append_fitted(const std::string& line, size_t width, std::string& out) {
    const size_t column = description_column(line);
    std::vector<std::string> lines;
    if (line.size() <= width || column + 20 > width ||
        !wrap_words(std::string_view(line).substr(column), width - column, lines).empty()) {
        out += line + "\n";
        return;
    }
    const std::string indent(column, ' ');
    out += line.substr(0, column) + lines[0] + "\n";
    for (size_t i = 1; i < lines.size(); i++) out += indent + lines[i] + "\n";
}

}  // namespace

std::string fitted_help(const std::string& help, size_t width) {
    std::string out;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) append_fitted(line, width, out);
    if (!help.empty() && help.back() != '\n' && !out.empty()) out.pop_back();
    return out;
}
