// A matching module of an earlier layout, for the door to refuse.
extern "C" __attribute__((visibility("default"))) int zentix_match_version(void) { return 0; }
extern "C" __attribute__((visibility("default"))) int zentix_match_run(void*) { return 0; }
