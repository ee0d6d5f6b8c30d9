// Where the lists, the "File:" line and the buttons of the six browse windows stand, and the
// columns and texts of their lists.
#include "browse/gui/browse_layout.h"

#include "store/globals.h"

namespace schemix::browse {

namespace {

// The list of files that Files and Fields and Files and Keys declare alike.
constexpr const char *kFilesByNameFormat = "1L@p p@14L|M~Pre~C@s3@120L~File Name~C@s30@";
// The key-field list of Keys and of Files and Keys keeps to the lower half of a larger window.
constexpr Follow kKeyFieldsFollow = {0, 0.5, 0, 0.5};
// Right edge 276 + 40 = 316 and bottom 172 + 12 = 184. The place holds at the declared size, and a
// larger window shifts the button by the full extra width and height.
constexpr UnitRect kClose = {276, 172, 40, 12};

}  // namespace

// A procedure of FILESBROWSE gives "FILESBROWSE$BROWSEWINDOW". The window takes this as its Qt
// object name, and openFilesBrowseOn() recognises an open Files browse by it, so the suffix must
// stay in step with kFilesBrowse.
std::string BrowseLayout::objectName() const { return std::string(definition.procedure) + "$BROWSEWINDOW"; }

BrowseLayout filesBrowseWindow()
{
    BrowseLayout window{filesBrowse(), "Files", "FILES07", 319, 187, {}, {}, {}};
    // Entries pair by position with the lists of the definition. BrowseWindow::buildLists() throws
    // a logic_error when the two counts differ or when a format string cannot be parsed.
    window.lists = {{{3, 4, 313, 164},
                     Follow::grow(),
                     "66L|M~File Name~CS(40)@s30@?15L|M~Pre~C@s3@22L|M~Driver~C@s10@22C|M~Create~@s1@"
                     "22C|M~Thread~@s1@15C|M~Bind~@s1@27C|M~Reclaim~@s1@17C|M~OEM~@s1@256L|~Full Path~C@s64@",
                     "Files",
                     "Files"}};
    // The first four buttons are created hidden, so it does not matter that they share one place
    // inside the list's area. Close is the one that shows.
    window.buttons = {{205, 131, 40, 12}, {205, 131, 40, 12}, {205, 131, 40, 12}, {205, 131, 40, 12}, kClose};
    return window;
}

BrowseLayout fieldsBrowseWindow()
{
    BrowseLayout window{fieldsBrowse(), "Fields", "TELELINE", 320, 186, {}, {}, {}};
    window.lists = {{{4, 4, 312, 164},
                     Follow::grow(),
                     "14L|M~Pre~C@s3@73L|M~Field Name~CS(32)@s40@36L|M~Type~C@s20@35L|M~Screen~C@s20@"
                     "82L|M~Message~CS(20)@s40@160L|~Help~C@s40@",
                     "Fields"}};
    // The value is 30 characters of four units each, so it spans 120 units from 20 to 140. Its top
    // lies 3 units above the prompt's, which makes it 6 units taller than the prompt and centres
    // both texts. The lambda runs at each redraw and so shows the file that is in the shared FIL
    // record at that moment.
    window.line = BoundLine{"File:", 4, 176, 20, 173, 30, [] { return FIL.NAME.str(); }, Follow::bottom()};
    window.buttons = {{184, 8, 40, 12}, {184, 8, 40, 12}, {184, 8, 40, 12}, {184, 8, 40, 12}, kClose};
    return window;
}

BrowseLayout relationshipsWindow()
{
    BrowseLayout window{relationshipsBrowse(), "Parent-Child Files", "MISC28", 322, 188, {}, {}, {}};
    window.lists = {{{4, 4, 312, 164},
                     Follow::grow(),
                     "62L|M~Parent File~CS(20)@s40@?61L|M~Child File~CS(20)@s40@14C|M~Upd~@s1@14C|M~Del~@s1@"
                     "80L|M~Parent Key~CS(20)@s20@160L|~Child Key~C@s40@",
                     "Parent-Child Relationships"}};
    window.buttons = {{12, 176, 40, 12}, {8, 172, 40, 12}, {8, 168, 40, 12}, {8, 172, 40, 12}, kClose};
    return window;
}

BrowseLayout filesAndFieldsWindow()
{
    BrowseLayout window{filesAndFields(), "Files and Fields", "FILES09", 321, 187, {}, {}, {}};
    // The file list keeps its size and ends at 4 + 52 = 56. The field list starts at 60, so it can
    // take all the extra height without the two meeting.
    window.lists = {{{4, 4, 156, 52}, Follow::stay(), kFilesByNameFormat, "Files (of Files and Fields)"},
                    {{4, 60, 312, 108},
                     Follow::grow(),
                     "69L|M~Field Name~CS(20)@s40@40L|M~Type~C@s20@59L|M~Screen~C@s20@"
                     "64L|M~Message~CS(20)@s40@160L|~Help~CS(20)@s40@",
                     "Fields (of Files and Fields)"}};
    window.buttons = {{164, 8, 40, 12}, {172, 8, 40, 12}, {168, 8, 40, 12}, {200, 24, 40, 12}, kClose};
    return window;
}

BrowseLayout keysBrowseWindow()
{
    BrowseLayout window{keysBrowse(), "Keys", "SECUR06", 317, 189, {}, {}, {}};
    // The lists share extra height by halves. With 100 more pixels the upper one grows by 50, and
    // the lower one moves down 50 and grows by 50, which keeps the gap between 105 and 109. The
    // halves must add up to the whole.
    window.lists = {{{4, 4, 256, 101},
                     {0, 0, 1, 0.5},
                     "14L|M~Pre~C@s3@80L|M~Key Name~CS(32)@s40@?43L|M~Type~C@s13@17C|M~Auto~@s1@"
                     "26C|M~Unique~@s1@18C|M~Case~@s1@17C|M~Nulls~@s1@26C~Primary~@s1@1C@p p@",
                     "Keys"},
                    {{4, 109, 150, 75}, kKeyFieldsFollow, "160L~Key Field Name~C@s40@?", "", "Browsing Records"}};
    // This line stands beside the lower list, so it moves down by the same half of the extra
    // height but does not grow.
    window.line = BoundLine{"File:", 163, 109, 180, 108, 30, [] { return FIL.NAME.str(); }, {0, 0.5, 0, 0}};
    window.buttons = {{176, 140, 40, 12}, {180, 140, 40, 12}, {176, 144, 40, 12}, {184, 140, 40, 12}, kClose};
    return window;
}

BrowseLayout filesAndKeysWindow()
{
    BrowseLayout window{filesAndKeys(), "Files and Keys", "SECUR08", 318, 187, {}, {}, {}};
    // The top list stays fixed, and the two below split the extra height as in the Keys browse.
    // The middle one also takes the full extra width.
    window.lists = {
        {{4, 4, 144, 52}, Follow::stay(), kFilesByNameFormat, "Files (of Files and Keys)"},
        {{4, 60, 280, 68},
         {0, 0, 1, 0.5},
         "113L|M~Key Name~CS(32)@s40@?52L|M~Type~C@s13@17C|M~Auto~@s1@25C|M~Unique~@s1@"
         "17C|M~Case~@s1@16C|M~Nulls~@s1@27C~Primary~@s1@1C@p p@",
         "Keys (of Files and Keys)"},
        {{4, 132, 144, 52}, kKeyFieldsFollow, "160L~Key Field Names~C@s40@", "Key Fields (of Files and Keys)"}};
    window.buttons = {{192, 4, 40, 12}, {196, 4, 40, 12}, {188, 4, 40, 12}, {188, 4, 40, 12}, kClose};
    return window;
}

}  // namespace schemix::browse
