// One story in every document: the quick-start page and the key page the
// program shows, the README and the manual page say the same things, and what
// the program does. Each fact is looked for in every document that tells it;
// the stories they used to tell must be gone from all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/drawing.h"
#include "files.h"
#include "types.h"

namespace {

// A help page as text, its rows joined by blanks, box lines and all.
std::string page_text(const std::string& help, int page) {
    std::string out;
    for (int row = 0; row < screen_rows; ++row) {
        for (int col = 0; col < screen_cols; ++col) {
            const std::size_t at = (static_cast<std::size_t>(page) * screen_rows * screen_cols +
                                    static_cast<std::size_t>(row * screen_cols + col)) * 2;
            out += at < help.size() ? help[at] : ' ';
        }
        out += ' ';
    }
    return out;
}

// Lower case, every run of white space (and roff's line breaks) one blank.
std::string flat(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

struct Document {
    const char* name;
    std::string text;  // flattened
};

std::vector<Document> documents() {
    const std::string help = read_file(GLYPHMERE_BINARY_DIR "/help.dat");
    return {
        {"the key page", flat(page_text(help, 1))},
        {"the quick-start page", flat(page_text(help, 2))},
        {"README.md", flat(read_file(GLYPHMERE_SOURCE_DIR "/README.md"))},
        {"the manual page", flat(read_file(GLYPHMERE_BINARY_DIR "/glyphmere.1"))},
    };
}

TEST(Documents, AllTellTheSameStory) {
    const std::string last_line = std::to_string(max_top_line + view_rows);  // the lowest the cursor reaches
    ASSERT_EQ(last_line, "248");
    struct Fact {
        const char* what;
        std::vector<std::string> words;  // every one of them, in every document named
        std::vector<const char*> in;
    };
    const std::vector<Fact> facts = {
        {"a save writes every line drawn", {"every line drawn"}, {"the quick-start page", "README.md", "the manual page"}},
        {"down to the text before the cursor", {"text before the cursor"},
         {"the quick-start page", "README.md", "the manual page"}},
        {"Esc cancels a save", {"esc cancels"}, {"the quick-start page"}},
        {"a file named on the command line opens", {"glyphmere file"}, {"the quick-start page", "README.md"}},
        {"a load and a save give the file back", {"give the file back with no line more"},
         {"README.md", "the manual page"}},
        {"the name fields offer the last name", {"last loaded or saved"}, {"README.md", "the manual page"}},
        {"a file named on the command line opens at once", {"opens the editor"}, {"README.md", "the manual page"}},
        {"the cursor reaches lines 1 to 248", {"1-" + last_line}, {"the key page"}},
        {"the cursor reaches lines 1 to 248", {"1 to " + last_line}, {"README.md", "the manual page"}},
        {"the 249th line is saved, not reached", {"249th line, which the cursor never reaches, is saved"},
         {"README.md"}},
        {"the 249th line is saved, not reached", {"line 249 is never reached, but it is saved"}, {"the manual page"}},
        {"the editor starts in set A", {"set a"}, {"the quick-start page", "README.md", "the manual page"}},
        {"the editor starts in set A", {"a when the program starts"}, {"the key page"}},
        {"80x24 is enough", {"24"}, {"README.md", "the manual page"}},
        {"a drag of the mouse is one change, a full block before any glyph", {"drag of the mouse", "a full block"},
         {"README.md", "the manual page"}},
    };
    const std::vector<Document> docs = documents();
    for (const Fact& f : facts)
        for (const Document& d : docs) {
            if (std::find(f.in.begin(), f.in.end(), std::string(d.name)) == f.in.end()) continue;
            ASSERT_FALSE(d.text.empty()) << d.name << " is empty";
            for (const std::string& w : f.words)
                EXPECT_NE(d.text.find(w), std::string::npos) << d.name << " does not say that " << f.what << " (\"" << w
                                                             << "\")";
        }
    // What used to be said and is no longer true.
    const char* gone[] = {"park the cursor", "1 to 249", "1-249", "80 columns by 25", "80 columns and 25 lines",
                          "at least 80x25", "put block characters", "takes no arguments", "takes no file names", "below the cursor",
                          "upper-cased", "become capitals", "esc gives an empty name"};
    for (const Document& d : docs)
        for (const char* g : gone) EXPECT_EQ(d.text.find(g), std::string::npos) << d.name << " still says \"" << g << "\"";
}

// The manual page as man shows it at 80 columns: groff warns of nothing,
// a table wider than the line included.
TEST(Documents, TheManualPageFitsItsLines) {
    const std::string command = "groff -t -man -Tutf8 -ww -z " GLYPHMERE_BINARY_DIR "/glyphmere.1 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string warnings;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) warnings += buf;
    EXPECT_EQ(pclose(p), 0) << "groff (Debian's groff-base) is needed: " << warnings;
    EXPECT_EQ(warnings, "");
}

TEST(Documents, TheManualPageHasItsSections) {
    const std::string man = read_file(GLYPHMERE_BINARY_DIR "/glyphmere.1");
    for (const char* part : {".SH OPTIONS", ".SH ENVIRONMENT", ".B TERM\n", ".B COLORTERM\n", ".B ESCDELAY\n", ".B HOME\n",
                             ".B TMPDIR\n", ".SH SEE ALSO", ".SH COPYRIGHT", "\"Glyphmere " GLYPHMERE_VERSION "\""})
        EXPECT_NE(man.find(part), std::string::npos) << "the manual page lacks " << part;
}

}  // namespace
