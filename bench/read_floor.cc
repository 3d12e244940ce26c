// The floor of a retroactive run: a program that makes only the reads a run made, and nothing
// else (no computation of amounts, no novelties, no report). The run logs its reads with
// `tavir run --record-reads FILE` (every query with its values, every row fetched, in order);
// this program replays that log on the same database. The benchmark divides the run's time by
// this program's time to show how much of the run is more than reading.
//
//   read_floor --db FILE|URI --reads FILE
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>

#include "outside/db/database.h"
#include "outside/db/read_log.h"

int main(int argc, char** argv) {
  CLI::App cli{"The reads of a retroactive run and nothing else", "read_floor"};
  std::string db_spec, reads;
  cli.add_option("--db", db_spec, "SQLite file or postgresql:// URI")->required();
  cli.add_option("--reads", reads, "The run's read log (tavir run --record-reads)")->required();
  CLI11_PARSE(cli, argc, argv);
  tavir::Status status;
  auto db = tavir::OpenDatabase(db_spec, false, status);
  if (!db) {
    std::cerr << status.text << '\n';
    return 1;
  }
  tavir::ReplayCounts counts;
  if (tavir::Status e = tavir::ReplayReads(*db, reads, counts); !e.ok()) {
    std::cerr << e.text << '\n';
    return 3;
  }
  std::printf("statements %ld rows %ld\n", counts.statements, counts.rows);
  return 0;
}
