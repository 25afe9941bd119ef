// The program's own definitions of the few libstdc++ support functions that
// its code and the library's templates call. With them, the linker leaves out
// the library's versions and what they drag in: the verbose terminate handler
// with the C++ demangler and printf, and the std::logic_error family with its
// reference-counted std::string. Behaviour stays: the same exceptions for
// allocation failures, and the messages of the others (programming errors that
// the program never makes) travel as every error of the program does.
#include <cstdlib>
#include <functional>
#include <new>

#include "base/exception.h"

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char* what) { throw base::Exception(what); }
void __throw_logic_error(const char* what) { throw base::Exception(what); }
// The format's arguments are left out: no printf in the program for a message
// that names a library function and an index.
void __throw_out_of_range_fmt(const char* format, ...) { throw base::Exception(format); }

}  // namespace std

namespace __gnu_cxx {

// An exception that escapes everything ends the program, as the library's
// handler does after printing to a console that a GUI program does not have.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
