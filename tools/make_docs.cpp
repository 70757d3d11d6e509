// Writes the parts of the README and the man page that repeat what the
// program's own tables say: the options (host/cli/options.cpp), the exit
// statuses (host/cli/exit_status.cpp) and the keys (host/keys/key_guide.cpp).
// Each part stands between a BEGIN and an END marker line; everything else
// in the files is written by hand.
//
//   make_docs README.md doc/crawlers.1           rewrite the parts
//   make_docs --check README.md doc/crawlers.1   exit 1 where a file differs
//
// `make docs` runs the first; the ctest check runs the second, so a table
// edited without its documents fails the tests.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/exit_status.h"
#include "host/cli/options.h"
#include "host/io/output_file.h"
#include "host/keys/key_guide.h"

namespace {

constexpr std::size_t MAN_WIDTH = 78;
constexpr std::size_t README_WIDTH = 76;

// An option named in a text: "--record-fps" after a blank or "(".
bool isOptionStart(std::string_view text, std::size_t at) {
    return text.compare(at, 2, "--") == 0 && at + 2 < text.size() &&
           std::islower(static_cast<unsigned char>(text[at + 2])) &&
           (at == 0 || text[at - 1] == ' ' || text[at - 1] == '(');
}

// Where it ends: after the name, or after "=VALUE" too when `withValue`.
std::size_t optionEnd(std::string_view text, std::size_t at, bool withValue) {
    std::size_t end = at + 2;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                 std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '-'))
        ++end;
    if (withValue && end < text.size() && text[end] == '=') {
        std::size_t value = end + 1;
        while (value < text.size() && text[value] != ' ' && text[value] != ';' && text[value] != ')') ++value;
        while (value > end + 1 && (text[value - 1] == ',' || text[value - 1] == '.')) --value;
        end = value;
    }
    return end;
}

// A table's text as a sentence: capital first, full stop last.
std::string sentence(std::string_view help) {
    std::string text(help);
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

void fill(std::string_view text, std::vector<std::string>& lines, std::size_t width, bool roff);

// --- The README (Markdown) ---

// Options in the text as code, and '|' escaped for the table.
std::string markdownCell(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (isOptionStart(text, i)) {
            const std::size_t end = optionEnd(text, i, true);
            out += '`';
            out += text.substr(i, end - i);
            out += '`';
            i = end;
            continue;
        }
        out += text[i++];
    }
    std::string escaped;
    for (const char c : out) {
        if (c == '|') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string spelled(const host::OptionInfo& option) {
    std::string text = "--";
    text += option.name;
    if (!option.valueName.empty()) {
        text += '=';
        text += option.valueName;
    }
    return text;
}

// A table row of two cells already written as Markdown.
std::string markdownRow(const std::string& left, const std::string& right) {
    std::string row = "| ";
    row += left;
    row += " | ";
    row += right;
    row += " |";
    return row;
}

std::vector<std::string> readmeOptions() {
    std::vector<std::string> lines = {"| option | meaning |", "|---|---|"};
    for (const host::OptionInfo& option : host::optionTable()) {
        if (option.alias) continue;
        std::string names;
        if (option.shortName != 0) names = std::string{'`', '-', option.shortName, '`', ',', ' '};
        names += markdownCell(spelled(option));
        lines.push_back(markdownRow(names, markdownCell(option.help)));
    }
    return lines;
}

std::vector<std::string> readmeKeys() {
    std::vector<std::string> lines;
    fill(sentence(host::keySummary()), lines, README_WIDTH, false);
    lines.insert(lines.end(), {"", "| PC-9801 key | on your keyboard |", "|---|---|"});
    for (const host::KeyGuideRow& row : host::keyGuide()) {
        lines.push_back(markdownRow(markdownCell(row.pc98), markdownCell(row.host)));
    }
    return lines;
}

std::vector<std::string> readmeExitStatus() {
    std::vector<std::string> lines = {"| exit status | when |", "|---|---|"};
    for (const host::ExitStatusInfo& status : host::exitStatuses()) {
        lines.push_back(markdownRow(markdownCell(status.status), markdownCell(status.meaning)));
    }
    return lines;
}

// --- The man page (roff) ---

// Hyphens of option names as minus signs, backslashes as themselves.
std::string roffText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (isOptionStart(text, i)) {
            const std::size_t end = optionEnd(text, i, false);
            for (const char c : text.substr(i, end - i)) out += c == '-' ? "\\-" : std::string(1, c);
            i = end;
            continue;
        }
        if (text[i] == '\\') out += "\\e";
        else out += text[i];
        ++i;
    }
    return out;
}

// A paragraph filled to `width`; for roff, a line that would begin with a
// control character begins with \& instead.
void fill(std::string_view text, std::vector<std::string>& lines, std::size_t width, bool roff) {
    std::string line;
    auto finish = [&] {
        if (line.empty()) return;
        if (roff && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
        lines.push_back(line);
        line.clear();
    };
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (!line.empty() && line.size() + 1 + word.size() > width) finish();
        if (!line.empty()) line += ' ';
        line += word;
    }
    finish();
}

// --name=VALUE as the man page sets it: the name bold, each value italic.
std::string manHeadWords(const host::OptionInfo& option) {
    std::string name = "\\-\\-";
    for (const char c : option.name) name += c == '-' ? "\\-" : std::string(1, c);
    if (option.valueName.empty()) return name;
    std::string value;
    std::string_view rest = option.valueName;
    while (true) {
        const std::size_t bar = rest.find('|');
        value += "\\fI" + std::string(rest.substr(0, bar)) + "\\fR";
        if (bar == std::string_view::npos) break;
        value += '|';
        rest = rest.substr(bar + 1);
    }
    return name + "= " + value;
}

std::vector<std::string> manOptions() {
    const std::vector<host::OptionInfo> table = host::optionTable();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const host::OptionInfo& option = table[i];
        if (option.alias) continue;
        lines.push_back(".TP");
        // .B for a flag, .BI for one value, .BR for alternatives (set by hand).
        const bool hasAlias = i + 1 < table.size() && table[i + 1].alias;
        std::string head;
        if (option.valueName.empty() && option.shortName != 0) {
            head = ".BR \\-";
            head += option.shortName;
            head += " \", \" ";
            head += manHeadWords(option);
        } else if (option.valueName.empty()) {
            head = ".B ";
            head += manHeadWords(option);
        } else if (option.valueName.find('|') == std::string_view::npos && !hasAlias) {
            head = ".BI ";
            head += manHeadWords(option).substr(0, manHeadWords(option).find(' '));
            head += ' ';
            head += option.valueName;
        } else {
            head = ".BR ";
            head += manHeadWords(option);
            if (hasAlias) {
                head += " \", \" ";
                head += manHeadWords(table[i + 1]);
            }
        }
        lines.push_back(head);
        std::string text = sentence(option.help);
        if (!option.details.empty()) {
            text += ' ';
            text += option.details;
        }
        fill(roffText(text), lines, MAN_WIDTH, true);
    }
    return lines;
}

// A tagged paragraph: the tag bold, the text as a sentence.
void manItem(std::string_view tag, std::string_view text, std::vector<std::string>& lines) {
    lines.push_back(".TP");
    std::string head = ".B ";
    head += roffText(tag);
    lines.push_back(head);
    fill(roffText(sentence(text)), lines, MAN_WIDTH, true);
}

std::vector<std::string> manKeys() {
    std::vector<std::string> lines;
    fill(roffText(sentence(host::keySummary())), lines, MAN_WIDTH, true);
    for (const host::KeyGuideRow& row : host::keyGuide()) manItem(row.pc98, row.host, lines);
    return lines;
}

std::vector<std::string> manExitStatus() {
    std::vector<std::string> lines;
    for (const host::ExitStatusInfo& status : host::exitStatuses()) manItem(status.status, status.meaning, lines);
    return lines;
}

// --- The files ---

struct Part {
    std::string name;  // as the markers spell it
    std::function<std::vector<std::string>()> lines;
};

struct Document {
    std::string path;
    std::string comment;  // what a marker line begins with
    std::vector<Part> parts;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The document with each part replaced by what the tables give; the
// error names a part whose markers are missing.
std::string regenerate(const Document& document, const std::string& text, std::string& error) {
    std::vector<std::string> lines = splitLines(text);
    for (const Part& part : document.parts) {
        const std::string begin = document.comment + " BEGIN " + part.name;
        const std::string end = document.comment + " END " + part.name;
        std::size_t first = lines.size(), last = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(begin, 0) == 0 && first == lines.size()) first = i;
            else if (lines[i].rfind(end, 0) == 0 && first != lines.size()) {
                last = i;
                break;
            }
        }
        if (last == lines.size()) {
            error = document.path + ": no lines '" + begin + " ...' and '" + end + "' around the " + part.name;
            return text;
        }
        std::vector<std::string> made = part.lines();
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                    lines.begin() + static_cast<std::ptrdiff_t>(last));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1, made.begin(), made.end());
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// The first line where the two differ, both ways round, for the message.
std::string firstDifference(const std::string& expected, const std::string& found) {
    const std::vector<std::string> want = splitLines(expected), have = splitLines(found);
    std::size_t i = 0;
    while (i < want.size() && i < have.size() && want[i] == have[i]) ++i;
    std::string message = "line " + std::to_string(i + 1) + ":\n";
    message += "  generated: " + (i < want.size() ? want[i] : std::string("(end of file)")) + "\n";
    message += "  in file:   " + (i < have.size() ? have[i] : std::string("(end of file)")) + "\n";
    return message;
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args[0] == "--check";
    if (check) args.erase(args.begin());
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_docs [--check] README.md MAN_PAGE\n");
        return 2;
    }
    const Document documents[] = {
        {args[0], "<!--", {{"options", readmeOptions}, {"exit-status", readmeExitStatus}, {"keys", readmeKeys}}},
        {args[1], ".\\\"", {{"options", manOptions}, {"keys", manKeys}, {"exit-status", manExitStatus}}},
    };
    int status = 0;
    for (const Document& document : documents) {
        std::string text;
        if (!readFile(document.path, text)) {
            std::fprintf(stderr, "make_docs: cannot read %s\n", document.path.c_str());
            return 1;
        }
        std::string error;
        const std::string made = regenerate(document, text, error);
        if (!error.empty()) {
            std::fprintf(stderr, "make_docs: %s\n", error.c_str());
            return 1;
        }
        if (made == text) continue;
        if (check) {
            std::fprintf(stderr, "make_docs: %s is not what the program's tables give, %s", document.path.c_str(),
                         firstDifference(made, text).c_str());
            status = 1;
            continue;
        }
        host::OutputFile out;
        std::string openError;
        if (!out.open(document.path, openError) || !out.write(made.data(), made.size()) || !out.commit(openError)) {
            std::fprintf(stderr, "make_docs: cannot write %s: %s\n", document.path.c_str(), openError.c_str());
            return 1;
        }
        std::printf("make_docs: wrote %s\n", document.path.c_str());
    }
    if (status != 0) std::fprintf(stderr, "make_docs: `make docs` writes them again from the tables\n");
    return status;
}
