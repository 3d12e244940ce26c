// Internal to the PostgreSQL backend: the readers, more connections for the blocks the run reads
// ahead. Their transactions read the run transaction's snapshot (pg_export_snapshot once, SET
// TRANSACTION SNAPSHOT in each), so their server processes read the next block's parts while the
// run's own copies the last block's rows, and every row they read is one the run would read.
// Their application_name is tavir-reader. Where no more can be had (the server refuses another
// connection or the snapshot), fewer are used, or none; one that is lost is opened again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/db/postgres_session.h"

namespace tavir::pg {

class ReaderPool {
 public:
  explicit ReaderPool(std::string uri) : uri_(std::move(uri)) {}

  // Up to `count` readers of the run transaction open on `run`, each opened, or begun on that
  // transaction's snapshot, when first asked for (after `run`'s work aside has ended). None
  // outside a transaction; fewer where no more can be had, and then no more are tried within
  // the same transaction.
  std::vector<std::shared_ptr<Session>> For(Session& run, std::size_t count, int lock_timeout_ms);
  // Ends the readers' transactions with the run transaction, their work aside waited for; a
  // batch still on its way is dropped. The connections stay for the next transaction.
  void End();
  // Every reader connection, in a transaction or not.
  const std::vector<std::shared_ptr<Session>>& sessions() const { return readers_; }

 private:
  // Begins `r` on the run transaction's snapshot, exported first when it was not yet.
  bool BeginOnSnapshot(Session& run, Session& r);

  std::string uri_;
  std::vector<std::shared_ptr<Session>> readers_;
  std::uint64_t serial_ = 0;  // the run transaction whose snapshot the readers read
  std::string snapshot_;      // its exported snapshot, once exported
  std::string search_path_;   // the run's search path then
  bool no_more_ = false;      // within that transaction, a reader could not be had
};

// `to` waits for locks as `from` does, and says so alike.
void ShareWaits(const Session& from, Session& to, int lock_timeout_ms);

}  // namespace tavir::pg
