// Internal to the PostgreSQL backend: its results and how a failure reads. A failure's code is the
// five-character SQLSTATE: one of digits only reads as that decimal number (23505 stays 23505);
// one holding letters (42P01) reads as a base-36 number, which is always above 99999 for the error
// classes, so the two never collide. A failure without a SQLSTATE (the connection was lost) has
// code -1. The SQLSTATE also says the kind of fault (a lock held too long, a database that cannot
// be written, a full disk, a lost connection).
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "outside/base/status.h"

namespace tavir::pg {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
// A result of libpq, freed with it.
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Whether a result is a success (with or without rows).
bool Succeeded(const PGresult* r);

// The code of a SQLSTATE, as above; -1 for none.
int CodeFromSqlState(const char* state);

// The kind of fault behind a SQLSTATE; a connection that went bad is lost whatever the state.
Fault FaultOf(PGconn* conn, const char* state);

// The failure of result `r` (or of the connection, when `r` says nothing): its code, its fault and
// the server's primary message.
Status ErrorOf(PGconn* conn, const PGresult* r);

// libpq's connection messages span lines ("\n\tIs the server running..."); messages here are
// shown as one line.
std::string OneLine(std::string text);

}  // namespace tavir::pg
