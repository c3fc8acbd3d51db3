// The template table, per-template files and names file as the library uses
// them: registration, reading into rings, names, navigation, copies and the
// conversion of earlier tables.  See template_table.h.
#include "layout/field_rings.h"
#include "layout/keisen_lists.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/line_field_steps.h"
#include "layout/parameter_tables.h"
#include "layout/template_table.h"
#include "platform/file_ops.h"
#include "platform/sjis_codec.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace layout {

namespace {

// One fixed-length record for each possible template number; a names file larger than this is
// refused by read_file_bounded.
constexpr std::size_t kNamesFileMaxBytes = kTemplateCapacity * kTemplateNameRecordBytes;

// A table entry names a file in the folder: only the digits that
// registration writes are accepted, so a crafted table cannot point a read
// or a conversion outside the folder.
bool entryIsFileNumber(const std::string& entry) {
  return !entry.empty() && std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Passes on the status of the read or of the decoding, so callers can tell a table that can't be
// opened from one with bad contents.
short readTable(const std::string& path, TemplateTable* table) {
  std::vector<std::uint8_t> bytes;
  const short status = read_file_bounded(path, kTemplateTableBytes, &bytes);
  if (status != kStatusDone) return status;
  return decode_template_table(bytes, table);
}

// Serves horizontal and vertical lines alike, since both use the same a, b, c and valid members.
// When memory runs out the lines already appended stay in the ring, and the caller has to free
// them, as read_template_file does through settle_template_rings.
short appendLines(const std::vector<TemplateLine>& stored, Keisen** head) {
  for (const TemplateLine& l : stored) {
    Keisen* k = append_hline(head);
    if (k == nullptr) return kStatusNoMemory;
    k->a = l.a;
    k->b = l.b;
    k->c = l.c;
    k->valid = l.valid;
  }
  return kStatusDone;
}

std::string sjis(const char* utf8) { return platform::toCp932Lossy(utf8); }

}  // namespace

TemplateContext& templateContext() {
  static TemplateContext context;
  return context;
}

// Assigns over the one static object instead of replacing it, so references obtained from
// templateContext stay valid and see the cleared values.
void reset_template_context() { templateContext() = TemplateContext{}; }

// Prepares the shared state for one library call. The folder and table path go to both the library
// state and the template context, which must agree; the context's other members, such as attribute
// and fileNumber, are left as they were.
void begin_template_call(const char* folder, int width, int height) {
  auto& state = layoutState();
  // A null folder becomes an empty string. Trailing slashes are dropped below, but a lone "/" is
  // kept: "/a//" becomes "/a" and "/" stays the root.
  std::string f = folder != nullptr ? folder : "";
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  state.templateFolder = f;
  state.templateTablePath = template_table_path(f);
  state.templateTouched = false;
  // Describes the page at half size with eight pixels to a byte: a width of 1600 gives 100 bytes
  // per row, and a height of 1200 gives 600 rows. Both divisions round down.
  ImageDesc& half = state.images[1];
  half.bytesPerRow = static_cast<std::uint16_t>(width / 16);
  half.height = static_cast<std::uint16_t>(height / 2);
  TemplateContext& ctx = templateContext();
  ctx.folder = state.templateFolder;
  ctx.tablePath = state.templateTablePath;
}

// The upper limit keeps the number within the six digits that register_template writes into the
// table entry.
bool template_file_name(std::string* path, const std::string& folder, int number) {
  if (number < 0 || number > 999999) return false;
  *path = template_file_path(folder, number);
  return !path->empty();
}

// The choice between the two error results matters to the names file routines: they build a new
// file after kStatusFileOpen but stop after kStatusFileRead, so that a file they couldn't read
// whole is not overwritten.
short read_file_bounded(const std::string& path, std::size_t capacity, std::vector<std::uint8_t>* bytes) {
  const int error = platform::readFileCapped(path, capacity, bytes);
  if (error == 0) return kStatusDone;
  // Missing or not ours to open, against a file that is there but cannot
  // be read whole (or is larger than anything it may hold).
  return error == ENOENT || error == EACCES || error == EPERM || error == ENOTDIR || error == EISDIR
             ? kStatusFileOpen
             : kStatusFileRead;
}

short write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Failing to create the output counts as an open error; a failure at a later stage counts as a
  // write error.
  switch (platform::writeFileReplacing(path, bytes)) {
    case platform::ReplaceStage::Done:
      return kStatusDone;
    case platform::ReplaceStage::Create:
      return kStatusFileOpen;
    default:
      return kStatusFileWrite;
  }
}

// A horizontal line runs from x = a to x = b at y = c; a vertical one runs from y = b to y = c at
// x = a. Both ends count, so a = 10 and b = 59 make a length of 50, which is compared with the
// minimum in parameter set 3.
bool valid_hline(const Keisen& line) { return line.b - line.a + 1 >= parameterTables().set3(1); }
bool valid_vline(const Keisen& line) { return line.c - line.b + 1 >= parameterTables().set3(2); }

// Reduces a page to a fixed set of 16-bit numbers, which register_template stores in the table.
// Lines below the minimum length are left out first, so counts, lengths, bands and intersections
// all rest on the same selection.
TemplateFeatures compute_template_features(const KeisenPair& lines, const ImageDesc& page, const userfld* fields) {
  std::vector<const Keisen*> h;
  std::vector<const Keisen*> v;
  if (lines.horizontal != nullptr) {
    // The rings are circular with a head that holds no line, so a walk starts after the head and
    // ends on returning to it. An empty ring gives no passes.
    for (const Keisen* k = lines.horizontal->next; k != lines.horizontal; k = k->next) {
      if (valid_hline(*k)) h.push_back(k);
    }
  }
  if (lines.vertical != nullptr) {
    for (const Keisen* k = lines.vertical->next; k != lines.vertical; k = k->next) {
      if (valid_vline(*k)) v.push_back(k);
    }
  }
  const int width = page.bytesPerRow * 8;
  const int middle = width / 2;
  const int tx = parameterTables().set1(14);
  const int ty = parameterTables().set1(27);
  unsigned hLength = 0, vLength = 0, crossing = 0, intersections = 0;
  std::set<int> hBands, vBands;
  for (const Keisen* k : h) {
    hLength += static_cast<unsigned>(k->b - k->a + 1);
    // The line must reach past the centre on both sides. With the middle at 800, a line from 700
    // to 900 counts, and one from 800 to 1200 doesn't.
    if (k->a < middle && middle < k->b) ++crossing;
    // Counts how many different strips of 50 rows hold a line: rows 100 and 120 both fall in band
    // 2 and add one entry to the set. Rows outside the page are ignored.
    if (k->c >= 0 && k->c < page.height) hBands.insert(k->c / 50);
    for (const Keisen* w : v) {
      // Lines that stop just short of each other still count as meeting. With tx = 5, a horizontal
      // line from 100 to 500 accepts vertical lines at x from 95 to 505; ty widens the vertical
      // line's ends in the same way.
      if (k->a - tx <= w->a && w->a <= k->b + tx && w->b - ty <= k->c && k->c <= w->c + ty) ++intersections;
    }
  }
  for (const Keisen* k : v) {
    vLength += static_cast<unsigned>(k->c - k->b + 1);
    if (k->a >= 0 && k->a < width) vBands.insert(k->a / 50);
  }
  TemplateFeatures f{};
  // Keeps the low 16 bits, so 65537 would be stored as 1. The lengths are divided by 8 before they
  // get here, which leaves room for totals up to 524287 pixels.
  auto word = [](std::size_t v) { return static_cast<std::uint16_t>(v); };
  f[kFeatureHLines] = word(h.size());
  f[kFeatureVLines] = word(v.size());
  f[kFeatureLines] = word(h.size() + v.size());
  f[kFeatureHLength] = word(hLength >> 3);
  f[kFeatureVLength] = word(vLength >> 3);
  // Adds the two values after each was rounded down, so it agrees with the two features above: 15
  // and 15 pixels give 1 + 1 = 2, not 30 / 8 = 3.
  f[kFeatureLength] = word((hLength >> 3) + (vLength >> 3));
  f[kFeatureCrossCentre] = word(crossing);
  f[kFeatureIntersections] = word(intersections);
  f[kFeatureHBands] = word(hBands.size());
  f[kFeatureVBands] = word(vBands.size());
  f[kFeatureFieldCount] = word(static_cast<std::size_t>(count_fld(fields)));
  return f;
}

// Ends a load that was built aside. It takes ownership of ring and pair in either case: after a
// failure it frees them and leaves the caller's rings alone, and after a success it frees the
// caller's old rings and hands over the new ones.
short settle_template_rings(short status, userfld* ring, KeisenPair pair, userfld** fields, KeisenPair* lines) {
  if (status != kStatusDone) {
    free_fld_list(&ring);
    free_keisen_pair(&pair);
    return status;
  }
  free_fld_list(fields);
  *fields = ring;
  free_keisen_pair(lines);
  *lines = pair;
  return kStatusDone;
}

// Writes a default-constructed table, replacing one already at that path.
short create_template_table(const TemplateContext& ctx) {
  return write_file_replacing(ctx.tablePath, encode_template_table(TemplateTable{}));
}

short open_template_table(const std::string& tablePath, TemplateTable* table) { return readTable(tablePath, table); }

// Stores a page's fields and lines as a new template. The template file is written first, then the
// table that refers to it; ctx.fileNumber changes only when both have succeeded.
short register_template(TemplateContext& ctx, const userfld* fields, const KeisenPair& lines, const ImageDesc& page,
                        std::int8_t slotValue) {
  // Must come before lines are measured, because valid_hline and valid_vline compare with set 3.
  scale_param_set3(page.dpi);
  if (count_fld(fields) == 0) return kStatusNoFieldList;
  TemplateTable table;
  // A folder without a table starts from a default one. A table that exists but can't be read ends
  // the registration, so that it isn't replaced by a new one.
  if (access(ctx.tablePath.c_str(), F_OK) == 0) {
    const short status = readTable(ctx.tablePath, &table);
    if (status != kStatusDone) return status;
  }
  // Without this check the 301st template's slot byte landed inside the
  // first feature array.
  if (table.count >= kTemplateCapacity) return kStatusTemplateTableFull;
  // The new template goes after the last slot. Slots of deleted templates are not filled again, so
  // existing numbers keep their meaning.
  const int number = table.count;

  TemplateFile file;
  file.attribute = ctx.attribute.substr(0, kTemplateAttributeMax);
  auto store = [](const Keisen* head, bool horizontal, std::vector<TemplateLine>* out) {
    if (head == nullptr) return;
    for (const Keisen* k = head->next; k != head; k = k->next) {
      // Lines below the minimum length are not stored, which matches the selection that
      // compute_template_features makes for the table.
      if (horizontal ? valid_hline(*k) : valid_vline(*k)) out->push_back({k->a, k->b, k->c, k->valid});
    }
  };
  store(lines.horizontal, true, &file.hlines);
  store(lines.vertical, false, &file.vlines);
  for (const userfld* f = fields->next; f != fields; f = f->next) {
    TemplateFieldEntry entry;
    fld_to_template_field(f, &entry);
    file.fields.push_back(entry);
  }
  std::string path;
  if (!template_file_name(&path, ctx.folder, number)) return kStatusFile125;
  std::string blocks;
  if (write_char_blocks(fields, &blocks) != kStatusDone) return kStatusFileWrite;
  file.charBlocks.assign(blocks.begin(), blocks.end());
  const short written = write_file_replacing(path, encode_template_file(file));
  if (written != kStatusDone) return written;

  // The table is committed last: until it is, the new file belongs to no
  // template and a failure leaves the table as it was.
  const TemplateFeatures features = compute_template_features(lines, page, fields);
  table.count = static_cast<std::uint16_t>(number + 1);
  table.slotBytes[static_cast<std::size_t>(number)] = slotValue;
  for (int k = 0; k < kTemplateFeatureCount; ++k) {
    // The arrays are laid out by feature first and template second, so one template's values are
    // spread over all of them.
    table.features[static_cast<std::size_t>(k)][static_cast<std::size_t>(number)] = features[static_cast<std::size_t>(k)];
  }
  auto& entry = table.entries[static_cast<std::size_t>(number)];
  // Clearing first leaves only zero bytes after the digits. Template 7 gets the entry "000007", a
  // form that entryIsFileNumber accepts when the file is read.
  entry.fill(0);
  std::snprintf(entry.data(), entry.size(), "%06d", number);
  const short committed = write_file_replacing(ctx.tablePath, encode_template_table(table));
  if (committed != kStatusDone) {
    // Without its table entry the file belongs to no template, so it is removed again.
    unlink(path.c_str());
    return committed == kStatusFileOpen ? kStatusFileOpen : kStatusFileWrite;
  }
  ctx.fileNumber = number;
  return kStatusDone;
}

// Loads one template through a table that the caller has already read. The file name comes from
// the table entry, not from number itself; number only selects the slot and must lie below the
// table's count.
short read_template_file(userfld** fields, KeisenPair* lines, int number, const std::string& folder,
                         std::string* attribute, const TemplateTable& table) {
  if (number < 0 || number >= table.count) return kStatusFileRead;
  const std::string entry = table.entry(number);
  if (!entryIsFileNumber(entry)) return kStatusFileRead;
  std::vector<std::uint8_t> bytes;
  short status = read_file_bounded(template_folder_path(folder, "@N" + entry), kTemplateFileMaxBytes, &bytes);
  if (status != kStatusDone) return status;
  TemplateFile file;
  status = decode_template_file(bytes, &file);
  if (status != kStatusDone) return status;

  // Built aside and swapped in, so a failure leaves the caller's rings whole.
  userfld* ring = nullptr;
  KeisenPair pair;
  // Once one step fails the remaining ones are skipped, and the first bad status travels on to
  // settle_template_rings.
  status = appendLines(file.hlines, &pair.horizontal);
  if (status == kStatusDone) status = appendLines(file.vlines, &pair.vertical);
  for (std::size_t i = 0; i < file.fields.size() && status == kStatusDone; ++i) {
    status = template_field_to_fld(file.fields[i], &ring);
  }
  // A file without fields leaves ring null, and on success the caller's ring becomes null as well.
  // The attribute is set only after this point, so a failed load changes none of the outputs.
  if (settle_template_rings(status, ring, pair, fields, lines) != kStatusDone) return status;
  if (attribute != nullptr) *attribute = file.attribute;
  return kStatusDone;
}

// Returns the number of names put into *names, or a status on failure, in which case *names is
// untouched. Deleted templates are left out, so a position in the list is not a template number.
int read_template_names(const std::string& folder, std::vector<TemplateName>* names) {
  TemplateTable table;
  const short status = readTable(template_table_path(folder), &table);
  if (status != kStatusDone) return status;
  // A table without templates has no names to offer and is answered like a read error.
  if (table.count == 0) return kStatusFileRead;
  std::vector<TemplateName> out;
  std::vector<std::uint8_t> bytes;
  const std::string path = template_names_path(folder);
  const short read = read_file_bounded(path, kNamesFileMaxBytes, &bytes);
  // The converted text serves as the printf format. The second byte of a CP932 character is never
  // a percent sign, so %d stays the only conversion; for number 12 the text starts with "管理番号12".
  const std::string pattern = sjis("管理番号%dのﾃﾝﾌﾟﾚｰﾄ*");
  auto defaultName = [&](int s) {
    char name[kTemplateNameChars];
    std::snprintf(name, sizeof name, pattern.c_str(), s);
    return TemplateName{s, 0, name};
  };
  if (read == kStatusDone) {
    for (int s = 0; s < table.count; ++s) {
      if (table.slotBytes[static_cast<std::size_t>(s)] == kSlotDeleted) continue;
      // Records are found by template number, so the offset counts deleted slots too.
      const std::size_t at = static_cast<std::size_t>(s) * kTemplateNameRecordBytes;
      // The table is written before the new template's name: a process
      // stopped between the two leaves the names file short of the newest
      // records, which get the name a new names file gives them rather
      // than hide every other template.
      if (at + kTemplateNameRecordBytes > bytes.size()) {
        out.push_back(defaultName(s));
        continue;
      }
      out.push_back(decode_template_name(std::span<const std::uint8_t, kTemplateNameRecordBytes>(&bytes[at],
                                                                                               kTemplateNameRecordBytes)));
    }
  } else if (read == kStatusFileOpen) {
    // With no names file, one is built with a record for each slot, deleted ones included, because
    // the position in the file has to equal the number. Only the list returned to the caller skips
    // deleted slots.
    std::vector<std::uint8_t> file;
    for (int s = 0; s < table.count; ++s) {
      const TemplateName record = defaultName(s);
      const auto r = encode_template_name(record);
      file.insert(file.end(), r.begin(), r.end());
      if (table.slotBytes[static_cast<std::size_t>(s)] != kSlotDeleted) out.push_back(record);
    }
    if (write_file_replacing(path, file) != kStatusDone) return kStatusFileWrite;
  } else {
    return kStatusFileRead;
  }
  const int n = static_cast<int>(out.size());
  *names = std::move(out);
  return n;
}

// Returns the record's flag word, -1 when the file can't be read, and 0 when it has no record for
// the number. A stored flag may be 0 too, so 0 alone doesn't show that *name was set.
int read_template_name(const std::string& folder, int number, std::string* name) {
  std::vector<std::uint8_t> bytes;
  if (read_file_bounded(template_names_path(folder), kNamesFileMaxBytes, &bytes) != kStatusDone) return -1;
  if (number < 0) return 0;
  const std::size_t at = static_cast<std::size_t>(number) * kTemplateNameRecordBytes;
  if (at + kTemplateNameRecordBytes > bytes.size()) return 0;
  const TemplateName record =
      decode_template_name(std::span<const std::uint8_t, kTemplateNameRecordBytes>(&bytes[at], kTemplateNameRecordBytes));
  if (name != nullptr) *name = record.name;
  return record.flag;
}

short write_template_name(const std::string& folder, const std::string& name, int number, int flag) {
  if (number < 0 || number >= kTemplateCapacity) return kStatusFileWrite;
  const std::string path = template_names_path(folder);
  std::vector<std::uint8_t> bytes;
  const short read = read_file_bounded(path, kNamesFileMaxBytes, &bytes);
  // Stops here so that an existing file that couldn't be read whole isn't replaced by a nearly
  // empty one.
  if (read == kStatusFileRead) return kStatusFileRead;
  if (read == kStatusFileOpen) {
    const std::string base = sjis("テンプレート");
    // Fills the places before the new record, since its offset depends on them. For number 2 these
    // are "テンプレート 0" and "テンプレート 1".
    for (int i = 0; i < number; ++i) {
      const auto r = encode_template_name({i, 0, base + " " + std::to_string(i)});
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
  }
  const std::size_t at = static_cast<std::size_t>(number) * kTemplateNameRecordBytes;
  // Grows a short file but never cuts a longer one. With two records present and number 5, the
  // file becomes six records long, and records 2 to 4 are zero bytes.
  if (bytes.size() < at + kTemplateNameRecordBytes) bytes.resize(at + kTemplateNameRecordBytes, 0);
  const auto r = encode_template_name({number, flag, name});
  std::copy(r.begin(), r.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return write_file_replacing(path, bytes);
}

// *count includes deleted slots and *registered does not. Both are set even when the result is
// kStatusNothing.
short count_registered_templates(int* count, int* registered, const TemplateTable& table) {
  *count = table.count;
  *registered = 0;
  if (table.count == 0) return kStatusNothing;
  for (int s = 0; s < table.count; ++s) {
    if (table.registered(s)) ++*registered;
  }
  return kStatusDone;
}

// Finds a registered template from current: direction 0 accepts current itself or a later one, 1
// looks only after it, and -1 only before it. The hook is called for table errors, not for
// reaching an end.
int step_template(const std::string& folder, int current, int direction, const std::function<void(int)>& errorHook) {
  auto report = [&](int message) {
    if (errorHook) errorHook(message);
  };
  const std::string path = template_table_path(folder);
  std::vector<std::uint8_t> bytes;
  // A table without the expected title is reported as an open error before decoding is tried; a
  // titled table that fails to decode gets the read message.
  if (read_file_bounded(path, kTemplateTableBytes, &bytes) != kStatusDone || !template_table_has_title(bytes)) {
    report(kMsgTemplateOpen);
    return kStatusFileOpen;
  }
  TemplateTable table;
  if (decode_template_table(bytes, &table) != kStatusDone) {
    report(kMsgTemplateRead);
    return -1;
  }
  const int count = table.count;
  if (current < 0 || current > count - 1) return -2;
  if (direction == 0 || direction == 1) {
    // On the last slot a step forward gives -1, while a search that runs out gives -2. With five
    // slots and 0, 1 and 3 registered, stepping forward from 1 gives 3, from 3 gives -2 and from 4
    // gives -1.
    if (direction == 1 && current == count - 1) return -1;
    for (int s = current + direction; s < count; ++s) {
      if (table.registered(s)) return s;
    }
    return -2;
  }
  if (direction == -1) {
    for (int s = current - 1; s >= 0; --s) {
      if (table.registered(s)) return s;
    }
    return -1;
  }
  return -1;
}

// Appends copies to the destination without clearing it first. After kStatusNoMemory the fields
// copied so far remain there for the caller to free.
short copy_fld_list(const userfld* source, userfld** destination) {
  if (source == nullptr || source->next == source) return -1;
  for (const userfld* f = source->next; f != source; f = f->next) {
    userfld* copy = append_fld(destination);
    if (copy == nullptr) return kStatusNoMemory;
    copy->left = f->left;
    copy->top = f->top;
    copy->right = f->right;
    copy->bottom = f->bottom;
    // A table cell's row and column: the template stores them with the field,
    // and its character-kind grid is laid out by them.
    copy->number = f->number;
    copy->subNumber = f->subNumber;
    copy->params = f->params;
    if (f->children == nullptr) continue;
    // Only one level of children is copied, and a child carries over its rectangle alone.
    for (const userfld* c = f->children->next; c != f->children; c = c->next) {
      userfld* child = append_fld(&copy->children);
      if (child == nullptr) return kStatusNoMemory;
      child->left = c->left;
      child->top = c->top;
      child->right = c->right;
      child->bottom = c->bottom;
    }
  }
  return kStatusDone;
}

// The destination is freed before the sources are read, so horizontal and vertical must not belong
// to it. If memory runs out it keeps the lines copied so far.
short copy_valid_lines(const Keisen* horizontal, const Keisen* vertical, KeisenPair* destination) {
  free_keisen_pair(destination);
  auto copy = [](const Keisen* head, bool h, Keisen** out) -> bool {
    if (head == nullptr) return true;
    for (const Keisen* k = head->next; k != head; k = k->next) {
      if (!(h ? valid_hline(*k) : valid_vline(*k))) continue;
      Keisen* line = append_hline(out);
      if (line == nullptr) return false;
      line->a = k->a;
      line->b = k->b;
      line->c = k->c;
      line->valid = k->valid;
    }
    return true;
  };
  if (!copy(horizontal, true, &destination->horizontal) || !copy(vertical, false, &destination->vertical)) {
    return kStatusNoMemory;
  }
  return 0;
}

// Returns 0 when the table has the current title, 1 when it doesn't and no conversion was agreed
// to, and otherwise the result of the conversion. Only the header is read for this.
short check_template_table(const std::string& folder, const ConvertConfirm& confirm) {
  std::FILE* f = std::fopen(template_table_path(folder).c_str(), "rb");
  if (f == nullptr) return kStatusFileOpen;
  std::uint8_t header[kTemplateHeaderBytes];
  const std::size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got != sizeof header) return kStatusFileRead;
  if (template_table_has_title(header)) return 0;
  // Stays 2, for the 32-byte kind of record, unless the confirmation changes it.
  int mode = 2;
  if (!confirm || !confirm(folder, &mode)) return 1;
  // The caller learns whether the conversion worked: a failed one left the
  // old table, which is not usable.
  return convert_template_table(mode, folder);
}

short convert_template_table(int mode, const std::string& folder) {
  const std::string tablePath = template_table_path(folder);
  std::vector<std::uint8_t> bytes;
  short status = read_file_bounded(tablePath, kOldTemplateTableBytes, &bytes);
  if (status != kStatusDone) return status;
  TemplateTable table;
  status = decode_old_template_table(bytes, &table);
  if (status != kStatusDone) return status;
  const std::string newPath = template_folder_path(folder, "template.new");
  // The new table waits under another name while the template files are converted, so the old
  // table stays in use until the renames at the end.
  status = write_file_replacing(newPath, encode_template_table(table));
  if (status != kStatusDone) return status;

  const TemplateRecordKind kind = mode == 1 ? TemplateRecordKind::Old16 : TemplateRecordKind::Old32;
  short firstFailure = kStatusDone;
  for (int s = 0; s < table.count; ++s) {
    const std::string entry = table.entry(s);
    // This starting value stands as the result for an entry that isn't all digits, since no file
    // is read for it.
    short fileStatus = kStatusFileOpen;
    std::vector<std::uint8_t> old;
    TemplateFile file;
    if (entryIsFileNumber(entry)) {
      // Old files are read under "@@" and written under "@N", so the originals stay as they were.
      fileStatus = read_file_bounded(template_folder_path(folder, "@@" + entry), kTemplateFileMaxBytes, &old);
    }
    if (fileStatus == kStatusDone) fileStatus = decode_template_file(old, &file, kind);
    if (fileStatus == kStatusDone) {
      fileStatus = write_file_replacing(template_folder_path(folder, "@N" + entry), encode_template_file(file));
    }
    // One unreadable file does not stop the others; the result reports it.
    if (fileStatus != kStatusDone && firstFailure == kStatusDone) firstFailure = fileStatus;
  }
  // The old table is set aside before the new one takes its name. If this rename fails, the old
  // table is still in place.
  if (platform::renameReplacing(tablePath, template_folder_path(folder, "lumOld.tbl")) != 0) return kStatusFileWrite;
  if (platform::renameReplacing(newPath, tablePath) != 0) return kStatusFileWrite;
  // Success becomes 0, the same value that check_template_table gives for a table needing no
  // conversion.
  return firstFailure == kStatusDone ? 0 : firstFailure;
}

}  // namespace layout
