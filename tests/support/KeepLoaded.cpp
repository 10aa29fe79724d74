// Sanitizer builds only: libraries opened at run time stay loaded until the
// test ends. Mesa opens its driver (swrast_dri.so) for each display and
// closes it again; the memory the driver keeps for the life of the process
// was then reported at exit from an "<unknown module>", which no leak
// suppression can name. With the driver still loaded, the report names it
// and tests/lsan.supp can keep it out, while a leak of our own still shows.
// Every test links this library ahead of libc, so this dlclose is the one
// the process uses.
#if defined(__SANITIZE_ADDRESS__)

extern "C" int dlclose(void*) {
    return 0;
}

#endif
