// Linked the compiler's default way (no -static): it needs libstdc++ and
// libgcc DLLs, so the import-table check must refuse it.
#include <string>

int main(int argc, char**) { return int(std::to_string(argc).size()); }
