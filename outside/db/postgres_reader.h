// Internal to the PostgreSQL backend: the reader, a second connection for the batches the run
// sends ahead. Its transaction reads the run transaction's snapshot (pg_export_snapshot, SET
// TRANSACTION SNAPSHOT), so its server process reads the next block while the run's own copies
// the last block's rows, and every row it reads is one the run would read. Its application_name
// is tavir-reader. Where no reader can be had (the server refuses another connection or the
// snapshot), or it is lost, the batches go on the run's connection, as the same reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "outside/db/postgres_session.h"

namespace tavir::pg {

class ReaderConnection {
 public:
  explicit ReaderConnection(std::string uri) : uri_(std::move(uri)) {}

  // The reader for the run transaction open on `run`: opened, or begun on that transaction's
  // snapshot, when first asked for (after `run`'s work aside has ended). Null outside a
  // transaction, or where it cannot be had; asked again within the same transaction, null again.
  Session* For(Session& run, int lock_timeout_ms);
  // Ends the reader's transaction with the run transaction; a batch still on its way is dropped.
  void End();
  // The reader's connection, null before it was first opened.
  Session* session() const { return reader_.get(); }

 private:
  std::string uri_;
  std::shared_ptr<Session> reader_;
  std::uint64_t reader_serial_ = 0;     // the run transaction whose snapshot the reader reads
  std::uint64_t no_reader_serial_ = 0;  // the run transaction for which no reader could be had
};

// `to` waits for locks as `from` does, and says so alike.
void ShareWaits(const Session& from, Session& to, int lock_timeout_ms);

}  // namespace tavir::pg
