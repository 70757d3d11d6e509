#pragma once
// The keys as the user reads about them: one table that --help, the README
// and the man page print (tools/make_docs.cpp). A test holds every row
// against the web page's key map, and the window's map is held against the
// web page's.

#include <span>
#include <string_view>

namespace host {

struct KeyGuideRow {
    std::string_view pc98;  // the PC-9801 keys, as their legends read
    std::string_view host;  // the keys that give them, plain ASCII
};

// What keys do, one sentence.
std::string_view keySummary();

// The rows, in the order the documents show them.
std::span<const KeyGuideRow> keyGuide();

}  // namespace host
