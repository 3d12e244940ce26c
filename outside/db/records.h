// The record buffers of the payroll tables: one struct per table whose members are the table's
// columns (EmpRecord::F_CAMBIO reads like EMP:F_CAMBIO), with the table's name, its key and a
// field visitor that shows every column in column order with its kind and width. The one list of
// the tables (TAVIR_RUN_TABLES, TAVIR_JOURNAL_TABLES, TAVIR_ALL_TABLES) is at the end: the
// schema, its check, the application's tables and the run's end all walk it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavir {

// Field visitors see every column of a record in column order.
//   v.Text(name, member, width); v.Date(name, member); v.Real(name, member);
//   v.Whole(name, member) (64-bit whole numbers; only TAVIR's own tables have them).
// A text of width 0 has no width limit (TAVIR's own long texts).
#define TAVIR_TEXT(name, width) v.Text(#name, r.name, width)
#define TAVIR_DATE(name) v.Date(#name, r.name)
#define TAVIR_REAL(name) v.Real(#name, r.name)
#define TAVIR_WHOLE(name) v.Whole(#name, r.name)

struct EmpRecord {
  static constexpr const char* kTable = "EMP";
  static constexpr std::array<const char*, 1> kKey = {"EMPLEADO"};
  std::string EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado;
  std::int32_t F_ANTIGUEDAD = 0, F_CAMBIO = 0;
  std::string ATRIB1, ATRIB2, ATRIB3, ATRIB4, ATRIB5, ATRIB6, ATRIB7, ATRIB8;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(EMPLEADO, 20);
    TAVIR_TEXT(APELLIDO, 30);
    TAVIR_TEXT(NOMBRE, 30);
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_TEXT(CLASE_NOM, 4);
    TAVIR_TEXT(Estado, 2);
    TAVIR_DATE(F_ANTIGUEDAD);
    TAVIR_DATE(F_CAMBIO);
    TAVIR_TEXT(ATRIB1, 20);
    TAVIR_TEXT(ATRIB2, 20);
    TAVIR_TEXT(ATRIB3, 20);
    TAVIR_TEXT(ATRIB4, 20);
    TAVIR_TEXT(ATRIB5, 20);
    TAVIR_TEXT(ATRIB6, 20);
    TAVIR_TEXT(ATRIB7, 20);
    TAVIR_TEXT(ATRIB8, 20);
  }
};

struct OgrRecord {
  static constexpr const char* kTable = "OGR";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string AGRUPACION, DATO, EMPLEADO, OFICIO;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(AGRUPACION, 20);
    TAVIR_TEXT(DATO, 20);
    TAVIR_TEXT(EMPLEADO, 20);
    TAVIR_TEXT(OFICIO, 20);
  }
};

struct PrtRecord {
  static constexpr const char* kTable = "PRT";
  static constexpr std::array<const char*, 2> kKey = {"TIPO_NOM", "CLASE_NOM"};
  std::string TIPO_NOM, CLASE_NOM, DESCRIPCION, AGRUPACION, DATO, Agrup_CPT, Cpt_Ret, Nomina;
  std::string ANO_INI, MES_INI, PRD_INI, ANO_FIN, MES_FIN, PRD_FIN, CODNOV;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_TEXT(CLASE_NOM, 4);
    TAVIR_TEXT(DESCRIPCION, 30);
    TAVIR_TEXT(AGRUPACION, 20);
    TAVIR_TEXT(DATO, 20);
    TAVIR_TEXT(Agrup_CPT, 20);
    TAVIR_TEXT(Cpt_Ret, 4);
    TAVIR_TEXT(Nomina, 8);
    TAVIR_TEXT(ANO_INI, 4);
    TAVIR_TEXT(MES_INI, 2);
    TAVIR_TEXT(PRD_INI, 2);
    TAVIR_TEXT(ANO_FIN, 4);
    TAVIR_TEXT(MES_FIN, 2);
    TAVIR_TEXT(PRD_FIN, 2);
    TAVIR_TEXT(CODNOV, 2);
  }
};

struct NomRecord {
  static constexpr const char* kTable = "NOM";
  static constexpr std::array<const char*, 2> kKey = {"TIPO_NOM", "CLASE_NOM"};
  std::string TIPO_NOM, CLASE_NOM, DESCRIPCION;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_TEXT(CLASE_NOM, 4);
    TAVIR_TEXT(DESCRIPCION, 29);
  }
};

struct TnmRecord {
  static constexpr const char* kTable = "TNM";
  static constexpr std::array<const char*, 1> kKey = {"TIPO_NOM"};
  std::string TIPO_NOM;
  double Hrs_Per = 0, Hrs_Dia = 0, Dias_Mes = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_REAL(Hrs_Per);
    TAVIR_REAL(Hrs_Dia);
    TAVIR_REAL(Dias_Mes);
  }
};

struct CprRecord {
  static constexpr const char* kTable = "CPR";
  static constexpr std::array<const char*, 5> kKey = {"TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PRD"};
  std::string TIPO_NOM, CLASE_NOM, ANO, MES, PRD;
  std::int32_t F_INICIO = 0, F_FIN = 0;
  std::string CODNOV;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_TEXT(CLASE_NOM, 4);
    TAVIR_TEXT(ANO, 4);
    TAVIR_TEXT(MES, 2);
    TAVIR_TEXT(PRD, 2);
    TAVIR_DATE(F_INICIO);
    TAVIR_DATE(F_FIN);
    TAVIR_TEXT(CODNOV, 2);
  }
};

struct CptRecord {
  static constexpr const char* kTable = "CPT";
  static constexpr std::array<const char*, 1> kKey = {"CONCEPTO"};
  std::string CONCEPTO, DESCRIPCION;
  double FCTBSC = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(CONCEPTO, 4);
    TAVIR_TEXT(DESCRIPCION, 40);
    TAVIR_REAL(FCTBSC);
  }
};

struct CadRecord {
  static constexpr const char* kTable = "CAD";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string AGRUPACION, CONCEPTO;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(AGRUPACION, 20);
    TAVIR_TEXT(CONCEPTO, 4);
  }
};

struct HslRecord {
  static constexpr const char* kTable = "HSL";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string Empleado;
  std::int32_t F_AUMENTO = 0;
  double SALARIO = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(Empleado, 20);
    TAVIR_DATE(F_AUMENTO);
    TAVIR_REAL(SALARIO);
  }
};

struct VacRecord {
  static constexpr const char* kTable = "VAC";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string EMPLEADO, ANO, ESTADO;
  std::int32_t F_Sal = 0, F_Reg = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(EMPLEADO, 20);
    TAVIR_TEXT(ANO, 4);
    TAVIR_TEXT(ESTADO, 2);
    TAVIR_DATE(F_Sal);
    TAVIR_DATE(F_Reg);
  }
};

struct HvaRecord {
  static constexpr const char* kTable = "HVA";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string EMPLEADO, ANO;
  std::int32_t F_Sal_R = 0, F_Reg_R = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(EMPLEADO, 20);
    TAVIR_TEXT(ANO, 4);
    TAVIR_DATE(F_Sal_R);
    TAVIR_DATE(F_Reg_R);
  }
};

struct EmrRecord {
  static constexpr const char* kTable = "EMR";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string EMPLEADO;
  std::int32_t F_ANTIGUEDAD = 0, F_RETIRO = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(EMPLEADO, 20);
    TAVIR_DATE(F_ANTIGUEDAD);
    TAVIR_DATE(F_RETIRO);
  }
};

struct VldRecord {
  static constexpr const char* kTable = "VLD";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string SUMA_DIA;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(SUMA_DIA, 1);
  }
};

struct TagRecord {
  static constexpr const char* kTable = "TAG";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string TABLA, TIPO_CTL;
  double DESDE = 0, HASTA = 0, PORCENTAJE = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(TABLA, 4);
    TAVIR_TEXT(TIPO_CTL, 4);
    TAVIR_REAL(DESDE);
    TAVIR_REAL(HASTA);
    TAVIR_REAL(PORCENTAJE);
  }
};

struct AcuRecord {
  static constexpr const char* kTable = "ACU";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO;
  std::int32_t FECHA = 0;
  double VALOR = 0, HORAS = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(EMPLEADO, 20);
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_TEXT(CLASE_NOM, 4);
    TAVIR_TEXT(CONCEPTO, 4);
    TAVIR_DATE(FECHA);
    TAVIR_REAL(VALOR);
    TAVIR_REAL(HORAS);
  }
};

struct TevRecord {
  static constexpr const char* kTable = "TEV";
  static constexpr std::array<const char*, 0> kKey = {};
  std::string CODIGO, DESCRIPCION;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(CODIGO, 4);
    TAVIR_TEXT(DESCRIPCION, 30);
  }
};

// The novelty record; the table also has a surrogate key ID that the database assigns.
struct NvnRecord {
  static constexpr const char* kTable = "NVN";
  static constexpr bool kSurrogateId = true;
  static constexpr std::array<const char*, 0> kKey = {};
  std::string TIPO_NOM, CLASE_NOM;
  double SECUENCIA = 0;
  std::string CODPRT, ANO, MES, PRD, EMPLEADO, CONCEPTO;
  double HORAS = 0, VALOR = 0;
  std::int32_t FECHA1 = 0;
  std::string ATRIB6, ATRIB2, ATRIB5, CODCPR, OPERACION;
  std::int32_t FECHA2 = 0;
  std::string ANO_ACU, MES_ACU, PER_ACU, ATRIB1, ATRIB3, ATRIB4, ATRIB7, ATRIB8;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_TEXT(CLASE_NOM, 4);
    TAVIR_REAL(SECUENCIA);
    TAVIR_TEXT(CODPRT, 2);
    TAVIR_TEXT(ANO, 4);
    TAVIR_TEXT(MES, 2);
    TAVIR_TEXT(PRD, 2);
    TAVIR_TEXT(EMPLEADO, 20);
    TAVIR_TEXT(CONCEPTO, 4);
    TAVIR_REAL(HORAS);
    TAVIR_REAL(VALOR);
    TAVIR_DATE(FECHA1);
    TAVIR_TEXT(ATRIB6, 20);
    TAVIR_TEXT(ATRIB2, 20);
    TAVIR_TEXT(ATRIB5, 20);
    TAVIR_TEXT(CODCPR, 2);
    TAVIR_TEXT(OPERACION, 1);
    TAVIR_DATE(FECHA2);
    TAVIR_TEXT(ANO_ACU, 4);
    TAVIR_TEXT(MES_ACU, 2);
    TAVIR_TEXT(PER_ACU, 2);
    TAVIR_TEXT(ATRIB1, 20);
    TAVIR_TEXT(ATRIB3, 20);
    TAVIR_TEXT(ATRIB4, 20);
    TAVIR_TEXT(ATRIB7, 20);
    TAVIR_TEXT(ATRIB8, 20);
  }
};

// A trace row; ID (order of adding) is assigned by the database.
struct RruRecord {
  static constexpr const char* kTable = "RRU";
  static constexpr bool kSurrogateId = true;
  static constexpr std::array<const char*, 0> kKey = {};
  std::string LINEA;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(LINEA, 1500);
  }
};

struct VsvRecord {
  static constexpr const char* kTable = "VSV";
  static constexpr std::array<const char*, 1> kKey = {"CLAVE"};
  std::string CLAVE, VALOR, DESCRIPCION, TIPO;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(CLAVE, 40);
    TAVIR_TEXT(VALOR, 255);
    TAVIR_TEXT(DESCRIPCION, 60);
    TAVIR_TEXT(TIPO, 20);
  }
};

struct VcpRecord {
  static constexpr const char* kTable = "VCP";
  static constexpr std::array<const char*, 2> kKey = {"CONCEPTO", "CLAVE"};
  std::string CONCEPTO, CLAVE, VALOR;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(CONCEPTO, 4);
    TAVIR_TEXT(CLAVE, 40);
    TAVIR_TEXT(VALOR, 255);
  }
};

// TAVIR's own tables: the run journal. One JRN row per run (completed, cancelled, stopped or dry)
// and per reversal, with what the report's header showed and the totals; the ID is the run
// number. JNV ties the novelties a run added to its run by their NVN keys, as ranges of
// consecutive keys (one range for a run alone on its database); JLN keeps the printed lines of a
// completed run, in print order, in blocks of lines-export rows; JNR keeps the employee and
// concept of every novelty a run posted and of every novelty a reversal or a replacing run took
// back, so that what a payroll has paid (gone from NVN otherwise) is still known.
struct JrnRecord {
  static constexpr const char* kTable = "JRN";
  static constexpr bool kSurrogateId = true;
  static constexpr std::array<const char*, 0> kKey = {};
  std::string ACTION, TIPO_NOM, CLASE_NOM, ANO, MES, PRD;
  std::string CPT_RET, AGRUP_CPT, EMP_GROUP, EMP_GROUP_DATA;
  std::int64_t MODE = 0;
  std::string USER_NAME, HOST, VERSION, STARTED, ENDED, STATUS, MESSAGE;
  std::int64_t EMP_READ = 0, EMP_PROCESSED = 0, EMP_PRINTED = 0, LINES = 0, NOVELTIES = 0;
  double VALUE_TOTAL = 0, HOURS_TOTAL = 0;
  std::string OPTIONS;
  std::int64_t REF_RUN = 0, GONE = 0;
  std::string EMPRESA, USUARIO, TITINF, NOMINA;
  std::int32_t FECHA = 0;
  std::int64_t HORA = 0;
  std::int32_t DIAINI = 0, DIAFIN = 0, FCHINI = 0, FCHFNL = 0;
  std::int64_t LANDSCAPE = 0, SLCFONT = 0;
  std::string FONT_FACE;
  std::int64_t FONT_SIZE = 0, FONT_COLOR = 0, FONT_STYLE = 0;
  // Who prepared the run (the account that ran it, or reverted for a reversal), who approved or
  // rejected it and when, and why it was rejected or reverted.
  std::string PREPARED_BY, DECIDED_BY, DECIDED, REASON;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(ACTION, 8);
    TAVIR_TEXT(TIPO_NOM, 4);
    TAVIR_TEXT(CLASE_NOM, 4);
    TAVIR_TEXT(ANO, 4);
    TAVIR_TEXT(MES, 2);
    TAVIR_TEXT(PRD, 2);
    TAVIR_TEXT(CPT_RET, 4);
    TAVIR_TEXT(AGRUP_CPT, 20);
    TAVIR_TEXT(EMP_GROUP, 20);
    TAVIR_TEXT(EMP_GROUP_DATA, 20);
    TAVIR_WHOLE(MODE);
    TAVIR_TEXT(USER_NAME, 40);
    TAVIR_TEXT(HOST, 64);
    TAVIR_TEXT(VERSION, 20);
    TAVIR_TEXT(STARTED, 19);
    TAVIR_TEXT(ENDED, 19);
    TAVIR_TEXT(STATUS, 12);
    TAVIR_TEXT(MESSAGE, 255);
    TAVIR_WHOLE(EMP_READ);
    TAVIR_WHOLE(EMP_PROCESSED);
    TAVIR_WHOLE(EMP_PRINTED);
    TAVIR_WHOLE(LINES);
    TAVIR_WHOLE(NOVELTIES);
    TAVIR_REAL(VALUE_TOTAL);
    TAVIR_REAL(HOURS_TOTAL);
    TAVIR_TEXT(OPTIONS, 255);
    TAVIR_WHOLE(REF_RUN);
    TAVIR_WHOLE(GONE);
    TAVIR_TEXT(EMPRESA, 40);
    TAVIR_TEXT(USUARIO, 40);
    TAVIR_TEXT(TITINF, 60);
    TAVIR_TEXT(NOMINA, 29);
    TAVIR_DATE(FECHA);
    TAVIR_WHOLE(HORA);
    TAVIR_DATE(DIAINI);
    TAVIR_DATE(DIAFIN);
    TAVIR_DATE(FCHINI);
    TAVIR_DATE(FCHFNL);
    TAVIR_WHOLE(LANDSCAPE);
    TAVIR_WHOLE(SLCFONT);
    TAVIR_TEXT(FONT_FACE, 40);
    TAVIR_WHOLE(FONT_SIZE);
    TAVIR_WHOLE(FONT_COLOR);
    TAVIR_WHOLE(FONT_STYLE);
    TAVIR_TEXT(PREPARED_BY, 40);
    TAVIR_TEXT(DECIDED_BY, 40);
    TAVIR_TEXT(DECIDED, 19);
    TAVIR_TEXT(REASON, 255);
  }
};

// The novelties of a run pending approval, kept in the journal instead of NVN until the run is
// approved (they then go into NVN, in the order kept here) or rejected. RUN is the run's number;
// the other columns are NVN's.
struct JpnRecord : NvnRecord {
  static constexpr const char* kTable = "JPN";
  std::int64_t RUN = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_WHOLE(RUN);
    NvnRecord::Fields(v, r);
  }
};

struct JnvRecord {
  static constexpr const char* kTable = "JNV";
  static constexpr std::array<const char*, 2> kKey = {"RUN", "FIRST_ID"};
  std::int64_t RUN = 0, FIRST_ID = 0, LAST_ID = 0;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_WHOLE(RUN);
    TAVIR_WHOLE(FIRST_ID);
    TAVIR_WHOLE(LAST_ID);
  }
};

struct JlnRecord {
  static constexpr const char* kTable = "JLN";
  static constexpr std::array<const char*, 2> kKey = {"RUN", "BLOCK"};
  std::int64_t RUN = 0, BLOCK = 0, LINE_COUNT = 0;
  // Lines-export rows in the compact number form, each ending in CRLF, zlib-compressed and in
  // base64: at 100,000 employees 21 MB instead of 54 MB.
  std::string ZCSV;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_WHOLE(RUN);
    TAVIR_WHOLE(BLOCK);
    TAVIR_WHOLE(LINE_COUNT);
    TAVIR_TEXT(ZCSV, 0);
  }
};

struct JnrRecord {
  static constexpr const char* kTable = "JNR";
  static constexpr std::array<const char*, 3> kKey = {"RUN", "SOURCE_RUN", "BLOCK"};
  // RUN: the run that posted the novelties (SOURCE_RUN 0), or the reversal or replacing run that
  // took back novelties of run SOURCE_RUN.
  std::int64_t RUN = 0, SOURCE_RUN = 0, BLOCK = 0, ROW_COUNT = 0;
  // "EMPLEADO<TAB>CONCEPTO<LF>" per novelty, in the order added, zlib-compressed and in base64.
  std::string ZROWS;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_WHOLE(RUN);
    TAVIR_WHOLE(SOURCE_RUN);
    TAVIR_WHOLE(BLOCK);
    TAVIR_WHOLE(ROW_COUNT);
    TAVIR_TEXT(ZROWS, 0);
  }
};

// TAVIR's own tables of the people who use it. TAVIR_ACCOUNTS holds one row per person: the
// sign-in name, the full name, the role, the Argon2id hash of the password (empty where people
// sign in through PAM; never the password), whether the account may sign in, and a number that
// grows with every change of password, role or state, so that sessions opened before it end.
// TAVIR_SETTINGS holds the database's settings by name. TAVIR_AUDIT is the audit trail: TAVIR only
// ever adds to it (the database refuses changes and deletions of its rows, schema.cc).
struct AccountRecord {
  static constexpr const char* kTable = "TAVIR_ACCOUNTS";
  static constexpr std::array<const char*, 1> kKey = {"NAME"};
  std::string NAME, FULL_NAME, ROLE, HASH;
  std::int64_t ACTIVE = 1, EPOCH = 0;
  std::string CREATED, CHANGED;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(NAME, 40);
    TAVIR_TEXT(FULL_NAME, 80);
    TAVIR_TEXT(ROLE, 20);
    TAVIR_TEXT(HASH, 0);
    TAVIR_WHOLE(ACTIVE);
    TAVIR_WHOLE(EPOCH);
    TAVIR_TEXT(CREATED, 19);
    TAVIR_TEXT(CHANGED, 19);
  }
};

struct SettingRecord {
  static constexpr const char* kTable = "TAVIR_SETTINGS";
  static constexpr std::array<const char*, 1> kKey = {"NAME"};
  std::string NAME, VALUE, CHANGED_BY, CHANGED;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(NAME, 40);
    TAVIR_TEXT(VALUE, 255);
    TAVIR_TEXT(CHANGED_BY, 40);
    TAVIR_TEXT(CHANGED, 19);
  }
};

// One event of the audit trail; ID is its order. AT: local time "YYYY-MM-DD HH:MM:SS"; PERSON:
// the account (or the machine's login) that acted; ACTION: what it did (access/audit_trail.h);
// ORIGIN: the client's address on the page, "login@host" on the command line; RUN: the run it
// concerns (0: none); SUBJECT: the account or setting it changed; DETAIL: a reason or what changed.
struct AuditRecord {
  static constexpr const char* kTable = "TAVIR_AUDIT";
  static constexpr bool kSurrogateId = true;
  static constexpr std::array<const char*, 0> kKey = {};
  std::string AT, PERSON, ACTION, ORIGIN;
  std::int64_t RUN = 0;
  std::string SUBJECT, DETAIL;
  template <class V, class R>
  static void Fields(V& v, R& r) {
    TAVIR_TEXT(AT, 19);
    TAVIR_TEXT(PERSON, 40);
    TAVIR_TEXT(ACTION, 24);
    TAVIR_TEXT(ORIGIN, 80);
    TAVIR_WHOLE(RUN);
    TAVIR_TEXT(SUBJECT, 40);
    TAVIR_TEXT(DETAIL, 255);
  }
};

#undef TAVIR_TEXT
#undef TAVIR_DATE
#undef TAVIR_REAL
#undef TAVIR_WHOLE

// The tables the run opens, in its order of opening: X(NAME, Record) for each.
#define TAVIR_RUN_TABLES(X) \
  X(VAC, VacRecord)         \
  X(ACU, AcuRecord)         \
  X(CAD, CadRecord)         \
  X(CPR, CprRecord)         \
  X(CPT, CptRecord)         \
  X(EMP, EmpRecord)         \
  X(OGR, OgrRecord)         \
  X(NVN, NvnRecord)         \
  X(HSL, HslRecord)         \
  X(PRT, PrtRecord)         \
  X(TEV, TevRecord)         \
  X(TNM, TnmRecord)         \
  X(VLD, VldRecord)         \
  X(EMR, EmrRecord)         \
  X(TAG, TagRecord)         \
  X(HVA, HvaRecord)         \
  X(NOM, NomRecord)         \
  X(RRU, RruRecord)

// TAVIR's own tables: the run journal.
#define TAVIR_JOURNAL_TABLES(X) \
  X(JRN, JrnRecord)             \
  X(JNV, JnvRecord)             \
  X(JLN, JlnRecord)             \
  X(JNR, JnrRecord)             \
  X(JPN, JpnRecord)

// TAVIR's own tables of its people, settings and audit trail.
#define TAVIR_ACCESS_TABLES(X)     \
  X(TAVIR_ACCOUNTS, AccountRecord) \
  X(TAVIR_SETTINGS, SettingRecord) \
  X(TAVIR_AUDIT, AuditRecord)

// Every table of TAVIR's own, which TAVIR creates or completes where missing.
#define TAVIR_OWN_TABLES(X) \
  TAVIR_JOURNAL_TABLES(X)   \
  TAVIR_ACCESS_TABLES(X)

// Every table of the payroll database: the run's, the parameter tables that the payroll-rules
// library reads, and TAVIR's own.
#define TAVIR_ALL_TABLES(X) \
  TAVIR_RUN_TABLES(X)       \
  X(VSV, VsvRecord)         \
  X(VCP, VcpRecord)         \
  TAVIR_OWN_TABLES(X)

// Whether the table's rows carry a surrogate key ID that the database assigns (NVN, RRU).
template <class R>
constexpr bool HasSurrogateId() {
  return requires { R::kSurrogateId; };
}

}  // namespace tavir
