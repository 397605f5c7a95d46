#pragma once
// The command catalogue: for every command id, where its caption comes from,
// which image of the command image strip it shows, the name the code gives it
// and, for a command on no shipped list or built menu, where a user finds it
// or that the program has no operation for it. Menus, command bars, keys, the
// button panel and context menus all name commands by id; their captions live in
// the language file (a few are fixed texts of the program).
//
// The table is generated at build time from app/command_catalogue.tsv
// (tools/gen_command_catalogue.py); edit the data file, not the code.
#include <cstdint>
#include <vector>

#include "core/dstring.h"

class TIdiomaDef;

// Ids with a meaning inside command lists.
constexpr int kCommandSeparator = 10;
constexpr int kCommandSubmenu = -1;
constexpr int kCommandRecentFiles = 509;

// The caption of a command, into `text` (which the caller passes empty): the
// language texts, fixed texts and joins of the catalogue; then every '&'
// (accelerator mark) removed, unless the text holds "&&", which keeps it as it
// is; "!!!!" when the result is empty (an id without a caption of its own, or
// an empty language entry). Reads the program's language object, or the one given.
void CommandCaption(int id, DString& text);
void CommandCaption(int id, DString& text, TIdiomaDef& language);

// The image index of a command in the command image strip; -1 for an id that
// has none or that the catalogue does not hold.
int CommandIcon(int id);

// Whether the catalogue holds the id.
bool CommandInCatalogue(int id);

// Where a command is offered, as its catalogue row says.
enum class CommandPlace : uint8_t {
  kListed,            // on a shipped list or a menu the program builds
  kElsewhere,         // elsewhere, or nowhere for a reason (the row's note)
  kWithoutOperation,  // the program has no operation for it; never shown
};
// The place of a command, and into `note` the row's note (null when none);
// kListed for an id the catalogue does not hold.
CommandPlace CommandPlaceOf(int id, const char** note = nullptr);
// The name the code gives the id (app/command_ids.h; a range's, its first
// id's); null when none.
const char* CommandName(int id);
// Whether the id lies in a range of ids the program captions at run time (the
// recent files): those have a row, yet no caption in the catalogue.
bool CommandInRange(int id);
// Whether the main window runs the id itself, before the command table (the
// row's "window:" field).
bool CommandRunByWindow(int id);
// Every id the catalogue holds, in order.
std::vector<int> CatalogueIds();
