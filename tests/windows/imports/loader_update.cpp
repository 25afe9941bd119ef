// Linked statically, so that it names system DLLs only, but it imports
// SetDefaultDllDirectories: the import-table check must refuse it.
#include <windows.h>

int main() { return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) ? 0 : 1; }
