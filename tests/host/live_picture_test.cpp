// The picture kept up to date row by row matches one composed afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/picture/live_picture.h"
#include "host/picture/palette_index.h"
#include "host/picture/picture.h"
#include "machine/machine.h"

namespace {

// Serves as the reference for both checks below: the buffer is new on each call and filled from
// the machine's present state, so nothing left from an earlier update can hide in it.
std::vector<std::uint32_t> composedAfresh(const machine::Machine& m) {
    std::vector<std::uint32_t> argb(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    host::composePicture(m, argb);
    return argb;
}

// The form of std::equal with both ends compares the lengths too, so a live picture of the wrong
// size counts as different instead of being read past its end.
bool sameAsAfresh(const host::LivePicture& live, const machine::Machine& m) {
    const std::vector<std::uint32_t> expected = composedAfresh(m);
    return std::equal(expected.begin(), expected.end(), live.argb().begin(), live.argb().end());
}

// Indexes are what searching pictureColours() for each composed colour
// finds, a colour there twice by its first place.
bool sameAsIndexedAfresh(const host::LiveIndexPicture& live, const machine::Machine& m) {
    const std::vector<std::uint32_t> argb = composedAfresh(m);
    // A copy of its own, because indexColours may add to the palette it is given. With LastIndex
    // it adds nothing, and a colour that is not found takes the last index.
    std::vector<std::uint32_t> palette = host::pictureColours(m);
    std::vector<std::uint8_t> expected(argb.size());
    host::indexColours(argb, palette, host::NewColour::LastIndex, expected);
    return std::equal(expected.begin(), expected.end(), live.pixels().begin(), live.pixels().end());
}

}  // namespace

TEST(LivePicture, FollowsEveryKindOfChange) {
    machine::Machine m;
    m.textScreen.setGraphicsDisplayed(true);
    m.graphics.setSixteenColourMode(true);
    m.textScreen.setCursorVisible(false);
    host::LivePicture live;
    host::LiveIndexPicture indexed;
    // The first update happens before any step, so each later one starts from a picture already
    // held and has to notice the change by itself.
    live.update(m);
    indexed.update(m);
    ASSERT_TRUE(sameAsAfresh(live, m));
    ASSERT_TRUE(sameAsIndexedAfresh(indexed, m));
    struct Step {
        const char* name;
        std::function<void(machine::Machine&)> change;
    };
    // The steps build on each other, so their order matters: the palette step recolours the circle
    // drawn in colour 7, and the later steps work on what the earlier ones left.
    const Step steps[] = {
        {"a dot", [](machine::Machine& mm) { mm.graphics.setPoint(10, 10, 4); }},
        {"the last row", [](machine::Machine& mm) { mm.graphics.box(0, 399, 639, 399, 2, true); }},
        {"a circle", [](machine::Machine& mm) { mm.graphics.circle(320, 200, 50, 7); }},
        {"text",
         [](machine::Machine& mm) {
             for (const char c : std::string("HELLO")) mm.textScreen.putByte(static_cast<std::uint8_t>(c));
         }},
        // Graphics under the text: the text stays over them.
        {"a box under the text", [](machine::Machine& mm) { mm.graphics.box(0, 0, 100, 15, 5, true); }},
        {"the palette",
         [](machine::Machine& mm) {
             // No dot is written here, yet the pixels of colour 7 look different afterwards.
             // Watching the graphics memory alone would miss this.
             mm.graphics.setPalette(7, {0, 15, 0});
         }},
        // Colours there twice: a graphics colour as another, as the text's
        // white and as black.
        {"colours twice",
         [](machine::Machine& mm) {
             // The same green that colour 7 got in the step before, so two palette places now hold
             // one colour and the index has to be that of the first.
             mm.graphics.setPalette(4, {0, 15, 0});
             mm.graphics.setPalette(2, {15, 15, 15});
             mm.graphics.setPalette(5, {0, 0, 0});
         }},
        {"the other page", [](machine::Machine& mm) { mm.graphics.setPages(0, 1); }},
        {"a dot on the other page", [](machine::Machine& mm) { mm.graphics.setPoint(5, 300, 3); }},
        {"graphics off", [](machine::Machine& mm) { mm.textScreen.setGraphicsDisplayed(false); }},
        {"the cursor", [](machine::Machine& mm) { mm.textScreen.setCursorVisible(true); }},
    };
    for (const Step& step : steps) {
        step.change(m);
        live.update(m);
        indexed.update(m);
        EXPECT_TRUE(sameAsAfresh(live, m)) << step.name;
        EXPECT_TRUE(sameAsIndexedAfresh(indexed, m)) << step.name;
    }
}

TEST(LivePicture, ComposesAgainOnlyTheRowsThatChanged) {
    machine::Machine m;
    m.textScreen.setGraphicsDisplayed(true);
    host::LivePicture live;
    live.update(m);
    // With no earlier picture to keep, the first update has to flag all rows as composed.
    EXPECT_EQ(std::count(live.rowsComposed().begin(), live.rowsComposed().end(), 1), host::PICTURE_HEIGHT);
    // Two neighbouring rows, with dots far apart in x, so that both flags must be set for their
    // own row.
    m.graphics.setPoint(10, 123, 2);
    m.graphics.setPoint(600, 124, 2);
    live.update(m);
    std::vector<std::uint8_t> expected(host::PICTURE_HEIGHT, 0);
    expected[123] = expected[124] = 1;
    // The flags are compared as a whole: a changed row left out fails, and so does an unchanged
    // row composed needlessly.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), live.rowsComposed().begin(), live.rowsComposed().end()));
    // Rows that were skipped must still hold the right pixels from the first update.
    EXPECT_TRUE(sameAsAfresh(live, m));
}
