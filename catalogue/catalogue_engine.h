#pragma once
// The engine connection under a catalogue object, for the catalogue's own
// code and for the tools and tests that read or shape rows directly. Code
// that only uses catalogues does not include this header, and so does not
// compile against the engine.

#include "catalogue/sqlite_database.h"

class FolderDatabase;
class SearchDatabase;

struct CatalogueEngineAccess {
  static SqliteDatabase& Of(FolderDatabase& database);
  static SqliteDatabase& Of(SearchDatabase& database);
};

// The connection of an open catalogue (or of a closed one, not open).
inline SqliteDatabase& CatalogueEngine(FolderDatabase& database) { return CatalogueEngineAccess::Of(database); }
inline SqliteDatabase& CatalogueEngine(SearchDatabase& database) { return CatalogueEngineAccess::Of(database); }
