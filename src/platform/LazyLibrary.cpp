#include "platform/LazyLibrary.h"
#include "platform/Engines.h"
#include "platform/mci/FluidSynth.h"
#include "platform/mpv/MpvLibrary.h"

#include <QThreadPool>

#include <dlfcn.h>

bool LazyLibrary::load() {
    std::call_once(m_once, [this] {
        // The library's own symbols stay its own: nothing of it is seen by
        // other libraries opened later.
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            qCWarning(m_category()) << "cannot load" << m_soname << ":" << dlerror();
    });
    return m_handle != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
    if (!load())
        return nullptr;
    void* found = dlsym(m_handle, name);
    if (!found)
        qCWarning(m_category()) << m_soname << "has no" << name;
    return found;
}

void PreloadEngineLibraries(std::shared_ptr<MpvLibrary> mpv,
                            std::shared_ptr<FluidSynth> fluidSynth) {
    // The pool's threads are waited for when the program ends, so a load
    // under way is never cut off.
    QThreadPool::globalInstance()->start(
        [mpv = std::move(mpv), fluidSynth = std::move(fluidSynth)] {
            if (mpv)
                mpv->load();
            if (fluidSynth)
                fluidSynth->load();
        });
}
