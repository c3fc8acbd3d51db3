// The cross-folder search: the folder walk, the per-folder evaluation in
// SQL, the narrowing of a result, the hit walk and the per-folder accessors.

#include "catalogue/search_database.h"

#include "catalogue/catalogue_engine.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/sqlite_database.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

#include <sqlite3.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

// Open drops temporary tables of these names, and Attach demands as many tables as this list has.
// Attach's query spells the names out again, so the two have to change together.
constexpr std::array<const char*, 5> kFolderTables = {"ItemMST", "StackMST", "CreatorMST",
                                                     "CommentMST", "KeywordMST"};

// The columns of a folder's tables that the search reads.
struct FolderColumns {
  const char* name;
  std::vector<const char*> columns;
};
// CopyFrom makes its temporary tables with just these columns. A column that a search statement
// begins to use must be added here too, or the statement fails for a folder held open while it
// still works for the attached ones.
const std::array<FolderColumns, 5> kFolderColumns = {{
    {"ItemMST",
     {"ItemNo", "ItemTitle", "ItemExt", "ImageLevel", "OLELevel", "FullTextLevel", "TextExt", "OfficialDate",
      "LastModifiedDate", "LastAccessedDate", "StackNo", "PageNo", "SingleItemPosX", "SingleItemPosY"}},
    {"StackMST",
     {"StackNo", "StackTitle", "OfficialDate", "LastModifiedDate", "LastAccessedDate", "CurPageNo", "StackPosX",
      "StackPosY"}},
    {"CreatorMST", {"ItemNo", "Creator"}},
    {"CommentMST", {"ItemNo", "Comment"}},
    {"KeywordMST", {"ItemNo", "Keyword"}},
}};

// A file: URI for ATTACH, so that the catalogue is opened read-only.
std::string readOnlyUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // Bytes are escaped, not characters: a space becomes %20, and a '?' in a folder name becomes
  // %3F, so that it cannot be taken for the start of the URI's parameters. The unsigned type keeps
  // bytes above 127 from giving a negative index into kHex.
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  // With mode=ro a missing file is an error and not a new, empty catalogue. SQLite reads the text
  // as a URI only where URI names are enabled for the connection or the build.
  return uri + "?mode=ro";
}

// The catalogue keeps an extension without its point; the search dialog
// writes the ones it asks for as patterns ("*.pdf", ".pdf").
std::string extensionAsStored(std::string_view extension) {
  // Both "*.pdf" and ".pdf" become "pdf", and a plain "pdf" stays as it is. One prefix at most is
  // taken off; on a text shorter than two characters substr gives what there is, so an empty
  // extension passes through.
  if (extension.substr(0, 2) == "*.") extension.remove_prefix(2);
  else if (extension.substr(0, 1) == ".") extension.remove_prefix(1);
  return std::string(extension);
}

// Puts a backslash before the two wildcards of LIKE and before the backslash itself, so that a
// word matches literally: 50%_a becomes 50\%\_a. This works only together with the ESCAPE clause
// that WordCondition writes.
std::string escapeLike(std::string_view word) {
  std::string out;
  for (const char c : word) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Resolves links and dot parts so that two spellings of one folder compare equal. weakly_canonical
// also accepts a path whose last parts do not exist; where resolving fails, the path is compared
// as it was written. Trailing slashes go, but the root keeps its one.
std::string normalisedPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  std::string s = ec ? path : p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folder holds at least one file that is not one of the catalogue's own.
bool holdsDocuments(const std::string& folder) {
  // A folder that cannot be listed counts as holding no documents, so Search leaves it out without
  // naming it in skipped_.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Only a name the listing cannot tell (a link, an unknown type) is looked up.
    if (entry->d_type != DT_REG) {
      struct stat st {};
      // Directories, pipes and devices are passed over without a stat. A link counts when it leads
      // to a regular file; a dangling one does not.
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    if (!IsDatabaseFileName(name)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Gives the inside of an SQL IN list: 3 and 7 become "3,7". It is made of integers alone, so it
// can stand in a statement without being bound.
std::string intList(const std::vector<int>& numbers) {
  std::string out;
  for (const int n : numbers) {
    if (!out.empty()) out += ',';
    out += std::to_string(n);
  }
  return out;
}

// Uses the SQLite interface directly because CopyFrom hands sqlite3_value objects from one
// connection to another. The owner raises the error, so that it is the connection that failed
// which reports it. After a failed prepare stmt is null, and nothing is left to finalize.
struct RawStatement {
  sqlite3_stmt* stmt = nullptr;
  RawStatement(sqlite3* db, const std::string& sql, SqliteDatabase& owner) {
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) owner.raise(rc);
  }
  ~RawStatement() { sqlite3_finalize(stmt); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
};

}  // namespace

// The five tables of one folder's catalogue, visible under their own names
// for as long as the object lives: attached read-only, or, for the folder
// the browser holds open, copied through the browser's connection into
// temporary tables.
class SearchDatabase::FolderTables {
 public:
  FolderTables(SqliteDatabase& work, FolderDatabase* document, const std::string& folder)
      : work_(work) {
    try {
      if (document != nullptr) CopyFrom(CatalogueEngine(*document));
      else Attach(folder);
    } catch (...) {
      // An exception out of a constructor skips the destructor, so the attachment, or the tables
      // copied so far, must be undone here.
      Release();
      throw;
    }
  }
  ~FolderTables() { Release(); }
  FolderTables(const FolderTables&) = delete;
  FolderTables& operator=(const FolderTables&) = delete;

 private:
  void Attach(const std::string& folder) {
    // A FIFO or a device in the catalogue's place would hold the search.
    if (!platform::isRegularFile(FolderDatabase::CataloguePath(folder)))
      throw DbException(SQLITE_CANTOPEN, "not a regular file: " + FolderDatabase::CataloguePath(folder));
    Statement attach(work_, "ATTACH DATABASE ? AS src");
    attach.bind(1, readOnlyUri(FolderDatabase::CataloguePath(folder)));
    attach.run();
    // Set before the probe, so that Release detaches src when the check of the tables throws.
    attached_ = true;
    Statement probe(work_,
                    "SELECT count(*) FROM src.sqlite_master WHERE type = 'table' AND name IN "
                    "('ItemMST','StackMST','CreatorMST','CommentMST','KeywordMST')");
    probe.step();
    // With four of the five tables found, the statement naming the fifth would fail in the middle
    // of the evaluation and end the whole search. Thrown from here, the error makes EvaluateFolder
    // skip this one folder.
    if (probe.intAt(0) != static_cast<int>(kFolderTables.size()))
      throw DbException(SQLITE_CORRUPT, "the catalogue lacks its tables: " + folder);
  }
  // Runs from the destructor and on a half-built object, so it lets no exception out and undoes
  // just what attached_ and copied_ record.
  void Release() noexcept {
    try {
      if (attached_) work_.executeScript("DETACH DATABASE src;");
      attached_ = false;
      for (const std::string& t : copied_) work_.executeScript("DROP TABLE IF EXISTS temp." + t + ";");
      copied_.clear();
    } catch (...) {
      // A table left behind is dropped by the next Open.
    }
  }
  // Only the columns the search reads are copied, each named by the
  // program: a catalogue brought from elsewhere may carry columns of any
  // name, and none of them reaches a statement.
  void CopyFrom(SqliteDatabase& source) {
    for (const FolderColumns& table : kFolderColumns) {
      std::string columns;
      for (const char* column : table.columns) {
        if (!columns.empty()) columns += ',';
        columns += '"' + std::string(column) + '"';
      }
      std::string marks;
      for (std::size_t c = 0; c < table.columns.size(); ++c) marks += c ? ",?" : "?";
      const std::string name = '"' + std::string(table.name) + '"';
      // The main prefix keeps a temporary table of the same name on the source connection from
      // being read in place of the catalogue's own.
      RawStatement select(source.handle(), "SELECT " + columns + " FROM main." + name, source);
      Statement(work_, "CREATE TEMP TABLE " + name + "(" + columns + ")").run();
      // Noted as soon as the table exists, so that it is dropped even when its index or one of its
      // rows fails.
      copied_.emplace_back(table.name);
      // StackMST is looked up by StackNo, the four other tables by ItemNo. The index disappears
      // with its table.
      Statement(work_, "CREATE INDEX temp.\"" + std::string(table.name) + "_key\" ON " + name + "(\"" +
                               (std::string(table.name) == "StackMST" ? "StackNo" : "ItemNo") + "\")")
          .run();
      RawStatement put(work_.handle(), "INSERT INTO temp." + name + "(" + columns + ") VALUES(" + marks + ")",
                       work_);
      const int count = static_cast<int>(table.columns.size());
      int rc;
      while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
        // The temporary columns have no declared type, so each value keeps the one it had, and
        // NULL stays NULL: the StackNo IS NULL tests in MarkHits depend on that. Columns are
        // counted from 0, parameters from 1.
        for (int c = 0; c < count; ++c) sqlite3_bind_value(put.stmt, c + 1, sqlite3_column_value(select.stmt, c));
        if (const int prc = sqlite3_step(put.stmt); prc != SQLITE_DONE) work_.raise(prc);
        sqlite3_reset(put.stmt);
      }
      // A read error ends the loop as well as the last row does. Without this test a table copied
      // halfway would pass for a whole one.
      if (rc != SQLITE_DONE) source.raise(rc);
    }
    // ItemMST is searched by stack as well as by item, for instance when MarkHits spreads a hit to
    // the other pages of its stack.
    Statement(work_, "CREATE INDEX temp.\"ItemMST_StackNo\" ON \"ItemMST\"(\"StackNo\")").run();
  }

  SqliteDatabase& work_;
  bool attached_ = false;
  std::vector<std::string> copied_;
};

// The two folder objects are made once and then opened, closed and swapped, so the code below asks
// whether they are open, not whether they exist. The collector is the global one and is not owned
// here.
SearchDatabase::SearchDatabase()
    : db_(std::make_unique<SqliteDatabase>()),
      collector_(&GlobalSearchFolders()),
      walkFolder_(std::make_unique<FolderDatabase>()),
      accessFolder_(std::make_unique<FolderDatabase>()) {}

SearchDatabase::~SearchDatabase() { Close(); }

bool SearchDatabase::IsOpen() const { return db_->isOpen(); }
// The reference is to the connection that the search object owns, and must not be kept longer than
// that object.
SqliteDatabase& CatalogueEngineAccess::Of(SearchDatabase& database) { return *database.db_; }

// Runs body and turns a DbException or a failed allocation into false, with the reason in
// lastError_; other exceptions pass through. A body that returns false of its own accord leaves
// lastError_ alone, so the text found there may belong to an earlier failure.
template <typename Body>
bool SearchDatabase::Guarded(Body&& body) {
  try {
    return body();
  } catch (const DbException& e) {
    lastError_ = e.description();
  } catch (const std::bad_alloc&) {
    lastError_ = "MemoryException";
  }
  return false;
}

bool SearchDatabase::Open(const std::string& dir, const std::string& textlibFolder) {
  std::string folder = dir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const bool opened = Guarded([&] {
    db_->openShared(folder + "/" + kFileName);
    // SQLite puts off reading a file until a statement needs it. The count makes a damaged or
    // foreign file fail here, where Open can still close it and return false.
    Statement probe(*db_, "SELECT count(*) FROM sqlite_master");
    probe.step();
    // The hit tables are scratch data that the next search rebuilds: a
    // commit per folder need not wait for the disk.
    db_->executeScript("PRAGMA synchronous = OFF;");
    // A commit a folder: the journal is emptied, not made and removed each
    // time (where the engine cannot switch, the default serves as well).
    sqlite3_exec(db_->handle(), "PRAGMA journal_mode = TRUNCATE;", nullptr, nullptr, nullptr);
    return true;
  });
  if (!opened) {
    db_->close();
    return false;
  }
  fulltext_.Init(textlibFolder);
  // Tables of an interrupted run would hide the next folder's.
  for (const char* table : kFolderTables)
    Guarded([&] {
      // Each drop is guarded on its own and its result is ignored: one that fails neither stops
      // the others nor fails Open.
      db_->executeScript(std::string("DROP TABLE IF EXISTS temp.") + table + ";");
      return true;
    });
  return true;
}

// Sees to it that folder holds a work catalogue, copying the one in the db work folder when there
// is none, and opens it. Both the file and its folder must be writable, since SQLite keeps its
// journal beside the file. workFolder_ is set last, so it names a folder only after an open that
// succeeded.
bool SearchDatabase::OpenWorkCatalogueIn(const std::string& folder) {
  const std::string target = platform::joinPath(folder, kFileName);
  if (!platform::pathExists(target)) {
    const std::string source = platform::joinPath(platform::workFolder(platform::workfolder::kDb), kFileName);
    // Never over a catalogue that appeared meanwhile (another search).
    std::string partial;
    int error = platform::makePrivatePartialCopy(source, target, partial);
    if (error == 0) {
      error = platform::placePartialCopy(partial, target);
      // EEXIST means that another process put its copy in place first. That file is then used, and
      // the partial copy made here is released either way.
      if (error == EEXIST) error = 0;
      platform::releasePartialCopy(partial);
    }
    if (error != 0) {
      lastError_ = "cannot copy " + source + " to " + target + ": " + std::strerror(error);
      return false;
    }
  }
  // A catalogue the user may read but not write (a read-only desktop)
  // cannot keep hits.
  if (::access(target.c_str(), R_OK | W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0) {
    lastError_ = "cannot write " + target + ": " + std::strerror(errno);
    return false;
  }
  if (!Open(folder, platform::workFolder(platform::workfolder::kTextLib))) return false;
  workFolder_ = folder;
  return true;
}

bool SearchDatabase::OpenWorkCatalogue(const std::string& desktopRoot) {
  // The program's folder is the fallback, for an empty desktop root too. When the fallback
  // succeeds, lastError_ can still hold the reason why the desktop was passed over.
  workFolder_.clear();
  if (!desktopRoot.empty() && OpenWorkCatalogueIn(desktopRoot)) return true;
  return OpenWorkCatalogueIn(platform::programFolder());
}

// The destructor calls this as well, so every step runs again on an object that was closed before
// or never opened. With lastAccessed_ cleared, the two single-item calls at the end return false
// until OnFolder sets it again.
bool SearchDatabase::Close() {
  PostHit();
  accessFolder_->CloseFolder();
  accessNo_ = 0;
  lastAccessed_ = nullptr;
  db_->close();
  fulltext_.Post();
  return true;
}

// Joins the words with OR and adds one placeholder and one value for each, in the same order, as
// they are bound by position. The words a and b with kPrefix on Creator give two LIKE terms and
// the values a% and b%. The words themselves never become part of the SQL.
SearchDatabase::Condition SearchDatabase::WordCondition(const char* column,
                                                        const std::vector<std::string>& words,
                                                        int mode, bool stored) {
  Condition c;
  for (const std::string& raw : words) {
    // With stored set, a word first takes the form that attributes have in the tables.
    // SetWordFilter asks for this for creators, keywords and comments, but not for titles.
    const std::string word = stored ? catalogue::toStoredAttribute(raw) : raw;
    if (!c.sql.empty()) c.sql += " OR ";
    switch (mode) {
      case searchmode::kExact:
        // NOCASE gives the exact match the case rule of SQLite's built-in LIKE: the ASCII letters
        // are folded and no others.
        c.sql += std::string(column) + " = ? COLLATE NOCASE";
        c.values.emplace_back(word);
        break;
      case searchmode::kPrefix:
        c.sql += std::string(column) + " LIKE ? ESCAPE '\\'";
        c.values.emplace_back(escapeLike(word) + "%");
        break;
      case searchmode::kSuffix:
        c.sql += std::string(column) + " LIKE ? ESCAPE '\\'";
        c.values.emplace_back("%" + escapeLike(word));
        break;
      case searchmode::kContains:
        c.sql += std::string(column) + " LIKE ? ESCAPE '\\'";
        c.values.emplace_back("%" + escapeLike(word) + "%");
        break;
      default:
        // An unknown mode matches nothing and adds no value, which keeps the placeholders and the
        // values equal in number.
        c.sql += "0";
        break;
    }
  }
  // No word matches nothing (and keeps the statement whole).
  if (c.sql.empty()) c.sql = "0";
  c.sql = "(" + c.sql + ")";
  return c;
}

// Builds conditions for the requested fields only. The others keep their old text, which never
// runs, because MarkHits tests the same bits of fields_. A title needs two conditions, as stacks
// and documents have their titles in different tables. negate is not part of the SQL here;
// MarkHits applies it when it writes the hits.
bool SearchDatabase::SetWordFilter(unsigned fields, const std::vector<std::string>& words, int mode,
                                   bool negate) {
  fields_ = fields;
  negate_ = negate;
  if (fields & searchfield::kTitle) {
    stackTitle_ = WordCondition("StackTitle", words, mode, false);
    itemTitle_ = WordCondition("ItemTitle", words, mode, false);
  }
  if (fields & searchfield::kCreator) creator_ = WordCondition("Creator", words, mode, true);
  if (fields & searchfield::kKeyword) keyword_ = WordCondition("Keyword", words, mode, true);
  if (fields & searchfield::kComment) comment_ = WordCondition("Comment", words, mode, true);
  if (fields & searchfield::kFullText) {
    if (!fulltext_.RegisterString(words, mode)) {
      lastError_ = fulltext_.LastError();
      return false;
    }
  }
  return true;
}

bool SearchDatabase::SetDateFilter(int kind, int from, int to) {
  dateKind_ = kind;
  const char* column = nullptr;
  switch (kind) {
    case searchdate::kNone: date_ = {}; return true;
    case searchdate::kOfficial: column = "OfficialDate"; break;
    case searchdate::kLastModified: column = "LastModifiedDate"; break;
    case searchdate::kLastAccessed: column = "LastAccessedDate"; break;
    default: return true;
  }
  const std::string c = column;
  // An item passes by its own date or by that of its stack, so a page remains a candidate when
  // only its stack lies in the range. Both ends of the range are included. For a single item
  // StackNo is NULL and the second half cannot match. The range is bound twice, once for each
  // BETWEEN.
  date_.sql = "(" + c + " BETWEEN ? AND ? OR StackNo IN (SELECT StackNo FROM StackMST WHERE " + c +
              " BETWEEN ? AND ?))";
  date_.values = {from, to, from, to};
  return true;
}

bool SearchDatabase::SetFileFilter(int kind, const std::vector<std::string>& extensions) {
  // Refused before anything is changed, so the earlier filter stays in force.
  if (extensions.size() > searchfile::kMaxExtensions) return false;
  fileKind_ = kind;
  switch (kind) {
    case searchfile::kImages: file_ = {"ImageLevel = 1", {}}; break;
    // An item whose ImageLevel is NULL passes neither this test nor the one above, because NOT of
    // NULL is NULL again.
    case searchfile::kNotImages: file_ = {"NOT(ImageLevel = 1)", {}}; break;
    case searchfile::kExtensions: {
      // Two extensions give IN(?,?). An empty list gives IN(), which SQLite accepts and which
      // matches nothing.
      file_ = {"ItemExt COLLATE NOCASE IN(", {}};
      for (std::size_t i = 0; i < extensions.size(); ++i) {
        file_.sql += i ? ",?" : "?";
        file_.values.emplace_back(extensionAsStored(extensions[i]));
      }
      file_.sql += ")";
      break;
    }
    default: break;
  }
  return true;
}

bool SearchDatabase::SetFulltextParameter(int widthVariants, int caseFolding, int similarity) {
  return fulltext_.SetParameter(0, widthVariants, caseFolding, similarity);
}

// Binds the values by position, starting at 1. std::visit picks the bind overload for the type a
// Value holds, so the order of values must be that of the placeholders in sql.
void SearchDatabase::Execute(const std::string& sql, const std::vector<Value>& values) {
  Statement s(*db_, sql);
  int index = 0;
  for (const Value& v : values) std::visit([&](const auto& x) { s.bind(++index, x); }, v);
  s.run();
}

// The items are read first and marked one by one. One UPDATE of the work
// table with the same selection as its condition is planned no worse (each
// selected number looked up in the work table's ItemNo index; no sort, no
// temporary b-tree, the catalogue's own indexes used), yet it measured
// slower over the search benchmark's twenty attached folders: 107 to 265 ms
// of CPU for the desktop against 95 to 115 ms marked one by one.
void SearchDatabase::MarkItems(const std::string& selectItemNos, const std::vector<Value>& values) {
  std::vector<int> items;
  {
    Statement s(*db_, selectItemNos);
    int index = 0;
    for (const Value& v : values) std::visit([&](const auto& x) { s.bind(++index, x); }, v);
    while (s.step()) items.push_back(s.intAt(0));
  }
  if (items.empty()) return;
  // An item that is not in ItemWork, because the date or file filter left it out, updates no row.
  // That is how conditions which run over the folder's whole tables end up limited to the
  // candidates.
  Statement mark(*db_, "UPDATE ItemWork SET HitFlag = 1 WHERE ItemNo = ?");
  for (const int item : items) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    mark.reset();
    mark.bind(1, item);
    mark.run();
  }
}

// A statement that gives no row counts as 0, which a caller cannot tell from a result of 0.
int SearchDatabase::QueryInt(const std::string& sql, const std::vector<Value>& values) {
  Statement s(*db_, sql);
  int index = 0;
  for (const Value& v : values) std::visit([&](const auto& x) { s.bind(++index, x); }, v);
  return s.step() ? s.intAt(0) : 0;
}

bool SearchDatabase::ClearWorkTables() {
  // Search numbers its folders from 1 again. A folder still open under its old number would be
  // taken for whichever folder gets that number next.
  ReleaseFolders();
  bool all = true;
  for (const char* sql : {"DELETE FROM FolderMST", "DELETE FROM HitStack", "DELETE FROM HitItem",
                          "DELETE FROM ItemWork"}) {
    // Guarded stands before the &&, so a delete that fails does not keep the later ones from
    // running.
    all = Guarded([&] {
      Execute(sql);
      return true;
    }) && all;
  }
  return all;
}

// Once set, cancelled_ stays set until the next Search or NarrowSearch clears it, so later calls
// return true whatever the progress object then says. Without a progress object a search cannot be
// cancelled.
bool SearchDatabase::Pump() {
  if (progress_ != nullptr && progress_->PumpAndCheckCancel()) cancelled_ = true;
  return cancelled_;
}

// Reads the whole list into memory, so that no statement is still reading FolderMST while the
// callers delete or update its rows.
std::vector<SearchDatabase::FolderRow> SearchDatabase::ReadFolderRows() {
  std::vector<FolderRow> rows;
  Statement s(*db_, "SELECT FolderNo, FolderPath FROM FolderMST ORDER BY FolderNo");
  while (s.step()) rows.push_back({s.intAt(0), s.textAt(1)});
  return rows;
}

// FolderTables takes the result as its choice of method: an object means copying through that
// connection, null means attaching the file.
FolderDatabase* SearchDatabase::HeldOpen(const std::string& path) const {
  if (IsDocumentFolder(path)) return document_;
  // A catalogue is opened exclusively: one that our own accessors or walk
  // hold is read through their connection, never attached a second time.
  for (FolderDatabase* own : {accessFolder_.get(), walkFolder_.get()})
    if (own->IsOpen() && normalisedPath(own->FolderPath()) == normalisedPath(path)) return own;
  return nullptr;
}

// Closes both of the object's own folders, the walk's through PostHit. lastAccessed_ is cleared
// only where it points at one of them; if it points at document_ it stays, since that folder is
// not closed here.
void SearchDatabase::ReleaseFolders() {
  PostHit();
  if (lastAccessed_ == accessFolder_.get()) lastAccessed_ = nullptr;
  accessFolder_->CloseFolder();
  accessNo_ = 0;
}

// The normalised paths let a link to the open folder be recognised too; otherwise its catalogue
// would be opened a second time.
bool SearchDatabase::IsDocumentFolder(const std::string& path) const {
  return document_ != nullptr && document_->IsOpen() &&
         normalisedPath(document_->FolderPath()) == normalisedPath(path);
}

// Works in three stages: folders with documents are listed in FolderMST, each is evaluated, and
// those without hits are deleted again. A folder that cannot be opened adds no hits and goes in
// the last stage, while skipped_ keeps its path. A cancelled search returns true as well, with the
// hits found up to then.
bool SearchDatabase::Search(const std::string& root, bool withSubfolders) {
  cancelled_ = false;
  skipped_.clear();
  singleHitsByFolder_.clear();
  hitStacks_ = hitItems_ = 0;
  fulltext_.ResetNoTextCount();
  if (!IsOpen()) {
    lastError_ = "infos.mdb is not open";
    return false;
  }
  if (!ClearWorkTables()) return false;
  return Guarded([&] {
    {
      // One transaction for the whole list spares a commit for each insert. It ends before the
      // evaluation, where every folder has a transaction of its own.
      Transaction t(*db_);
      std::string folder;
      int number = 0;
      for (int more = collector_->Begin(&root, withSubfolders, folder); more == 1;
           more = collector_->Next(folder)) {
        if (!holdsDocuments(folder)) continue;
        Execute("INSERT INTO FolderMST(FolderNo, FolderPath, \"Check\") VALUES(?, ?, 0)",
                {++number, folder});
      }
      t.commit();
    }
    for (const FolderRow& row : ReadFolderRows())
      if (EvaluateFolder(row, false) == Outcome::Cancelled) break;
    Execute("DELETE FROM FolderMST WHERE NOT(FolderNo IN(SELECT FolderNo FROM HitItem))");
    return true;
  });
}

// Uses the Check column for two purposes in turn. First 1 marks the folders inside the new range,
// and the rest are deleted. After that 1 means not yet evaluated, and each finished folder goes
// back to 0. What is still 1 after the loop was skipped, cancelled or never reached, and loses its
// hits.
bool SearchDatabase::NarrowSearch(const std::string& root, bool withSubfolders) {
  cancelled_ = false;
  skipped_.clear();
  hitStacks_ = hitItems_ = 0;
  fulltext_.ResetNoTextCount();
  if (!IsOpen()) {
    lastError_ = "infos.mdb is not open";
    return false;
  }
  ReleaseFolders();
  return Guarded([&] {
    Execute("UPDATE FolderMST SET \"Check\" = 0");
    std::vector<std::string> range;
    std::string folder;
    for (int more = collector_->Begin(&root, withSubfolders, folder); more == 1;
         more = collector_->Next(folder))
      range.push_back(normalisedPath(folder));
    for (const FolderRow& row : ReadFolderRows())
      if (std::find(range.begin(), range.end(), normalisedPath(row.path)) != range.end())
        Execute("UPDATE FolderMST SET \"Check\" = 1 WHERE FolderNo = ?", {row.no});
    Execute("DELETE FROM FolderMST WHERE \"Check\" = 0");
    singleHitsByFolder_.clear();
    for (const FolderRow& row : ReadFolderRows()) {
      const Outcome outcome = EvaluateFolder(row, true);
      if (outcome == Outcome::Cancelled) break;
      if (outcome == Outcome::Done) Execute("UPDATE FolderMST SET \"Check\" = 0 WHERE FolderNo = ?", {row.no});
    }
    // Folders cancelled or not attached lose their earlier hits, stacks
    // and items alike.
    Execute("DELETE FROM HitItem WHERE FolderNo IN(SELECT FolderNo FROM FolderMST WHERE \"Check\" = 1)");
    Execute("DELETE FROM HitStack WHERE FolderNo IN(SELECT FolderNo FROM FolderMST WHERE \"Check\" = 1)");
    Execute("DELETE FROM FolderMST WHERE NOT(FolderNo IN(SELECT FolderNo FROM HitItem))");
    Execute("DELETE FROM HitStack WHERE NOT(FolderNo IN(SELECT FolderNo FROM FolderMST))");
    // The counts cover only the folders that stay.
    hitStacks_ = QueryInt("SELECT Count(*) FROM HitStack");
    // MarkHits has been adding to hitItems_ and may have counted a cancelled folder whose hits
    // were just deleted. The sum is therefore made again from the counts of the folders that
    // remain.
    hitItems_ = 0;
    for (const FolderRow& row : ReadFolderRows()) {
      const auto found = singleHitsByFolder_.find(row.no);
      if (found != singleHitsByFolder_.end()) hitItems_ += found->second;
    }
    if (progress_ != nullptr) progress_->SetProgressCount(GetHitCount(), 0);
    return true;
  });
}

// Makes the folder's tables visible, fills ItemWork with the items that pass the date and file
// filters, and leaves the marking to MarkHits. Only a failure to reach the tables gives Skipped; a
// later database error goes up to the caller's Guarded and ends the search.
SearchDatabase::Outcome SearchDatabase::EvaluateFolder(const FolderRow& row, bool narrowing) {
  // Declared before the transaction and so destroyed after it: SQLite does not detach a database
  // that an open transaction is reading.
  std::unique_ptr<FolderTables> tables;
  try {
    tables = std::make_unique<FolderTables>(
        *db_, HeldOpen(row.path), row.path);
  } catch (const DbException& e) {
    skipped_.push_back(row.path);
    lastError_ = e.description();
    return Outcome::Skipped;
  }
  if (progress_ != nullptr) progress_->SetProgressText(row.path);
  if (Pump()) return Outcome::Cancelled;
  Transaction t(*db_);
  // Emptied in the folder's own transaction, which saves a commit a folder.
  Execute("DELETE FROM ItemWork");
  std::string sql = "INSERT INTO ItemWork(ItemNo) SELECT ItemNo FROM ItemMST";
  // Values are appended in the order in which their clauses join the WHERE text, since binding
  // goes by position.
  std::vector<Value> values;
  std::string where;
  const bool useDate = dateKind_ != 0 && !date_.empty();
  const bool useFile = fileKind_ != 0 && !file_.empty();
  if (useDate) {
    where += date_.sql;
    values.insert(values.end(), date_.values.begin(), date_.values.end());
  }
  if (useFile) {
    if (!where.empty()) where += " AND ";
    where += file_.sql;
    values.insert(values.end(), file_.values.begin(), file_.values.end());
  }
  // Narrowing admits only what the earlier search found. The test on StackNo lets in all pages of
  // a stack that was a hit, including pages which were not in HitItem themselves.
  if (narrowing) {
    if (!where.empty()) where += " AND ";
    where +=
        "(ItemNo IN(SELECT ItemNo FROM HitItem WHERE FolderNo = ?) OR StackNo IN(SELECT StackNo "
        "FROM HitStack WHERE FolderNo = ?))";
    values.emplace_back(row.no);
    values.emplace_back(row.no);
  }
  if (!where.empty()) sql += " WHERE " + where;
  Execute(sql, values);
  if (narrowing) {
    // The earlier hits can go only now, because the INSERT above selects from them.
    Execute("DELETE FROM HitItem WHERE FolderNo = ?", {row.no});
    Execute("DELETE FROM HitStack WHERE FolderNo = ?", {row.no});
  }
  const bool finished = MarkHits(row);
  // A cancelled folder is committed too. Search keeps what was found in it; NarrowSearch deletes
  // it afterwards, as the folder's Check is still 1.
  t.commit();
  return finished ? Outcome::Done : Outcome::Cancelled;
}

// Turns the candidates in ItemWork into rows of HitStack and HitItem. The word fields combine as
// OR, since each of them can only set HitFlag. The flag then spreads over whole stacks, and
// negate_ decides which value of it makes a hit. When cancelled it returns false, but the rows and
// counts are still written.
bool SearchDatabase::MarkHits(const FolderRow& row) {
  Pump();
  if (!cancelled_) {
    // With none of these field bits set there are no words to look for, and every candidate is
    // marked.
    if ((fields_ & 0x1F) == 0) {
      Execute("UPDATE ItemWork SET HitFlag = 1");
    } else {
      const auto mark = [&](unsigned bit, const std::string& sql, const Condition& c) {
        if (cancelled_ || (fields_ & bit) == 0) return;
        MarkItems(sql, c.values);
        Pump();
      };
      mark(searchfield::kTitle,
           "SELECT ItemNo FROM ItemMST WHERE StackNo IN(SELECT StackNo FROM StackMST WHERE " + stackTitle_.sql + ")",
           stackTitle_);
      mark(searchfield::kTitle, "SELECT ItemNo FROM ItemMST WHERE " + itemTitle_.sql, itemTitle_);
      mark(searchfield::kCreator, "SELECT ItemNo FROM CreatorMST WHERE " + creator_.sql, creator_);
      mark(searchfield::kKeyword, "SELECT ItemNo FROM KeywordMST WHERE " + keyword_.sql, keyword_);
      mark(searchfield::kComment, "SELECT ItemNo FROM CommentMST WHERE " + comment_.sql, comment_);
      if (!cancelled_ && (fields_ & searchfield::kFullText) != 0) {
        // The full-text pass comes last and takes only items not marked yet, so a document already
        // found by its title or an attribute is not searched again. The list is complete before
        // the first mark, because its SELECT depends on the flags that the marking changes.
        std::vector<ItemInfo> candidates;
        {
          Statement s(*db_,
                      "SELECT ItemNo, ItemTitle, ItemExt, ImageLevel, FullTextLevel, TextExt, StackNo "
                      "FROM ItemMST WHERE ItemNo IN(SELECT ItemNo FROM ItemWork WHERE HitFlag = 0)");
          while (s.step()) {
            ItemInfo info;
            info.ItemNo = s.intAt(0);
            info.Title = std::string(catalogue::titleOfFileName(s.textAt(1)));
            info.Ext = s.textAt(2);
            info.ImageLevel = s.intAt(3);
            info.FullTextLevel = s.intAt(4);
            info.TextExt = s.textAt(5);
            info.Stacked = s.isNull(6) ? 0 : 1;
            info.StackNo = s.intAt(6);
            candidates.push_back(std::move(info));
          }
        }
        int running = 0;
        Statement mark(*db_, "UPDATE ItemWork SET HitFlag = 1 WHERE ItemNo = ?");
        const bool searched = fulltext_.SearchItems(row.path, candidates, [&](std::size_t index, int hit) {
          const ItemInfo& item = candidates[index];
          if (hit == 1) {
            mark.reset();
            mark.bind(1, item.ItemNo);
            mark.run();
            // This count is only for display while the folder is being searched: with 2 stacks and
            // 5 single items so far, the third match here shows 10. Pages are left out because a
            // stack counts once, and under negate_ a match is not a hit. The final numbers come
            // from the queries below.
            if (!negate_ && item.Stacked == 0 && progress_ != nullptr)
              progress_->SetProgressCount(hitStacks_ + hitItems_ + ++running, 0);
          }
          return !Pump();
        });
        if (!searched) throw DbException(SQLITE_ERROR, fulltext_.LastError());
      }
    }
  }
  // Every candidate page of a stack with a hit page is a hit.
  MarkItems(
      "SELECT ItemNo FROM ItemMST WHERE StackNo IN "
      "(SELECT StackNo FROM ItemMST WHERE ItemNo IN (SELECT ItemNo FROM ItemWork WHERE HitFlag = 1))");
  // Since the flag has already spread over the stacks, a negated search takes a stack only when
  // none of its candidate pages matched.
  const int f = negate_ ? 0 : 1;
  Execute(
      "INSERT INTO HitStack(FolderNo,StackNo) SELECT ?,StackNo FROM ItemMST WHERE StackNo IS NOT NULL "
      "AND ItemNo IN (SELECT ItemNo FROM ItemWork WHERE HitFlag = ?) GROUP BY StackNo",
      {row.no, f});
  // Pages of stacks go in beside the single items. LoadFolderHits separates the two again by
  // StackNo.
  Execute("INSERT INTO HitItem(FolderNo,ItemNo) SELECT ?,ItemNo FROM ItemWork WHERE HitFlag = ?",
          {row.no, f});
  hitStacks_ = QueryInt("SELECT Count(*) FROM HitStack");
  // Only the folder's ItemMST tells a single item from a page, and it is out of reach once the
  // folder is released. The number is therefore kept for each folder, for NarrowSearch and
  // DropUnopenedFolder to use later.
  const int singles = QueryInt(
      "SELECT Count(*) FROM ItemMST WHERE ItemNo IN(SELECT ItemNo FROM ItemWork WHERE HitFlag = ?) "
      "AND StackNo IS NULL",
      {f});
  singleHitsByFolder_[row.no] = singles;
  hitItems_ += singles;
  if (progress_ != nullptr) progress_->SetProgressCount(GetHitCount(), 0);
  Pump();
  return !cancelled_;
}

// ---- the hit walk ---------------------------------------------------------

// A folder the walk cannot open (its catalogue held by another program,
// gone or damaged since the search) leaves the result: its hits could be
// neither shown nor opened, and the count must be that of the board.
void SearchDatabase::DropUnopenedFolder(const FolderRow& row) {
  unopened_.push_back(row.path);
  for (const char* sql : {"DELETE FROM HitItem WHERE FolderNo = ?", "DELETE FROM HitStack WHERE FolderNo = ?",
                          "DELETE FROM FolderMST WHERE FolderNo = ?"})
    Execute(sql, {row.no});
  // When another search object filled the tables, they can hold more stacks than this one has
  // counted. Taking the smaller number lets the count fall but never rise: 0 counted and 4 in the
  // table stays 0.
  hitStacks_ = std::min(hitStacks_, QueryInt("SELECT Count(*) FROM HitStack"));
  if (const auto singles = singleHitsByFolder_.find(row.no); singles != singleHitsByFolder_.end()) {
    hitItems_ -= singles->second;
    singleHitsByFolder_.erase(singles);
  } else {
    // Counted by another search object: this one's count is unknown.
    unopenedUncounted_ = true;
  }
}

// Only prepares the walk; the first hit comes from the first GetNextHit. The folder list is a
// copy, so DropUnopenedFolder can delete rows of FolderMST while the walk is going on.
bool SearchDatabase::GetFirstHit() {
  PostHit();
  unopened_.clear();
  unopenedUncounted_ = false;
  return Guarded([&] {
    walkRows_ = ReadFolderRows();
    return true;
  });
}

// Gives the walk an open folder, or null when it cannot be opened. An object that already holds
// the folder is used first, since a catalogue cannot be opened twice.
FolderDatabase* SearchDatabase::EnumerationFolder(const FolderRow& row) {
  if (IsDocumentFolder(row.path)) return document_;
  if (accessNo_ == row.no && accessFolder_->IsOpen()) {
    // The walk takes over the accessors' object; its own old folder closes.
    std::swap(walkFolder_, accessFolder_);
    std::swap(walkNo_, accessNo_);
    // After the swap accessFolder_ is the walk's former object, which is about to be closed, so a
    // pointer to it must go. A lastAccessed_ that points at the object just taken over remains
    // good.
    if (lastAccessed_ == accessFolder_.get()) lastAccessed_ = nullptr;
    accessFolder_->CloseFolder();
    accessNo_ = 0;
  }
  if (walkNo_ == row.no && walkFolder_->IsOpen()) return walkFolder_.get();
  walkFolder_->CloseFolder();
  // Search numbers folders from 1, so 0 can stand for no folder. The real number is entered only
  // after the open has succeeded.
  walkNo_ = 0;
  struct stat st {};
  if (::stat(FolderDatabase::CataloguePath(row.path).c_str(), &st) != 0) return nullptr;
  if (walkFolder_->OpenFolder(row.path, false) != dbresult::kOk) return nullptr;
  walkNo_ = row.no;
  return walkFolder_.get();
}

// Splits the folder's hits into walkStacks_ and walkItems_, each in ascending order. A number that
// ItemMST no longer holds drops out of both lists.
bool SearchDatabase::LoadFolderHits(FolderDatabase& folder, int folderNo) {
  std::vector<int> hits;
  {
    Statement s(*db_, "SELECT ItemNo FROM HitItem WHERE FolderNo = ?");
    s.bind(1, folderNo);
    while (s.step()) hits.push_back(s.intAt(0));
  }
  // Cleared before the early return, so that a folder without hits does not repeat those of the
  // folder before it.
  walkStacks_.clear();
  walkItems_.clear();
  walkCursor_ = 0;
  if (hits.empty()) return true;
  // The hits are in the work catalogue and ItemMST is on the folder's own connection, so no
  // subselect can reach both. The numbers are carried over as text.
  const std::string list = intList(hits);
  {
    // GROUP BY makes one entry of a stack however many of its pages are hits.
    Statement s(CatalogueEngine(folder),
                "SELECT StackNo FROM ItemMST WHERE StackNo IS NOT NULL AND ItemNo IN(" + list +
                    ") GROUP BY StackNo ORDER BY StackNo");
    while (s.step()) walkStacks_.push_back(s.intAt(0));
  }
  {
    Statement s(CatalogueEngine(folder), "SELECT ItemNo FROM ItemMST WHERE StackNo IS NULL AND ItemNo IN(" +
                                     list + ") ORDER BY ItemNo");
    while (s.step()) walkItems_.push_back(s.intAt(0));
  }
  return true;
}

// A stack is presented by its current page, which supplies the item, the thumbnail and the
// annotation state. Returns false when the stack or that page cannot be read, and GetNextHit then
// goes on to the next one.
bool SearchDatabase::FillStackHit(FolderDatabase& folder, int stackNo, SearchHit& hit) {
  hit = {};
  if (folder.GetStackInfo(stackNo, hit.Stack) != dbresult::kOk) return false;
  if (folder.Stack2Item(stackNo, hit.Stack.CurPageNo, hit.Item) != dbresult::kOk) return false;
  hit.IsStack = 1;
  // The size is the largest over all pages, with width and height taken separately: pages of 100
  // by 80 and 60 by 120 give 100 by 120. Without any thumbnail MAX still gives a row, but of
  // NULLs, and the size is 0.
  Statement s(CatalogueEngine(folder),
              "SELECT MAX(ThumbSizeX), MAX(ThumbSizeY) FROM ThumbMST WHERE ItemNo IN(SELECT ItemNo "
              "FROM ItemMST WHERE StackNo = ?)");
  s.bind(1, stackNo);
  if (s.step()) {
    hit.ThumbSizeX = s.isNull(0) ? 0 : s.intAt(0);
    hit.ThumbSizeY = s.isNull(1) ? 0 : s.intAt(1);
  }
  int found = 0;
  // The results of these two calls are not checked: a stack without a thumbnail is still a hit.
  folder.GetThumbInfo(hit.Item.ItemNo, hit.Thumb, found);
  folder.HasAnnBoxes(hit.Item.ItemNo, hit.HasAnnBoxes);
  return true;
}

bool SearchDatabase::FillItemHit(FolderDatabase& folder, int itemNo, SearchHit& hit) {
  // IsStack is not set below, so a value left from an earlier stack hit has to be cleared here.
  hit = {};
  if (folder.GetItemInfo(itemNo, hit.Item) != dbresult::kOk) return false;
  int found = 0;
  folder.GetThumbInfo(itemNo, hit.Thumb, found);
  hit.ThumbSizeX = hit.Thumb.ThumbSizeX;
  hit.ThumbSizeY = hit.Thumb.ThumbSizeY;
  folder.HasAnnBoxes(itemNo, hit.HasAnnBoxes);
  return true;
}

// Goes on where the last call stopped. walkIndex_ is the folder, walkPhase_ the stage within it (0
// to be opened, 1 stacks, 2 single items) and walkCursor_ the place in that stage's list. A hit
// comes with atEnd 0. The end of the walk returns true with atEnd 1, because false stands for an
// error.
bool SearchDatabase::GetNextHit(SearchHit& hit, int& atEnd) {
  atEnd = 1;
  return Guarded([&] {
    while (walkIndex_ < walkRows_.size()) {
      const FolderRow& row = walkRows_[walkIndex_];
      if (walkPhase_ == 0) {
        walkDb_ = EnumerationFolder(row);
        if (walkDb_ == nullptr) {
          DropUnopenedFolder(row);
          ++walkIndex_;
          continue;
        }
        LoadFolderHits(*walkDb_, row.no);
        walkPhase_ = 1;
      }
      if (walkPhase_ == 1) {
        while (walkCursor_ < walkStacks_.size()) {
          // The cursor moves before the hit is read, so one that cannot be read is passed over and
          // not tried again.
          if (FillStackHit(*walkDb_, walkStacks_[walkCursor_++], hit)) {
            hit.FolderNo = row.no;
            hit.FolderPath = row.path;
            atEnd = 0;
            return true;
          }
        }
        walkPhase_ = 2;
        // Both lists share the cursor, which has to start again for the single items.
        walkCursor_ = 0;
      }
      while (walkCursor_ < walkItems_.size()) {
        if (FillItemHit(*walkDb_, walkItems_[walkCursor_++], hit)) {
          hit.FolderNo = row.no;
          hit.FolderPath = row.path;
          atEnd = 0;
          return true;
        }
      }
      // Only the walk's own object is closed here. When the folder is document_, it stays open for
      // its owner.
      if (walkDb_ == walkFolder_.get()) {
        walkFolder_->CloseFolder();
        walkNo_ = 0;
      }
      walkDb_ = nullptr;
      walkPhase_ = 0;
      ++walkIndex_;
    }
    return true;
  });
}

// Ends a walk at any point and may be called when none is under way. With the list of folders
// empty, a GetNextHit that follows reports the end at once.
bool SearchDatabase::PostHit() {
  if (lastAccessed_ == walkFolder_.get()) lastAccessed_ = nullptr;
  walkFolder_->CloseFolder();
  walkNo_ = 0;
  walkDb_ = nullptr;
  walkRows_.clear();
  walkIndex_ = 0;
  walkPhase_ = 0;
  walkStacks_.clear();
  walkItems_.clear();
  walkCursor_ = 0;
  return true;
}

// ---- per-folder accessors -------------------------------------------------

bool SearchDatabase::GetFolderPath(int folderNo, std::string& path) {
  return Guarded([&] {
    Statement s(*db_, "SELECT FolderPath FROM FolderMST WHERE FolderNo = ?");
    s.bind(1, folderNo);
    if (!s.step()) return false;
    path = s.textAt(0);
    return true;
  });
}

// Looks first for an object that already has the folder open. accessFolder_ stays open between
// calls, so several calls for one folder open it once. A call for another folder closes it and
// uses the same object again, so a pointer returned earlier must not be kept.
FolderDatabase* SearchDatabase::AccessFolder(int folderNo) {
  std::string path;
  if (!GetFolderPath(folderNo, path)) return nullptr;
  if (IsDocumentFolder(path)) return document_;
  if (walkNo_ == folderNo && walkFolder_->IsOpen()) return walkFolder_.get();
  if (accessNo_ == folderNo) return accessFolder_.get();
  accessFolder_->CloseFolder();
  accessNo_ = 0;
  struct stat st {};
  if (::stat(FolderDatabase::CataloguePath(path).c_str(), &st) == 0 &&
      accessFolder_->OpenFolder(path, false) != dbresult::kOk) {
    // The caller tells the user why the hit's folder is out of reach.
    lastError_ = accessFolder_->GetDbLastError().message;
    return nullptr;
  }
  accessNo_ = folderNo;
  return accessFolder_.get();
}

// The common frame of the calls that take a folder number: it finds the folder, runs op on it and
// reduces op's code to true or false. That code is not copied into lastError_. lastAccessed_ is
// set before op runs and lets the two single-item calls at the end do without a folder number.
template <typename Op>
bool SearchDatabase::OnFolder(int folderNo, Op&& op) {
  FolderDatabase* folder = AccessFolder(folderNo);
  if (folder == nullptr) return false;
  lastAccessed_ = folder;
  return op(*folder) == dbresult::kOk;
}

bool SearchDatabase::HasFolderAnnBoxes(int folderNo, int itemNo, int& has) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.HasAnnBoxes(itemNo, has); });
}
bool SearchDatabase::GetFolderThumbInfo(int folderNo, int itemNo, ThumbInfo& thumb, int& found) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.GetThumbInfo(itemNo, thumb, found); });
}
bool SearchDatabase::GetFolderItemInfo(int folderNo, int itemNo, ItemInfo& info) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.GetItemInfo(itemNo, info); });
}
// The setters write to the folder's own catalogue. The hit tables hold only numbers, so a changed
// title or attribute needs no update there, but the hits are not evaluated again either.
bool SearchDatabase::SetFolderItemInfo(int folderNo, const ItemInfo& info, std::uint32_t mask) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.SetItemInfo(info, mask); });
}
bool SearchDatabase::GetFolderStackInfo(int folderNo, int stackNo, StackInfo& info) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.GetStackInfo(stackNo, info); });
}
bool SearchDatabase::SetFolderStackInfo(int folderNo, const StackInfo& info, std::uint32_t mask) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.SetStackInfo(info, mask); });
}
bool SearchDatabase::SetFolderCreator(int folderNo, int itemNo, const std::string& text) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.SetCreator(itemNo, text); });
}
bool SearchDatabase::SetFolderKeyword(int folderNo, int itemNo, const std::string& text) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.SetKeyword(itemNo, text); });
}
bool SearchDatabase::SetFolderComment(int folderNo, int itemNo, const std::string& text) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.SetComment(itemNo, text); });
}
bool SearchDatabase::GetFolderCreator(int folderNo, int itemNo, std::string& text) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.GetAttribute(itemNo, text, "Creator"); });
}
bool SearchDatabase::GetFolderKeyword(int folderNo, int itemNo, std::string& text) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.GetAttribute(itemNo, text, "Keyword"); });
}
bool SearchDatabase::GetFolderComment(int folderNo, int itemNo, std::string& text) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.GetAttribute(itemNo, text, "Comment"); });
}
bool SearchDatabase::FindFolderStack(int folderNo, const std::string& title, int& found,
                                     StackInfo& info) {
  return OnFolder(folderNo, [&](FolderDatabase& f) {
    int stackNo = 0;
    const int code = f.FindStack(title, found, stackNo);
    // Finding nothing is not an error: the call returns true with found at 0 and info untouched,
    // so the caller has to look at found before using info. FindFolderItem does the same.
    if (code != dbresult::kOk || found == 0) return code;
    return f.GetStackInfo(stackNo, info);
  });
}
bool SearchDatabase::FindFolderItem(int folderNo, const std::string& title, const std::string& ext,
                                    int& found, ItemInfo& info) {
  return OnFolder(folderNo, [&](FolderDatabase& f) {
    int itemNo = 0;
    const int code = f.FindItem(title, ext, found, itemNo);
    if (code != dbresult::kOk || found == 0) return code;
    return f.GetItemInfo(itemNo, info);
  });
}
bool SearchDatabase::FolderStack2Item(int folderNo, int stackNo, int pageNo, ItemInfo& info) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.Stack2Item(stackNo, pageNo, info); });
}
bool SearchDatabase::SetFolderStackPageInfo(int folderNo, int stackNo, int pageNo, ItemInfo info,
                                            std::uint32_t mask) {
  return OnFolder(folderNo, [&](FolderDatabase& f) {
    ItemInfo page;
    if (const int code = f.Stack2Item(stackNo, pageNo, page); code != dbresult::kOk) return code;
    // The caller names the page by stack and page number, and any ItemNo it passed is replaced by
    // that of the page found. info is a copy, so the caller's own object does not change.
    info.ItemNo = page.ItemNo;
    return f.SetItemInfo(info, mask);
  });
}
bool SearchDatabase::UnregisterFolderStack(int folderNo, int stackNo) {
  // The rows in HitStack and HitItem are not touched. LoadFolderHits compares them with the
  // folder's ItemMST, so numbers that are gone from it drop out of the next walk.
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.UnregisterStack(stackNo); });
}
bool SearchDatabase::UnregisterFolderItem(int folderNo, int itemNo, DissolvedStack& dissolved) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.UnregisterItem(itemNo, dissolved); });
}
bool SearchDatabase::GetFolderFirstStackPage(int folderNo, int stackNo) {
  return OnFolder(folderNo, [&](FolderDatabase& f) { return f.GetFirstStackPage(stackNo); });
}
bool SearchDatabase::GetFolderSingleItemNextInfo(ItemInfo& info, int& atEnd) {
  // Goes to the folder used by the last call through OnFolder; a call for another folder in
  // between redirects it there. Returns false when no folder has been used yet, or when
  // lastAccessed_ was cleared because its folder was closed.
  return lastAccessed_ != nullptr && lastAccessed_->GetSingleItemNextInfo(info, atEnd) == dbresult::kOk;
}
bool SearchDatabase::PostFolderSingleItem() {
  return lastAccessed_ != nullptr && lastAccessed_->PostSingleItem() == dbresult::kOk;
}
