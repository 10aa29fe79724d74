#pragma once

#include <QLoggingCategory>

#include <mutex>

// A shared library the program does not link but opens when it is first used,
// so that loading it (and the many libraries it depends on) costs nothing
// before the window shows. The engines' library objects (MpvLibrary,
// FluidSynth) hold one each and find their functions through it.
//
// A library that cannot be opened stays closed, and the reason is logged
// once.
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
