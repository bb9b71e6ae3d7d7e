// The parts of the C++ runtime that the shipped Windows programs replace with
// lighter ones of their own; the linker then leaves the runtime's out.
// - The terminate handler: the runtime's own names the type of an uncaught
//   exception through a demangler that weighs tens of kilobytes. This one
//   says what the exception said and ends the program the same way.
// - The library's error throwers (a string or vector grown past its maximum,
//   an index out of range): the runtime's raise exception classes whose text
//   lives in a second string type, and link all of that type's code. These
//   raise the same conditions as broken preconditions of our own.
// The programs run on one thread; nothing here is made for more.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "platform/exceptions.h"

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            std::fputs("terminate called after an uncaught exception: ", stderr);
            std::fputs(error.what(), stderr);
            std::fputs("\n", stderr);
        } catch (...) {
            std::fputs("terminate called after an uncaught exception\n", stderr);
        }
    } else {
        std::fputs("terminate called without an active exception\n", stderr);
    }
    std::abort();
}

}  // namespace __gnu_cxx

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* text) { throw EAssertionFailed(text); }
void __throw_domain_error(const char* text) { throw EAssertionFailed(text); }
void __throw_invalid_argument(const char* text) { throw EAssertionFailed(text); }
void __throw_length_error(const char* text) { throw EAssertionFailed(text); }
void __throw_out_of_range(const char* text) { throw EAssertionFailed(text); }
// The text is a format; its arguments are left out.
void __throw_out_of_range_fmt(const char* format, ...) { throw EAssertionFailed(format); }
void __throw_runtime_error(const char* text) { throw EAssertionFailed(text); }
void __throw_range_error(const char* text) { throw EAssertionFailed(text); }
void __throw_overflow_error(const char* text) { throw EAssertionFailed(text); }
void __throw_underflow_error(const char* text) { throw EAssertionFailed(text); }

}  // namespace std
