#pragma once

#include <QLoggingCategory>

#include <mutex>

// A shared library the program does not link but opens when it is first used,
// so that loading it (and the many libraries it depends on) costs nothing
// before the window shows. Its functions are reached through forwarders of the
// same names (VISTREL_FORWARD), so the code that calls them is written as if
// the library were linked.
//
// A library that cannot be opened stays closed: every forwarder then answers
// with its fallback value, and the reason is logged once.
class LazyLibrary {
public:
    using Category = const QLoggingCategory& (*)();
    LazyLibrary(const char* soname, Category category) : m_soname(soname), m_category(category) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library unless that was tried already; any thread. False if
    // it cannot be opened.
    bool load();
    // The named function of the library, or null (logged) when the library
    // or the function is missing.
    void* symbol(const char* name);

private:
    const char* m_soname;
    Category m_category;
    std::once_flag m_once;
    void* m_handle = nullptr;
};

// Defines the library function `name` as a forwarder to the real one. `params`
// is the parameter list with names, `args` the same names in parentheses;
// `fallback` is what the forwarder returns when the library is missing (empty
// for void functions).
#define VISTREL_FORWARD(library, fallback, ret, name, params, args)                                \
    extern "C" ret name params {                                                                   \
        static const auto real = reinterpret_cast<decltype(&::name)>((library).symbol(#name));     \
        if (!real)                                                                                 \
            return fallback;                                                                       \
        return real args;                                                                          \
    }

// libmpv (the movie control and the generic driver), reached through
// forwarders. FluidSynth is an object of its own (mci/FluidSynth.h).
extern LazyLibrary MpvLibrary;
