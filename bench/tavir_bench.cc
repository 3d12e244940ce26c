// The run's benchmark. For each size it builds a demo payroll (BuildDemoDatabase) of that many
// employees, runs `tavir run` on it end to end as a child process (novelties written, report PDF
// and metafile pages included), then the read floor, and prints per size: wall time, printed
// lines per second, employees per second, peak resident memory of the run, and the run's time
// over the floor's. The floor is read_floor on the same payroll right after the run: every row
// the run needs read in one statement per table, and the run's novelties written again by
// blocks and committed. The printed lines are counted in a dry run made first.
//
//   tavir_bench [SIZES...] [--quick] [--pg URI] [--tavir PATH] [--floor PATH] [--dir DIR]
//               [--repeat N] [--concepts N] [--salary-rows N] [--paid-lines N] [--vacations N]
//               [--seed N] [--hilos N[,N...]] [--lectores N] [--pg-only] [--pages-dir DIR]
//
// Sizes default to 1000 10000 100000 (--quick: 1000 5000). With --pg each size is measured on
// SQLite files under --dir and then on that PostgreSQL server (its payroll tables are emptied
// first, and vacuumed and analysed once filled), and the PostgreSQL run's time over the SQLite
// run's is printed too (--pg-only: the server alone). The child's time and peak memory come from
// wait4's resource usage. With --repeat N the run and the floor are measured N times in turn,
// each run on the payroll as it was built, and the medians are printed (the ratio is the median
// of the N ratios; the memory the highest peak). --hilos gives the measured run `--hilos N` (a
// list: each size measured once per count, in turn, in the same bench, with how many times
// faster than with one thread), --lectores gives it `--lectores N`; each line says the threads
// asked for (blank: the run's default) and the processors the run may use.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "outside/db/database.h"
#include "outside/db/records.h"
#include "outside/db/schema.h"

namespace {

namespace fs = std::filesystem;

struct ChildResult {
  int status = -1;
  double seconds = 0;
  long peak_kb = 0;
};

// Runs argv[0] with its arguments, standard output to `out_path`; waits and measures it.
ChildResult RunChild(const std::vector<std::string>& args, const std::string& out_path) {
  ChildResult r;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (FILE* f = std::freopen(out_path.c_str(), "w", stdout); f == nullptr) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return r;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) < 0) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.peak_kb = usage.ru_maxrss;
  return r;
}

std::string RatioText(double r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", r);
  return buf;
}

// The floor's own time of its reads and writes, from its output ("... seconds S").
double FloorSeconds(const std::string& out_path) {
  std::ifstream in(out_path);
  std::string word;
  double seconds = 0;
  while (in >> word) {
    if (word == "seconds") in >> seconds;
  }
  return seconds;
}

long CountLines(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  long n = 0;
  while (std::getline(in, line)) ++n;
  return n > 0 ? n - 1 : 0;  // less the header
}

// Empties the payroll tables of a PostgreSQL database so that the demo can fill them. TRUNCATE
// leaves no dead rows behind for the next size's scans to step over.
bool EmptyTables(tavir::Database& db, std::string& error) {
  // The audit trail is left as it is: its database refuses to empty it.
#define TAVIR_NAME(NAME, Record) #NAME,
  for (const char* t :
       {TAVIR_RUN_TABLES(TAVIR_NAME) "VSV", "VCP", TAVIR_JOURNAL_TABLES(TAVIR_NAME)}) {
#undef TAVIR_NAME
    if (tavir::Status e = db.Execute(std::string("TRUNCATE ") + t); !e.ok()) {
      error = e.text;
      return false;
    }
  }
  return true;
}

// Takes back what a measured run wrote on a PostgreSQL database (its novelties, trace rows and
// journal), so that the next run finds the payroll as built: a run whose novelties the journal
// still holds would be refused as paying twice.
bool EmptyRunOutput(tavir::Database& db, std::string& error) {
#define TAVIR_NAME(NAME, Record) #NAME,
  for (const char* t : {"NVN", "RRU", TAVIR_JOURNAL_TABLES(TAVIR_NAME)}) {
#undef TAVIR_NAME
    if (tavir::Status e = db.Execute(std::string("TRUNCATE ") + t); !e.ok()) {
      error = e.text;
      return false;
    }
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The processors this process may run on (as taskset leaves them).
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}
struct Settings {
  std::string tavir_path, floor_path, dir;
  std::string pages_dir;  // where the report's pages and preview go (empty: the work folder)
  int repeat = 1;
  tavir::DemoSize shape;
  std::vector<int> threads;  // --hilos of each measured run (0: none given)
  int readers = 0;           // --lectores of the measured runs (0: none given)
};

// One size's figures for one thread count.
struct Figures {
  double run_s = 0;
};

// Builds the payroll of `n` employees on `pg` (SQLite under the work folder when empty), measures
// it once per thread count of the settings and prints a line for each; `figures` gets each
// count's median time. `sqlite`, when not empty, holds the SQLite runs' figures of the same size,
// to print the run's time over them. False on a failure.
bool Measure(const Settings& settings, const std::string& pg, int n,
             const std::vector<Figures>& sqlite, std::vector<Figures>& figures) {
  const std::string& tavir_path = settings.tavir_path;
  const std::string& floor_path = settings.floor_path;
  const std::string& dir = settings.dir;
  const int repeat = settings.repeat;
  const tavir::DemoSize& shape = settings.shape;
  const std::string backend = pg.empty() ? "sqlite" : "postgresql";
  const fs::path work = fs::path(dir) / (backend + "-" + std::to_string(n));
  // The pages of a million employees take some gigabytes: they may go to a folder of their own.
  const fs::path out =
      settings.pages_dir.empty() ? work : fs::path(settings.pages_dir) / work.filename();
  fs::remove_all(work);
  fs::remove_all(out);
  fs::create_directories(work);
  fs::create_directories(out / "pages");
  fs::create_directories(out / "preview");
  const std::string target = pg.empty() ? (work / "payroll.db").string() : pg;

  auto build_start = std::chrono::steady_clock::now();
  tavir::DemoPeriod period;
  {
    std::string error;
    tavir::Status status;
    auto db = tavir::OpenDatabase(target, true, status);
    if (!db) {
      std::cerr << status.text << '\n';
      return false;
    }
    if (tavir::Status e = tavir::CreateTables(*db); !e.ok()) {
      std::cerr << e.text << '\n';
      return false;
    }
    if (!pg.empty() && !EmptyTables(*db, error)) {
      std::cerr << error << '\n';
      return false;
    }
    tavir::DemoSize size = shape;
    size.employees = n;
    if (tavir::Status e = tavir::BuildDemoDatabase(*db, size, &period); !e.ok()) {
      std::cerr << e.text << '\n';
      return false;
    }
    // The server's statistics of the new rows, as its autovacuum would gather them shortly.
    if (!pg.empty()) {
      if (tavir::Status e = db->ExecuteScript("VACUUM ANALYZE"); !e.ok()) {
        std::cerr << e.text << '\n';
        return false;
      }
    }
  }
  const double build_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - build_start).count();

  const std::vector<std::string> run_args = {tavir_path, "run",       "--db",       target,
                                             "--tipo",   period.tipo, "--clase",    period.clase,
                                             "--ano",    period.ano,  "--mes",      period.mes,
                                             "--prd",    period.prd,  "--no-print", "--quiet"};
  // The dry run that counts the printed lines: it writes nothing to the database, so the
  // measured run after it starts from the same data.
  fs::create_directories(out / "record-pages");
  fs::create_directories(out / "record-preview");
  // The printed lines are counted in the dry run's lines file: the measured run prints the same
  // lines and, as a clerk's run, writes no lines file.
  const std::string lines_csv = (work / "lines.csv").string();
  std::vector<std::string> record_args = run_args;
  record_args.insert(
      record_args.end(),
      {"--device", "metafile=" + (out / "record-pages" / "page").string(), "--dry-run",
       "--preview-dir", (out / "record-preview").string(), "--lines-csv", lines_csv});
  ChildResult record = RunChild(record_args, (work / "record.out").string());
  fs::remove_all(out / "record-pages");
  if (record.status != 0) {
    std::fprintf(stderr, "size %d: the recording run exited %d (see %s)\n", n, record.status,
                 work.c_str());
    return false;
  }

  // The payroll as built, so that every measured run starts from it (a run adds novelties).
  const std::size_t variants = settings.threads.size();
  const fs::path pristine = work / "payroll-built.db";
  const bool restores = repeat > 1 || variants > 1;
  if (pg.empty() && restores) fs::copy_file(target, pristine);
  std::vector<std::vector<double>> run_times(variants), floor_times(variants), ratios(variants);
  std::vector<long> peak_kb(variants, 0);
  bool first = true;
  for (int r = 0; r < repeat; ++r) {
    for (std::size_t v = 0; v < variants; ++v) {
      if (!first) {
        tavir::Status status;
        if (pg.empty()) {
          fs::copy_file(pristine, target, fs::copy_options::overwrite_existing);
        } else {
          auto db = tavir::OpenDatabase(target, false, status);
          std::string error = status.text;
          if (!db || !EmptyRunOutput(*db, error)) {
            std::fprintf(stderr, "size %d: the last run's rows could not be taken back: %s\n", n,
                         error.c_str());
            return false;
          }
        }
        fs::create_directories(out / "pages");
        fs::create_directories(out / "preview");
      }
      first = false;
      std::vector<std::string> args = run_args;
      args.insert(args.end(), {"--device", "metafile=" + (out / "pages" / "page").string(),
                               "--preview-dir", (out / "preview").string()});
      if (settings.threads[v] > 0) {
        args.insert(args.end(), {"--hilos", std::to_string(settings.threads[v])});
      }
      if (settings.readers > 0) {
        args.insert(args.end(), {"--lectores", std::to_string(settings.readers)});
      }
      // What the bench itself just wrote (the payroll's copy, the last run's pages removed) goes
      // to disk first: the run's commit and the floor's would otherwise wait for that writing
      // too.
      ::sync();
      ChildResult run = RunChild(args, (work / "run.out").string());
      // The run's pages are not needed past it: a million employees' take gigabytes, which in a
      // memory-backed pages folder the floor would have to do without.
      fs::remove_all(out / "pages");
      fs::remove_all(out / "preview");
      // And the run's own files (its WAL copied back) before the floor.
      ::sync();
      ChildResult floor = RunChild({floor_path, "--db", target}, (work / "floor.out").string());
      if (run.status != 0 || floor.status != 0) {
        std::fprintf(stderr, "size %d: tavir run exited %d, read_floor exited %d (see %s)\n", n,
                     run.status, floor.status, work.c_str());
        return false;
      }
      run_times[v].push_back(run.seconds);
      const double floor_s = FloorSeconds((work / "floor.out").string());
      floor_times[v].push_back(floor_s);
      ratios[v].push_back(floor_s > 0 ? run.seconds / floor_s : 0);
      peak_kb[v] = std::max(peak_kb[v], run.peak_kb);
    }
  }
  const long lines = CountLines(lines_csv);
  figures.assign(variants, Figures{});
  for (std::size_t v = 0; v < variants; ++v) figures[v].run_s = Median(run_times[v]);
  // The run with one thread, when measured, to say how much faster each other count is.
  double one_thread_s = 0;
  for (std::size_t v = 0; v < variants; ++v) {
    if (settings.threads[v] == 1) one_thread_s = figures[v].run_s;
  }
  for (std::size_t v = 0; v < variants; ++v) {
    const double run_s = figures[v].run_s;
    const std::string threads =
        settings.threads[v] > 0 ? std::to_string(settings.threads[v]) : std::string();
    const double lite_s = v < sqlite.size() ? sqlite[v].run_s : 0;
    std::printf("%-10s %10d %5s %5d %9ld %10.2f %11.0f %12.0f %10.1f %9.3f %8.2f %7.1f %8s %8s\n",
                backend.c_str(), n, threads.c_str(), UsableCores(), lines, run_s, lines / run_s,
                n / run_s, peak_kb[v] / 1024.0, Median(floor_times[v]), Median(ratios[v]), build_s,
                lite_s > 0 ? RatioText(run_s / lite_s).c_str() : "",
                one_thread_s > 0 && settings.threads[v] != 1
                    ? RatioText(one_thread_s / run_s).c_str()
                    : "");
  }
  std::fflush(stdout);
  fs::remove(pristine);
  // The pages, report and read log of a big size take room; the figures are printed.
  fs::remove_all(out / "pages");
  if (out != work) fs::remove_all(out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Benchmark of the retroactive run", "tavir_bench"};
  std::vector<int> sizes;
  bool quick = false;
  std::string pg, tavir_path, floor_path, dir = "/tmp/tavir-bench";
  tavir::DemoSize shape;
  shape.concepts = 10;
  cli.add_option("sizes", sizes, "Employees per database (default 1000 10000 100000)");
  cli.add_flag("--quick", quick, "Small sizes only (1000 5000)");
  cli.add_option("--pg", pg, "Run on this PostgreSQL server instead of SQLite files");
  cli.add_option("--tavir", tavir_path, "The tavir program (default: ../tavir from this one)");
  cli.add_option("--floor", floor_path, "The read floor program (default: beside this one)");
  cli.add_option("--dir", dir, "Work folder for databases, reports and pages");
  std::string pages_dir;
  cli.add_option("--pages-dir", pages_dir,
                 "Folder for the report's pages and preview instead of the work folder");
  int repeat = 1;
  cli.add_option("--repeat", repeat, "Measure the run and the floor this many times (medians)")
      ->check(CLI::Range(1, 99));
  cli.add_option("--concepts", shape.concepts, "Concepts per employee");
  cli.add_option("--salary-rows", shape.salary_rows, "Salary-history rows per employee");
  cli.add_option("--paid-lines", shape.paid_lines, "Months of paid lines per employee");
  cli.add_option("--vacations", shape.vacations, "Vacations per employee");
  cli.add_option("--seed", shape.seed, "Seed of the demo generator");
  std::vector<int> threads;
  cli.add_option("--hilos", threads,
                 "Give the measured run --hilos N; several counts (1,8,15) measure each size once "
                 "per count")
      ->delimiter(',')
      ->check(CLI::Range(1, 1024));
  int readers = 0;
  cli.add_option("--lectores", readers, "Give the measured run --lectores N")
      ->check(CLI::Range(1, 8));
  bool pg_only = false;
  cli.add_flag("--pg-only", pg_only, "With --pg, measure on the PostgreSQL server only");
  CLI11_PARSE(cli, argc, argv);
  if (threads.empty()) threads.push_back(0);
  if (sizes.empty())
    sizes = quick ? std::vector<int>{1000, 5000} : std::vector<int>{1000, 10000, 100000};
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  if (tavir_path.empty()) tavir_path = (self.parent_path() / "tavir").string();
  if (floor_path.empty()) floor_path = (self / "read_floor").string();
  fs::create_directories(dir);

  std::printf("backend %s, %d concepts per employee, %d of %u core(s) usable, %d measurement(s)\n",
              pg.empty() ? "sqlite" : "sqlite and postgresql", shape.concepts, UsableCores(),
              static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)), repeat);
  std::printf("%-10s %10s %5s %5s %9s %10s %11s %12s %10s %9s %8s %7s %8s %8s\n", "backend",
              "employees", "hilos", "cores", "lines", "run s", "lines/s", "employees/s", "peak MB",
              "floor s", "ratio", "build s", "vs lite", "x 1 hilo");
  std::fflush(stdout);
  Settings settings{tavir_path, floor_path, dir, pages_dir, repeat, shape, threads, readers};
  int failures = 0;
  for (int n : sizes) {
    std::vector<Figures> lite, server;
    if (!(pg_only && !pg.empty()) && !Measure(settings, "", n, {}, lite)) ++failures;
    if (!pg.empty() && !Measure(settings, pg, n, lite, server)) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
