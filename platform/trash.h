#pragma once
// The freedesktop trash, written in the order that leaves no broken entry.
//
//   moveToTrash          a file or folder into the trash of its file system
//   moveToTrashRecorded, takeBackInterruptedTrashing
//                        the same, recorded first, and what a start does
//                        with the record a killed trashing left
//   TrashPlace, trashPlaceFor, topdirTrashFolder
//                        which trash an item goes to, its folders made
//   trashEntryName       the name an item takes in a trash, by attempt
//   trashInfoText        what an entry's .trashinfo holds
//   trashInfoPath        the original path a .trashinfo names
//
// An entry is a file under files/ and its description under info/ (the
// same name + ".trashinfo"). The description is made first, with O_EXCL
// (which reserves the name against any other program trashing at the same
// time), written and flushed, and only then is the item renamed beside it:
// whatever step a killed process stopped at, no file ever lies in the
// trash without a whole description, so every trash tool can restore it.
// What a stop can leave is a description without its file (the item is
// still where it was); the next trashing of that item, which the folder's
// next open makes when it finishes an interrupted delete, finds it by its
// name, proves it is this item's (it names this path, or is empty, and no
// writer holds it) and takes it over. Entries of other items and of other
// programs are never touched.
//
// The home trash ($XDG_DATA_HOME/Trash) takes the items of its own file
// system, with absolute paths; an item on another file system goes to the
// trash at the top of that file system ($topdir/.Trash/$uid when an
// administrator made $topdir/.Trash sticky, else $topdir/.Trash-$uid),
// with paths relative to $topdir. Every change passes the file seam.

#include <QDateTime>

#include <optional>
#include <string>

namespace platform {

// Moves the file or folder at path (a link is moved, not followed) into
// its trash: 0, or the errno of the step that failed, the item then left
// where it was and nothing of it left in the trash.
int moveToTrash(const std::string& path);

struct TrashPlace {
  std::string folder;  // the trash folder, holding files/ and info/
  std::string topdir;  // the top of the file system for a trash there; empty for the home trash
};
// The trash an item at the absolute path goes to, its folders made when
// missing; nullopt (errno in *error) when there is none it may use.
std::optional<TrashPlace> trashPlaceFor(const std::string& path, int* error = nullptr);
// The trash folder of the file system whose top is topdir, by the rules
// above, made when missing; nullopt when neither may be used (a .Trash-$uid
// that is a link, or not the user's).
std::optional<std::string> topdirTrashFolder(const std::string& topdir);
// moveToTrash into a given trash (tests give one on their own file system).
int moveToTrash(const std::string& path, const TrashPlace& place);

// moveToTrash for an item whose trashing nothing else records (a folder of
// the tree: no catalogue keeps a row of it): which trash and which item are
// written to the file record (replacing it) before the description is made,
// and the record is removed once the trashing has ended. A record that
// cannot be written refuses the trashing with its error.
int moveToTrashRecorded(const std::string& path, const std::string& record);
// What a start does with the record a killed trashing left: the
// description the trashing made without moving its item (it names the item
// or holds nothing, no writer holds it and no file lies under its name) is
// removed, so the item stays where it was and the trash lists nothing of
// it; then the record goes. True when a description was taken back.
bool takeBackInterruptedTrashing(const std::string& record);

// The name of the attempt-th try (from 1) for an item named name: the name
// itself, then "report.2.doc", "report.3.doc", ...; cut, never in the
// middle of a character, so that its description's name fits the file
// system.
std::string trashEntryName(const std::string& name, int attempt);
// "[Trash Info]", Path= the path percent-encoded byte by byte (any bytes:
// a name need not be UTF-8), DeletionDate= deleted as its own zone shows it
// (moveToTrash gives the system's local time, which trash tools read).
std::string trashInfoText(const std::string& path, const QDateTime& deleted);
// The decoded Path= of a description; nullopt when it holds none.
std::optional<std::string> trashInfoPath(const std::string& text);

}  // namespace platform
