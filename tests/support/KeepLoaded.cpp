// Sanitizer builds only: libraries opened at run time stay loaded until the
// test ends. Mesa opens its driver (swrast_dri.so) for a display and closes
// it again; memory that only the driver's own globals pointed to was then
// reported at exit as leaked from an "<unknown module>", which no leak
// suppression can name. With the driver loaded, its globals are scanned and
// that memory is reachable, while a leak of our own still shows.
// Every test links this library ahead of libc, so this dlclose is the one
// the process uses.
#if defined(__SANITIZE_ADDRESS__)

extern "C" int dlclose(void*) {
    return 0;
}

#endif
