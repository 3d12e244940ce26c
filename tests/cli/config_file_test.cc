// The configuration file of every command: a file's keys are the options' values where the
// command line gives none; keys before any section apply to every subcommand that has the option,
// a section to its subcommand only; options on the command line win. The file is the one of
// --conf (before or after the subcommand) or of TAVIR_CONF (set and empty: none). A named file
// that is missing or unreadable, an unknown key or section are clear errors naming the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Exec(kBasePayroll);
    db_.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
    ASSERT_EQ(RunPeriod(db_).status, 0);
    ASSERT_EQ(RunPeriod(db_, {"--prueba"}).status, 0);
  }
  // A configuration file of these lines in the test's folder.
  std::string File(const std::string& text, const std::string& name = "tavir.conf") {
    const std::string path = db_.dir() + "/" + name;
    WriteWholeFile(path, text);
    return path;
  }
  std::string Usage() const {
    return "\nUse tavir --help (o tavir SUBCOMANDO --help) para ver las opciones.\n";
  }
  E2eDb db_{"sqlite"};
};

TEST_F(ConfigFile, KeysApplyToEveryCommandThatHasTheOptionAndSectionsToTheirOwn) {
  const std::string conf = File(
      "# the office's settings\n"
      "db = " +
      db_.uri() +
      "\n"
      "estilo = coma-decimal\n"
      "\n"
      "[runs]\n"
      "limite = 1   # the latest run only\n"
      "[mostrar]\n"
      "estilo = reporte\n");
  // Before or after the subcommand, --conf names the file.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--conf", conf, "runs"},
                                               {"runs", "--conf", conf},
                                               {"runs", "--conf=" + conf}}) {
    RunResult runs = RunTavir(args);
    ASSERT_EQ(runs.status, 0) << runs.err;
    EXPECT_NE(runs.out.find("\n      2  prueba "), std::string::npos) << runs.out;
    EXPECT_EQ(runs.out.find("completada"), std::string::npos) << runs.out;  // limite = 1
  }
  // The top key applies to show as well; its section (by its Spanish name) sets its own style.
  RunResult show = RunTavir({"show", "1", "--conf", conf});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Novedades: 1  Valor: 600  Horas: 240.00"), std::string::npos)
      << show.out;
  // The same file through TAVIR_CONF; an option on the command line wins over the file.
  RunResult env = RunTavir({"runs", "--limite", "5"}, false, {"TAVIR_CONF=" + conf});
  ASSERT_EQ(env.status, 0) << env.err;
  EXPECT_NE(env.out.find("completada"), std::string::npos) << env.out;
  RunResult comma =
      RunTavir({"show", "1", "--estilo", "coma-decimal"}, false, {"TAVIR_CONF=" + conf});
  EXPECT_NE(comma.out.find("Horas: 240,00"), std::string::npos) << comma.out;
  // --conf wins over TAVIR_CONF; TAVIR_CONF set and empty reads no file at all.
  const std::string other = File("db = " + db_.dir() + "/none.db\n", "other.conf");
  EXPECT_EQ(RunTavir({"runs", "--conf", conf}, false, {"TAVIR_CONF=" + other}).status, 0);
  RunResult none = RunTavir({"runs"}, false, {"TAVIR_CONF="});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "tavir: falta la opción --db" + Usage());
}

// A run's whole period, its flags (a Spanish yes) and older option names, from the file.
TEST_F(ConfigFile, ARunTakesItsPeriodAndFlagsFromTheFile) {
  const std::string conf = File("db = " + db_.uri() +
                                "\n"
                                "tipo = Q\n"
                                "clase = 1\n"
                                "[run]\n"
                                "ano = 2024\n"
                                "mes = 07\n"
                                "prd = 1\n"
                                "prueba = sí\n"
                                "silencio\n"
                                "destino = \"disco=" +
                                db_.dir() +
                                "/con espacios.pdf\"\n"
                                "carpeta-vista = " +
                                db_.dir() + "/vista\n");
  RunResult r = RunTavir({"run", "--conf", conf});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Novedades calculadas: 1  Valor: 600"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Reporte escrito en " + db_.dir() + "/con espacios.pdf"), std::string::npos)
      << r.out;
  EXPECT_EQ(db_.One("SELECT COUNT(*) FROM NVN"), "1");
}

TEST_F(ConfigFile, MistakesNameTheFileAndTheLine) {
  const std::string dir = db_.dir();
  struct Case {
    std::string text;
    std::string said;
  };
  const std::string f = dir + "/tavir.conf";
  const Case kCases[] = {
      {"db = x.db\ndbb = y.db\n",
       "archivo de configuración " + f +
           ", línea 2: clave desconocida: dbb (ningún subcomando tiene la opción --dbb; ¿quiso "
           "decir db?)"},
      {"[serve]\ntipo = Q\n",
       "archivo de configuración " + f +
           ", línea 2: clave desconocida: tipo (el subcomando serve no tiene la opción --tipo)"},
      {"[servidor]\nescuchar = 127.0.0.1:8080\n",
       "archivo de configuración " + f +
           ", línea 1: sección desconocida: [servidor] (¿quiso decir "
           "[servir]?)"},
      {"[run\n", "archivo de configuración " + f + ", línea 1: falta el ] de la sección: [run"},
      {"db = a.db\ndb = b.db\n",
       "archivo de configuración " + f + ", línea 2: la clave db se da más de una vez"},
      {"= x\n", "archivo de configuración " + f + ", línea 1: falta la clave antes de ="},
      {"conf = otro.conf\n",
       "archivo de configuración " + f +
           ", línea 1: clave desconocida: conf (ningún subcomando tiene la opción --conf)"},
      {"[run]\ncopias = 0\n", "valor fuera de rango en --copias: 0 (de 1 a 999)"},
  };
  for (const auto& c : kCases) {
    File(c.text);
    RunResult r = RunTavir({"run", "--db", db_.uri(), "--conf", f});
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_EQ(r.err, "tavir: " + c.said + Usage()) << c.text;
    // The help and the version still answer.
    EXPECT_EQ(RunTavir({"run", "--help", "--conf", f}).status, 0) << c.text;
    EXPECT_EQ(RunTavir({"--version", "--conf", f}).status, 0) << c.text;
  }
}

TEST_F(ConfigFile, ANamedFileThatCannotBeReadIsAnError) {
  const std::string missing = db_.dir() + "/no-such.conf";
  RunResult by_option = RunTavir({"runs", "--db", db_.uri(), "--conf", missing});
  EXPECT_EQ(by_option.status, 1);
  EXPECT_EQ(by_option.err,
            "tavir: el archivo de configuración " + missing + " (de --conf) no existe" + Usage());
  RunResult by_env = RunTavir({"runs", "--db", db_.uri()}, false, {"TAVIR_CONF=" + missing});
  EXPECT_EQ(by_env.status, 1);
  EXPECT_EQ(by_env.err, "tavir: el archivo de configuración " + missing +
                            " (de TAVIR_CONF) no existe" + Usage());
  RunResult folder = RunTavir({"runs", "--db", db_.uri(), "--conf", db_.dir()});
  EXPECT_EQ(folder.err, "tavir: el archivo de configuración " + db_.dir() +
                            " (de --conf) es una carpeta, no un archivo" + Usage());
  // A file its user may not read (run as a user without rights when the tests run as root).
  const std::string locked = File("db = x.db\n", "locked.conf");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  RunResult unreadable = RunTavir({"runs", "--db", db_.uri(), "--conf", locked}, true);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "tavir: el archivo de configuración " + locked +
                                " (de --conf) no se puede leer: permiso denegado (pida permiso o "
                                "use otro archivo)" +
                                Usage());
}

}  // namespace
}  // namespace tavir::testing
