// The main window's commands as data: every action of its one action list
// (name, caption where the text table has none, shortcut, radio group) and
// the main menu and the shape context menu, entry by entry. The window builds
// its QActions and QMenus from these tables; tests read them to know what the
// menus must show.
#pragma once

#include <span>
#include <string_view>
#include <vector>

struct TActionInfo {
    std::string_view Name;
    // The caption where the text table has no text for the action; otherwise empty.
    std::string_view DesignCaption;
    std::string_view Shortcut;   // portable text ("Ctrl+Shift+S"); empty for none
    bool Checkable;
    const char* Group;           // exclusive radio group, or null
    // Disabled until the command's owner enables it for a suitable selection.
    bool StartsDisabled;
};

// All actions of the action list, in list order.
std::span<const TActionInfo> mainWindowActions();
const TActionInfo* findActionInfo(std::string_view name);

enum class TMenuEntryKind { Action, Separator, SubMenu, Item };

// One menu entry. Action: Name is the action. Separator: nothing. SubMenu:
// Name is the sub-menu's object name, Header the action whose caption and
// state it shows (empty when it has a caption of its own, then DesignCaption),
// Children its entries. Item: a plain entry with its own click handler; Name
// is its object name and text key.
struct TMenuEntry {
    TMenuEntryKind Kind;
    std::string_view Name;
    std::string_view Header;
    std::string_view DesignCaption;
    std::vector<TMenuEntry> Children;
};

// The main menu's top-level menus from left to right, the Language menu last
// (its language items are built at run time in front of its fixed entries).
const std::vector<TMenuEntry>& mainMenuLayout();
// The shape context menu as designed (the run-time items that start-up puts
// at its top are not part of it).
const std::vector<TMenuEntry>& shapeContextMenuLayout();
