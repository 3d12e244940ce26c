#include "cli/tavir_cli.h"

int main(int argc, char** argv) { return tavir::TavirMain(argc, argv); }
