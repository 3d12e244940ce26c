/*
 * Stores novelties as text rows of employee, tab, concept and line end, gathered into blocks that
 * are compressed and kept as base64 in JNR. Add fills the current block, Flush hands it to the
 * packer and AddPacked writes what the packer gives back. Once WorkAside has been given a worker,
 * Add and Flush no longer write to JNR, so the last Flush must be followed by AddPacked. Reading
 * undoes the same steps in block order.
 */
#include "run/novelty_record.h"

#include <vector>

namespace tavir {
namespace {

// Novelties per block: blocks of some tens of kilobytes before compression.
constexpr std::int64_t kNoveltiesPerBlock = 4096;

// A text right-trimmed into a row, its backslashes, tabs and line ends escaped: a code holding
// one must not split the row.
void AppendField(std::string& out, std::string_view text) {
  // For a blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the field becomes
  // empty.
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

// A field as AppendField wrote it, its escapes undone.
const std::string& Unescaped(std::string_view field, std::string& out) {
  // The result lives in `out`, so two fields in use at once need two buffers. A lone backslash at
  // the end is kept as it is.
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

// The blocks a statement selects, each decoded and handed over row by row.
Status ForEachInBlocks(Database& db, std::string_view sql, std::span<const Value> params,
                       bool& found, const NoveltyVisitor& each) {
  found = false;
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query(sql, params, rows); !e.ok()) return e;
  std::string packed, text, empleado, concepto;
  while (rows->Next()) {
    found = true;
    const Value zrows = rows->Get(0);
    const auto* coded = std::get_if<std::string>(&zrows);
    if (coded == nullptr || !FromBase64(*coded, packed) || !Unzlib(packed, text)) {
      return Status::Failure("Un bloque del registro de novedades (JNR) no se puede leer");
    }
    std::string_view rest(text);
    while (!rest.empty()) {
      // Line ends and tabs inside codes were escaped on writing, so a raw one here is always a
      // separator.
      const std::size_t end = rest.find('\n');
      const std::string_view row = rest.substr(0, end);
      const std::size_t tab = row.find('\t');
      if (tab == std::string_view::npos) {
        return Status::Failure("Un bloque del registro de novedades (JNR) está dañado");
      }
      // The views point into buffers the next row overwrites, so a visitor must copy what it
      // keeps. Rows already handed over are not undone if a later block fails.
      each(Unescaped(row.substr(0, tab), empleado), Unescaped(row.substr(tab + 1), concepto));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return rows->error();
}

}  // namespace

NoveltyRecordWriter::NoveltyRecordWriter(Database& db, std::int64_t run, std::int64_t source,
                                         RowQueue* queue)
    : jnr_(db), run_(run), source_(source) {
  jnr_.AddThrough(queue);
}

Status NoveltyRecordWriter::Add(std::string_view empleado, std::string_view concepto) {
  AppendField(text_, empleado);
  text_ += '\t';
  AppendField(text_, concepto);
  text_ += '\n';
  ++rows_;
  ++count_;
  return rows_ == kNoveltiesPerBlock ? Flush() : Status::Ok();
}

Status NoveltyRecordWriter::Flush() {
  // Even with no rows waiting, blocks packed aside earlier may still need writing.
  if (rows_ == 0) return aside_ ? Status::Ok() : AddPacked();
  // Block numbers start at 1. For 10,000 novelties Add packs two blocks of 4096 and the last Flush
  // packs block 3 with 1808.
  packed_.Pack(text_, ++block_, rows_);
  text_.clear();
  rows_ = 0;
  return aside_ ? Status::Ok() : AddPacked();
}

void NoveltyRecordWriter::WorkAside(SideWork* side) {
  packed_.WorkAside(side);
  aside_ = side != nullptr;
}

Status NoveltyRecordWriter::AddPacked() {
  JnrRecord& r = jnr_.rec;
  // Next removes the block from the queue, so one that is refused here is not offered again.
  while (packed_.Next(r.BLOCK, r.ROW_COUNT, r.ZROWS)) {
    r.RUN = run_;
    r.SOURCE_RUN = source_;
    // A packed block has at least one row, so empty text can only mean that compression failed.
    if (r.ZROWS.empty()) {
      return Status::Failure("no se pudo comprimir un bloque del registro de novedades");
    }
    if (Status e = jnr_.Add(); !e.ok()) return e;
  }
  return Status::Ok();
}

Status ForEachPostedNovelty(Database& db, std::int64_t run, bool& found,
                            const NoveltyVisitor& each) {
  // Source 0 leaves out the blocks that record what this run took back from earlier runs.
  const Value params[] = {Value(run), Value(std::int64_t{0})};
  return ForEachInBlocks(db,
                         "SELECT ZROWS FROM JNR WHERE RUN = ? AND SOURCE_RUN = ? ORDER BY BLOCK",
                         params, found, each);
}

Status ForEachTakenBackNovelty(Database& db, std::int64_t run, const NoveltyVisitor& each) {
  bool found = false;
  const Value params[] = {Value(run)};
  // Each writer numbers its blocks from 1, so the run must come first in the order.
  return ForEachInBlocks(db, "SELECT ZROWS FROM JNR WHERE SOURCE_RUN = ? ORDER BY RUN, BLOCK",
                         params, found, each);
}

}  // namespace tavir
