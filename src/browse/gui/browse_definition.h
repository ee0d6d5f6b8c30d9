// What one browse window declares: its title, picture and size, its tables, its lists (each with
// its place, format string, texts and engine setup, a child with its link to the parent), a
// "File:" line where it has one, and the places of its five buttons. BrowseWindow builds every
// browse from one of these; the six browse files only fill it in.
#pragma once

#include "browse/core/browse_frame.h"
#include "browse/core/browse_list.h"

#include <functional>
#include <memory>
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

// Where "Go to Parent File" and "Go to Child File" lead from a list: nowhere, to the related file
// in the same list of files, or from a relation's row to a Files browse on its file.
enum class RelationStep { None, WithinFiles, FromRelation };

using RowLabel = std::function<std::string(const std::vector<std::string> &cells)>;

struct ListDeclaration {
    const char *objectName;  // "filesList"
    UnitRect place;
    Follow follow;
    const char *format;      // the column format string, as declared
    const char *tip = "";
    const char *help = "";   // status zone 1 while the list has the focus
    ListSetup setup;
    int parent = -1;         // index of the parent list among the window's lists; -1 for none
    ChildLink link;          // when it has a parent
    std::function<std::unique_ptr<ThumbRule>()> thumbRule;  // empty: the ordinary thumb
    // The field letters typed into the list locate by: "" for the first text field of its sort
    // key; a key without one names it here ("KFI:FIELDNAME").
    const char *locateBy = "";
    RowLabel label;          // what "Copy Name" copies of a row, read with the rows above it in the buffers
    RelationStep relations = RelationStep::None;
};

// A prompt and, beside it, a text bound to a record-buffer field, read again at every redraw.
struct BoundLine {
    const char *prompt;            // "File:"
    int promptLeft, promptTop;     // default size: the prompt's text
    int valueLeft, valueTop;       // default size: `characters` characters of text
    int characters;                // the picture's @sN
    std::function<std::string()> value;  // the field's bytes
    Follow follow;
};

struct ButtonPlaces {
    UnitRect insert, change, remove, select, close;
};

struct BrowseDefinition {
    const char *objectName;  // "FILESBROWSE$BROWSEWINDOW"
    const char *title;
    const char *picture;     // the icon, by its declared name: "FILES07"
    int width, height;       // dialog units
    FrameSetup frame;
    std::vector<ListDeclaration> lists;  // in control order; the first is the main list
    std::optional<BoundLine> line;
    ButtonPlaces buttons;
};

} // namespace schemix::browse
