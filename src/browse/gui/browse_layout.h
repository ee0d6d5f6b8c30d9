// What a browse window adds to its definition (browse/core/browse_definition.h): its title,
// picture and size, for each list its place, column format string and texts, a "File:" line where
// it has one, and the places of its five buttons. BrowseWindow builds every browse from one of
// these.
#pragma once

#include "browse/core/browse_definition.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace schemix::browse {

// A control's rectangle in dialog units.
struct UnitRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// How a control follows a window made larger than declared: the share of the extra width and
// height by which it moves and by which it grows.
struct Follow {
    double moveX = 0, moveY = 0, growX = 0, growY = 0;

    static constexpr Follow stay() { return {}; }
    static constexpr Follow grow() { return {0, 0, 1, 1}; }
    static constexpr Follow growWidth() { return {0, 0, 1, 0}; }
    static constexpr Follow bottomRight() { return {1, 1, 0, 0}; }
    static constexpr Follow bottom() { return {0, 1, 0, 0}; }
};

// The widget of one list of the definition.
struct ListLayout {
    UnitRect place;
    Follow follow;
    const char *format = "";  // the column format string, as declared
    const char *tip = "";
    const char *help = "";  // status zone 1 while the list has the focus
};

// A prompt and, beside it, a text bound to a record-buffer field, read again at every redraw.
struct BoundLine {
    const char *prompt;                  // "File:"
    int promptLeft, promptTop;           // default size: the prompt's text
    int valueLeft, valueTop;             // default size: `characters` characters of text
    int characters;                      // the picture's @sN
    std::function<std::string()> value;  // the field's bytes
    Follow follow;
};

struct ButtonPlaces {
    UnitRect insert, change, remove, select, close;
};

struct BrowseLayout {
    BrowseDefinition definition;
    const char *title = "";
    const char *picture = "";       // the icon, by its declared name: "FILES07"
    int width = 0, height = 0;      // dialog units
    std::vector<ListLayout> lists;  // one for each list of the definition, in the same order
    std::optional<BoundLine> line;
    ButtonPlaces buttons;

    std::string objectName() const;  // "FILESBROWSE$BROWSEWINDOW"
};

BrowseLayout filesBrowseWindow();
BrowseLayout fieldsBrowseWindow();
BrowseLayout relationshipsWindow();
BrowseLayout filesAndFieldsWindow();
BrowseLayout keysBrowseWindow();
BrowseLayout filesAndKeysWindow();

}  // namespace schemix::browse
